// The command-line program without a server: its JSON, its version rules, its
// usage errors, and the commands that read only the settings files.
#include "cli/diagnose.h"
#include "cli/json.h"
#include "cli/progress.h"
#include "cli/station.h"
#include "common/strutil.h"
#include "diagnosis/causes.h"
#include "programfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace vordex::cli {
namespace {

using test::CliStation;

TEST(CliJson, HostileTextsSurviveAParser) {
    const std::string texts[] = {
        "",
        "aspas \" e barra \\ e /",
        "quebra\rCR\nLF\ttab",
        std::string("nul\0meio", 8),
        "\x1b[31mvermelho\x1b[0m \x7f",
        "Conceição d'Ávila — 日本",
    };
    for (const auto& t : texts) {
        const std::string text = Json::object().set("t", t).dump();
        EXPECT_EQ(nlohmann::json::parse(text).at("t").get<std::string>(), t) << text;
    }
    // Bytes that are no UTF-8 (a Windows-1252 "ç", a cut sequence) still give JSON text.
    const auto bad = nlohmann::json::parse(Json::object().set("t", "a\xe7o \xe2\x82").dump());
    EXPECT_EQ(bad.at("t").get<std::string>(), "a\xef\xbf\xbdo \xef\xbf\xbd\xef\xbf\xbd");
}

// The progress of an operation in each of its forms: the steps counted from
// gbak's lines (a restore's index definitions are no step), a line in place
// that fits 80 columns and ends once, plain lines, one JSON event per line.
TEST(CliProgress, EachFormCountsTheSteps) {
    const std::vector<std::string> lines = {
        "gbak:restoring table T",
        "gbak:    restoring index T_S",
        "gbak:restoring data for table T",
        "gbak:    10000 records restored",
        "gbak:    activating and creating deferred index T_S",
        std::string("gbak:restoring data for table ") + std::string(120, 'X'),
    };
    struct Case {
        Progress::Mode mode;
        std::size_t total;
        const char* last; // how the last line reads
    };
    const Case cases[] = {
        {Progress::Mode::Lines, 4, "[3/4] gbak:restoring data for table XXX"},
        {Progress::Mode::Lines, 0, "[3] gbak:restoring data for table XXX"},
        {Progress::Mode::InPlace, 4, "\rrestore: 75% (3/4) gbak:restoring data for table XXX"},
        {Progress::Mode::Json, 4, "{\"event\":\"progress\",\"command\":\"restore\",\"done\":3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        std::ostringstream out;
        Progress p(out, c.mode, "restore");
        p.setTotal(c.total);
        for (const auto& l : lines)
            p.line(l);
        EXPECT_EQ(p.done(), 3u);
        p.finish();
        p.finish();
        const std::string text = out.str();
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), '\n');
        if (c.mode == Progress::Mode::InPlace) {
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
            const std::string last = text.substr(text.rfind('\r'));
            EXPECT_EQ(last.rfind(c.last, 0), 0u) << last;
            EXPECT_EQ(last.size(), 1 + 79 + 1) << last; // every line as wide, within 80
            continue;
        }
        std::vector<std::string> written;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            written.push_back(l);
        ASSERT_EQ(written.size(), lines.size()) << text;
        EXPECT_EQ(written.back().rfind(c.last, 0), 0u) << written.back();
        if (c.mode == Progress::Mode::Json) {
            for (const auto& l : written) {
                EXPECT_EQ(nlohmann::json::parse(l)["total"], 4) << l;
            }
        }
    }
}

TEST(CliText, TerminalGetsNoControlCharacters) {
    EXPECT_EQ(strutil::forTerminal("a\rb\x1b]0;x\x07"), "a\nb\\x1B]0;x\\x07");
}

