#pragma once
#include <string>

#include "machine/fleet/http_fetch.h"

namespace orb {

// One HTTP(S) GET at a time, made by the fleet module (orb-fleet.so, libcurl), which the program
// loads only to read another machine, so that no other run pays for libcurl and what it brings.
class Transfer {
  public:
    virtual ~Transfer() = default;
    virtual void start(const std::string& url) = 0;
    // Moves the transfer on without waiting; true once it has ended, with its result in `out`.
    virtual bool advance(FetchResult& out) = 0;
    // Waits at most `ms` for the transfer to be able to move on.
    virtual void wait(int ms) = 0;
};

// The module's entries.
using NewTransfer = Transfer* (*)(const FetchSettings* settings);
using CheckUrl = void (*)(const std::string* url, std::string* shown, std::string* error);

} // namespace orb
