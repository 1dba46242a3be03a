// The command-line program against the private Firebird server that the test
// command starts: a healthy station, a stopped server, and a diagnosis that
// stops at each step in turn. Only loopback addresses are used.
#include "programfolder.h"

#include "db/fb/fb.h"
#include "net/netns.h"
#include "support/silentserver.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>

namespace vordex::cli {
namespace {

std::string env(const char* name) {
    auto v = platform::getEnv(name);
    return v ? *v : std::string();
}

class CliServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("VORDEX_TEST_FB_PORT").empty())
            GTEST_FAIL() << "The private Firebird server is not running: run scripts/test.sh.";
        app = env("VORDEX_TEST_FB_APP_PASSWORD");
        admin = env("VORDEX_TEST_FB_ADMIN_PASSWORD");
        data = env("VORDEX_TEST_FB_DATA") + "/";
        server = env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT");
        s.passwords(app, admin);
        s.set("Ano", env("VORDEX_TEST_FB_YEAR"));
        s.set("SO_Servidor", "LINUX");
        s.set("Servidor", server);
        s.set("Caminho_Base_Dados", data);
        s.set("Caminho_Base_Fotos", data);
        s.set("DLL", env("VORDEX_TEST_FB_CLIENT"));
        // The system's account exists before the read-only runs below.
        ASSERT_EQ(s.run({"check", "--base", "dados", "--provision"}).status, 0);
        s.set("FotosDB", "");
        s.set("TERMINAL_SERVICES", "N");
    }

    // Every output of a test is free of the tool's passwords.
    void expectNoPassword(const test::Output& r) const {
        for (const std::string* secret : {&app, &admin}) {
            EXPECT_EQ(r.out.find(*secret), std::string::npos);
            EXPECT_EQ(r.err.find(*secret), std::string::npos);
        }
    }

    nlohmann::json diagnose(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"diagnose", "--json", "--timeout", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = s.run(args);
        expectNoPassword(r);
        EXPECT_EQ(r.err, "");
        auto d = r.json()["diagnoses"][0];
        EXPECT_EQ(r.status, d["ok"].get<bool>() ? 0 : 1);
        return d;
    }

    test::CliStation s;
    std::string app, admin, data, server;
};

