/*
 * Runs the trace recorder against real file descriptors: pipes whose other end the test reads, and
 * a device that refuses writes. Recorded lines are held back, and beforeBlocking or finish brings
 * them out. A write error is remembered, and finish returns it as an errno value, or 0 if all went
 * well.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "output/trace_file.h"

namespace orb {
namespace {

// Reads until end of file or an error. On a blocking pipe it returns only once the writing end is
// closed, so finish must come first; on a non-blocking one it also stops when the pipe is empty.
std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

TEST(TraceFile, FoldsDelayRunsAndWritesEveryLineByTheEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FileRecorder recorder(fds[1], true);
    recorder.record(0, "initgraph 9 2");
    // The times run from 10 to 5608, yet one line comes out, with the first time and the count:
    // "10 delay 1 x5599". A different text ends the run, so the last "delay 1" stands alone and
    // gets no count.
    for (int i = 0; i < 5599; ++i)
        recorder.record(10 + i, "delay 1");
    recorder.record(5609, "delay 2");
    recorder.record(5611, "bioskey 1 0000");
    recorder.record(5611, "delay 1");
    EXPECT_EQ(recorder.finish(), 0);
    EXPECT_EQ(readAll(fds[0]), "0 initgraph 9 2\n10 delay 1 x5599\n5609 delay 2\n"
                               "5611 bioskey 1 0000\n5611 delay 1\n");
    close(fds[0]);
}

TEST(TraceFile, HoldsLinesBackUntilTheMachineBlocks) {
    int fds[2];
    // Non-blocking, so that reading the empty pipe gives -1 at once instead of waiting for a line
    // that is still held back.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    FileRecorder recorder(fds[1], true);
    recorder.record(0, "setcolor 15");
    char byte;
    EXPECT_EQ(read(fds[0], &byte, 1), -1) << "a line was written at once";
    recorder.beforeBlocking(1000); // a long wait: the reader sees what came before it
    EXPECT_EQ(readAll(fds[0]), "0 setcolor 15\n");
    EXPECT_EQ(recorder.finish(), 0);
    close(fds[0]);
}

TEST(TraceFile, AFailedWriteIsKeptAndStopsTheTrace) {
    // This Linux device opens normally and fails each write with ENOSPC. The error can therefore
    // appear only when the held line is written, not when it is recorded.
    int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    FileRecorder recorder(fd, true);
    recorder.record(0, "setcolor 15");
    EXPECT_FALSE(recorder.failed());
    recorder.beforeBlocking(1000);
    EXPECT_TRUE(recorder.failed());
    recorder.record(1, "setcolor 14");
    EXPECT_EQ(recorder.finish(), ENOSPC);
    EXPECT_EQ(recorder.finish(), ENOSPC); // asked again, the same answer; closed once
}

// Once the run is ending, a reader that takes nothing ends the trace instead of holding the
// program: what the pipe holds is whole lines, and the failure says why.
TEST(TraceFile, GivesUpOnAReaderThatTakesNothingOnceTheRunEnds) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FileRecorder recorder(fds[1], true);
    // The condition is true from the start, as if the run were already ending. Without it, a write
    // to the full blocking pipe would wait for ever, because nobody reads.
    recorder.giveUpWhen([] { return true; });
    // The limit only keeps the loop finite. At over 40 bytes a line, 20000 lines make more than
    // 800 KB, well beyond the usual 64 KB of a Linux pipe.
    for (int i = 0; i < 20000 && !recorder.failed(); ++i)
        recorder.record(static_cast<uint64_t>(i), "outtextxy 10 20 \"a line of some length\"");
    EXPECT_TRUE(recorder.failed());
    EXPECT_EQ(recorder.finish(), EINTR);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string got = readAll(fds[0]);
    close(fds[0]);
    // Guards the call to back, which needs at least one character.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), '\n');
    size_t start = 0;
    // Checks each line up to its newline. The space at the front of the searched text requires
    // something before it, where the time stands.
    for (size_t end; (end = got.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_NE(got.substr(start, end - start).find(" outtextxy 10 20 \"a line of some length\""),
                  std::string::npos)
            << got.substr(start, end - start);
}

} // namespace
} // namespace orb
