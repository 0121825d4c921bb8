// The machine-file reader: any text gives a description within the documented ranges, or one
// line naming the file and the problem.
#include <cstddef>
#include <cstdint>

#include "machine/sim/description.h"
#include "tests/fuzz/fuzz_checks.h"

using namespace orb;

// A broken rule aborts inside require, so the fuzzer reports the input as a crash. Returning 0
// means the input passed, whether its text was accepted or refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built from pointer and length, so zero bytes inside the input reach the parser instead of
    // ending the text.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<MachineDescription> d = parseMachineDescription(text, "fuzz.json", error);
    if (!d) {
        requireOneLine(error, "fuzz.json: ");
        return 0;
    }
    for (const ScriptedKey& key : d->keys)
        require(key.atMs <= kMaxScriptMs, "key time out of range");
    for (const ScriptedMouse& mouse : d->mouseStates)
        require(mouse.atMs <= kMaxScriptMs && mouse.x >= 0 && mouse.x < 640 && mouse.y >= 0 &&
                    mouse.y < 480,
                "mouse state out of range");
    // An accepted drive has at least one state. Its counts must fit 16 bits, as the memory sizes
    // below must: 65535 passes and 65536 aborts.
    for (const DescribedDrive& drive : d->drives) {
        require(drive.letter >= 'A' && drive.letter <= 'Z' && !drive.states.empty(), "drive");
        for (const DriveState& s : drive.states)
            require(s.fromMs <= kMaxScriptMs && s.availableClusters <= 0xFFFF &&
                        s.totalClusters <= 0xFFFF && s.bytesPerSector <= 0xFFFF &&
                        s.sectorsPerCluster <= 0xFFFF,
                    "drive state out of range");
    }
    require(d->memory.largestBlockParagraphs <= 0xFFFF && d->memory.baseMemoryK <= 0xFFFF,
            "memory out of range");
    return 0;
}