TEST_F(CliServer, CheckOfAHealthyStationWritesNothing) {
    const std::string before = test::readBytes(s.ini());
    s.passwords(app, std::nullopt); // no administrator: a read-only check needs none
    const auto r = s.run({"check", "--json"});
    expectNoPassword(r);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto j = r.json();
    EXPECT_EQ(j["ok"], true);
    ASSERT_EQ(j["bases"].size(), 3u);
    const char* files[] = {"ARQ2024/ZOLT2024.FDB", "TABDEF/TABDEF.FDB", "FOTOS/ZOLTFOTOS.FDB"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& b = j["bases"][i];
        EXPECT_EQ(b["ok"], true) << b.dump();
        EXPECT_EQ(b["connection"], server + ":" + data + files[i]);
        EXPECT_EQ(b["server_version"], "LI-V3.0.11.33637 Firebird 3.0");
        EXPECT_EQ(b["server_code"], "FB30");
        EXPECT_EQ(b["ods"], "12.0");
        EXPECT_EQ(b["ods_name"], "FireBird 3.0");
        EXPECT_TRUE(b["warning"].is_null());
        EXPECT_GE(b["elapsed_ms"].get<int>(), 0);
        EXPECT_NE(b["lines"][0], "Aguarde... Verificando Usuário...") << "no account check";
    }
    EXPECT_EQ(test::readBytes(s.ini()), before) << "no photos set-up, no TABDEF versions";

    // The account check asks for the administrator, who is not configured here.
    const auto p = s.run({"check", "--base", "dados", "--provision"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(test::readBytes(s.ini()), before);
}

TEST_F(CliServer, CheckSaveRecordsWhatTheTestButtonRecords) {
    // The photos set-up runs on the first base that connects, and reads its
    // table from the data base.
    const auto r = s.run({"check", "--base", "all", "--save", "--provision"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const IniFile ini(s.ini());
    EXPECT_EQ(ini.readString("ZOLT", "TABDEF_VERSAO", "?"), "FB30");
    EXPECT_EQ(ini.readString("ZOLT", "FotosDB", "?"), "OK");
    EXPECT_EQ(ini.readString("ZOLT", "Caminho_Base_Fotos", "?"), data + "ARQ2024/ZOLT2024F.FDB");
    EXPECT_NE(r.out.find("BASE TABDEF: OK"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Conexão: " + server + ":" + data + "ARQ2024/ZOLT2024F.FDB"),
              std::string::npos)
        << "the photos base that the set-up named\n"
        << r.out;
}

TEST_F(CliServer, CheckAgainstAStoppedServerFails) {
    s.set("Servidor", "127.0.0.1/1"); // nothing listens there
    const auto r = s.run({"check", "--base", "dados"});
    expectNoPassword(r);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("BASE ZOLT: FALHOU"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Erro:"), std::string::npos);
    const auto j = s.run({"check", "--json"}).json();
    EXPECT_EQ(j["ok"], false);
    EXPECT_EQ(j["bases"][0]["lines"][2], "Conexão BASE ZOLT Falhou.");
    EXPECT_FALSE(j["bases"][0]["error"].get<std::string>().empty());
    EXPECT_EQ(j["bases"][1]["ok"], false) << "TABDEF falls back on the same server";
}

TEST_F(CliServer, DiagnoseOfAHealthyServerPassesEveryStep) {
    const auto d = diagnose({"--base", "all"});
    EXPECT_EQ(d["ok"], true) << d.dump(2);
    const char* order[] = {"configuracao", "biblioteca", "nome", "eco",    "porta",
                           "servico",      "conta",      "base", "cliente"};
    ASSERT_EQ(d["steps"].size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const auto& p = d["steps"][i];
        EXPECT_EQ(p["step"], order[i]);
        EXPECT_NE(p["status"], "failed") << p.dump();
        if (order[i] != std::string("eco")) {
            EXPECT_EQ(p["status"], "ok") << p.dump();
        }
    }
    EXPECT_NE(d["steps"][5]["result"].get<std::string>().find("Firebird 3.0"), std::string::npos);
    EXPECT_NE(d["steps"][7]["result"].get<std::string>().find("ODS 12.0"), std::string::npos);
}

TEST_F(CliServer, DiagnoseStopsAtTheStepThatFails) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* stoppedAt;
        const char* inCause;
    } cases[] = {
        {"closed port", [&] { s.set("Servidor", "127.0.0.1/1"); }, "porta", "não aceitou"},
        {"port that is no number", [&] { s.set("Servidor", "127.0.0.1/x1"); }, "porta",
         "não é um número"},
        {"wrong password", [&] { s.passwords("wrong-" + app, admin); }, "conta", "recusou o login"},
        {"missing base", [&] { s.set("Caminho_Base_Dados", data + "nao existe/"); }, "base",
         "não existe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const auto d = diagnose();
        EXPECT_EQ(d["stopped_at"], c.stoppedAt) << d.dump(2);
        const auto& last = d["steps"].back();
        EXPECT_EQ(last["step"], c.stoppedAt);
        EXPECT_EQ(last["status"], "failed");
        EXPECT_NE(last["cause"].get<std::string>().find(c.inCause), std::string::npos)
            << last.dump(2);
        EXPECT_FALSE(last["action"].get<std::string>().empty());
        // Back to the healthy station for the next case.
        s.passwords(app, admin);
        s.set("Servidor", server);
        s.set("Caminho_Base_Dados", data);
    }
}

// Packets that never arrive, and names that resolve nowhere, in a private
// network namespace (root).
TEST_F(CliServer, DiagnoseInAPrivateNetwork) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork net;
    // No name server is reachable from here: the name fails without traffic.
    s.set("Servidor", "vordex-nao-existe.invalid/3050");
    auto d = diagnose();
    EXPECT_EQ(d["stopped_at"], "nome") << d.dump(2);

    net.dropTcpPort(3050);
    s.set("Servidor", "127.0.0.1/3050");
    d = diagnose();
    EXPECT_EQ(d["stopped_at"], "porta") << d.dump(2);
    const auto& porta = d["steps"].back();
    EXPECT_EQ(porta["bound_ms"], 2000);
    EXPECT_NE(porta["cause"].get<std::string>().find("não respondeu"), std::string::npos);
    // Ended by its own bound, not by the system's connect time-out (minutes).
    EXPECT_LT(porta["elapsed_ms"].get<int>(), 2000 + 3000);
}

// Packets that never arrive and a name server that never answers: each base
// of a check ends within its bound, and its error says that the server (or
// the name server) did not answer in time.
TEST_F(CliServer, CheckEndsEachBaseWithinItsBoundWhateverTheNetworkDoes) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork net;
    net.dropTcpPort(3050);
    net.hangNameLookups();
    const std::string unanswered = "O servidor 127.0.0.1/3050 não respondeu em 10 s.";
    struct Case {
        const char* serverText;
        const char* base;
        std::size_t bases;
        std::string cause;
    } cases[] = {
        {"127.0.0.1/3050", "dados", 1, unanswered},
        {"127.0.0.1/3050", "all", 3, unanswered},
        {"vordex-dns-hang.invalid/3050", "dados", 1,
         "O nome vordex-dns-hang.invalid não foi resolvido em 10 s"},
    };
    // Twice the bound per base: slack for a loaded machine, far below the
    // system's own waits (minutes).
    const auto bound = 2 * fb::kConnectTimeout;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serverText) + " " + c.base);
        s.set("Servidor", c.serverText);
        const auto start = std::chrono::steady_clock::now();
        const auto r = s.run({"check", "--json", "--base", c.base});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_LT(took, static_cast<int>(c.bases) * bound);
        const auto j = r.json();
        ASSERT_EQ(j["bases"].size(), c.bases);
        for (const auto& b : j["bases"]) {
            EXPECT_EQ(b["ok"], false);
            const std::string error = b["error"].get<std::string>();
            EXPECT_NE(error.find(c.cause), std::string::npos) << error;
            EXPECT_EQ(error.find("rejected"), std::string::npos) << error;
            EXPECT_LT(b["elapsed_ms"].get<std::int64_t>(),
                      std::chrono::duration_cast<std::chrono::milliseconds>(bound).count());
        }
    }
}

