// node_exporter's text: any text is read or refused with one line; what is read gives distinct
// drive letters A-Z, and every drive's space is a size with no more free than there is.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "machine/fleet/exposition.h"
#include "machine/fleet/node_figures.h"
#include "tests/fuzz/fuzz_checks.h"

using namespace orb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<std::vector<Sample>> samples = parseExposition(text, nodeMetricWanted, error);
    if (!samples) {
        require(!error.empty() && error.find('\n') == std::string::npos, "one-line error", error);
        return 0;
    }
    std::optional<NodeFigures> figures = nodeFigures(*samples, error);
    if (!figures) return 0;
    HostDriveTable table = nodeDriveTable(*figures);
    std::set<char> letters;
    for (const HostDrive& d : table.drives) {
        require(d.letter >= 'C' && d.letter <= 'Z' && letters.insert(d.letter).second,
                "drive letters", std::string(1, d.letter));
        if (std::optional<FilesystemSpace> s = nodeSpace(*figures, d))
            require(s->fragmentSize >= 1 && s->freeBlocks <= s->blocks &&
                        s->availableBlocks <= s->blocks,
                    "space", d.mountPoint);
    }
    MemoryFigures memory = nodeMemory(*figures);
    require(!memory.totalK || !memory.availableK || *memory.availableK <= *memory.totalK, "memory");
    return 0;
}
