// The program itself, started as a technician starts it, ends on SIGTERM,
// SIGINT and SIGHUP as on its close box, also after a connection test (the
// Firebird client installs signal handlers of its own at its first
// attachment), and keeps no core dump of the passwords it holds.
#include "platform/platform.h"
#include "settings/inifile.h"
#include "support/dumps.h"
#include "support/tempdir.h"
#include "support/waitexit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace vordex {
namespace {

using Clock = std::chrono::steady_clock;
using test::waitExit;

std::string env(const char* name) {
    return platform::getEnv(name).value_or("");
}

// True once the process has a handler of its own for `signal`.
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

class Signals : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (env("VORDEX_TEST_FB_PORT").empty())
            GTEST_FAIL() << "The private Firebird server is not running: run scripts/test.sh.";
        // The program reads its settings beside itself: a copy in a folder of ours.
        const auto bytes = platform::readFile(VORDEX_PROGRAM);
        ASSERT_TRUE(bytes);
        test::writeBytes(prog.file("vordex"), *bytes);
        ASSERT_EQ(::chmod(prog.file("vordex").c_str(), 0755), 0);
        const std::string server = env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT");
        const std::string data = env("VORDEX_TEST_FB_DATA") + "/";
        test::writeBytes(prog.file("vordex.conf"),
                         "[Vordex]\r\nAppPassword=" + env("VORDEX_TEST_FB_APP_PASSWORD") +
                             "\r\nAdminPassword=" + env("VORDEX_TEST_FB_ADMIN_PASSWORD") + "\r\n");
        test::writeBytes(prog.file("ZOLT.INI"),
                         "[ZOLT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\nTipo=SERVIDOR\r\nServidor=" +
                             server + "\r\nCaminho_Base_Dados=" + data +
                             "\r\nDLL=" + env("VORDEX_TEST_FB_CLIENT") + "\r\n");
    }

    // `asUser`: as root, as the account "nobody", its folders opened to it.
    pid_t start(bool asUser = false) {
        if (asUser)
            for (const std::string& path : {prog.path(), appData.path(), prog.file("ZOLT.INI")})
                ::chmod(path.c_str(), 0777);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("APPDATA", appData.path().c_str(), 1);
            for (const char* v : {"VORDEX_APP_PASSWORD", "VORDEX_ADMIN_PASSWORD", "FIREBIRD"})
                ::unsetenv(v);
            if (::chdir(prog.path().c_str()) != 0)
                ::_exit(126);
            test::allowCores();
            if (asUser && !test::startAsUser())
                ::_exit(125);
            const std::string program = prog.file("vordex");
            ::execl(program.c_str(), program.c_str(), "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    std::string photosDb() const {
        return IniFile(prog.file("ZOLT.INI")).readString("ZOLT", "FotosDB", "");
    }

    test::TempDir prog;
    test::TempDir appData;
};

TEST_P(Signals, EndTheProgramAsItsCloseBoxDoes) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    // The argument "1" runs a connection test at once; its first connection
    // records FotosDB=OK, so the client has attached once it shows.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while ((photosDb() != "OK" || !catches(pid, GetParam())) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(photosDb(), "OK") << "the connection test did not attach";
    ASSERT_EQ(::kill(pid, GetParam()), 0);
    EXPECT_EQ(waitExit(pid, std::chrono::seconds(30)), 0);
    // The close saved the settings, as a close by the close box does.
    EXPECT_EQ(IniFile(prog.file("system.ini")).readString("SYSTEM", "DLL", ""),
              env("VORDEX_TEST_FB_CLIENT"));
}

INSTANTIATE_TEST_SUITE_P(TermIntAndHup, Signals, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

class RunningWindow : public Signals {};

// Once the connection test has attached (the passwords are in memory), the
// program allows no core file and is not dumpable.
TEST_F(RunningWindow, KeepsNoCoreDump) {
    const pid_t pid = start(true);
    ASSERT_GT(pid, 0);
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (photosDb() != "OK" && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto limits = test::coreLimits(pid);
    const auto dumpable = test::dumpable(pid);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, std::chrono::seconds(30)), 0);
    ASSERT_EQ(photosDb(), "OK") << "the connection test did not attach";
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, "0");
    EXPECT_EQ(limits->second, "0");
    ASSERT_TRUE(dumpable) << "the program runs as root";
    EXPECT_FALSE(*dumpable);
}

} // namespace
} // namespace vordex