TEST(CliVersions, ClientAgainstServer) {
    struct Case {
        std::string client, server, required;
        bool fits;
    } cases[] = {
        {"LI-V6.3.11.33637 Firebird 3.0", "LI-V3.0.11.33637 Firebird 3.0", "", true},
        {"WI-V6.3.9.27139 Firebird 2.5", "WI-V3.0.10.33601 Firebird 3.0", "", false},
        {"WI-V6.3.9.27139 Firebird 2.5", "WI-V2.5.9.27139 Firebird 2.5", "2.5.9.27139", true},
        {"WI-V6.3.8.27089 Firebird 2.5", "WI-V2.5.9.27139 Firebird 2.5", "2.5.9.27139", false},
        {"WI-V6.3.2.1469 Firebird 5.0", "WI-V5.0.1.1469 Firebird 5.0", "5.0.1.1469", true},
        {"WI-V6.3.0.1000 Firebird 5.0", "WI-V5.0.1.1469 Firebird 5.0", "5.0.1.1469", false},
        {"LI-V6.3.11.33637 Firebird 3.0", "WI-V2.5.9.27139 Firebird 2.5", "2.5.9.27139", true},
        {"", "LI-V3.0.11.33637 Firebird 3.0", "", true}, // unknown client: nothing to judge
    };
    for (const auto& c : cases)
        EXPECT_EQ(diagnosis::clientMismatch(c.client, c.server, c.required).empty(), c.fits)
            << c.client << " / " << c.server;
    EXPECT_EQ(diagnosis::numericVersion("LI-V6.3.11.33637 Firebird 3.0"), (std::pair{3, 0}));
    EXPECT_EQ(diagnosis::numericVersion("sem versão"), std::nullopt);
}

