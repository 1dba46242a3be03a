// The test servers' script (scripts/fbserver.sh): Firebird 4 servers run from
// the shared Debian 13 root folder side by side, each with settings of its own,
// and leave nothing behind them: no process, no mount, no change to the folder.
#include "support/ownfbserver.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace vordex {
namespace {

std::string commandOutput(const std::string& cmd) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe)
        return out;
    char buf[1024];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get()))
        out.append(buf, n);
    return out;
}

// The shared root folder (made or reused by its own script).
std::string fb4Root() {
    const std::string script = std::string(VORDEX_FBSERVER_SCRIPT);
    const std::string dir = script.substr(0, script.rfind('/') + 1);
    std::string out = commandOutput("'" + dir + "fb4root.sh' 2>/dev/null | tail -n1");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// True while process PID runs (an ended one that waits to be reaped counts as
// gone).
bool running(pid_t pid) {
    const std::string stat = test::readBytes("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The server's version as its services manager reports it.
std::string serverVersion(const test::OwnFbServer& s) {
    return commandOutput("ISC_USER=SYSDBA ISC_PASSWORD='" + s.adminPassword() + "' fbsvcmgr '" +
                         s.server() + ":service_mgr' info_server_version 2>&1");
}

// Mounts of this machine (this test's mount namespace) that name `path`.
std::vector<std::string> mountsNaming(const std::string& path) {
    std::vector<std::string> found;
    const std::string table = test::readBytes("/proc/self/mountinfo");
    for (std::size_t p = 0; p < table.size();) {
        std::size_t e = table.find('\n', p);
        if (e == std::string::npos)
            e = table.size();
        const std::string line = table.substr(p, e - p);
        if (line.find(path) != std::string::npos)
            found.push_back(line);
        p = e + 1;
    }
    return found;
}

TEST(FbServerScript, Firebird4ServersRunSideBySideAndLeaveNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a Firebird 4 server runs through chroot, as root";
    const std::string root = fb4Root();
    ASSERT_FALSE(root.empty()) << "scripts/fb4root.sh made no root folder";
    const std::string sharedConf = root + "/etc/firebird/4.0/firebird.conf";
    const std::string before = test::readBytes(sharedConf);
    ASSERT_FALSE(before.empty());

    // Two at once, one of them with a setting of its own.
    const char* confs[] = {"", "WireCrypt = Disabled"};
    std::vector<std::future<std::unique_ptr<test::OwnFbServer>>> starting;
    for (const char* conf : confs)
        starting.push_back(std::async(std::launch::async, [conf] {
            return std::make_unique<test::OwnFbServer>(VORDEX_FBSERVER_SCRIPT, conf, "", "", "", 4);
        }));
    std::vector<std::unique_ptr<test::OwnFbServer>> servers;
    for (auto& s : starting)
        servers.push_back(s.get());

    std::vector<pid_t> pids;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const test::OwnFbServer& s = *servers[i];
        SCOPED_TRACE(confs[i]);
        const pid_t pid = std::stoi(test::readBytes(s.folder("firebird.pid")));
        EXPECT_TRUE(running(pid));
        pids.push_back(pid);
        folders.push_back(s.folder(""));
        // Its own port and settings; its mounts are its own process's alone.
        const std::string version = serverVersion(s);
        EXPECT_NE(version.find("LI-V4.0.5.3140 Firebird 4.0"), std::string::npos) << version;
        const std::string own =
            test::readBytes(s.folder("fbroot/fb4/upper/etc/firebird/4.0/firebird.conf"));
        EXPECT_NE(own.find("RemoteServicePort = " + s.port()), std::string::npos);
        EXPECT_EQ(own.find("WireCrypt = Disabled") != std::string::npos, *confs[i] != '\0');
        EXPECT_EQ(mountsNaming(s.folder("")), std::vector<std::string>{});
    }
    EXPECT_NE(servers[0]->port(), servers[1]->port());

    servers.clear(); // stopped by their process ids
    for (std::size_t i = 0; i < pids.size(); ++i) {
        EXPECT_FALSE(running(pids[i])) << pids[i];
        EXPECT_EQ(mountsNaming(folders[i]), std::vector<std::string>{});
    }
    EXPECT_EQ(test::readBytes(sharedConf), before) << "the shared folder is only read";
    EXPECT_EQ(mountsNaming(root), std::vector<std::string>{});
}

} // namespace
} // namespace vordex
