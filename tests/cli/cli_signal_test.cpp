// The program itself, `check` and `diagnose`, ended by Ctrl-C (SIGINT) and
// SIGTERM while it waits inside the Firebird client on a server that stopped
// answering: before the connect answer, during the authentication, and during
// the base's query. It ends at once with 130 or 143, leaves its program folder
// as it was, and keeps no core dump while it runs.
#include "programfolder.h"

#include "support/dumps.h"
#include "support/haltrelay.h"
#include "support/silentserver.h"
#include "support/waitexit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace vordex::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string env(const char* name) {
    return platform::getEnv(name).value_or("");
}

// Where the server stops answering.
enum class Silence {
    BeforeConnectAnswer,  // a port that takes the connection and never answers
    DuringAuthentication, // the server's first answer, then nothing
    AfterAttachment,      // the base attached and queried, the rows held back
};

struct Case {
    const char* command;
    Silence silence;
    int signal;
};

std::string caseName(const Case& c) {
    const char* where[] = {"BeforeConnectAnswer", "DuringAuthentication", "AfterAttachment"};
    return std::string(c.command) + where[int(c.silence)] +
           (c.signal == SIGINT ? "SigInt" : "SigTerm");
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << caseName(c);
}

// Every file under `dir` with its content.
std::map<std::string, std::string> contentsOf(const std::string& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        all[rel] = e.is_regular_file() ? test::readBytes(e.path().string()) : "(folder)";
    }
    return all;
}

// The server's answers on the base's connection up to its query's rows: the
// connect, the login, the encryption, the attachment, the transaction and
// the query's statement (the private server takes Srp and encrypts the wire).
constexpr int kAnswersBeforeRows = 6;

class CliSignals : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("VORDEX_TEST_FB_PORT").empty())
            GTEST_FAIL() << "The private Firebird server is not running: run scripts/test.sh.";
        serverPort = std::uint16_t(std::stoi(env("VORDEX_TEST_FB_PORT")));
        baseFile = "ZOLT" + env("VORDEX_TEST_FB_YEAR") + ".FDB"; // the data base's file
        s.passwords(env("VORDEX_TEST_FB_APP_PASSWORD"), env("VORDEX_TEST_FB_ADMIN_PASSWORD"));
        s.set("Ano", env("VORDEX_TEST_FB_YEAR"));
        s.set("SO_Servidor", "LINUX");
        s.set("Servidor", env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT"));
        s.set("Caminho_Base_Dados", env("VORDEX_TEST_FB_DATA") + "/");
        s.set("DLL", env("VORDEX_TEST_FB_CLIENT"));
        // The system's account exists before the runs below.
        ASSERT_EQ(s.run({"check", "--base", "dados", "--provision"}).status, 0);
    }

    void serveOn(std::uint16_t port) { s.set("Servidor", "127.0.0.1/" + std::to_string(port)); }

    // Starts `vordex-cli ARGS --dir <station>`, its output into files of a
    // folder of the test's own; `asUser`: as root, as the account "nobody"
    // (the station's folder is opened to it).
    pid_t start(std::vector<std::string> args, bool asUser = false) {
        if (asUser)
            ::chmod(s.dir.path().c_str(), 0755);
        args.insert(args.begin(), VORDEX_CLI_PROGRAM);
        args.push_back("--dir");
        args.push_back(s.dir.path());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string outFile = output.file("out"), errFile = output.file("err");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(126);
            test::allowCores();
            if (asUser && !test::startAsUser())
                ::_exit(125);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Waits at most 20 s for `reached`; true once it holds.
    static bool waitFor(const std::function<bool()>& reached) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!reached()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::uint16_t serverPort = 0;
    std::string baseFile;
    test::CliStation s;
    test::TempDir output;
};

class CliSignalStages : public CliSignals, public ::testing::WithParamInterface<Case> {};

TEST_P(CliSignalStages, EndsAtOnceAndLeavesTheFolderAsItWas) {
    const Case c = GetParam();
    std::vector<std::string> args{c.command, "--base", "dados", "--json"};
    if (std::string(c.command) == "check")
        args.push_back("--save"); // the run that may write settings
    std::unique_ptr<test::SilentServer> silent;
    std::unique_ptr<test::HaltRelay> relay;
    std::function<bool()> silenced;
    switch (c.silence) {
    case Silence::BeforeConnectAnswer:
        silent = std::make_unique<test::SilentServer>();
        serveOn(silent->port());
        silenced = [&] { return silent->requests() > 0; };
        break;
    case Silence::DuringAuthentication:
        relay = std::make_unique<test::HaltRelay>(serverPort, baseFile, 1);
        serveOn(relay->port());
        silenced = [&] { return relay->silent(); };
        break;
    case Silence::AfterAttachment:
        relay = std::make_unique<test::HaltRelay>(serverPort, baseFile, kAnswersBeforeRows);
        serveOn(relay->port());
        silenced = [&] { return relay->silent(); };
        break;
    }
    const auto before = contentsOf(s.dir.path());

    const pid_t pid = start(args);
    ASSERT_TRUE(waitFor(silenced)) << "the program never reached the silent server";
    std::this_thread::sleep_for(100ms); // into its wait for the answer
    ASSERT_EQ(::kill(pid, c.signal), 0);
    const auto sent = std::chrono::steady_clock::now();
    const int status = test::waitExit(pid, 5s);
    const auto took = std::chrono::steady_clock::now() - sent;

    EXPECT_EQ(status, c.signal == SIGINT ? platform::kExitSigInt : platform::kExitSigTerm);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(contentsOf(s.dir.path()), before);
    // The output is the document that stands for an interrupted command.
    const auto doc = nlohmann::json::parse(test::readBytes(output.file("out")));
    EXPECT_EQ(doc["command"], c.command);
    EXPECT_EQ(doc["ok"], false);
    EXPECT_EQ(doc["error"]["code"], "interrupted");
    EXPECT_EQ(test::readBytes(output.file("err")),
              "vordex-cli: " + doc["error"]["message"].get<std::string>() + "\n");
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const char* command : {"check", "diagnose"})
        for (const Silence silence : {Silence::BeforeConnectAnswer, Silence::DuringAuthentication,
                                      Silence::AfterAttachment})
            for (const int signal : {SIGINT, SIGTERM})
                cases.push_back({command, silence, signal});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WhereTheServerFellSilent, CliSignalStages, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return caseName(info.param);
                         });

// The running program, holding the passwords while it waits, allows no core
// file and is not dumpable.
TEST_F(CliSignals, KeepsNoCoreDumpWhileItWaits) {
    test::SilentServer silent;
    serveOn(silent.port());
    const pid_t pid = start({"check", "--base", "dados"}, true);
    ASSERT_TRUE(waitFor([&] { return silent.requests() > 0; }));
    const auto limits = test::coreLimits(pid);
    const auto dumpable = test::dumpable(pid);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(test::waitExit(pid, 5s), platform::kExitSigTerm);
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, "0");
    EXPECT_EQ(limits->second, "0");
    ASSERT_TRUE(dumpable) << "the program runs as root";
    EXPECT_FALSE(*dumpable);
}

} // namespace
} // namespace vordex::cli