// The last step, once the base opened through the client: a client that
// connects never fails the diagnosis (a Firebird 3 client with a Firebird 4
// server connects with Srp256 and Arc4); one that does not fit is a warning
// that says what to do.
TEST(CliVersions, AClientThatConnectsIsNeverAFailure) {
    using State = diagnosis::Step::State;
    struct Case {
        std::string client, server, required;
        State state;
        const char* inResult;
    } cases[] = {
        {"LI-V6.3.11.33637 Firebird 3.0", "LI-V4.0.5.3140 Firebird 4.0", "", State::Warning,
         "Firebird 4.0"},
        {"WI-V6.3.9.27139 Firebird 2.5", "WI-V3.0.10.33601 Firebird 3.0", "", State::Warning,
         "DLL (ZOLT.INI)"},
        {"WI-V6.3.8.27089 Firebird 2.5", "WI-V2.5.9.27139 Firebird 2.5", "2.5.9.27139",
         State::Warning, "2.5.9.27139"},
        {"LI-V6.3.11.33637 Firebird 3.0", "LI-V3.0.11.33637 Firebird 3.0", "", State::Ok,
         "cliente LI-V6.3.11.33637 Firebird 3.0 com servidor"},
        {"WI-V6.3.2.1469 Firebird 5.0", "LI-V4.0.5.3140 Firebird 4.0", "", State::Ok, "com"},
        {"", "LI-V3.0.11.33637 Firebird 3.0", "", State::Warning, "não comparado"},
        {"LI-V6.3.11.33637 Firebird 3.0", "", "", State::Warning, "não comparado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client + " / " + c.server);
        diagnosis::Step p;
        p.state = State::Failed; // whatever it held: the judgement sets it
        diagnosis::judgeClient(p, c.client, c.server, c.required);
        EXPECT_EQ(p.state, c.state);
        EXPECT_NE(p.result.find(c.inResult), std::string::npos) << p.result;
    }
}

// A refused login told from the logins the server takes, each offered alone
// (the answers as data): a server that takes no Srp is named; one that takes
// Srp refused the password itself.
TEST(CliCauses, RefusedLoginToldFromTheMethodsTheServerTakes) {
    using A = diagnosis::PluginAnswer;
    struct Case {
        const char* what;
        std::vector<diagnosis::PluginProbe> probes;
        bool named;
    } cases[] = {
        {"legacy only, its accounts kept apart",
         {{"Srp256", A::Refused, "login"},
          {"Srp", A::Refused, "login"},
          {"Legacy_Auth", A::Taken, "not defined"}},
         true},
        {"no method at all",
         {{"Srp256", A::Refused, "l"}, {"Srp", A::Refused, "l"}, {"Legacy_Auth", A::Refused, "l"}},
         true},
        {"Srp taken: the password itself",
         {{"Srp256", A::Refused, "l"},
          {"Srp", A::Taken, "not defined"},
          {"Legacy_Auth", A::Refused, "l"}},
         false},
        {"Srp256 taken", {{"Srp256", A::Taken, ""}, {"Srp", A::Refused, "l"}}, false},
        {"a server that stopped answering",
         {{"Srp256", A::Refused, "l"}, {"Srp", A::Unknown, "silent"}},
         false},
        {"nothing asked", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto named = diagnosis::authServerCause(c.probes);
        ASSERT_EQ(named.has_value(), c.named);
        if (!named)
            continue;
        EXPECT_EQ(named->code, "auth_plugin");
        EXPECT_NE(named->cause.find("AuthServer"), std::string::npos) << named->cause;
        EXPECT_NE(named->whatToDo.find("AuthServer = Srp256, Srp, Legacy_Auth"), std::string::npos);
    }
}

// What the server answered, named as it is (the answers as data): the rights
// of the server's account, its lock folder, a folder for a base, a Windows
// path on a Linux server, an alias, and fixes that do not fail as written.
TEST(CliCauses, ServerAnswersNamedAsTheyAre) {
    const std::intptr_t ioError = 335544344, sysRequest = 335544373, unavailable = 335544375,
                        shutdown = 335544528, openErr = 335544734, readErr = 335544736,
                        loginError = 335545106;
    const std::string s30 = "LI-V3.0.11.33637 Firebird 3.0", w30 = "WI-V3.0.10.33601 Firebird 3.0";
    const std::string winPath = "C:\\Tavrosel\\ARQ2024\\ZOLT2024.FDB";
    struct Case {
        const char* what;
        std::vector<std::intptr_t> codes;
        std::string text, database, serverVersion;
        const char* code;
        const char* inCause;
        const char* inFix;
        const char* notInFix;
    } cases[] = {
        {"base the server's account may not open",
         {ioError, openErr},
         "I/O error during \"open\" operation for file \"/srv/z.fdb\"\n-Error while trying to "
         "open file\n-Permission denied",
         "/srv/z.fdb",
         s30,
         "base_permission",
         "direito",
         "chown firebird",
         "Confira o caminho"},
        {"lock folder the server may not write",
         {sysRequest},
         "operating system directive access failed\n-Permission denied",
         "/srv/z.fdb",
         s30,
         "server_folders",
         "TempDirectories",
         "gravar",
         "Confira o caminho"},
        {"base path that is a folder",
         {ioError, readErr},
         "I/O error during \"read\" operation for file \"/srv/zolt\"\n-Error while trying to "
         "read from file\n-Is a directory",
         "/srv/zolt",
         s30,
         "not_a_database",
         "é uma pasta",
         ".FDB",
         "backup"},
        {"Windows path, Linux server",
         {unavailable},
         "unavailable database",
         winPath,
         s30,
         "windows_path",
         "caminho do Windows",
         "SO_Servidor",
         "Veja"},
        {"Windows path, server not asked",
         {unavailable},
         "unavailable database",
         winPath,
         "",
         "windows_path",
         "caminho do Windows",
         "LINUX",
         "Veja"},
        {"Windows path, Windows server: the path may well be wrong",
         {ioError, openErr},
         "I/O error during \"open\" operation",
         winPath,
         w30,
         "base_missing",
         "não existe",
         "Confira o caminho",
         "LINUX"},
        {"alias that databases.conf lacks",
         {ioError, openErr},
         "I/O error during \"open\" operation for file \"zolt2024\"\n-No such file or directory",
         "zolt2024",
         s30,
         "base_missing",
         "apelido",
         "databases.conf",
         "SO_Servidor"},
        {"base shut down by a holder still attached",
         {shutdown},
         "database shutdown",
         "/srv/z.fdb",
         s30,
         "shutdown",
         "shutdown",
         "feche",
         "AuthClient"},
        {"no login in common",
         {loginError},
         "Error occurred during login",
         "",
         s30,
         "auth_plugin",
         "AuthServer",
         "AuthClient = Srp256, Srp, Legacy_Auth",
         "AuthClient = Srp, Legacy_Auth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        diagnosis::Refusal r;
        r.codes = c.codes;
        r.text = c.text;
        r.database = c.database;
        r.serverVersion = c.serverVersion;
        const auto named = diagnosis::namedCause(r);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->code, c.code);
        EXPECT_NE(named->cause.find(c.inCause), std::string::npos) << named->cause;
        EXPECT_NE(named->whatToDo.find(c.inFix), std::string::npos) << named->whatToDo;
        EXPECT_EQ(named->whatToDo.find(c.notInFix), std::string::npos) << named->whatToDo;
    }
    // The holder closes first: the fix says so before the command that needs it.
    diagnosis::Refusal shut;
    shut.codes = {shutdown};
    const auto fix = diagnosis::namedCause(shut)->whatToDo;
    EXPECT_LT(fix.find("feche"), fix.find("gfix -online normal")) << fix;
}

// A client too old for the server, decided from the two versions and the
// server's answer (its ISC codes, or its text alone as the check has it).
TEST(CliVersions, OldClientNamedAsTheCause) {
    const std::intptr_t login = 335544472, loginError = 335545106, wirecrypt = 335545064,
                        ioError = 335544344;
    const std::string c25 = "WI-V6.3.9.27139 Firebird 2.5", c30 = "LI-V6.3.11.33637 Firebird 3.0",
                      s25 = "WI-V2.5.9.27139 Firebird 2.5", s30 = "LI-V3.0.11.33637 Firebird 3.0",
                      s40 = "WI-V4.0.2.2816 Firebird 4.0";
    struct Case {
        std::string client, server;
        std::vector<std::intptr_t> codes;
        std::string text;
        const char* code; // "" for no named cause
    } cases[] = {
        // Server 3 or later without the legacy login, or asking for encryption.
        {c25, s30, {loginError}, "", "old_client"},
        {c25, s40, {wirecrypt}, "", "old_client"},
        {c25, s30, {login}, "", "old_client"},
        {c25, "", {login}, "", "old_client"}, // server version not read: its login refused
        {c25,
         s30,
         {},
         "Error occurred during login, please check server firebird.log",
         "old_client"},
        {c25,
         s30,
         {},
         "Incompatible wire encryption levels requested on client and server",
         "old_client"},
        // A client of the server's generation: the answer means what it says.
        {c30, s30, {login}, "", "login_refused"},
        {c30, s30, {loginError}, "", "auth_plugin"},
        {c30, s30, {wirecrypt}, "", "wire_crypt"},
        {"", s30, {wirecrypt}, "", "wire_crypt"}, // client version unknown
        {c25, s25, {login}, "", "login_refused"}, // old server, old client: the password
        {c25, s30, {ioError}, "", "base_missing"},
        {c25, s30, {}, "something else", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client + " / " + c.server + " / " + c.text);
        diagnosis::Refusal r;
        r.codes = c.codes;
        r.text = c.text;
        r.clientVersion = c.client;
        r.serverVersion = c.server;
        const auto named = diagnosis::namedCause(r);
        EXPECT_EQ(named ? named->code : std::string(), c.code);
        if (named && named->code == "old_client") {
            EXPECT_NE(named->whatToDo.find("DLL (ZOLT.INI)"), std::string::npos);
            EXPECT_NE(named->whatToDo.find("Legacy_Auth"), std::string::npos);
        }
    }
}

TEST(CliUsage, ErrorsAreStatusTwoAndHelpIsEverywhere) {
    CliStation s;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {},
             {"nada"},
             {"check", "--base", "todas"},
             {"diagnose", "--timeout", "0"},
             {"path"},
             {"check", "--dir", s.dir.file("nao-existe")},
         }) {
        const auto r = CliStation::runBare(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]) << r.out << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    for (const char* cmd : {"check", "diagnose", "path", "settings"}) {
        const auto r = CliStation::runBare({cmd, "--help"});
        EXPECT_EQ(r.status, 0) << cmd;
        EXPECT_NE(r.out.find("--dir"), std::string::npos) << cmd << r.out;
    }
}

