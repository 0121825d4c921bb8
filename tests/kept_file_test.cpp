// A kernel file read again through one descriptor gives what the file holds at each reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "machine/linux/kept_file.h"

namespace orb {
namespace {

TEST(KeptFile, EachReadingIsTheWholeFileAsItIsNow) {
    char path[] = "/tmp/orb-kept-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    KeptFile file(path);
    // Written in place, as the kernel's files change under an open descriptor.
    const std::string contents[] = {"MemTotal: 100 kB\nMemFree: 50 kB\n", "short\n",
                                    std::string(20000, 'x') + "\nend\n", ""};
    for (const std::string& text : contents) {
        {
            std::ofstream out(path, std::ios::in | std::ios::out | std::ios::trunc);
            out << text;
        }
        EXPECT_EQ(file.read(), text) << text.size() << " bytes";
    }
    unlink(path);

    KeptFile missing("/nonexistent/orb-kept");
    EXPECT_EQ(missing.read(), "");
}

TEST(KeptFile, MeminfoReadsAgainWithItsFigures) {
    KeptFile meminfo("/proc/meminfo");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(meminfo.read().rfind("MemTotal:", 0), 0u) << "reading " << i;
}

} // namespace
} // namespace orb
