// A program folder of its own for each test of the command-line program: its
// ZOLT.INI and the tool's passwords, and the commands run in-process.
#pragma once

#include "cli/commands.h"
#include "platform/platform.h"
#include "settings/envguard.h"
#include "settings/inifile.h"
#include "support/tempdir.h"

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <sstream>
#include <string>
#include <vector>

namespace vordex::test {

struct Output {
    int status = -1;
    std::string out, err;
    nlohmann::json json() const { return nlohmann::json::parse(out); }
};

class CliStation {
public:
    CliStation() {
        // The settings location must not depend on the machine.
        env.set("APPDATA", dir.path() + "appdata");
        env.set("USERDOMAIN", std::nullopt);
        env.set("VORDEX_MAKER_DOMAIN", std::nullopt);
        env.set("VORDEX_APP_PASSWORD", std::nullopt);
        env.set("VORDEX_ADMIN_PASSWORD", std::nullopt);
    }
    std::string ini() const { return dir.file("ZOLT.INI"); }
    void set(const std::string& key, const std::string& value, const std::string& sec = "ZOLT") {
        IniFile(ini()).writeString(sec, key, value);
    }
    void passwords(const std::optional<std::string>& app, const std::optional<std::string>& admin) {
        env.set("VORDEX_APP_PASSWORD", app);
        env.set("VORDEX_ADMIN_PASSWORD", admin);
    }
    // Runs `vordex-cli ARGS --dir <this folder>`.
    Output run(std::vector<std::string> args) const {
        args.push_back("--dir");
        args.push_back(dir.path());
        return runBare(args);
    }
    static Output runBare(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        Output s;
        s.status = cli::run(args, out, err);
        s.out = out.str();
        s.err = err.str();
        return s;
    }
#ifndef _WIN32
    // Runs `vordex-cli ARGS --dir <this folder>` in a child process that is
    // not root (root reads every file): as root, as the account "nobody".
    // The folder is opened to every user for it. Status -1 when the child
    // could not run.
    Output runAsUser(std::vector<std::string> args) const {
        ::chmod(dir.path().c_str(), 0755);
        args.push_back("--dir");
        args.push_back(dir.path());
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return {};
        const pid_t child = ::fork();
        if (child < 0)
            return {};
        if (child == 0) {
            ::close(pipeFds[0]);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(90);
            const Output s = runBare(args);
            std::string record = std::to_string(s.status) + '\0' + s.out + '\0' + s.err;
            for (std::size_t done = 0; done < record.size();) {
                const ssize_t n = ::write(pipeFds[1], record.data() + done, record.size() - done);
                if (n <= 0)
                    ::_exit(91);
                done += std::size_t(n);
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string record;
        char buf[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
            record.append(buf, std::size_t(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        Output s;
        const auto a = record.find('\0'), b = record.find('\0', a + 1);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || b == std::string::npos)
            return s;
        s.status = std::stoi(record.substr(0, a));
        s.out = record.substr(a + 1, b - a - 1);
        s.err = record.substr(b + 1);
        return s;
    }
#endif

    TempDir dir;
    EnvGuard env;
};

} // namespace vordex::test