// With --json, standard output is one JSON document whatever happens: a
// usage or settings error is an object with its code and message (and the
// text still goes to standard error); help is an object too.
TEST(CliJsonOutput, ErrorsAreOneJsonDocument) {
    CliStation s; // no ZOLT.INI
    CliStation withoutPassword;
    withoutPassword.set("Ano", "2024");
    CliStation badYear;
    badYear.set("Ano", "dois mil");
    const struct {
        std::vector<std::string> args;
        const CliStation* station; // nullptr: run without --dir
        const char* code;
        nlohmann::json command;
    } cases[] = {
        {{"--json"}, nullptr, "usage", nullptr},
        {{"nada", "--json"}, nullptr, "usage", nullptr},
        {{"check", "--base", "todas", "--json"}, nullptr, "usage", "check"},
        {{"diagnose", "--json", "--timeout", "0"}, nullptr, "usage", "diagnose"},
        {{"path", "--json"}, nullptr, "usage", "path"},
        {{"settings", "--json", "--sem-isso"}, nullptr, "usage", "settings"},
        {{"check", "--json", "--dir", s.dir.file("nao-existe")}, nullptr, "usage", "check"},
        {{"check", "--json"}, &s, "settings", "check"},
        {{"path", "BK", "--json"}, &s, "settings", "path"},
        {{"settings", "--json"}, &s, "settings", "settings"},
        {{"check", "--json"}, &withoutPassword, "settings", "check"},
        {{"path", "BA", "--json"}, &badYear, "settings", "path"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const auto r = c.station ? c.station->run(c.args) : CliStation::runBare(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
        nlohmann::json j;
        ASSERT_NO_THROW(j = r.json()) << r.out;
        EXPECT_EQ(j.at("ok"), false);
        EXPECT_EQ(j.at("command"), c.command);
        EXPECT_EQ(j.at("error").at("code"), c.code);
        EXPECT_FALSE(j.at("error").at("message").get<std::string>().empty());
    }
    const struct {
        std::vector<std::string> args;
        const char* shows;
    } helps[] = {{{"check", "--help", "--json"}, "--dir"}, {{"--json", "--help"}, "diagnose"}};
    for (const auto& h : helps) {
        const auto r = CliStation::runBare(h.args);
        EXPECT_EQ(r.status, 0);
        nlohmann::json j;
        ASSERT_NO_THROW(j = r.json()) << r.out;
        EXPECT_NE(j.at("help").get<std::string>().find(h.shows), std::string::npos) << r.out;
    }
}

TEST(CliOffline, MissingSettingsFileIsASettingsError) {
    CliStation s; // no ZOLT.INI at all
    s.passwords("app-secret", "admin-secret");
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"check"}, {"path", "BK"}, {"settings"}}) {
        const auto r = s.run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("Arquivo de configuração não encontrado"), std::string::npos) << r.err;
    }
    // A diagnosis reports it as its first step.
    const auto r = s.run({"diagnose", "--json"});
    EXPECT_EQ(r.status, 1);
    const auto d = r.json().at("diagnoses").at(0);
    EXPECT_EQ(d.at("stopped_at"), "configuracao");
    EXPECT_EQ(d.at("steps").size(), 1u);
    EXPECT_NE(d.at("steps")[0].at("action").get<std::string>().find("--dir"), std::string::npos);
}

