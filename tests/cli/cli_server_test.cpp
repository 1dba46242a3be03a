// The command-line program against the private Firebird server that the test
// command starts: a healthy station, a stopped server, and a diagnosis that
// stops at each step in turn. Only loopback addresses are used.
#include "programfolder.h"

#include "db/fb/fb.h"
#include "net/netns.h"
#include "support/fbserver.h"
#include "support/ownfbserver.h"
#include "support/silentserver.h"
#include "support/stallrelay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <pwd.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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
    // The server of the test: Firebird 3 unless a test runs on each version.
    virtual const test::FbVersion& version() const { return test::fbVersions().front(); }
    // A variable of that server ("PORT": VORDEX_TEST_FB_PORT).
    std::string fbEnv(const char* suffix) const { return env((version().prefix + suffix).c_str()); }

    void SetUp() override {
        if (fbEnv("PORT").empty())
            GTEST_FAIL() << "The private Firebird server (" << version().prefix
                         << "*) is not running: run scripts/test.sh.";
        app = fbEnv("APP_PASSWORD");
        admin = fbEnv("ADMIN_PASSWORD");
        data = fbEnv("DATA") + "/";
        server = fbEnv("HOST") + "/" + fbEnv("PORT");
        s.passwords(app, admin);
        s.set("Ano", fbEnv("YEAR"));
        s.set("SO_Servidor", "LINUX");
        s.set("Servidor", server);
        s.set("Caminho_Base_Dados", data);
        s.set("Caminho_Base_Fotos", data);
        s.set("DLL", fbEnv("CLIENT"));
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

    // Runs the program in a child process, with `extraEnv` ("NAME=value ...")
    // added to the environment that the station set.
    test::Output runProgram(const std::string& extraEnv, std::vector<std::string> args) const {
        args.push_back("--dir");
        args.push_back(s.dir.path());
        std::string cmd = extraEnv + " '" + VORDEX_CLI_PROGRAM + "'";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        test::Output r;
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
        if (!pipe)
            return r;
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get()))
            r.out.append(buf, n);
        const int status = ::pclose(pipe.release());
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // The client's own settings (firebird.conf) in `root`, beside links to the
    // plugins and messages of the installed client: the environment that has
    // the program's client read them.
    static std::string clientSettings(const test::TempDir& root, const std::string& conf) {
        test::writeBytes(root.file("firebird.conf"), conf + "\n");
        for (const char* name : {"plugins", "firebird.msg"}) {
            const std::string target = env("VORDEX_TEST_FB_ROOT") + "/" + name;
            EXPECT_EQ(::symlink(target.c_str(), root.file(name).c_str()), 0) << target;
        }
        return "FIREBIRD='" + root.path() + "'";
    }

    // The failed step of a diagnosis, checked for a named cause whose fix
    // names `setting`, and for the server's own text as its evidence.
    static nlohmann::json namedFailure(const nlohmann::json& d, const std::string& step,
                                       const std::string& code, const std::string& setting) {
        EXPECT_EQ(d["stopped_at"], step) << d.dump(2);
        const auto last = d["steps"].back();
        EXPECT_EQ(last["code"], code) << last.dump(2);
        EXPECT_NE(last["action"].get<std::string>().find(setting), std::string::npos)
            << last.dump(2);
        EXPECT_TRUE(last["evidence"].is_string()) << last.dump(2);
        EXPECT_EQ(last["action"].get<std::string>().find("Veja o erro"), std::string::npos);
        return last;
    }

    test::CliStation s;
    std::string app, admin, data, server;
};

