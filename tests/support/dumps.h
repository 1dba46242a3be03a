// What another process shows of its core dumps (Linux): its core size limit
// and whether it is dumpable, read from outside.
#pragma once

#ifndef _WIN32

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace vordex::test {

// The soft and hard core size limits of `pid` ("0", "unlimited", ...), from
// /proc/PID/limits; nullopt when unreadable.
inline std::optional<std::pair<std::string, std::string>> coreLimits(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    const std::string name = "Max core file size";
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) != 0)
            continue;
        std::istringstream fields(line.substr(name.size()));
        std::pair<std::string, std::string> limits;
        fields >> limits.first >> limits.second;
        return limits;
    }
    return std::nullopt;
}

// Whether `pid` is dumpable, told by the owner of its /proc files: root's for
// a process that made itself not dumpable, else the process's own. nullopt
// for a process of root (see startAsUser) or one that is gone.
inline std::optional<bool> dumpable(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream status(dir + "/status");
    std::string line;
    long uid = -1;
    while (std::getline(status, line))
        if (line.rfind("Uid:", 0) == 0)
            uid = std::stol(line.substr(4));
    struct stat st {};
    if (uid <= 0 || ::stat((dir + "/status").c_str(), &st) != 0)
        return std::nullopt;
    return st.st_uid != 0;
}

// In a child about to start a program: as root, become the account "nobody"
// (the program then runs as a user, whose /proc files tell its dumpability;
// starting a program makes it dumpable again whatever the child was). False
// when that fails.
inline bool startAsUser() {
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Lets a child about to start a program allow core files as far as its hard
// limit goes, so that a program that does not turn them off shows it.
inline void allowCores() {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY}; // root may raise the hard one
    if (::setrlimit(RLIMIT_CORE, &unlimited) == 0)
        return;
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
    }
}

} // namespace vordex::test

#endif