// A settings file that exists but serves nothing: every command says so, and
// none runs on the defaults. An empty file is one without values.
TEST(CliOffline, SettingsFileWithoutSettingsIsASettingsError) {
    const struct {
        const char* what;
        std::string bytes;
        bool serves;
    } files[] = {
        {"zeroed by a crash", std::string(4096, '\0'), false},
        {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE\x01", 20), false},
        {"comments only", "; ZOLT\r\n;Ano=2024\r\n", false},
        {"empty", "", true},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        CliStation s;
        s.passwords("app", "admin");
        test::writeBytes(s.ini(), f.bytes);
        for (const auto& args :
             std::vector<std::vector<std::string>>{{"settings"}, {"path", "BK"}, {"check"}}) {
            if (f.serves && args[0] == "check")
                continue; // would try the default server
            const auto r = s.run(args);
            if (f.serves) {
                EXPECT_EQ(r.status, 0) << args[0] << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 2) << args[0];
            EXPECT_NE(r.err.find("não contém nenhuma configuração"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "") << args[0];
        }
        if (f.serves)
            continue;
        const auto r = s.run({"diagnose", "--json"});
        EXPECT_EQ(r.status, 1);
        const auto d = r.json().at("diagnoses").at(0);
        EXPECT_EQ(d.at("stopped_at"), "configuracao");
        EXPECT_EQ(d.at("steps").size(), 1u);
        EXPECT_NE(d.at("steps")[0].at("cause").get<std::string>().find("nenhuma configuração"),
                  std::string::npos)
            << d.dump();
        EXPECT_EQ(test::readBytes(s.ini()), f.bytes) << "nothing written";
    }
}

// A settings file that the user running the program may not read: the
// commands say so, with the system's reason, instead of testing the defaults.
TEST(CliOffline, UnreadableSettingsFileIsASettingsError) {
#ifdef _WIN32
    GTEST_SKIP() << "Needs POSIX file modes and another user.";
#else
    CliStation s;
    s.passwords("app", "admin");
    s.set("Servidor", "127.0.0.1/1");
    ASSERT_EQ(::chmod(s.ini().c_str(), 0), 0);
    const std::string reason = std::strerror(EACCES);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"settings"}, {"path", "BK"}, {"check"}, {"settings", "--json"}}) {
        const auto r = s.runAsUser(args);
        EXPECT_EQ(r.status, 2) << args[0] << r.out << r.err;
        EXPECT_NE(
            r.err.find("Não foi possível ler o arquivo de configuração " + s.ini() + ": " + reason),
            std::string::npos)
            << r.err;
    }
    const auto r = s.runAsUser({"diagnose", "--json"});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const auto d = r.json().at("diagnoses").at(0);
    EXPECT_EQ(d.at("stopped_at"), "configuracao");
    EXPECT_NE(d.at("steps")[0].at("cause").get<std::string>().find(reason), std::string::npos)
        << d.dump();
    EXPECT_EQ(d.at("steps")[0].at("status"), "failed") << d.dump();
