// POSIX side of the clean-up calls: descriptor-relative walks and deletion
// (openat/unlinkat, never following a link), the private batch folder, and
// /bin/sh started in its own session.
#include "platform/cleanup.h"

#include "platform/posixfd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vordex::platform {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool plainPart(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

// Opens the folder that holds the last part, walking the others without
// following links. Sets `reach` to what stopped the walk.
Fd openParent(const std::string& base, const std::vector<std::string>& parts, Reach& reach) {
    reach = Reach::Folder;
    if (parts.empty()) {
        reach = Reach::ThroughLink; // the base itself is never the target
        return Fd();
    }
    for (const auto& part : parts) {
        if (!plainPart(part)) {
            reach = Reach::ThroughLink;
            return Fd();
        }
    }
    Fd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        reach = Reach::Missing;
        return Fd();
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Fd next(::openat(dir.get(), parts[i].c_str(), kDirFlags));
        if (next.get() < 0) {
            struct stat st {};
            if (::fstatat(dir.get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                reach = Reach::Missing;
            else if (S_ISLNK(st.st_mode))
                reach = Reach::ThroughLink;
            else
                reach = Reach::NotAFolder;
            return Fd();
        }
        dir = std::move(next);
    }
    return dir;
}

Reach reachLast(int parent, const std::string& name) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Reach::Missing;
    if (S_ISLNK(st.st_mode))
        return Reach::ThroughLink;
    return S_ISDIR(st.st_mode) ? Reach::Folder : Reach::NotAFolder;
}

// Empties the folder open as `dirFd` (taken over), never following a link.
bool emptyFolder(Fd dirFd) {
    const Dir d(::fdopendir(dirFd.get()));
    if (!d)
        return false;
    dirFd.release(); // the stream closes it now
    bool ok = true;
    // Read all names first: removing while reading may skip entries.
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* e = ::readdir(d.get())) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    if (errno != 0)
        ok = false;
    const int fd = ::dirfd(d.get());
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
            Fd sub(::openat(fd, name.c_str(), kDirFlags));
            if (sub.get() < 0 || !emptyFolder(std::move(sub)))
                ok = false;
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    return ok;
}

} // namespace

Reach reachBelow(const std::string& base, const std::vector<std::string>& parts) {
    Reach reach;
    Fd parent = openParent(base, parts, reach);
    if (parent.get() < 0)
        return reach;
    return reachLast(parent.get(), parts.back());
}

bool removeFolderBelow(const std::string& base, const std::vector<std::string>& parts) {
    Reach reach;
    Fd parent = openParent(base, parts, reach);
    if (parent.get() < 0)
        return false;
    const std::string& name = parts.back();
    Fd target(::openat(parent.get(), name.c_str(), kDirFlags));
    if (target.get() < 0)
        return false; // missing, a link, or not a folder
    const bool emptied = emptyFolder(std::move(target));
    return ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0 && emptied;
}

bool batchCanCarry(const std::string& path) {
    return path.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::optional<std::string> batchBytes(const std::string& text) {
    return text;
}

bool onlyOwnerCanWrite(const std::string& dir) {
    if (dir.empty())
        return false;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(dir, ec);
    if (ec)
        return false;
    p = p.lexically_normal();
    const uid_t me = ::geteuid();
    // The folder and every folder above it: owned by root or by us, and
    // writable by nobody else (a sticky folder above still keeps our entries).
    bool first = true;
    for (;;) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode)) {
            std::filesystem::path target = std::filesystem::read_symlink(p, ec);
            if (ec)
                return false;
            p = (target.is_absolute() ? target : p.parent_path() / target).lexically_normal();
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return false;
        if (st.st_uid != 0 && st.st_uid != me)
            return false;
        const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (othersWrite && (first || !(st.st_mode & S_ISVTX)))
            return false;
        first = false;
        if (!p.has_relative_path())
            return true;
        p = p.parent_path();
    }
}

std::string makePrivateTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = (tmp && *tmp) ? tmp : "/tmp";
    if (tmpl.back() != '/')
        tmpl += '/';
    tmpl += "vordex-limpa-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        return {};
    ::chmod(tmpl.c_str(), 0700);
    return tmpl + "/";
}

bool removeEmptyDir(const std::string& dir) {
    return ::rmdir(dir.c_str()) == 0;
}

bool createNewFile(const std::string& path, const std::string& bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno != EINTR)
                ok = false;
            continue;
        }
        p += n;
        left -= std::size_t(n);
    }
    ok = fd.close() && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

bool startBatch(const std::string& interpreter, const std::string& batchPath, bool /*shellOpen*/) {
    // The batch path is an argument of its own: no shell parses it.
    std::vector<char*> argv{const_cast<char*>(interpreter.c_str()),
                            const_cast<char*>(batchPath.c_str()), nullptr};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    Fd reportRead(ends[0]), reportWrite(ends[1]);
    // Two forks: the interpreter belongs to no one here, so nothing waits for
    // it and it leaves no zombie behind.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(argv[0], argv.data());
            const int err = errno;
            const ssize_t w = ::write(reportWrite.get(), &err, sizeof err);
            (void)w;
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int err = errno;
            const ssize_t w = ::write(reportWrite.get(), &err, sizeof err);
            (void)w;
        }
        ::_exit(0);
    }
    reportWrite.close();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do
        n = ::read(reportRead.get(), &err, sizeof err);
    while (n < 0 && errno == EINTR);
    return n == 0; // the pipe closed on exec: it started
}

std::string shortPath(const std::string& path) {
    return path;
}

} // namespace vordex::platform
