#pragma once
#include <string>

namespace orb {

// A file of the kernel's (/proc/meminfo) read again and again through one descriptor: each
// reading from its start gives the figures of that moment, with no opening and closing.
class KeptFile {
  public:
    explicit KeptFile(std::string path) : path_(std::move(path)) {}
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    ~KeptFile();

    // The whole file as it reads now; empty when it cannot be read.
    const std::string& read();

  private:
    std::string path_;
    std::string text_;
    int fd_ = -1;
};

} // namespace orb
