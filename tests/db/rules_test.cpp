// Rules of the database helper that need no server: connection-text split,
// client-library choice, version tables, column rule, settings of TFDScripts.
#include "db/connection.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "db/versions.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace vordex {
namespace {

const std::string kKept = "<kept>";

// Each row splits one connection text. A server written without "/port", as in
// "srv:/home/db/X.FDB", comes back with port 3050. A text that gives no server keeps its whole
// value as the database.
TEST(ConnectionText, WorkedSplits) {
    struct Case {
        std::string text, server, port, database;
    };
    const Case cases[] = {
        {"192.168.0.1/3050:C:\\db\\ARQ2024\\X2024.FDB", "192.168.0.1", "3050",
         "C:\\db\\ARQ2024\\X2024.FDB"},
        {"srv/3055:/home/db/X.FDB", "srv", "3055", "/home/db/X.FDB"},
        {"C:\\db\\X.FDB", kKept, kKept, "C:\\db\\X.FDB"},
        {"/home/db/X.FDB", kKept, kKept, "/home/db/X.FDB"},
        // A server without a port is that host on Firebird's port.
        {"srv:C:\\db\\X.FDB", "srv", "3050", "C:\\db\\X.FDB"},
        {"srv:/home/db/X.FDB", "srv", "3050", "/home/db/X.FDB"},
        {"192.168.0.10:/home/db/X.FDB", "192.168.0.10", "3050", "/home/db/X.FDB"},
        {"  srv / 3050 : /home/db/X.FDB ", "srv", "3050", "/home/db/X.FDB"},
        // The server is what stands before the first colon, as the Firebird
        // client reads it: a Linux path that took a Windows separator, or that
        // holds a colon of its own, still names its server.
        {"srv/3055:/home/db/ARQ2024\\ZOLT2024.FDB", "srv", "3055",
         "/home/db/ARQ2024\\ZOLT2024.FDB"},
        {"srv/3050:/home/a:b.FDB", "srv", "3050", "/home/a:b.FDB"},
        {"srv:/home/a\\b:c.FDB", "srv", "3050", "/home/a\\b:c.FDB"},
        // A drive letter is no server, whatever follows it.
        {"C:/db/X.FDB", kKept, kKept, "C:/db/X.FDB"},
        {"c:\\db\\a:b.FDB", kKept, kKept, "c:\\db\\a:b.FDB"},
        {"[::1]/3051:/home/db/X.FDB", "[::1]", "3051", "/home/db/X.FDB"},
        {"srv/:/home/db/X.FDB", "srv", "3050", "/home/db/X.FDB"},
    };
    // SCOPED_TRACE prints the failing text, so a mismatch points to its row even though all rows
    // share the same EXPECT lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectionTextParts p = splitConnectionText(c.text);
        // A row that expects kKept must report no split. A row that names a server must report
        // one, so this line also catches a drive letter such as "C:" being taken as a host.
        EXPECT_EQ(p.split, c.server != kKept);
        // Server and port are compared only after a split, because for a local path the rows give
        // no values to check.
        if (p.split) {
            EXPECT_EQ(p.server, c.server);
            EXPECT_EQ(p.port, c.port);
        }
        EXPECT_EQ(p.database, c.database);
    }
}

