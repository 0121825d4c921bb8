#pragma once
#include "machine/machine.h"

namespace orb {

// The five mouse operations, one driver function each over interrupt 33h.
int ResetMouse(Machine& machine);  // 0000h: the answer in AX (non-zero: a mouse)
void ActivMouse(Machine& machine); // 0020h
void ShowMouse(Machine& machine);  // 0001h
void HideMouse(Machine& machine);  // 0002h
// 0003h: vertical position from DX, horizontal from CX, buttons from BX, in that order.
void ReadMouse(Machine& machine, int& vertical, int& horizontal, int& buttons);

} // namespace orb
