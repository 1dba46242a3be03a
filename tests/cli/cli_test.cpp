// The command-line program without a server: its JSON, its usage errors, and
// the commands that read only the settings files.
#include "cli/diagnose.h"
#include "cli/json.h"
#include "cli/progress.h"
#include "cli/station.h"
#include "programfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace vordex::cli {
namespace {

using test::CliStation;

// Each text is dumped by Json::object().set(...).dump() and read back by nlohmann's parser, and
// the value must come back byte for byte. The set covers the empty text, quotes and backslashes,
// control characters, terminal escapes, multibyte UTF-8 and an embedded NUL, which survives only
// because the length constructor keeps all 8 bytes.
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
        // The dumped text goes into the failure message so the escaped form can be seen next to
        // the mismatch.
        const std::string text = Json::object().set("t", t).dump();
        EXPECT_EQ(nlohmann::json::parse(text).at("t").get<std::string>(), t) << text;
    }
    // Bytes that are no UTF-8 (a Windows-1252 "ç", a cut sequence) still give JSON text.
    const auto bad = nlohmann::json::parse(Json::object().set("t", "a\xe7o \xe2\x82").dump());
    // The expected value is one U+FFFD for the lone byte after "a" and two for the two bytes of
    // the cut sequence after "o ". So each unusable byte becomes its own replacement character
    // rather than the whole value being dropped.
    EXPECT_EQ(bad.at("t").get<std::string>(), "a\xef\xbf\xbdo \xef\xbf\xbd\xef\xbf\xbd");
}

// The progress of an operation in each of its forms: the steps counted from
// gbak's lines (a restore's index definitions are no step), a line in place
// that fits 80 columns and ends once, plain lines, one JSON event per line.
TEST(CliProgress, EachFormCountsTheSteps) {
    // done() must be 3 after these six lines. The steps are the "restoring table" line and the two
    // "restoring data" lines; the indented index, record-count and deferred-index lines are
    // written but not counted. The 120-character table name forces the in-place line to be cut.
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
    // With total 4 and three steps done, Lines shows "[3/4]" and InPlace shows 75% (3 of 4). With
    // total 0 there is no known total, so Lines shows only "[3]". The expected texts are prefixes,
    // so the long name may be cut anywhere after "XXX".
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
        // finish is called twice to show that a second call adds nothing: the output still ends in
        // exactly one newline.
        p.finish();
        p.finish();
        const std::string text = out.str();
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), '\n');
        if (c.mode == Progress::Mode::InPlace) {
            // In place, each step rewrites the line after a '\r', and only finish writes a '\n',
            // so the whole text holds one.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
            // Everything from the last '\r' on is the final rendering; the check is its prefix
            // plus its exact size of '\r', 79 characters and '\n'.
            const std::string last = text.substr(text.rfind('\r'));
            EXPECT_EQ(last.rfind(c.last, 0), 0u) << last;
            EXPECT_EQ(last.size(), 1 + 79 + 1) << last; // every line as wide, within 80
            continue;
        }
        std::vector<std::string> written;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            written.push_back(l);
        // Lines and Json modes write one output line for every gbak line, step or not, so six
        // lines come out for six in.
        ASSERT_EQ(written.size(), lines.size()) << text;
        EXPECT_EQ(written.back().rfind(c.last, 0), 0u) << written.back();
        if (c.mode == Progress::Mode::Json) {
            for (const auto& l : written) {
                // Every JSON event carries the total of 4, including the events for lines that are
                // not steps.
                EXPECT_EQ(nlohmann::json::parse(l)["total"], 4) << l;
            }
        }
    }
}