// Every row here leads to a host, so each service is expected to use TCP/IP. A bare local path,
// and even an empty text, are sent to localhost/3050 rather than to the local protocol.
TEST(ConnectionText, ServicesFollowTheSplit) {
    // text, then expected host ("" = local protocol) and parameter Database line
    struct Case {
        std::string text, host;
    };
    const Case cases[] = {
        {"", "localhost/3050"},
        {"C:\\db\\X.FDB", "localhost/3050"},
        {"/home/db/X.FDB", "localhost/3050"},
        {"srv:C:\\db\\X.FDB", "srv/3050"},
        {"localhost:/data/X.FDB", "localhost/3050"},
        {"10.0.0.5/3051:/data/X.FDB", "10.0.0.5/3051"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh helper for each row, so that no server or port from an earlier row can carry
        // over (see PathOnlySecondCallKeepsServerAndPort).
        TFDScripts s;
        s._paramsConfig.Server_Port_Database = c.text;
        s.setParamsConfig();
        // All five services must agree, so one service that keeps an old host or protocol fails
        // here.
        for (const ServiceSettings* svc :
             {&s.infoService(), &s.securityService(), &s.validateService(), &s.backupService(),
              &s.restoreService()}) {
            EXPECT_EQ(svc->tcpip, !c.host.empty());
            EXPECT_EQ(svc->host, c.host);
        }
        // The Database parameter keeps the text as entered, while pDatabase holds only the path
        // part of the split, and is empty for an empty text.
        EXPECT_EQ(s.connection().param("Database"), c.text);
        EXPECT_EQ(s.pDatabase(), c.text.empty() ? "" : splitConnectionText(c.text).database);
    }
}

// One split rule: the services of a fresh helper, the name handed to the
// client for the attachment and the address every diagnosis step tries are
// the same server and port, whatever the path looks like.
TEST(ConnectionText, ServicesAttachmentAndAddressAgree) {
    // Each text is paired with the "host/port" that all three routes must produce. These include
    // paths with mixed separators or an inner colon, whose server is still read from before the
    // first colon.
    const std::pair<std::string, std::string> cases[] = {
        {"srv/3055:/home/db/ARQ2024\\ZOLT2024.FDB", "srv/3055"},
        {"srv/3055:C:\\Sys\\ARQ2024\\ZOLT2024.FDB", "srv/3055"},
        {"srv:/home/db/ARQ2024\\ZOLT2024.FDB", "srv/3050"},
        {"srv:C:\\Sys\\ARQ2024/ZOLT2024.FDB", "srv/3050"},
        {"srv/3050:/home/a:b.FDB", "srv/3050"},
        {" 10.0.0.5 / 3051 : /data/X.FDB ", "10.0.0.5/3051"},
        {"/home/db/X.FDB", "localhost/3050"},
        {"C:\\Sys\\ARQ2024\\ZOLT2024.FDB", "localhost/3050"},
    };
    for (const auto& [text, address] : cases) {
        SCOPED_TRACE(text);
        // serverAddress returns host and porta separately; they are joined with "/" to match the
        // expected form.
        const net::HostPort hp = serverAddress(text);
        EXPECT_EQ(hp.host + "/" + hp.porta, address);
        TFDScripts s;
        s._paramsConfig.Server_Port_Database = text;
        s.setParamsConfig();
        // An info service with an empty host stands for the local protocol, which is read as this
        // machine's server on 3050.
        EXPECT_EQ(s.infoService().host.empty() ? "localhost/3050" : s.infoService().host, address);
        // The attach name is split again with the same rule, so the attachment is checked in the
        // same server/port terms as the other two routes.
        const ConnectionTextParts attach = splitConnectionText(s.connection().attachString());
        // If the attach name has no server, the row is accepted only when its expected address is
        // localhost/3050.
        if (attach.split)
            EXPECT_EQ(attach.server + "/" + attach.port, address);
        else
            EXPECT_EQ("localhost/3050", address) << "a local name: this machine's server";
    }
}

// When a server has no port, attachName writes ":3050" in as "/3050" and trims spaces around the
// parts. A leading colon with an empty server leaves only the path. A TFDConnection given the text
// as its Database parameter must build the same name.
TEST(ConnectionText, AttachNameWritesTheDefaultPortOut) {
    const std::pair<std::string, std::string> cases[] = {
        {"srv:C:\\db\\X.FDB", "srv/3050:C:\\db\\X.FDB"},
        {"localhost:/data/X.FDB", "localhost/3050:/data/X.FDB"},
        {"srv/3055:/data/X.FDB", "srv/3055:/data/X.FDB"},
        {"/data/X.FDB", "/data/X.FDB"},
        {"C:\\db\\X.FDB", "C:\\db\\X.FDB"},
        {"srv/3050:/home/a:b.FDB", "srv/3050:/home/a:b.FDB"},
        {" srv / 3055 : /data/X.FDB ", "srv/3055:/data/X.FDB"},
        {":/data/X.FDB", "/data/X.FDB"},
    };
    for (const auto& [text, name] : cases) {
        EXPECT_EQ(attachName(text), name) << text;
        TFDConnection c;
        c.setParams({"Database=" + text});
        EXPECT_EQ(c.attachString(), name) << text;
    }
}

// On non-Windows builds, a name is local when it carries no host prefix, as ":odd" shows. A
// drive-letter path such as "C:\\db\\X.FDB" is not counted local here, even though
// splitConnectionText does not split it.
TEST(ConnectionText, LocalNamesAreThoseWithoutAHost) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the local protocol reaches the local server itself";
#else
    for (const char* local : {"/data/X.FDB", "service_mgr", "X.FDB", ":odd"})
        EXPECT_TRUE(fb::isLocalName(local)) << local;
    for (const char* remote : {"localhost:/data/X.FDB", "srv/3050:service_mgr", "C:\\db\\X.FDB"})
        EXPECT_FALSE(fb::isLocalName(remote)) << remote;
#endif
}

