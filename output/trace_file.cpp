#include "output/trace_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "os/clock.h"
#include "os/write_all.h"

namespace orb {

namespace {

constexpr uint64_t kWriteEveryMs = 100;
constexpr size_t kLargeBuffer = 64 * 1024;

void appendNumber(std::string& out, uint64_t value) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

} // namespace

FileRecorder::FileRecorder(int fd, bool owned) : fd_(fd), owned_(owned) {
    struct stat st {};
    pipe_ = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

FileRecorder::~FileRecorder() {
    // Out of memory on the way out (the run ended by it): what is in the buffer is written as far
    // as it can be; nothing may leave a destructor.
    try {
        finish();
    } catch (const std::bad_alloc&) {
        finished_ = true;
        buffer_.resize(buffer_.rfind('\n') + 1); // no line cut where the memory ran out
        writeOut();
        if (owned_) close(fd_);
    }
}

bool FileRecorder::due() {
    // The clock is read every 64 lines: lines come thousands of times a second when many come.
    if (buffer_.size() >= kLargeBuffer) return true;
    if (++sinceClock_ < 64) return false;
    sinceClock_ = 0;
    return coarseMonotonicMs() - lastWriteMs_ >= kWriteEveryMs;
}

void FileRecorder::append(uint64_t ms, std::string_view line, uint64_t count) {
    if (error_ != 0) return; // the trace is lost already; keep no lines
    appendNumber(buffer_, ms);
    buffer_ += ' ';
    buffer_ += line;
    if (count > 1) {
        buffer_ += " x";
        appendNumber(buffer_, count);
    }
    buffer_ += '\n';
}

void FileRecorder::endDelayRun() {
    if (pendingCount_ == 0) return;
    append(pendingMs_, pending_, pendingCount_);
    pendingCount_ = 0;
}

void FileRecorder::record(uint64_t ms, std::string_view line) {
    bool isDelay = line.substr(0, 6) == "delay ";
    if (isDelay && pendingCount_ > 0 && line == pending_) {
        ++pendingCount_;
        return;
    }
    endDelayRun();
    if (isDelay) {
        pending_ = line;
        pendingMs_ = ms;
        pendingCount_ = 1;
    } else {
        append(ms, line, 1);
    }
    if (due()) writeOut();
}

void FileRecorder::beforeBlocking(uint64_t ms) {
    // A short wait is one of many (the idle cycle's 1 ms delays): the next line or wait will
    // write the buffer when it is due.
    if (buffer_.empty()) return;
    if (ms >= kWriteEveryMs || buffer_.size() >= kLargeBuffer ||
        coarseMonotonicMs() - lastWriteMs_ >= kWriteEveryMs)
        writeOut();
}

void FileRecorder::writeOut() {
    lastWriteMs_ = coarseMonotonicMs();
    std::string_view rest = buffer_;
    while (!rest.empty() && error_ == 0) {
        // A pipe takes a write of at most PIPE_BUF bytes whole or not at all: in pieces of whole
        // lines, a reader that stops reading (or a signal) never leaves half a line behind.
        size_t piece = rest.size();
        if (pipe_ && piece > PIPE_BUF) {
            size_t lineEnd = rest.rfind('\n', PIPE_BUF - 1);
            if (lineEnd == std::string_view::npos) lineEnd = rest.find('\n'); // a long line
            piece = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
        }
        error_ = writeAllBounded(fd_, rest.substr(0, piece), givingUp_);
        rest.remove_prefix(std::min(piece, rest.size()));
    }
    buffer_.clear();
}

int FileRecorder::finish() {
    if (finished_) return error_;
    finished_ = true;
    // A line being added when memory ran out is left out whole.
    buffer_.resize(buffer_.rfind('\n') + 1);
    endDelayRun();
    writeOut();
    if (owned_ && close(fd_) != 0 && error_ == 0) error_ = errno;
    return error_;
}

} // namespace orb
