// The installation the benchmarks run on: the private server's address and
// passwords from its VORDEX_TEST_FB_* variables, and a program folder of the
// benchmark's own whose ZOLT.INI names that server.
#pragma once

#include "bare.h"

#include "platform/platform.h"
#include "settings/inifile.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace bench {

struct Station {
    std::string host; // "host/port"
    std::string data; // folder of the bases, with its separator
    std::string admin, app, lib;
    std::string prog; // the program folder
};

// Makes the program folder (NAME-PID under the temporary folder), writes its
// ZOLT.INI and runs the tool "as if" installed there.
inline Station station(const std::string& name) {
    Station s;
    s.host = env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT");
    s.data = env("VORDEX_TEST_FB_DATA") + "/";
    s.admin = env("VORDEX_TEST_FB_ADMIN_PASSWORD");
    s.app = env("VORDEX_TEST_FB_APP_PASSWORD");
    s.lib = env("VORDEX_TEST_FB_CLIENT");
    vordex::platform::setEnv("VORDEX_ADMIN_PASSWORD", s.admin);
    vordex::platform::setEnv("VORDEX_APP_PASSWORD", s.app);
    s.prog = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid())))
                 .string() +
             "/";
    std::filesystem::create_directories(s.prog);
    vordex::platform::setProgramDirOverride(s.prog);
    vordex::IniFile ini(s.prog + "ZOLT.INI");
    ini.writeString("ZOLT", "Ano", "2024");
    ini.writeString("ZOLT", "SO_Servidor", "LINUX");
    ini.writeString("ZOLT", "Servidor", s.host);
    ini.writeString("ZOLT", "Caminho_Base_Dados", s.data);
    ini.writeString("ZOLT", "DLL", s.lib);
    return s;
}

} // namespace bench
