// The database helper against the private Firebird server that the test command
// starts (scripts/fbserver.sh). Missing server settings fail every test.
#include "db/connection.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "db/provisioning.h"
#include "db/versions.h"
#include "errors/apperrors.h"
#include "errors/exceptions.h"
#include "net/netns.h"
#include "platform/platform.h"
#include "support/fbserver.h"
#include "support/silentserver.h"
#include "support/slowdns.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <process.h>
#endif

namespace vordex {
namespace {

// A name no other test run uses.
std::string uniqueName(const std::string& prefix) {
    const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    return prefix + std::to_string(getpid()) + "_" + std::to_string(t % 100000000);
}

class DbServer : public ::testing::Test {
protected:
    // The server of the test: Firebird 3 unless a test runs on each version.
    virtual const test::FbVersion& version() const { return test::fbVersions().front(); }
    const test::FbServer& server() const { return test::fbServer(version()); }

    void SetUp() override {
        const test::FbServer& s = server();
        if (!s.missing.empty())
            GTEST_FAIL() << "The private Firebird server is not running: missing" << s.missing
                         << ". Start it with eval \"$(scripts/fbserver.sh start DIR)\" or run "
                            "scripts/test.sh.";
        platform::setEnv("VORDEX_ADMIN_PASSWORD", s.adminPassword);
        platform::setEnv("VORDEX_APP_PASSWORD",
                         platform::getEnv(version().prefix + "APP_PASSWORD").value_or("zolt"));
        // The local protocol runs the engine in this process, with the private root.
        platform::setEnv("FIREBIRD", s.root);
        platform::setEnv("FIREBIRD_LOCK", s.lock);
    }

    // A TFDScripts for `text` as SYSDBA through the test client library.
    std::unique_ptr<TFDScripts> scripts(const std::string& text) {
        auto f = std::make_unique<TFDScripts>();
        f->_paramsConfig.Server_Port_Database = text;
        f->_paramsConfig.User_Name = "SYSDBA";
        f->_paramsConfig.Password = server().adminPassword;
        f->_paramsConfig.ClientLib = server().client;
        f->setParamsConfig();
        return f;
    }

    static std::vector<std::string> connection(const std::string& db, const std::string& user,
                                               const std::string& pw) {
        return {"DriverID=FB",    "Database=" + db,       "User_Name=" + user,
                "Password=" + pw, "CharacterSet=WIN1252", "ServerCharSet=WIN1252",
                "SQLDialect=3",   "UseUnicode=False"};
    }

    static EFDException expectFD(const std::function<void()>& f) {
        try {
            f();
        } catch (const EFDException& e) {
            return e;
        }
        ADD_FAILURE() << "no EFDException";
        return EFDException("");
    }

