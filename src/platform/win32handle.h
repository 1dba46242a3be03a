// Holders of Win32 resources, each freed when it goes out of scope, beside the
// POSIX descriptor class (posixfd.h): a kernel handle (CloseHandle), a find
// handle (FindClose), and memory the system allocated for the caller
// (LocalFree). Windows builds only.
#pragma once

#include <windows.h>

#include <utility>

namespace vordex::platform::win32 {

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : h_(handle) {}
    ~Handle() {
        if (ok())
            ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    HANDLE get() const { return h_; }
    // Names something: neither null nor INVALID_HANDLE_VALUE.
    bool ok() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    // Closes it now; false when the system reports an error.
    bool close() { return !ok() || ::CloseHandle(std::exchange(h_, nullptr)) != 0; }

private:
    HANDLE h_;
};

// A search of FindFirstFileW.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : h_(handle) {}
    ~FindHandle() {
        if (ok())
            ::FindClose(h_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return h_; }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

// A pointer to memory that a system call allocated for the caller to free
// with LocalFree (a message text, a security descriptor, an argument list...).
template <class T> class LocalMemory {
public:
    LocalMemory() = default;
    explicit LocalMemory(T p) : p_(p) {}
    ~LocalMemory() {
        if (p_)
            ::LocalFree(p_);
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    LocalMemory(LocalMemory&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    LocalMemory& operator=(LocalMemory&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T get() const { return p_; }
    // Where a call that hands the memory back through a parameter puts it.
    T* receive() { return &p_; }

private:
    T p_ = nullptr;
};

} // namespace vordex::platform::win32
