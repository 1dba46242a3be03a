// The diagnosis's decisions without a server: a client against a server's
// version, and the cause that a server's answer or a loader's text names.
#include "diagnosis/causes.h"
#include "diagnosis/diagnosis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vordex::diagnosis {
namespace {

TEST(DiagnosisVersions, ClientAgainstServer) {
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
        EXPECT_EQ(clientMismatch(c.client, c.server, c.required).empty(), c.fits)
            << c.client << " / " << c.server;
    EXPECT_EQ(numericVersion("LI-V6.3.11.33637 Firebird 3.0"), (std::pair{3, 0}));
    EXPECT_EQ(numericVersion("sem versão"), std::nullopt);
}

// The last step, once the base opened through the client: a client that
// connects never fails the diagnosis (a Firebird 3 client with a Firebird 4
// server connects with Srp256 and Arc4); one that does not fit is a warning
// that says what to do.
TEST(DiagnosisVersions, AClientThatConnectsIsNeverAFailure) {
    using State = Step::State;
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
        Step p;
        p.state = State::Failed; // whatever it held: the judgement sets it
        judgeClient(p, c.client, c.server, c.required);
        EXPECT_EQ(p.state, c.state);
        EXPECT_NE(p.result.find(c.inResult), std::string::npos) << p.result;
    }
}

// A refused login told from the logins the server takes, each offered alone
// (the answers as data): a server that takes no Srp is named; one that takes
// Srp refused the password itself.
TEST(DiagnosisCauses, RefusedLoginToldFromTheMethodsTheServerTakes) {
    using A = PluginAnswer;
    struct Case {
        const char* what;
        std::vector<PluginProbe> probes;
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
        const auto named = authServerCause(c.probes);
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
TEST(DiagnosisCauses, ServerAnswersNamedAsTheyAre) {
    const std::intptr_t ioError = 335544344, sysRequest = 335544373, unavailable = 335544375,
                        shutdown = 335544528, openErr = 335544734, readErr = 335544736,
                        loginError = 335545106, blockSize = 335545273;
    const std::string s30 = "LI-V3.0.11.33637 Firebird 3.0", w30 = "WI-V3.0.10.33601 Firebird 3.0";
    const std::string s40 = "LI-V4.0.5.3140 Firebird 4.0";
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
        {"file cut short, as Firebird 4 tells a Firebird 3 client",
         {ioError, blockSize},
         "I/O error during \"read\" operation for file \"/srv/z.fdb\"\nunknown ISC error "
         "335545273",
         "/srv/z.fdb",
         s40,
         "not_a_database",
         "não é uma base",
         "gbak -c",
         "SO_Servidor"},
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
        Refusal r;
        r.codes = c.codes;
        r.text = c.text;
        r.database = c.database;
        r.serverVersion = c.serverVersion;
        const auto named = namedCause(r);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->code, c.code);
        EXPECT_NE(named->cause.find(c.inCause), std::string::npos) << named->cause;
        EXPECT_NE(named->whatToDo.find(c.inFix), std::string::npos) << named->whatToDo;
        EXPECT_EQ(named->whatToDo.find(c.notInFix), std::string::npos) << named->whatToDo;
    }
    // The holder closes first: the fix says so before the command that needs it.
    Refusal shut;
    shut.codes = {shutdown};
    const auto fix = namedCause(shut)->whatToDo;
    EXPECT_LT(fix.find("feche"), fix.find("gfix -online normal")) << fix;
}

// A client too old for the server, decided from the two versions and the
// server's answer (its ISC codes, or its text alone as the check has it).
TEST(DiagnosisVersions, OldClientNamedAsTheCause) {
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
        Refusal r;
        r.codes = c.codes;
        r.text = c.text;
        r.clientVersion = c.client;
        r.serverVersion = c.server;
        const auto named = namedCause(r);
        EXPECT_EQ(named ? named->code : std::string(), c.code);
        if (named && named->code == "old_client") {
            EXPECT_NE(named->whatToDo.find("DLL (ZOLT.INI)"), std::string::npos);
            EXPECT_NE(named->whatToDo.find("Legacy_Auth"), std::string::npos);
        }
    }
}

// The dependency that a loader's text names, as the system writes it.
TEST(DiagnosisCauses, MissingDependencyReadFromTheLoadersText) {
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
        EXPECT_EQ(missingDependency(c.text), c.dependency) << c.text;
}

} // namespace
} // namespace vordex::diagnosis