    // Every connection ends within its bound: an attachment and a service
    // attachment to `text` are each started on a thread of their own (so that the
    // test waits for one bound), and each must fail within twice the bound with a
    // time-out that names `cause`.
    void expectBoundedFailure(const std::string& text, const std::string& cause) {
        using Clock = std::chrono::steady_clock;
        auto timed = [&](const std::function<void()>& f) {
            const auto start = Clock::now();
            try {
                f();
                ADD_FAILURE() << "no error";
            } catch (const EFDException& e) {
                EXPECT_NE(e.message().find(cause), std::string::npos) << e.message();
                EXPECT_EQ(e.message().find("rejected"), std::string::npos) << e.message();
                // The handler shows it in its connection-failure box.
                const auto boxes = appExceptionMessages(e, ErrorContext{});
                EXPECT_EQ(boxes.size(), 1u);
                for (const auto& box : boxes)
                    EXPECT_EQ(box.text.rfind("FALHA DE CONEXÃO. TENTE NOVAMENTE!!", 0), 0u)
                        << box.text;
                EXPECT_EQ(e.errorCode(), 335544721);
            }
            return Clock::now() - start;
        };
        auto service = std::async(std::launch::async, [&] {
            return timed([&] { provisionAppAccount(text, server().client); });
        });
        auto attachment = std::async(std::launch::async, [&] {
            return timed([&] {
                TFDConnection c;
                c.setParams(connection(text, "SYSDBA", server().adminPassword));
                c.setVendorLib(server().client);
                c.open();
            });
        });
        // Twice the bound: slack for a loaded machine, and still far below the
        // system's own waits (minutes).
        const auto bound = 2 * fb::kConnectTimeout;
        EXPECT_LT(service.get(), bound);
        EXPECT_LT(attachment.get(), bound);
    }
};

// The tests whose outcome depends on the server's version, on each version.
class DbServerEach : public DbServer, public ::testing::WithParamInterface<test::FbVersion> {
protected:
    const test::FbVersion& version() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Versions, DbServerEach, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

TEST_P(DbServerEach, QueryOverTcpReadsTextAndFieldRules) {
    auto f = scripts(server().tcp(server().dataDb));
    ASSERT_TRUE(f->testCnx(true));
    TFDQuery& q = *f->_qrConsulta;
    q.setSQL("SELECT FOTOS, DESCRICAO FROM PARAMPATRI WHERE ID = 1");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("FOTOS"), "S");
    EXPECT_EQ(q.fieldByName("descricao"), "Configuração"); // WIN1252 on the server
    EXPECT_THROW(q.fieldByName("NOPE"), EDatabaseError);
    q.close();

    q.setSQL("SELECT ID AS PK_ID, ID AS DB, ID AS DBX, ID AS ID_PK, ID, FOTOS FROM PARAMPATRI");
    q.open();
    std::map<std::string, bool> required;
    for (const auto& d : q.fieldDefs())
        required[d.name] = d.required;
    const std::map<std::string, bool> expected = {{"PK_ID", false}, {"DB", false},
                                                  {"DBX", true},    {"ID_PK", true},
                                                  {"ID", true},     {"FOTOS", false}};
    EXPECT_EQ(required, expected);

