#include "output/trace_file.h"

#include <cerrno>
#include <charconv>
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

FileRecorder::~FileRecorder() {
    finish();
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
    if (error_ == 0) error_ = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
}

int FileRecorder::finish() {
    if (finished_) return error_;
    finished_ = true;
    endDelayRun();
    writeOut();
    if (owned_ && close(fd_) != 0 && error_ == 0) error_ = errno;
    return error_;
}

} // namespace orb