// The tests whose outcome depends on the server's version, on each version.
class CliServerEach : public CliServer, public ::testing::WithParamInterface<test::FbVersion> {
protected:
    const test::FbVersion& version() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Versions, CliServerEach, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

TEST_P(CliServerEach, CheckOfAHealthyStationWritesNothing) {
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
        EXPECT_EQ(b["server_version"], version().serverVersion);
        EXPECT_EQ(b["server_code"], version().acronym);
        EXPECT_EQ(b["ods"], version().ods);
        EXPECT_EQ(b["ods_name"], version().desc);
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

TEST_P(CliServerEach, CheckSaveRecordsWhatTheTestButtonRecords) {
    // The photos set-up runs on the first base that connects, and reads its
    // table from the data base.
    const auto r = s.run({"check", "--base", "all", "--save", "--provision"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const IniFile ini(s.ini());
    EXPECT_EQ(ini.readString("ZOLT", "TABDEF_VERSAO", "?"), version().acronym);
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

TEST_P(CliServerEach, DiagnoseOfAHealthyServerPassesEveryStep) {
    const auto d = diagnose({"--base", "all"});
    EXPECT_EQ(d["ok"], true) << d.dump(2);
    const char* order[] = {"configuracao", "biblioteca", "nome", "eco",    "porta",
                           "servico",      "conta",      "base", "cliente"};
    ASSERT_EQ(d["steps"].size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const auto& p = d["steps"][i];
        EXPECT_EQ(p["step"], order[i]);
        EXPECT_NE(p["status"], "failed") << p.dump();
        if (order[i] == std::string("cliente") && version().newerThanClient) {
            // The machine's Firebird 3 client connects, and is named as older.
            EXPECT_EQ(p["status"], "warning") << p.dump();
            EXPECT_NE(p["result"].get<std::string>().find(version().serverVersion),
                      std::string::npos)
                << p.dump();
        } else if (order[i] != std::string("eco")) {
            EXPECT_EQ(p["status"], "ok") << p.dump();
        }
    }
    EXPECT_NE(d["steps"][5]["result"].get<std::string>().find(version().serverVersion),
              std::string::npos)
        << d["steps"][5].dump(2);
    EXPECT_NE(d["steps"][7]["result"].get<std::string>().find("ODS " + version().ods),
              std::string::npos)
        << d["steps"][7].dump(2);
}

TEST_P(CliServerEach, DiagnoseStopsAtTheStepThatFails) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* stoppedAt;
        const char* inCause;
        const char* code;
    } cases[] = {
        {"closed port", [&] { s.set("Servidor", "127.0.0.1/1"); }, "porta", "não aceitou",
         "port_refused"},
        {"port that is no number", [&] { s.set("Servidor", "127.0.0.1/x1"); }, "porta",
         "não é um número", "port_invalid"},
        {"wrong password", [&] { s.passwords("wrong-" + app, admin); }, "conta",
         "a senha enviada não confere", "wrong_password"},
        {"wrong password, no administrator to list the accounts",
         [&] { s.passwords("wrong-" + app, std::nullopt); }, "conta", "recusou o login",
         "login_refused"},
        {"missing base", [&] { s.set("Caminho_Base_Dados", data + "nao existe/"); }, "base",
         "não existe", "base_missing"},
        // The steps that need no login pass first.
        {"no password for the system's account", [&] { s.passwords(std::nullopt, admin); },
         "servico", "AppPassword", "settings"},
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
        EXPECT_EQ(last["code"], c.code) << last.dump(2);
        EXPECT_FALSE(last["evidence"].get<std::string>().empty());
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
    EXPECT_EQ(porta["code"], "port_dropped");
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
        const char* code;
    } cases[] = {
        {"127.0.0.1/3050", "dados", 1, unanswered, "port_dropped"},
        {"127.0.0.1/3050", "all", 3, unanswered, "port_dropped"},
        {"vordex-dns-hang.invalid/3050", "dados", 1,
         "O nome vordex-dns-hang.invalid não foi resolvido em 10 s", "name_unanswered"},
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
            EXPECT_EQ(b["cause_code"], c.code) << b.dump(2);
            if (c.code == std::string("port_dropped")) { // as the diagnosis names it
                EXPECT_NE(b["cause"].get<std::string>().find("firewall"), std::string::npos);
                EXPECT_NE(b["cause"].get<std::string>().find("desligado"), std::string::npos);
            }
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
    EXPECT_EQ(b["cause_code"], "server_silent") << b.dump(2);
    EXPECT_EQ(test::readBytes(s.ini()), before);
}

// Programs on the port that are no Firebird server (a web server, an SSH
// server), each answering the connect request with its own text: the
// diagnosis, the check's text and its JSON name the same cause.
TEST_F(CliServer, AProgramThatIsNoFirebirdServerIsNamedByEveryCommand) {
    for (const char* reply : {"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n",
                              "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"}) {
        SCOPED_TRACE(reply);
        test::SilentServer other(reply);
        s.set("Servidor", "127.0.0.1/" + std::to_string(other.port()));
        const auto d = diagnose();
        const auto last = namedFailure(d, "servico", "not_firebird", "RemoteServicePort");

        const auto r = s.run({"check", "--json", "--base", "dados"});
        EXPECT_EQ(r.status, 1) << r.out;
        const auto b = r.json()["bases"][0];
        EXPECT_EQ(b["cause_code"], "not_firebird") << b.dump(2);
        EXPECT_EQ(b["cause"], last["cause"]);
        EXPECT_EQ(b["action"], last["action"]);
        const auto text = s.run({"check", "--base", "dados"});
        EXPECT_NE(text.out.find("Causa (not_firebird): "), std::string::npos) << text.out;
    }
}

// A server that goes silent after it took the connection, at each stage of a
// check (a relay of the test's that passes only the server's first answers):
// during the login, during the services' answers, during a query on the base;
// and a diagnosis with a server that passes only its first answer. Each ends
// within the bound, naming the server as the settings name it.
TEST_F(CliServer, CheckAndDiagnoseOfAServerThatGoesSilentEndWithinTheBound) {
    const auto port = static_cast<std::uint16_t>(std::stoi(env("VORDEX_TEST_FB_PORT")));
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
                           fb::kConnectTimeout + std::chrono::seconds(4))
                           .count();
    // The answers of each connection of a whole check: the services, then the base.
    std::vector<int> whole;
    {
        test::StallRelay passing(port, test::StallRelay::kNoLimit);
        s.set("Servidor", "127.0.0.1/" + std::to_string(passing.port()));
        ASSERT_EQ(s.run({"check", "--base", "dados"}).status, 0);
        whole = passing.answers();
    }
    ASSERT_EQ(whole.size(), 2u);
    // Each less the detach's answer and the last one: the relay goes silent on
    // an answer that the call waits for.
    const int services = whole[0] - 2, base = whole[1] - 2;
    ASSERT_GE(services, 2);
    ASSERT_GE(base, 2);
    struct Case {
        const char* stage;
        std::vector<int> answers;
    };
    for (const Case& c : {Case{"login", {1}}, Case{"query", {test::StallRelay::kNoLimit, base}}}) {
        SCOPED_TRACE(c.stage);
        test::StallRelay relay(port, c.answers);
        const std::string serverText = "localhost/" + std::to_string(relay.port());
        s.set("Servidor", serverText);
        const auto r = s.run({"check", "--json", "--base", "dados"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(relay.stalled(), 1);
        const auto b = r.json()["bases"][0];
        EXPECT_NE(b["error"].dump().find("O servidor " + serverText + " não respondeu em 10 s."),
                  std::string::npos)
            << b.dump(2);
        EXPECT_EQ(b["cause_code"], "server_silent") << b.dump(2);
        EXPECT_LT(b["elapsed_ms"].get<std::int64_t>(), limit);
    }
    {
        // The version asked through the services goes unanswered: the check
        // does without it, in time.
        test::StallRelay relay(port, std::vector<int>{services});
        s.set("Servidor", "localhost/" + std::to_string(relay.port()));
        const auto r = s.run({"check", "--json", "--base", "dados"});
        EXPECT_EQ(relay.stalled(), 1);
        EXPECT_LT(r.json()["bases"][0]["elapsed_ms"].get<std::int64_t>(), limit) << r.out;
    }
    test::StallRelay relay(port, 1);
    s.set("Servidor", "127.0.0.1/" + std::to_string(relay.port()));
    const auto start = std::chrono::steady_clock::now();
    const auto d = diagnose();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              fb::kConnectTimeout + std::chrono::seconds(4));
    EXPECT_EQ(d["stopped_at"], "servico") << d.dump(2);
    EXPECT_EQ(d["steps"].back()["code"], "server_silent") << d.dump(2);
}

// A server named by an address of a family that it does not listen on (the
// private server listens on 127.0.0.1 only): the name resolves, and the port
// step says which family the name has, not that the name is unknown.
TEST_F(CliServer, DiagnoseNamesAnAddressFamilyThatTheServerDoesNotListenOn) {
    s.set("Servidor", "[::1]/" + env("VORDEX_TEST_FB_PORT"));
    const auto d = diagnose();
    ASSERT_GE(d["steps"].size(), 5u) << d.dump(2);
    EXPECT_EQ(d["steps"][2]["status"], "ok") << d.dump(2);
    EXPECT_EQ(d["steps"][2]["result"], "[::1] -> ::1") << d.dump(2);
    EXPECT_EQ(d["stopped_at"], "porta") << d.dump(2);
    const auto last = d["steps"].back();
    EXPECT_EQ(last["code"], "port_refused") << last.dump(2);
    EXPECT_NE(last["cause"].get<std::string>().find("só tem endereço IPv6"), std::string::npos)
        << last.dump(2);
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
                    // A Windows path on this Linux server is named as such.
                    if (!path.exists) {
                        EXPECT_EQ(d["steps"][7]["code"], "windows_path") << d.dump(2);
                    }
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

// A base that the server reaches and cannot open, each made in a folder of the
// test's own from a copy of the model base: the diagnosis and the check name
// the same cause, and the fix names what to do about it.
TEST_P(CliServerEach, DiagnoseNamesWhyTheServerCannotOpenTheBase) {
    const std::string model = fbEnv("DB_MODELO");
    const std::string year = fbEnv("YEAR");
    // The structures one above and below the server's, and the Firebird they name.
    const int major = std::stoi(version().ods);
    const std::string newerOds = std::to_string(major + 1) + ".0";
    std::string newerName = "ODS " + newerOds;
    for (const auto& v : test::fbVersions())
        if (v.ods == newerOds)
            newerName = v.desc;
    // Header page: the on-disk structure's major version (with the Firebird
    // flag) at byte 18.
    auto withOds = [](std::string bytes, unsigned major) {
        bytes[18] = static_cast<char>(major);
        bytes[19] = static_cast<char>(0x80);
        return bytes;
    };
    const std::string modelBytes = test::readBytes(model);
    ASSERT_GT(modelBytes.size(), 64u * 1024);
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
        const char* code;
        std::vector<std::string> inCause; // parts of the cause
        std::string inFix;
        bool shut = false;
    } cases[] = {
        {"base of a newer server",
         [&] { return withOds(modelBytes, static_cast<unsigned>(major + 1)); },
         "ods_unsupported",
         {"ODS " + newerOds, newerName, std::to_string(major), version().serverVersion},
         newerName},
        {"base of an older server",
         [&] { return withOds(modelBytes, 11); },
         "ods_unsupported",
         {"ODS 11.0", "FireBird 2.0", version().serverVersion},
         "gbak -c"},
        {"text file as big as a base",
         [] { return std::string(64 * 1024, 'x'); },
         "not_a_database",
         {"não é uma base"},
         "backup"},
        {"file shorter than a page",
         [] { return std::string("ZOLT\n"); },
         "not_a_database",
         {"não é uma base"},
         "backup"},
        {"base damaged past its header",
         [&] {
             std::string b = modelBytes;
             std::fill(b.begin() + 8192, b.begin() + 20 * 8192, '\0');
             return b;
         },
         "corrupt",
         {"danificada"},
         "gfix -v -full"},
        {"base in shutdown",
         [&] { return modelBytes; },
         "shutdown",
         {"shutdown"},
         "gfix -online",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        const std::string path = folder.path() + "ARQ" + year + "/ZOLT" + year + ".FDB";
        std::filesystem::create_directories(folder.path() + "ARQ" + year);
        test::writeBytes(path, c.bytes());
        if (c.shut) {
            const std::string gfix = "ISC_USER=SYSDBA ISC_PASSWORD='" + admin +
                                     "' gfix -shut full -force 0 '" + server + ":" + path +
                                     "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(gfix.c_str()), 0) << "gfix (firebird3.0-utils)";
        }
        s.set("Caminho_Base_Dados", folder.path());
        const auto d = diagnose();
        const auto last = namedFailure(d, "base", c.code, c.inFix);
        for (const auto& part : c.inCause)
            EXPECT_NE(last["cause"].get<std::string>().find(part), std::string::npos)
                << part << "\n"
                << last.dump(2);

        const auto r = s.run({"check", "--json", "--base", "dados"});
        EXPECT_EQ(r.status, 1);
        const auto b = r.json()["bases"][0];
        EXPECT_EQ(b["cause_code"], c.code) << b.dump(2);
        // The same cause and its code in the text of both commands.
        for (const char* command : {"check", "diagnose"}) {
            const auto text = s.run({command, "--base", "dados"});
            EXPECT_NE(text.out.find(std::string("Causa (") + c.code + "): "), std::string::npos)
                << text.out;
        }
    }
}

// A real base of the other version's server (its model base, copied), which
// the server cannot open: Firebird 3 opens no ODS 13 base, Firebird 4 no ODS 12
// one. The diagnosis and the check name the base's version and the server's.
TEST_P(CliServerEach, ABaseOfTheOtherVersionNamesBothVersions) {
    const auto& versions = test::fbVersions();
    const test::FbVersion& other = versions[versions.front().name == version().name ? 1 : 0];
    const test::FbServer& otherServer = test::fbServer(other);
    ASSERT_EQ(otherServer.missing, "");
    const bool newer = other.ods > version().ods;
    const std::string year = fbEnv("YEAR");
    test::TempDir folder;
    std::filesystem::create_directories(folder.path() + "ARQ" + year);
    test::writeBytes(folder.path() + "ARQ" + year + "/ZOLT" + year + ".FDB",
                     test::readBytes(otherServer.modelDb));
    s.set("Caminho_Base_Dados", folder.path());

    const auto d = diagnose();
    const auto last = namedFailure(d, "base", "ods_unsupported", newer ? other.desc : "gbak -c");
    const std::string cause = last["cause"].get<std::string>();
    for (const std::string& part : {"ODS " + other.ods, other.desc, version().serverVersion})
        EXPECT_NE(cause.find(part), std::string::npos) << part << "\n" << last.dump(2);
    if (!newer) { // restored with this server, made with the old one
        EXPECT_NE(last["action"].get<std::string>().find(version().serverVersion),
                  std::string::npos)
            << last.dump(2);
    }

    const auto r = s.run({"check", "--json", "--base", "dados"});
    EXPECT_EQ(r.status, 1);
    const auto b = r.json()["bases"][0];
    EXPECT_EQ(b["cause_code"], "ods_unsupported") << b.dump(2);
    // The check names the server by what it opens.
    for (const std::string& part : {"ODS " + other.ods, other.desc, version().desc})
        EXPECT_NE(b["cause"].get<std::string>().find(part), std::string::npos) << part << "\n"
                                                                               << b.dump(2);
}

// A server that runs as a service account does (root starts it as "nobody";
// another user's server runs as that user), shut out of a base by its file
// mode: the diagnosis and the check name the rights of the server's account,
// not a missing base. (A lock folder that turns unwritable is named from the
// server's answer in the causes' table: the server itself ends some seconds
// later, so a test against it would hang on timing.)
TEST_F(CliServer, DiagnoseNamesTheRightsOfTheServersAccount) {
    const bool root = ::geteuid() == 0;
    if (root && std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs setpriv (Debian package util-linux) to run the server as nobody";
    const passwd* nobody = ::getpwnam("nobody");
    if (root && !nobody)
        GTEST_SKIP() << "no account nobody to run the server as";
    test::OwnFbServer own(VORDEX_FBSERVER_SCRIPT, "", {}, {}, root ? "nobody" : "");
    // A base of the test's own that the server's account may open.
    test::TempDir folder;
    const std::string year = env("VORDEX_TEST_FB_YEAR");
    const std::string arq = folder.path() + "ARQ" + year;
    const std::string path = arq + "/ZOLT" + year + ".FDB";
    std::filesystem::create_directories(arq);
    test::writeBytes(path, test::readBytes(env("VORDEX_TEST_FB_DB_MODELO")));
    for (const std::string& p : {folder.path(), arq, path}) {
        ASSERT_EQ(::chmod(p.c_str(), p == path ? 0660 : 0755), 0) << p;
        if (root) {
            ASSERT_EQ(::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << p;
        }
    }
    s.set("Servidor", own.server());
    s.set("Caminho_Base_Dados", folder.path());
    s.passwords(app, own.adminPassword());
    ASSERT_EQ(s.run({"check", "--base", "dados", "--provision"}).status, 0);

    ASSERT_EQ(::chmod(path.c_str(), 0000), 0);
    const auto d = diagnose();
    const auto r = s.run({"check", "--json", "--base", "dados"});
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    const auto last = namedFailure(d, "base", "base_permission", "firebird");
    EXPECT_NE(last["cause"].get<std::string>().find("direito"), std::string::npos) << last.dump(2);
    EXPECT_EQ(last["action"].get<std::string>().find("Confira o caminho"), std::string::npos);
    EXPECT_EQ(r.json()["bases"][0]["cause_code"], "base_permission") << r.out;
}

// The station's own client settings (firebird.conf beside the client library,
// here through FIREBIRD) that the private server refuses.
TEST_P(CliServerEach, DiagnoseNamesAClientSettingThatTheServerRefuses) {
    // Each server as Debian ships it: wire encryption required by both; logins
    // with Srp (SHA-1) alone on Firebird 3, with Srp256 alone on Firebird 4.
    auto login = [this](const char* method) {
        return version().authServer == method ? nullptr : "auth_plugin";
    };
    struct Case {
        const char* conf;
        const char* code; // nullptr: the station connects
        const char* setting;
    } cases[] = {
        {"WireCrypt = Disabled", "wire_crypt", "WireCrypt"},
        {"AuthClient = Legacy_Auth", "auth_plugin", "AuthClient"},
        {"AuthClient = Srp", login("Srp"), "AuthClient"},
        {"AuthClient = Srp256", login("Srp256"), "AuthClient"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf);
        test::TempDir clientRoot;
        const std::string withConf = clientSettings(clientRoot, c.conf);
        const auto r = runProgram(withConf, {"diagnose", "--json", "--timeout", "2"});
        if (!c.code) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(runProgram(withConf, {"check", "--base", "dados"}).status, 0);
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.out;
        const auto d = nlohmann::json::parse(r.out)["diagnoses"][0];
        namedFailure(d, "servico", c.code, c.setting);

        const auto check = runProgram(withConf, {"check", "--json", "--base", "dados"});
        EXPECT_EQ(check.status, 1) << check.out;
        EXPECT_EQ(nlohmann::json::parse(check.out)["bases"][0]["cause_code"], c.code) << check.out;
    }
}

// `--provision` with a wrong administrator password: the SYSDBA login failed,
// not the system's account.
TEST_P(CliServerEach, ProvisionWithAWrongAdministratorPasswordNamesTheAdministrator) {
    s.passwords(app, "wrong-" + admin);
    const auto r = s.run({"check", "--json", "--base", "dados", "--provision"});
    expectNoPassword(r);
    EXPECT_EQ(r.status, 1);
    const auto b = r.json()["bases"][0];
    EXPECT_EQ(b["cause_code"], "admin_login") << b.dump(2);
    EXPECT_NE(b["cause"].get<std::string>().find("SYSDBA"), std::string::npos);
    EXPECT_NE(b["action"].get<std::string>().find("AdminPassword"), std::string::npos);
}

// Servers of their own whose settings refuse the station: each case starts
// one (own folder, own port) and stops it.
TEST_P(CliServerEach, DiagnoseNamesAServerSettingThatRefusesTheStation) {
    // The tables of the legacy user manager, as a security database that has
    // known Legacy_Auth holds them: its login then answers "user name and
    // password are not defined" for an account made with Srp.
    const std::string legacyTables =
        "CREATE TABLE PLG$USERS (PLG$USER_NAME SEC$USER_NAME NOT NULL PRIMARY KEY, "
        "PLG$GROUP_NAME SEC$USER_NAME, PLG$UID INTEGER, PLG$GID INTEGER, "
        "PLG$PASSWD VARCHAR(64) CHARACTER SET OCTETS NOT NULL, PLG$COMMENT RDB$DESCRIPTION, "
        "PLG$FIRST_NAME SEC$NAME_PART, PLG$MIDDLE_NAME SEC$NAME_PART, "
        "PLG$LAST_NAME SEC$NAME_PART);\nCOMMIT;\n"
        "CREATE VIEW PLG$VIEW_USERS AS SELECT * FROM PLG$USERS;\n"
        "GRANT ALL ON PLG$USERS TO VIEW PLG$VIEW_USERS;\n"
        "GRANT SELECT ON PLG$VIEW_USERS TO PUBLIC;";
    struct Case {
        const char* what;
        const char* conf;
        bool provision; // the system's account made first
        const char* step;
        const char* code;
        const char* setting;
        const char* clientConf = ""; // the station's own settings, if any
        std::string securitySql = {};
    } cases[] = {
        {"server with the legacy login only", "AuthServer = Legacy_Auth\nWireCrypt = Enabled",
         false, "servico", "auth_plugin", "AuthServer"},
        {"server with the legacy login only, accounts made with Srp refused as unknown",
         "AuthServer = Legacy_Auth", false, "conta", "auth_plugin", "AuthServer", "", legacyTables},
        {"server that opens aliases only", "DatabaseAccess = None", true, "base", "database_access",
         "databases.conf"},
        {"server without the system's account", "", false, "conta", "missing_account",
         "--provision"},
        {"server without encryption, station that requires it", "WireCrypt = Disabled", false,
         "servico", "wire_crypt", "WireCrypt", "WireCrypt = Required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::OwnFbServer own(VORDEX_FBSERVER_SCRIPT, c.conf, {}, c.securitySql, {},
                              version().major);
        s.set("Servidor", own.server());
        s.passwords(app, own.adminPassword());
        if (c.provision) // the account exists, the base then is refused
            s.run({"check", "--base", "dados", "--provision"});
        if (*c.clientConf) {
            test::TempDir clientRoot;
            const std::string withConf = clientSettings(clientRoot, c.clientConf);
            const auto r = runProgram(withConf, {"diagnose", "--json", "--timeout", "2"});
            namedFailure(nlohmann::json::parse(r.out)["diagnoses"][0], c.step, c.code, c.setting);
            const auto check = runProgram(withConf, {"check", "--json", "--base", "dados"});
            EXPECT_EQ(nlohmann::json::parse(check.out)["bases"][0]["cause_code"], c.code)
                << check.out;
            continue;
        }
        const auto d = diagnose();
        const auto last = namedFailure(d, c.step, c.code, c.setting);
        if (c.code == std::string("auth_plugin")) { // the server's setting, not the station's
            EXPECT_NE(last["cause"].get<std::string>().find("AuthServer"), std::string::npos)
                << last.dump(2);
            EXPECT_EQ(last["action"].get<std::string>().find("AuthClient"), std::string::npos)
                << last.dump(2);
        }
        if (c.code == std::string("database_access")) {
            EXPECT_NE(last["action"].get<std::string>().find("DatabaseAccess"), std::string::npos);
        }
        const auto r = s.run({"check", "--json", "--base", "dados"});
        EXPECT_EQ(r.json()["bases"][0]["cause_code"],
                  c.code == std::string("missing_account") ? "login_refused" : c.code)
            << r.out;
    }
}

} // namespace
} // namespace vordex::cli