// A TABDEF server that takes the connection and never answers, in a run that
// records: the failure path does not ask the same silent server for its
// version again, so the run costs one bound and one connect request.
TEST_F(CliServer, CheckSaveOfASilentTabdefServerCostsOneBound) {
    test::SilentServer silent;
    const std::string serverText = "127.0.0.1/" + std::to_string(silent.port());
    s.set("ServidorTABDEF", serverText);
    const std::string before = test::readBytes(s.ini());
    const auto start = std::chrono::steady_clock::now();
    const auto r = s.run({"check", "--json", "--base", "tabdef", "--save"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * fb::kConnectTimeout);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(silent.requests(), 1);
    const auto b = r.json()["bases"][0];
    EXPECT_NE(
        b["error"].get<std::string>().find("O servidor " + serverText + " não respondeu em 10 s."),
        std::string::npos)
        << b.dump(2);
    EXPECT_TRUE(b["messages"].empty()) << "no question about the versions";
    EXPECT_EQ(test::readBytes(s.ini()), before);
}

// Every step of a diagnosis addresses the server that the connection itself
// reaches, whatever the server's system, the style of the path and whether the
// server field names a port. With the port of the private server the services
// manager answers (proof that it was asked there) and the base then fails or
// opens on that server; without a port it is that host on 3050.
TEST_F(CliServer, DiagnoseAddressesTheServerOfTheConnection) {
    const std::string porta = env("VORDEX_TEST_FB_PORT");
    struct Servidor {
        std::string field, target;
        bool answers;
    } servers[] = {
        {"127.0.0.1/" + porta, "127.0.0.1/" + porta, true},
        {"127.0.0.1", "127.0.0.1/3050", false},
    };
    struct Caminho {
        std::string field;
        bool exists;
    } paths[] = {{data, true}, {"C:\\Sys\\Bases\\", false}};
    for (const char* so : {"LINUX", "WINDOWS"})
        for (const auto& path : paths)
            for (const auto& serverText : servers) {
                SCOPED_TRACE(std::string(so) + " " + path.field + " " + serverText.field);
                s.set("SO_Servidor", so);
                s.set("Caminho_Base_Dados", path.field);
                s.set("Servidor", serverText.field);
                const auto d = diagnose();
                const std::string sep = std::string(so) == "WINDOWS" ? "\\" : "/";
                const std::string year = env("VORDEX_TEST_FB_YEAR");
                EXPECT_EQ(d["connection"], serverText.field + ":" + path.field + "ARQ" + year +
                                               sep + "ZOLT" + year + ".FDB");
                // The steps that reach the network, each with the server it tried.
                const std::set<std::string> onShare = {"nome", "eco", "porta", "servico", "base"};
                std::set<std::string> steps;
                for (const auto& p : d["steps"]) {
                    const std::string step = p["step"];
                    steps.insert(step);
                    if (!onShare.count(step)) {
                        EXPECT_TRUE(p["target"].is_null()) << p.dump(2);
                        continue;
                    }
                    EXPECT_EQ(p["target"], step == "eco" ? "127.0.0.1" : serverText.target)
                        << p.dump(2);
                }
                for (const char* step : {"nome", "eco", "porta"})
                    EXPECT_TRUE(steps.count(step)) << step;
                if (!serverText.answers)
                    continue;
                // The services manager answered, and the base step ran there.
                ASSERT_GE(d["steps"].size(), 8u) << d.dump(2);
                EXPECT_EQ(d["steps"][5]["status"], "ok") << d.dump(2);
                EXPECT_EQ(d["steps"][7]["step"], "base");
                const bool open = path.exists && std::string(so) == "LINUX";
                EXPECT_EQ(d["steps"][7]["status"], open ? "ok" : "failed") << d.dump(2);
                if (!open) { // refused by that server, not lost on the way
                    const std::string cause = d["steps"][7]["cause"];
                    EXPECT_EQ(cause.find("Unable to complete network request"), std::string::npos)
                        << cause;
                }
            }
}

// Without the right to send ICMP the echo is "not tried", and the diagnosis
// goes on to the port. The program runs without CAP_NET_RAW, in a namespace
// where no group may open ping sockets.
TEST_F(CliServer, EchoWithoutTheRightIsNotTried) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs setpriv (Debian package util-linux)";
    test::PrivateNetwork net;
    net.pingGroupRange("1 0");
    s.set("Servidor", "127.0.0.1/1");
    const std::string cmd = "setpriv --bounding-set=-net_raw --inh-caps=-net_raw " +
                            std::string(VORDEX_CLI_PROGRAM) +
                            " diagnose --json --timeout 2 --dir '" + s.dir.path() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get()))
        out.append(buf, n);
    const int status = ::pclose(pipe.release());
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    const auto d = nlohmann::json::parse(out)["diagnoses"][0];
    EXPECT_EQ(d["steps"][3]["step"], "eco");
    EXPECT_EQ(d["steps"][3]["status"], "not_tried") << d.dump(2);
    EXPECT_EQ(d["stopped_at"], "porta");
}

} // namespace
} // namespace vordex::cli
