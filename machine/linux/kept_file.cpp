/*
 * Holds one descriptor open between readings and gives pread explicit offsets, so each reading
 * starts at 0 without a seek. The returned reference is to text_, which the next read overwrites.
 */
#include "machine/linux/kept_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orb {

KeptFile::~KeptFile() {
    if (fd_ >= 0) close(fd_);
}

const std::string& KeptFile::read() {
    text_.clear();
    if (fd_ < 0) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return text_;
    size_t size = 0;
    text_.resize(8192);
    for (;;) {
        // Growing a full buffer first keeps the requested length above 0, so a result of 0 means
        // end of file.
        if (size == text_.size()) text_.resize(size * 2);
        ssize_t got =
            pread(fd_, text_.data() + size, text_.size() - size, static_cast<off_t>(size));
        if (got > 0) {
            size += static_cast<size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            size = 0; // a failed reading gives nothing rather than a part
            break;
        }
    }
    text_.resize(size);
    return text_;
}

} // namespace orb
