#include "platform/recorder.h"

namespace orb {

FileRecorder::~FileRecorder() {
    flush();
}

void FileRecorder::flush() {
    if (pendingCount_ == 0) return;
    if (pendingCount_ == 1)
        std::fprintf(out_, "%llu %s\n", static_cast<unsigned long long>(pendingMs_),
                     pending_.c_str());
    else
        std::fprintf(out_, "%llu %s x%llu\n", static_cast<unsigned long long>(pendingMs_),
                     pending_.c_str(), static_cast<unsigned long long>(pendingCount_));
    pendingCount_ = 0;
    std::fflush(out_);
}

void FileRecorder::record(uint64_t ms, std::string_view line) {
    bool isDelay = line.substr(0, 6) == "delay ";
    if (isDelay && pendingCount_ > 0 && line == pending_) {
        ++pendingCount_;
        return;
    }
    flush();
    if (isDelay) {
        pending_ = line;
        pendingMs_ = ms;
        pendingCount_ = 1;
        return;
    }
    std::fprintf(out_, "%llu %.*s\n", static_cast<unsigned long long>(ms),
                 static_cast<int>(line.size()), line.data());
}

std::string quoted(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch > 0x7E) {
            out += "\\x";
            out += hex[ch >> 4];
            out += hex[ch & 15];
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
    return out;
}

} // namespace orb