// A first call sets server srv and port 3055. The second call, given only a path, changes just the
// database, and both the validate service and the service-manager name still point at srv/3055.
TEST(ConnectionText, PathOnlySecondCallKeepsServerAndPort) {
    TFDScripts s;
    s._paramsConfig.Server_Port_Database = "srv/3055:/home/db/X.FDB";
    s.setParamsConfig();
    s._paramsConfig.Server_Port_Database = "/home/db/Y.FDB";
    s.setParamsConfig();
    EXPECT_EQ(s.server(), "srv");
    EXPECT_EQ(s.port(), "3055");
    EXPECT_EQ(s.pDatabase(), "/home/db/Y.FDB");
    EXPECT_EQ(s.validateService().database, "/home/db/Y.FDB");
    EXPECT_EQ(s.infoService().serviceName(), "srv/3055:service_mgr");
}

// The service manager a connection text leads to is the one a fresh helper set
// up with that text attaches to.
TEST(ConnectionText, ServiceManagerOfATextIsTheHelpers) {
    // Most texts lead to "host/port:service_mgr", with a bare path or blank text going to
    // localhost/3050. A text that starts with a colon instead gives the bare "service_mgr", with
    // no host at all.
    const std::pair<const char*, const char*> cases[] = {
        {"srv/3055:/data/X.FDB", "srv/3055:service_mgr"},
        {" srv / 3055 : /data/X.FDB ", "srv/3055:service_mgr"},
        {"srv:/data/X.FDB", "srv/3050:service_mgr"},
        {"localhost:C:\\db\\X.FDB", "localhost/3050:service_mgr"},
        {":/data/X.FDB", "service_mgr"},
        {"/data/X.FDB", "localhost/3050:service_mgr"},
        {"C:\\db\\X.FDB", "localhost/3050:service_mgr"},
        {"   ", "localhost/3050:service_mgr"},
        {"[::1]/3050:/d/X.FDB", "[::1]/3050:service_mgr"},
    };
    for (const auto& [text, name] : cases) {
        EXPECT_EQ(serviceManagerOf(text), name) << text;
        TFDScripts s;
        s._paramsConfig.Server_Port_Database = text;
        s.setParamsConfig();
        EXPECT_EQ(s.infoService().serviceName(), name) << text;
        EXPECT_EQ(s.securityService().serviceName(), name) << text;
    }
}

