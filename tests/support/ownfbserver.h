// A private Firebird server of one test, with settings of its own added to its
// firebird.conf and databases.conf and no test bases: started by
// scripts/fbserver.sh in the test's own folder on a free port, stopped by its
// process id when the object goes. Firebird 3, or 4 when asked. POSIX.
#pragma once

#include "support/tempdir.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace vordex::test {

class OwnFbServer {
public:
    // `conf` and `databases`: lines for the two files; `securitySql`:
    // statements run in its new security database; `account`: run as root,
    // the account the server runs as (none with single quotes); `version`: the
    // server's major version.
    OwnFbServer(const std::string& script, const std::string& conf,
                const std::string& databases = {}, const std::string& securitySql = {},
                const std::string& account = {}, int version = 3)
        : script_(script) {
        for (const std::string* text : {&conf, &databases, &securitySql, &account})
            if (text->find('\'') != std::string::npos)
                throw std::invalid_argument("settings with a single quote");
        const std::string cmd = "FBSERVER_VERSION=" + std::to_string(version) + " FBSERVER_USER='" +
                                account + "' FBSERVER_BASES=none FBSERVER_CONF='" + conf +
                                "' FBSERVER_DATABASES='" + databases + "' FBSERVER_SECURITY_SQL='" +
                                securitySql + "' bash '" + script_ + "' start '" + dir_.path() +
                                "' 2>'" + dir_.file("start.log") + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
        if (!pipe)
            throw std::runtime_error("could not run " + script_);
        std::string out;
        char buf[1024];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get()))
            out.append(buf, n);
        const int status = ::pclose(pipe.release());
        // "export NAME=value" lines.
        for (std::size_t p = 0; p < out.size();) {
            std::size_t e = out.find('\n', p);
            if (e == std::string::npos)
                e = out.size();
            const std::string line = out.substr(p, e - p);
            const std::string prefix = "export ";
            const auto eq = line.find('=');
            if (line.rfind(prefix, 0) == 0 && eq != std::string::npos)
                vars_[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
            p = e + 1;
        }
        if (status != 0 || port().empty()) {
            stop();
            throw std::runtime_error("the server did not start: " +
                                     readBytes(dir_.file("start.log")));
        }
    }
    ~OwnFbServer() { stop(); }
    OwnFbServer(const OwnFbServer&) = delete;
    OwnFbServer& operator=(const OwnFbServer&) = delete;

    std::string var(const std::string& name) const {
        const auto it = vars_.find(name);
        return it == vars_.end() ? std::string() : it->second;
    }
    std::string port() const { return var("VORDEX_TEST_FB_PORT"); }
    std::string adminPassword() const { return var("VORDEX_TEST_FB_ADMIN_PASSWORD"); }
    // "127.0.0.1/port", for the server field.
    std::string server() const { return var("VORDEX_TEST_FB_HOST") + "/" + port(); }
    // Ends the server at once (SIGKILL, by its process id), as a server that
    // crashes or loses its machine: nothing it was doing gets to finish.
    void kill() {
        const std::string text = readBytes(dir_.file("firebird.pid"));
        const pid_t pid = static_cast<pid_t>(std::atol(text.c_str()));
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return;
        // Gone once /proc no longer lists it running (its parent reaps it).
        for (int i = 0; i < 500; ++i) {
            const std::string stat = readBytes("/proc/" + std::to_string(pid) + "/stat");
            const auto close = stat.rfind(')');
            if (stat.empty() ||
                (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z'))
                return;
            ::usleep(10000);
        }
    }
    // A folder of the test's own, beside the server's.
    std::string folder(const std::string& name) const { return dir_.file(name); }

private:
    void stop() {
        const std::string cmd = "bash '" + script_ + "' stop '" + dir_.path() + "' 2>/dev/null";
        [[maybe_unused]] const int r = std::system(cmd.c_str());
    }

    std::string script_;
    TempDir dir_;
    std::map<std::string, std::string> vars_;
};

} // namespace vordex::test