#endif
}

TEST(CliOffline, MissingAppPasswordStopsBeforeAnyBase) {
    CliStation s;
    s.set("Ano", "2024");
    const auto r = s.run({"check"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("AppPassword"), std::string::npos) << r.err;
}

// A client library that DLL names and that is not there (a name with blanks and
// quotes): the check names that file, not an example, with the cause's code;
// the diagnosis, even without the system account's password, stops at the
// library as the Test does, and the password is asked for only where a login
// is needed.
TEST(CliOffline, MissingClientLibraryIsNamedByTheFileThatDllNames) {
    CliStation s;
    s.set("Ano", "2024");
    s.set("Servidor", "127.0.0.1/1");
    const std::string dll = s.dir.file("sem \"cliente\" 3/fbclient.dll");
    s.set("DLL", dll);
    s.passwords("app", std::nullopt);
    const auto r = s.run({"check", "--json", "--base", "dados"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const auto b = r.json()["bases"][0];
    EXPECT_EQ(b["cause_code"], "library_missing") << b.dump(2);
    EXPECT_NE(b["error"].get<std::string>().find(dll), std::string::npos) << b.dump(2);
    EXPECT_EQ(b["error"].get<std::string>().find("Tavrosel"), std::string::npos) << b.dump(2);
    EXPECT_NE(s.run({"check", "--base", "dados"}).out.find("Causa (library_missing): "),
              std::string::npos);

    s.passwords(std::nullopt, std::nullopt);
    const auto d = s.run({"diagnose", "--json"}).json()["diagnoses"][0];
    EXPECT_EQ(d["stopped_at"], "biblioteca") << d.dump(2);
    EXPECT_EQ(d["steps"].back()["code"], "library_missing") << d.dump(2);
    EXPECT_NE(d["steps"].back()["cause"].get<std::string>().find(dll), std::string::npos);
}

TEST(CliOffline, SettingsShowValuesButNeverPasswords) {
    CliStation s;
    s.passwords("app-secret-1", "admin-secret-2");
    s.set("Servidor", "srv \"aspas\" /3050");
    s.set("Caminho_Base_Dados", "C:\\Sys tem\\ZOLT_8\\");
    s.set("SenhaBanco", "db-secret-3");
    s.set("Obs", "esc\x1b[2Jfim");
    s.set("CAMEXE", "D:\\Exe\\", "COFIG");

    const auto j = s.run({"settings", "--json"});
    ASSERT_EQ(j.status, 0) << j.err;
    const auto v = j.json();
    EXPECT_EQ(v["effective"]["Servidor"], "srv \"aspas\" /3050");
    EXPECT_EQ(v["effective"]["Caminho_Base_Dados"], "C:\\Sys tem\\ZOLT_8\\");
    EXPECT_EQ(v["effective"]["Ano"], "2010") << "the window's default for a missing year";
    EXPECT_EQ(v["file"]["ZOLT"]["Obs"], "esc\x1b[2Jfim");
    EXPECT_EQ(v["file"]["ZOLT"]["SenhaBanco"], "********");
    EXPECT_EQ(v["file"]["COFIG"]["CAMEXE"], "D:\\Exe\\");
    EXPECT_EQ(v["app_password_configured"], true);

    const auto t = s.run({"settings"});
    ASSERT_EQ(t.status, 0);
    EXPECT_NE(t.out.find("esc\\x1B[2Jfim"), std::string::npos) << t.out;
    for (const auto& out : {j.out, t.out, j.err, t.err})
        for (const char* secret : {"app-secret-1", "admin-secret-2", "db-secret-3"})
            EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

TEST(CliOffline, ReadingWritesNothingOnATerminalServicesStation) {
    CliStation s;
    s.passwords("app", "admin");
    s.set("TERMINAL_SERVICES", "S");
    s.set("Ano", "2024");
    const std::string before = test::readBytes(s.ini());
    EXPECT_EQ(s.run({"settings", "--json"}).json()["settings"], IniFile(s.ini()).fileName())
        << "no per-user copy yet: the installation file is what the copy would hold";
    EXPECT_EQ(s.run({"path", "D"}).status, 0);
    EXPECT_FALSE(platform::dirExists(s.dir.file("appdata")));
    EXPECT_EQ(test::readBytes(s.ini()), before);
}

TEST(CliOffline, PathCodesResolveWithoutMakingFolders) {
    CliStation s;
    s.passwords("app", "admin");
    s.set("Servidor", "localhost/3050");
    s.set("SO_Servidor", "WINDOWS");
    s.set("Caminho_Base_Dados", "C:\\Tavrosel\\ZOLT_8\\");
    s.set("Diretorio_Servidor", s.dir.file("share/ZOLT_8/"));
    s.set("Ano", "2024");
    struct Case {
        std::string code, path;
    } cases[] = {
        {"B", "localhost/3050:C:\\Tavrosel\\ZOLT_8\\ARQ2024\\"},
        {"ba", "localhost/3050:C:\\Tavrosel\\ZOLT_8\\ARQ2023\\"},
        {"BK", "C:\\Tavrosel\\ZOLT_8\\ARQ2024\\"},
        {"XYZ", ""},
    };
    for (const auto& c : cases) {
        const auto r = s.run({"path", c.code});
        EXPECT_EQ(r.status, 0) << c.code << r.err;
        EXPECT_EQ(r.out, c.path + "\n") << c.code;
    }
    const auto td = s.run({"path", "TD", "--json"}).json();
    EXPECT_EQ(td["path"], s.dir.file("share/ZOLT_8/TABDEF/"));
    EXPECT_EQ(td["folder_made"], td["path"]);
    EXPECT_FALSE(platform::dirExists(s.dir.file("share"))) << "shown, not made";

    s.set("Ano", "dois mil");
    const auto bad = s.run({"path", "BA"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_FALSE(bad.err.empty());
}

TEST(CliOffline, DiagnoseStopsAtAClientLibraryThatDoesNotLoad) {
    CliStation s;
    s.passwords("app", "admin");
    s.set("Servidor", "127.0.0.1/1");
    test::writeBytes(s.dir.file("libquebrada.so"), "not a library");
    test::writeBytes(s.dir.file("gds32.dll"), "x");
    struct Case {
        std::string dll, cause;
    } cases[] = {
        {s.dir.file("libquebrada.so"), s.dir.file("libquebrada.so") + " não é uma biblioteca"},
        {s.dir.file("sumiu.so"), "não Encontrado"},
        {s.dir.file("gds32.dll"), "Inválido"},
    };
    for (const auto& c : cases) {
        s.set("DLL", c.dll);
        const auto r = s.run({"diagnose", "--json"});
        EXPECT_EQ(r.status, 1);
        const auto d = r.json()["diagnoses"][0];
        EXPECT_EQ(d["stopped_at"], "biblioteca") << c.dll;
        EXPECT_NE(d["steps"].back()["cause"].get<std::string>().find(c.cause), std::string::npos)
            << d.dump();
        EXPECT_FALSE(d["steps"].back()["action"].get<std::string>().empty());
    }
}

// A client library whose own dependency is not on this machine (a newer C++
// runtime, say): the check and the diagnosis name that dependency, with the
// cause's code, and do not send the technician after the architecture.
TEST(CliOffline, ClientLibraryWithAMissingDependencyNamesIt) {
#ifndef VORDEX_NEEDS_DEPENDENCY
    GTEST_SKIP() << "POSIX loader texts";
#else
    CliStation s;
    s.set("Ano", "2024");
    s.set("Servidor", "127.0.0.1/1");
    s.set("DLL", VORDEX_NEEDS_DEPENDENCY);
    s.passwords("app", std::nullopt);
    const auto r = s.run({"check", "--json", "--base", "dados"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const auto b = r.json()["bases"][0];
    EXPECT_EQ(b["cause_code"], "library_unloadable") << b.dump(2);
    const std::string cause = b["cause"], action = b["action"];
    EXPECT_NE(cause.find(VORDEX_DEPENDENCY_NAME), std::string::npos) << cause;
    EXPECT_NE(action.find(VORDEX_DEPENDENCY_NAME), std::string::npos) << action;
    EXPECT_EQ(action.find("arquitetura"), std::string::npos) << action;

    const auto d = s.run({"diagnose", "--json"}).json()["diagnoses"][0];
    EXPECT_EQ(d["stopped_at"], "biblioteca") << d.dump(2);
    const auto last = d["steps"].back();
    EXPECT_EQ(last["code"], "library_unloadable");
    EXPECT_EQ(last["cause"], cause);
    EXPECT_EQ(last["action"], action);
#endif
}

// The dependency that a loader's text names, as the system writes it.
TEST(CliCauses, MissingDependencyReadFromTheLoadersText) {
    const struct {
        const char* text;
        const char* dependency;
    } cases[] = {
        {"libtommath.so.1: cannot open shared object file: No such file or directory",
         "libtommath.so.1"},
        {"/lib/x86_64-linux-gnu/libstdc++.so.6: version `GLIBCXX_3.4.32' not found (required by "
         "/opt/fb/libfbclient.so.2)",
         "libstdc++.so.6 (versão GLIBCXX_3.4.32)"},
        {"/opt/fb/libfbclient.so.2: cannot open shared object file: Permission denied",
         "libfbclient.so.2"},
        {"The specified module could not be found.", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(diagnosis::missingDependency(c.text), c.dependency) << c.text;
}

} // namespace
} // namespace vordex::cli