// The environment variable supplies the default administrator password that a fresh helper reads
// on construction, so it must be set before the TFDScripts is built.
TEST(Settings, ParameterListAndCredentials) {
    platform::setEnv("VORDEX_ADMIN_PASSWORD", std::string("adm-secret"));
    TFDScripts s;
    EXPECT_EQ(s._paramsConfig.PageSize, "8192");
    EXPECT_EQ(s._paramsConfig.DefaultCharacter, "WIN1252");
    EXPECT_EQ(s._paramsConfig.Default_User_Name, "SYSDBA");
    EXPECT_EQ(s._paramsConfig.Default_Password, "adm-secret");
    s._paramsConfig.Server_Port_Database = " srv/3050:/d/X.FDB ";
    // Spaces around the user, password and connection text are trimmed before they reach the
    // parameter list and the services.
    s._paramsConfig.User_Name = " IZHXKEZ3 ";
    s._paramsConfig.Password = " pw ";
    s.setParamsConfig();
    const std::vector<std::string> expected = {
        "DriverID=FB",           "DriverName=Firebird", "Database=srv/3050:/d/X.FDB",
        "User_Name=IZHXKEZ3",    "Password=pw",         "CharacterSet=WIN1252",
        "ServerCharSet=WIN1252", "SQLDialect=3",        "UseUnicode=False"};
    EXPECT_EQ(s.connection().params(), expected);
    EXPECT_EQ(s.infoService().userName, "IZHXKEZ3");
    // The security service uses the default administrator credentials, while the info and backup
    // services use the user's own.
    EXPECT_EQ(s.securityService().userName, "SYSDBA");
    EXPECT_EQ(s.securityService().password, "adm-secret");
    EXPECT_EQ(s.backupService().password, "pw");
    EXPECT_EQ(s.scriptCharacterSet(), "WIN1252");
    EXPECT_TRUE(s.connection().txOptions.autoCommit);
    EXPECT_TRUE(s.connection().txOptions.readCommitted);
    EXPECT_TRUE(s.connection().txOptions.commitOnDisconnect);
    EXPECT_FALSE(s.connection().connected()); // setParamsConfig never connects
    // The variable is cleared again so later tests in the same process do not see it. EXPECT
    // failures above do not abort the test, so this still runs.
    platform::setEnv("VORDEX_ADMIN_PASSWORD", std::nullopt);
}

// The restore page size is parsed from the PageSize text on each setParamsConfig. An empty text
// gives 0, and "abc", trailing junk ("4096x") or a negative value throw EConvertError.
TEST(Settings, RestorePageSize) {
    TFDScripts s;
    EXPECT_EQ(s.restoreSettings().pageSize, 8192);
    EXPECT_TRUE(s.restoreSettings().replaceDatabase);
    EXPECT_TRUE(s.restoreSettings().useAllSpace);
    s._paramsConfig.PageSize = "";
    s.setParamsConfig();
    EXPECT_EQ(s.restoreSettings().pageSize, 0);
    s._paramsConfig.PageSize = "16384";
    s.setParamsConfig();
    EXPECT_EQ(s.restoreSettings().pageSize, 16384);
    for (const char* bad : {"abc", "4096x", "-1"}) {
        s._paramsConfig.PageSize = bad;
        EXPECT_THROW(s.setParamsConfig(), EConvertError) << bad;
    }
}

