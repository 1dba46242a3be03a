// Holders of POSIX resources, each freed when it goes out of scope: a file
// descriptor, and an open folder stream (POSIX builds only).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <utility>

namespace vordex::platform {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes it now; false when the system reports an error (a write that
    // did not reach the file, for one).
    bool close() { return fd_ < 0 || ::close(release()) == 0; }

private:
    int fd_;
};

// A folder stream of opendir or fdopendir, closed with closedir (which also
// closes the descriptor it was opened on).
class Dir {
public:
    explicit Dir(DIR* dir = nullptr) : dir_(dir) {}
    ~Dir() {
        if (dir_)
            ::closedir(dir_);
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    DIR* get() const { return dir_; }
    explicit operator bool() const { return dir_ != nullptr; }

private:
    DIR* dir_;
};

} // namespace vordex::platform