    q.setSQL("SELECT FOTOS FROM PARAMPATRI WHERE ID = -1");
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldByName("FOTOS"), "");
    f->closeCnx();
    EXPECT_FALSE(f->connection().connected());
}

// A name without a host never reaches the embedded engine (which checks no
// password): it goes to the local server, here the private one through the
// client configuration of its root.
TEST_F(DbServer, LocalNameGoesToTheServerWithItsPassword) {
#ifdef _WIN32
    GTEST_SKIP() << "A name without a host reaches a server of this Windows system (its local "
                    "protocol); the test server runs on Linux.";
#endif
    auto f = scripts(server().localDb);
    EXPECT_EQ(f->connection().attachString(), server().localDb);
    ASSERT_TRUE(f->testCnx(true));
    f->_qrAux->setSQL("SELECT MON$REMOTE_PROTOCOL AS PROTO FROM MON$ATTACHMENTS "
                      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    f->_qrAux->open();
    EXPECT_NE(f->_qrAux->fieldByName("PROTO"), ""); // a network attachment
    EXPECT_EQ(f->getVrsDB(), "FireBird 3.0");
    f->closeCnx();

    f->_paramsConfig.Password = "not-the-password";
    f->setParamsConfig();
    const EFDException e = expectFD([&] { f->testCnx(true); });
    EXPECT_EQ(e.errorCode(), 335544472) << e.message();
}

TEST_F(DbServer, TransactionsCommitAutomaticallyAndOnDisconnect) {
    const std::string table = uniqueName("T_");
    TFDConnection c;
    c.setParams(connection(server().tcp(server().dataDb), "SYSDBA", server().adminPassword));
    c.setVendorLib(server().client);
    c.execSQL("CREATE TABLE " + table + " (PK_ID INTEGER NOT NULL, NOME VARCHAR(20))");
    EXPECT_FALSE(c.inTransaction()); // automatic transaction ended with the statement
    c.execSQL("INSERT INTO " + table + " VALUES (1, 'auto')");
    c.startTransaction();
    c.execSQL("INSERT INTO " + table + " VALUES (2, 'explícita')");
    EXPECT_TRUE(c.inTransaction());
    c.close(); // commits

    TFDConnection other;
    other.setParams(c.params());
    other.setVendorLib(server().client);
    TFDQuery q(&other);
    q.setSQL("SELECT NOME FROM " + table + " ORDER BY PK_ID");
    q.open();
    ASSERT_EQ(q.recordCount(), 2u);
    q.next();
    EXPECT_EQ(q.fieldByName("NOME"), "explícita");
    q.close();
    other.startTransaction();
    other.execSQL("INSERT INTO " + table + " VALUES (3, 'desfeita')");
    other.rollback();
    q.open();
    EXPECT_EQ(q.recordCount(), 2u);
    q.close();
    // A statement that hands back one row at once (RETURNING) is a row like any other.
    q.setSQL("INSERT INTO " + table + " VALUES (4, 'devolvida') RETURNING PK_ID, NOME");
    q.open();
    ASSERT_EQ(q.recordCount(), 1u);
    EXPECT_EQ(q.fieldByName("PK_ID"), "4");
    EXPECT_EQ(q.fieldByName("NOME"), "devolvida");
    q.close();
    other.execSQL("DROP TABLE " + table);
}

TEST_F(DbServer, ProcedureOutputsAreOneRow) {
    const std::string proc = uniqueName("P_");
    auto f = scripts(server().tcp(server().dataDb));
    f->connection().execSQL("CREATE PROCEDURE " + proc +
                            " (A INTEGER) RETURNS (PK_X INTEGER, NOME VARCHAR(20)) AS BEGIN "
                            "PK_X = A + 1; NOME = 'saída'; END");
    TFDQuery& q = *f->_qrAux;
    q.setSQL("EXECUTE PROCEDURE " + proc + " 41");
    q.open();
    ASSERT_EQ(q.recordCount(), 1u);
    EXPECT_EQ(q.fieldByName("PK_X"), "42");
    EXPECT_EQ(q.fieldByName("NOME"), "saída");
    q.execSQL(); // run for its effect, outputs ignored
    EXPECT_FALSE(f->connection().inTransaction());
    f->connection().execSQL("DROP PROCEDURE " + proc);
}

TEST_P(DbServerEach, VersionsOfServerAndDatabase) {
    auto f = scripts(server().tcp(server().dataDb));
    EXPECT_EQ(f->getVrsFD(), version().serverVersion);
    EXPECT_EQ(f->_getParams.GetDescFD, version().desc);
    EXPECT_EQ(f->_getParams.GetSiglaFD, version().acronym);
    EXPECT_EQ(f->_getParams.GetVrsFBClientRequired, "");

    EXPECT_EQ(f->getVrsDB(), version().desc);
    EXPECT_EQ(f->_getParams.GetODS, version().ods);
    EXPECT_EQ(f->_getParams.GetSiglaODS, version().acronym);
    EXPECT_EQ(f->_getParams.GetPageSize, "8192");
    EXPECT_EQ(f->_getParams.GetDescPageSize, "Pag. 8192");
    EXPECT_TRUE(f->connection().connected()); // left open for the caller
}

TEST_P(DbServerEach, VersionFramesFromConnectionParameters) {
    const auto params =
        connection(server().tcp(server().tabdefDb), "SYSDBA", server().adminPassword);
    EXPECT_EQ(VERSAO_FIREBIRD(params, server().client), version().desc);
    std::string acronym = "old", required = "old";
    EXPECT_EQ(CNX_VERSAO_FIREBIRD(params, server().client, acronym, required),
              version().serverVersion);
    EXPECT_EQ(acronym, version().acronym);
    EXPECT_EQ(required, "");
    // The same, from a version text already read, and on a connection of the caller's.
    acronym = required = "old";
    EXPECT_EQ(CNX_VERSAO_FIREBIRD(version().serverVersion, acronym, required),
              version().serverVersion);
    EXPECT_EQ(acronym, version().acronym);
    EXPECT_EQ(required, "");
    TFDConnection own;
    own.setParams(params);
    own.setVendorLib(server().client);
    EXPECT_EQ(VERSAO_FIREBIRD(own), version().desc);
    EXPECT_TRUE(own.connected()) << "opened when needed, left to its owner";

    // Path-only text: the services go to localhost/3050, where nothing of ours listens.
    const auto local = connection(server().localDb, "SYSDBA", server().adminPassword);
    acronym = "old";
    required = "old";
    EXPECT_THROW(CNX_VERSAO_FIREBIRD(local, server().client, acronym, required), EFDException);
    EXPECT_EQ(acronym, "");
    EXPECT_EQ(required, "");
}

TEST_P(DbServerEach, MissingAccountIsCreatedAndExistingOneLeftAlone) {
    const std::string user = uniqueName("VDX");
    const std::string text = server().tcp(server().dataDb);
    {
        auto f = scripts(text);
        f->_paramsConfig.User_Name = user;
        f->_paramsConfig.Password = "first1";
        f->setParamsConfig();
        EXPECT_TRUE(f->verifFD_addUsrDB());
    }
    auto connectAs = [&](const std::string& pw) {
        auto g = scripts(text);
        g->_paramsConfig.User_Name = user;
        g->_paramsConfig.Password = pw;
        g->setParamsConfig();
        return g->testCnx(false);
    };
    EXPECT_TRUE(connectAs("first1"));
    {
        // Next run, other password: found, left unchanged.
        auto f = scripts(text);
        f->_paramsConfig.User_Name = user;
        f->_paramsConfig.Password = "second2";
        f->setParamsConfig();
        EXPECT_TRUE(f->verifFD_addUsrDB());
    }
    EXPECT_TRUE(connectAs("first1"));
    EXPECT_FALSE(connectAs("second2"));
    auto drop = scripts(text);
    drop->connection().execSQL("DROP USER " + user);
}

TEST_P(DbServerEach, ProvisioningStepForTheSystemAccount) {
    // Twice: created (or found), then found; the server version comes along.
    provisionAppAccount(server().tcp(server().dataDb), server().client);
    const ProvisionedServer p = provisionAppAccount(server().tcp(server().dataDb), server().client);
    EXPECT_EQ(p.serviceManager, server().host + "/" + server().port + ":service_mgr");
    EXPECT_EQ(p.serverVersion, version().serverVersion);
    auto f = scripts(server().tcp(server().dataDb));
    TFDQuery& q = *f->_qrConsulta;
    q.setSQL("SELECT SEC$USER_NAME FROM SEC$USERS WHERE SEC$USER_NAME = 'IZHXKEZ3'");
    q.open();
    EXPECT_EQ(q.recordCount(), 1u);
}

TEST_F(DbServer, MissingPasswordsStopProvisioning) {
    platform::setEnv("VORDEX_ADMIN_PASSWORD", std::nullopt);
    try {
        auto f = scripts(server().tcp(server().dataDb));
        f->verifFD_addUsrDB();
        ADD_FAILURE() << "no error";
    } catch (const EArgumentException& e) {
        EXPECT_NE(std::string(e.what()).find("VORDEX_ADMIN_PASSWORD"), std::string::npos);
    }
    platform::setEnv("VORDEX_APP_PASSWORD", std::nullopt);
    EXPECT_THROW(provisionAppAccount(server().tcp(server().dataDb), server().client),
                 EArgumentException);
}

TEST_F(DbServer, WrongAdministratorPassword) {
    auto f = scripts(server().tcp(server().dataDb));
    f->_paramsConfig.Default_Password = "wrong-password";
    f->setParamsConfig();
    const EFDException e = expectFD([&] { f->verifFD_addUsrDB(); });
    EXPECT_NE(e.message().find("Your user name and password are not defined"), std::string::npos)
        << e.message();
    EXPECT_EQ(e.errorCode(), 335544472);
    EXPECT_EQ(e.sqlState(), "28000");
    EXPECT_EQ(e.message().find("wrong-password"), std::string::npos);

    f->_paramsConfig.Password = "wrong-password";
    f->setParamsConfig();
    EXPECT_FALSE(f->testCnx(false));
    EXPECT_FALSE(f->connection().connected());
}

TEST_F(DbServer, NothingListeningOnThePort) {
    auto f = scripts(server().host + "/1:" + server().dataDb);
    const EFDException e = expectFD([&] { f->testCnx(true); });
    EXPECT_NE(e.message().find("Unable to complete network request"), std::string::npos)
        << e.message();
    EXPECT_EQ(e.errorCode(), 335544721);
    EXPECT_FALSE(e.sqlState().empty());
    EXPECT_FALSE(f->connection().connected());
    EXPECT_THROW(f->getVrsFD(), EFDException);
    EXPECT_THROW(f->verifFD_addUsrDB(), EFDException);
}

// A server that takes the TCP connection and never answers: every attachment
// and service attachment gives up after the connect time-out, and says so.
TEST_F(DbServer, NeverAnsweringServerEndsWithinTheConnectTimeout) {
    test::SilentServer silent;
    const std::string port = std::to_string(silent.port());
    expectBoundedFailure("127.0.0.1/" + port + ":/x/ZOLT.FDB",
                         "O servidor 127.0.0.1/" + port + " não respondeu em 10 s.");
}

// Packets to the server's port vanish (the system's TCP retries would hold a
// connect for minutes), or its name server never answers.
TEST_F(DbServer, DroppedPacketsAndHangingNamesEndWithinTheConnectTimeout) {
#ifdef _WIN32
    GTEST_SKIP() << "Private network namespaces are Linux's.";
#else
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork net;
    net.dropTcpPort(3050);
    net.hangNameLookups();
    expectBoundedFailure("127.0.0.1/3050:/x/ZOLT.FDB",
                         "O servidor 127.0.0.1/3050 não respondeu em 10 s.");
    expectBoundedFailure("vordex-dns-hang.invalid:/x/ZOLT.FDB",
                         "O nome vordex-dns-hang.invalid não foi resolvido em 10 s");
#endif
}

// A slow name server is asked once per connection (not by the tool and then
// again by the client), within the bound.
TEST_F(DbServer, SlowNameServerIsAskedOncePerConnection) {
#ifdef _WIN32
    GTEST_SKIP() << "Private network namespaces are Linux's.";
#else
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork net;
    net.useNameServer();
    test::SlowNameServer dns("vordex-slow.test", std::chrono::milliseconds(1500));
    test::SilentServer silent;
    const std::string port = std::to_string(silent.port());
    const auto start = std::chrono::steady_clock::now();
    const EFDException e = expectFD([&] {
        fb::Attachment(fb::loadClient(server().client), "vordex-slow.test/" + port + ":/x/ZOLT.FDB",
                       {"SYSDBA", server().adminPassword, "", 3});
    });
    EXPECT_NE(e.message().find("O servidor vordex-slow.test/" + port + " não respondeu em 10 s."),
              std::string::npos)
        << e.message();
    EXPECT_EQ(dns.lookups(), 1);
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              fb::kConnectTimeout + std::chrono::seconds(4));
#endif
}

// A script on a server that never answers: one attempt to connect, not one per
// step (session user, log off, transaction), and the time-out in the errors.
TEST_F(DbServer, ScriptOnASilentServerCostsOneBound) {
#ifdef _WIN32
    GTEST_SKIP() << "The helper takes 127.0.0.1 for a server of this Windows system (its local "
                    "protocol) and the silent listener is there.";
#endif
    test::SilentServer silent;
    const std::string port = std::to_string(silent.port());
    auto f = scripts("127.0.0.1/" + port + ":/x/ZOLT.FDB");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(f->execScripts("SELECT 1 FROM RDB$DATABASE;", 7, true, false, "USUARIO"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * fb::kConnectTimeout);
    EXPECT_EQ(silent.requests(), 1);
    EXPECT_NE(
        f->pErrorScriptExec().find("O servidor 127.0.0.1/" + port + " não respondeu em 10 s."),
        std::string::npos)
        << f->pErrorScriptExec();
}

// The services user list of a server with many accounts comes in several
// answers: every name is read, and the service takes the next action.
TEST_P(DbServerEach, UserListReachesPastTheFirstAnswer) {
    const std::string prefix = uniqueName("BULK");
    const std::string last = uniqueName("ZZLAST");
    const std::string added = uniqueName("ZZNEW");
    auto admin = scripts(server().tcp(server().tabdefDb));
    auto sql = [&](const std::string& text) { admin->connection().execSQL(text); };
    auto bulk = [&](const char* verb, const char* rest) {
        sql(std::string("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1300) DO BEGIN "
                        "EXECUTE STATEMENT '") +
            verb + " USER " + prefix + "_' || I || '" + rest + "'; I = I + 1; END END");
    };
    bulk("CREATE", " PASSWORD ''p'' FIRSTNAME ''Nome para encher a lista'' LASTNAME ''Sobrenome''");
    sql("CREATE USER " + last + " PASSWORD 'last1'");

    const fb::ClientApi& api = fb::loadClient(server().client);
    const std::vector<std::string> names =
        fb::Service(api, server().host + "/" + server().port + ":service_mgr", "SYSDBA",
                    server().adminPassword)
            .userNames();
    EXPECT_GE(names.size(), 1302u);
    for (const std::string& wanted : {prefix + "_0", prefix + "_1299", last, std::string("SYSDBA")})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    // The server version asked with the list's first part changes nothing of the list.
    std::optional<std::string> answered;
    EXPECT_EQ(fb::Service(api, server().host + "/" + server().port + ":service_mgr", "SYSDBA",
                          server().adminPassword)
                  .userNames(&answered),
              names);
    EXPECT_EQ(answered, version().serverVersion);

    for (const auto& [user, password] : {std::pair{last, "last1"}, std::pair{added, "new1"}}) {
        auto f = scripts(server().tcp(server().dataDb));
        f->_paramsConfig.User_Name = user;
        f->_paramsConfig.Password = password;
        f->setParamsConfig();
        EXPECT_TRUE(f->verifFD_addUsrDB()) << user; // found, or added after the whole list
        EXPECT_TRUE(f->testCnx(false)) << user;
        f->closeCnx();
    }
    bulk("DROP", "");
    sql("DROP USER " + last);
    sql("DROP USER " + added);
}

TEST_P(DbServerEach, MissingDatabase) {
    // A path on the server (the test program may run on another system).
    const std::string& data = server().dataDb;
    auto f = scripts(
        server().tcp(data.substr(0, data.rfind('/') + 1) + uniqueName("nada") + "/NADA.FDB"));
    const EFDException e = expectFD([&] { f->getVrsDB(); });
    EXPECT_NE(e.message().find("NADA.FDB"), std::string::npos) << e.message();
    EXPECT_EQ(e.errorCode(), 335544344); // I/O error
    EXPECT_EQ(f->_getParams.GetODS, "");
}

TEST_F(DbServer, LibraryThatIsNoFirebirdClient) {
    test::TempDir dir;
    test::writeBytes(dir.file("fbfake.so"), "not a library");
    for (const std::string& lib :
         {dir.file("fbfake.so"), std::string("/lib/x86_64-linux-gnu/libz.so.1")}) {
        SCOPED_TRACE(lib);
        auto f = scripts(server().tcp(server().dataDb));
        f->_paramsConfig.ClientLib = lib;
        f->setParamsConfig();
        ASSERT_EQ(f->connection().vendorLib(), lib);
        const EFDException e = expectFD([&] { f->testCnx(true); });
        EXPECT_EQ(e.message().rfind("Cannot load vendor library [" + lib + "]. ", 0), 0u)
            << e.message();
        EXPECT_NE(e.message().find("architecture"), std::string::npos);
        EXPECT_THROW(f->getVrsFD(), EFDException);
    }
}

} // namespace
} // namespace vordex