TEST(ClientLib, Normalisation) {
    test::TempDir exe;
    test::TempDir other;
    // The override makes the temporary directory count as the program's directory for the
    // beside-the-program lookups below, and it is reset at the end.
    platform::setProgramDirOverride(exe.path());
    const std::string name = defaultClientLibName();
    // Nothing beside the program: the installed client by name.
    EXPECT_EQ(defaultClientLib(), name);
    EXPECT_EQ(normalizeClientLib(""), name);
    EXPECT_EQ(normalizeClientLib(other.file("missing.so")), name);

    // Writing these files changes the outcome: from here on, the default name resolves to its copy
    // beside the program.
    test::writeBytes(exe.file(name), "x");
    test::writeBytes(exe.file("fbembed.so"), "x");
    test::writeBytes(other.file(name), "x");
    test::writeBytes(other.file("gds.so"), "x");
    struct Case {
        std::string in, out;
    };
    // Blank or unknown input falls back to the default client beside the program. A bare name is
    // looked up beside the program. An existing file under another name stays where it is. A path
    // to the default name is always moved to the copy beside the program.
    const Case cases[] = {
        {"", exe.file(name)},
        {"   ", exe.file(name)},
        {"fbembed.so", exe.file("fbembed.so")}, // bare name found beside the program
        {" fbembed.so ", exe.file("fbembed.so")},
        {"nothere.so", exe.file(name)},               // bare name not there
        {other.file("gds.so"), other.file("gds.so")}, // another name stays where it is
        {other.file(name), exe.file(name)},           // the default name always from beside
        {other.file("missing.so"), exe.file(name)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeClientLib(c.in), c.out) << "[" << c.in << "]";

    // A fresh helper starts with the normalised default, and setParamsConfig passes a chosen
    // library both to the settings and to the connection's vendorLib.
    TFDScripts s;
    EXPECT_EQ(s._paramsConfig.ClientLib, exe.file(name));
    s._paramsConfig.ClientLib = other.file("gds.so");
    s.setParamsConfig();
    EXPECT_EQ(s._paramsConfig.ClientLib, other.file("gds.so"));
    EXPECT_EQ(s.connection().vendorLib(), other.file("gds.so"));
    platform::setProgramDirOverride("");
}

// Listed ODS versions map to a release name and acronym. Any other value, including "12" and "",
// becomes "FireBird OSD " plus the value, with the value itself as the acronym.
TEST(Versions, OdsTable) {
    struct Case {
        std::string ods, desc, acronym;
    };
    const Case cases[] = {
        {"10.0", "FireBird 1.0", "FB10"},
        {"10.1", "FireBird 1.5", "FB15"},
        {"11.0", "FireBird 2.0", "FB20"},
        {"11.1", "FireBird 2.1", "FB21"},
        {"11.2", "FireBird 2.5", "FB25"},
        {"12.0", "FireBird 3.0", "FB30"},
        {"13.0", "FireBird 4.0", "FB40"},
        {"13.1", "FireBird 5.0", "FB50"},
        {"14.0", "FireBird OSD 14.0", "14.0"},
        {"12", "FireBird OSD 12", "12"},
        {"", "FireBird OSD ", ""},
    };
    for (const auto& c : cases) {
        const VersionName n = odsVersionName(c.ods);
        EXPECT_EQ(n.desc, c.desc) << c.ods;
        EXPECT_EQ(n.acronym, c.acronym) << c.ods;
    }
}

// The release is read from the server text, and an uppercase "FIREBIRD 2.5" still matches.
// clientRequired is filled only for the 2.5 and 5.0 rows; for 2.5 it is the same full number even
// when the text holds none.
TEST(Versions, ServerTable) {
    struct Case {
        std::string text, ods, desc, acronym, client;
    };
    const Case cases[] = {
        {"WI-V1.0.3.972 Firebird 1.0", "", "FireBird 1.0", "FB10", ""},
        {"WI-V1.5.6.5026 Firebird 1.5", "", "FireBird 1.5", "FB15", ""},
        {"LI-V2.0.7.13318 Firebird 2.0", "", "FireBird 2.0", "FB20", ""},
        {"WI-V2.1.7.18553 Firebird 2.1", "", "FireBird 2.1", "FB21", ""},
        {"WI-V2.5.9.27139 Firebird 2.5", "", "FireBird 2.5", "FB25", "2.5.9.27139"},
        {"LI-V3.0.11.33637 Firebird 3.0", "", "FireBird 3.0", "FB30", ""},
        {"WI-V4.0.4.3010 Firebird 4.0", "", "FireBird 4.0", "FB40", ""},
        {"WI-V5.0.1.1469 Firebird 5.0", "", "FireBird 5.0", "FB50", "5.0.1.1469"},
        // The "5." cut starts at the first "5." of the whole text.
        {"LI-V5.0.0.1306 Firebird 5.0 Beta", "", "FireBird 5.0", "FB50", "5.0.0.1306"},
        {"WI-T6.0.0.5 Firebird 5.0", "", "FireBird 5.0", "FB50", "5.0"},
        {"FIREBIRD 2.5 server", "", "FireBird 2.5", "FB25", "2.5.9.27139"},
        // No listed name: copied from the ODS (empty in a fresh object).
        {"WI-V6.0.0.1 Firebird 6.0", "", "", "", ""},
        {"InterBase XE", "13.0", "13.0", "13.0", ""},
    };
    for (const auto& c : cases) {
        const ServerVersionName n = serverVersionName(c.text, c.ods);
        EXPECT_EQ(n.desc, c.desc) << c.text;
        EXPECT_EQ(n.acronym, c.acronym) << c.text;
        EXPECT_EQ(n.clientRequired, c.client) << c.text;
    }
}

// The first argument is the program name. A lowercase "design" turns the rule off unless a
// lowercase "ignorapk" follows it, and other capitalisations of either word are not recognised.
TEST(ColumnRule, ArgumentCases) {
    struct Case {
        std::vector<std::string> args;
        bool applies;
    };
    const Case cases[] = {
        {{"vordex"}, true},
        {{"vordex", "1", "design"}, true},
        {{"vordex", "1"}, true},
        {{"vordex", "design"}, false},
        {{"vordex", "design", "ignorapk"}, true},
        {{"vordex", "Design"}, true},
        {{"vordex", "design", "IgnoraPK"}, false},
    };
    for (const auto& c : cases) {
        const ColumnRuleFlags f = columnRuleFlagsFromArgs(c.args);
        // The row's size is printed, since a vector of strings cannot be streamed into the failure
        // message directly.
        EXPECT_EQ(columnRulesApply(f), c.applies) << c.args.size();
    }
}

// Under default flags, a name relaxes the required rule when it starts with "PK_" in any case, or
// is exactly "DB" in any case. "PK", "PKID", "ID_PK" and "DBX" do not. The flags {true, false}
// relax no name at all.
TEST(ColumnRule, Names) {
    const ColumnRuleFlags on{};
    const ColumnRuleFlags off{true, false};
    struct Case {
        std::string name;
        bool relaxed;
    };
    const Case cases[] = {{"PK_ID", true}, {"pk_id", true}, {"Pk_Codigo", true}, {"ID_PK", false},
                          {"PK", false},   {"PKID", false}, {"DB", true},        {"db", true},
                          {"DBX", false},  {"ID", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(columnRelaxesRequired(c.name, on), c.relaxed) << c.name;
        EXPECT_FALSE(columnRelaxesRequired(c.name, off)) << c.name;
    }
}

// The attach string is built from the Protocol, Server and Port parameters, whose keys match
// regardless of case. TCP/IP with an empty Port gives "srv:" with no port, and an empty Server
// gives the bare path.
TEST(Connection, AttachStringFromParameters) {
    TFDConnection c;
    c.setParams({"Database=/d/X.FDB", "Protocol=TCPIP", "Server=srv", "Port=3051"});
    EXPECT_EQ(c.attachString(), "srv/3051:/d/X.FDB");
    c.setParam("Protocol", "Local");
    c.setParam("Server", "localhost");
#ifdef _WIN32
    EXPECT_EQ(c.attachString(), "/d/X.FDB"); // the local protocol finds the server itself
#else
    EXPECT_EQ(c.attachString(), "localhost/3051:/d/X.FDB"); // the local server, on its port
#endif
    c.setParam("Server", "");
    EXPECT_EQ(c.attachString(), "/d/X.FDB");
    c.setParam("Server", "srv");
    c.setParam("protocol", "tcpip");
    c.setParam("Port", "");
    EXPECT_EQ(c.attachString(), "srv:/d/X.FDB");
    EXPECT_EQ(c.param("PROTOCOL"), "tcpip");
    // Asking for a parameter that was never set returns an empty text rather than failing.
    EXPECT_EQ(c.param("Missing"), "");
}

} // namespace
} // namespace vordex