// runBare runs without a station folder. Each invocation is malformed: no command, an unknown
// command, an unknown base, a zero timeout, path without a code, and a --dir that does not exist.
// Each must exit 2 with something on standard error, while --help on every command exits 0 and
// mentions --dir.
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
    // Three stations that fail the same way for different reasons: s has no settings file,
    // withoutPassword has a year but passwords() was never called, and badYear holds a year that
    // is not a number.
    CliStation s; // no ZOLT.INI
    CliStation withoutPassword;
    withoutPassword.set("Ano", "2024");
    CliStation badYear;
    badYear.set("Ano", "dois mil");
    const struct {
        std::vector<std::string> args;
        const CliStation* station; // nullptr: run without --dir
        const char* code;
        // The expected "command" is JSON null when no command was recognised (none given, or an
        // unknown one), and the command's name otherwise.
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
        // Cases with a station run on its folder; the others run bare, so their failure comes from
        // the arguments alone.
        const auto r = c.station ? c.station->run(c.args) : CliStation::runBare(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
        nlohmann::json j;
        // Parsing standard output must not throw, which holds only if the program printed exactly
        // one JSON document even when it fails.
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
    // For diagnose the missing file is a finding, not a usage error: status 1 and a single
    // diagnosis that stops after its one configuration step.
    EXPECT_EQ(r.status, 1);
    const auto d = r.json().at("diagnoses").at(0);
    EXPECT_EQ(d.at("stopped_at"), "configuracao");
    EXPECT_EQ(d.at("steps").size(), 1u);
    // The step's action must mention --dir, which points to the option that chooses the folder
    // holding the settings file.
    EXPECT_NE(d.at("steps")[0].at("action").get<std::string>().find("--dir"), std::string::npos);
}

// A settings file that exists but serves nothing: every command says so, and
// none runs on the defaults. An empty file is one without values.
TEST(CliOffline, SettingsFileWithoutSettingsIsASettingsError) {
    // For files that serve nothing, each command must exit 2 with the message and print nothing on
    // standard output. The empty file is the one case that serves, so settings and path succeed on
    // it with status 0.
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
            // Standard output stays empty, so nothing computed from defaults is shown.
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
        // The file's bytes are unchanged after every run, diagnose included.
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
    // Mode 0 leaves no read permission, and runAsUser runs under another account, so the program
    // meets an access denial when it opens the file.
    ASSERT_EQ(::chmod(s.ini().c_str(), 0), 0);
    // strerror(EACCES) is the system's text for a permission denial, and it must appear after the
    // file's path in each message.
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
    // The diagnosis marks its configuration step as "failed" and gives the same system reason as
    // its cause.
    EXPECT_EQ(d.at("steps")[0].at("status"), "failed") << d.dump();
#endif
}

// A year is set but no passwords, so check exits 2 naming AppPassword instead of trying any base.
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
    // The library path has blanks and quotes and lies in a folder that does not exist. The error
    // must carry this exact path, quotes and all, and not any other name.
    const std::string dll = s.dir.file("sem \"cliente\" 3/fbclient.dll");
    s.set("DLL", dll);
    // Only the application password is given, so any step that needs the system account's password
    // would fail for that reason instead.
    s.passwords("app", std::nullopt);
    const auto r = s.run({"check", "--json", "--base", "dados"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const auto b = r.json()["bases"][0];
    EXPECT_EQ(b["cause_code"], "library_missing") << b.dump(2);
    EXPECT_NE(b["error"].get<std::string>().find(dll), std::string::npos) << b.dump(2);
    EXPECT_EQ(b["error"].get<std::string>().find("Tavrosel"), std::string::npos) << b.dump(2);
    // The text form shows the same cause code, written as "Causa (library_missing): ".
    EXPECT_NE(s.run({"check", "--base", "dados"}).out.find("Causa (library_missing): "),
              std::string::npos);

    // With no passwords at all, diagnose still reaches the library step and stops there. The last
    // step's code and cause match what check reported.
    s.passwords(std::nullopt, std::nullopt);
    const auto d = s.run({"diagnose", "--json"}).json()["diagnoses"][0];
    EXPECT_EQ(d["stopped_at"], "biblioteca") << d.dump(2);
    EXPECT_EQ(d["steps"].back()["code"], "library_missing") << d.dump(2);
    EXPECT_NE(d["steps"].back()["cause"].get<std::string>().find(dll), std::string::npos);
}

TEST(CliOffline, SettingsShowValuesButNeverPasswords) {
    CliStation s;
    // Three secrets are planted: both passwords and a SenhaBanco value. Obs holds a terminal
    // escape, and CAMEXE goes into the COFIG section instead of ZOLT.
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
    // Ano was never set, so the effective value is the default while the file has no such key.
    EXPECT_EQ(v["effective"]["Ano"], "2010") << "the window's default for a missing year";
    EXPECT_EQ(v["file"]["ZOLT"]["Obs"], "esc\x1b[2Jfim");
    // The file view shows SenhaBanco only as eight asterisks.
    EXPECT_EQ(v["file"]["ZOLT"]["SenhaBanco"], "********");
    EXPECT_EQ(v["file"]["COFIG"]["CAMEXE"], "D:\\Exe\\");
    EXPECT_EQ(v["app_password_configured"], true);

    const auto t = s.run({"settings"});
    ASSERT_EQ(t.status, 0);
    EXPECT_NE(t.out.find("esc\\x1B[2Jfim"), std::string::npos) << t.out;
    // All four streams, output and error of both runs, are searched for all three secrets.
    for (const auto& out : {j.out, t.out, j.err, t.err})
        for (const char* secret : {"app-secret-1", "admin-secret-2", "db-secret-3"})
            EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

// On a TERMINAL_SERVICES "S" station, reading must not create the per-user copy. The program
// reports the installation file, path D succeeds, no appdata folder appears and the file's bytes
// stay the same.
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

    // With a year that is not a number, BA, which needs the previous year, becomes a settings
    // error with status 2.
    s.set("Ano", "dois mil");
    const auto bad = s.run({"path", "BA"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_FALSE(bad.err.empty());
}

TEST(CliOffline, DiagnoseStopsAtAClientLibraryThatDoesNotLoad) {
    CliStation s;
    s.passwords("app", "admin");
    s.set("Servidor", "127.0.0.1/1");
    // Three libraries that cannot load: a file of plain text, a path with no file behind it, and a
    // gds32.dll holding one byte. Each one's expected cause text is given in the table below.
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
        // For each library the diagnosis stops at "biblioteca", and its last step holds the
        // expected cause and a non-empty action.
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
    // VORDEX_NEEDS_DEPENDENCY and VORDEX_DEPENDENCY_NAME come from the build. The first names a
    // library that loads only if the second is present, and both the cause and the action must
    // name the second.
    s.set("DLL", VORDEX_NEEDS_DEPENDENCY);
    s.passwords("app", std::nullopt);
    const auto r = s.run({"check", "--json", "--base", "dados"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const auto b = r.json()["bases"][0];
    EXPECT_EQ(b["cause_code"], "library_unloadable") << b.dump(2);
    const std::string cause = b["cause"], action = b["action"];
    EXPECT_NE(cause.find(VORDEX_DEPENDENCY_NAME), std::string::npos) << cause;
    EXPECT_NE(action.find(VORDEX_DEPENDENCY_NAME), std::string::npos) << action;
    // The action must not mention "arquitetura", so the technician is not sent to check the
    // machine's architecture.
    EXPECT_EQ(action.find("arquitetura"), std::string::npos) << action;

    // diagnose must end at the library step with the same code, cause and action that check gave,
    // word for word.
    const auto d = s.run({"diagnose", "--json"}).json()["diagnoses"][0];
    EXPECT_EQ(d["stopped_at"], "biblioteca") << d.dump(2);
    const auto last = d["steps"].back();
    EXPECT_EQ(last["code"], "library_unloadable");
    EXPECT_EQ(last["cause"], cause);
    EXPECT_EQ(last["action"], action);
#endif
}

} // namespace
} // namespace vordex::cli
