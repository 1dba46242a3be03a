// A program folder of its own for each test of the command-line program: its
// ZOLT.INI and the tool's passwords, and the commands run in-process.
#pragma once

#include "cli/commands.h"
#include "platform/platform.h"
#include "settings/envguard.h"
#include "settings/inifile.h"
#include "support/tempdir.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace vordex::test {

struct Saida {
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
    Saida run(std::vector<std::string> args) const {
        args.push_back("--dir");
        args.push_back(dir.path());
        return runBare(args);
    }
    static Saida runBare(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        Saida s;
        s.status = cli::executa(args, out, err);
        s.out = out.str();
        s.err = err.str();
        return s;
    }

    TempDir dir;
    EnvGuard env;
};

} // namespace vordex::test
