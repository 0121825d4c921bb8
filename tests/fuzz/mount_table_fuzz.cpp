// The mount table: any /proc/self/mountinfo text gives distinct drive letters A-Z, and every path
// a DOS path on one of them or on none.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "machine/linux/mount_table.h"
#include "tests/fuzz/fuzz_checks.h"

using namespace orb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<MountEntry> mounts = parseMountInfo(text);
    std::vector<HostDrive> drives = assignDrives(mounts, {"/dev/fd0"}, {"/dev/sr0", "/dev/sr1"});
    // The second assignment lacks /dev/fd0 and /dev/sr1, so the letters must stay distinct even
    // when devices have gone since the first one.
    std::vector<HostDrive> kept = keepLetters(drives, assignDrives(mounts, {}, {"/dev/sr0"}));
    for (const auto* list : {&drives, &kept}) {
        std::set<char> letters;
        // The set's insert reports false for a letter it already holds, so a duplicate aborts just
        // as a letter outside A-Z does.
        for (const HostDrive& d : *list)
            require(d.letter >= 'A' && d.letter <= 'Z' && letters.insert(d.letter).second,
                    "drive letters", std::string(1, d.letter));
    }
    for (std::string_view path : {"/", "/usr/bin/orb", "/media/usb/x", "/home/a b"}) {
        DrivePath where = locatePath(mounts, drives, path);
        // Letter 0 stands for a path on no drive. dosPath must still turn it into a drive, a colon
        // and at least one more character.
        require(where.letter == 0 || (where.letter >= 'A' && where.letter <= 'Z'), "path letter");
        std::string dos = dosPath(where);
        require(dos.size() >= 3 && dos[1] == ':', "DOS path", dos);
    }
    return 0;
}
