// A server field without a port, and names without a host, against a private
// server on Firebird's own port 3050. Runs inside the private network namespace
// that in_netns.sh makes (the machine's own port 3050 is never touched); any
// other run skips.
#include "db/connection.h"
#include "db/fb/fb.h"
#include "db/provisioning.h"
#include "db/versions.h"
#include "errors/exceptions.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace vordex {
namespace {

// What the embedded engine of this machine would use as its security database.
const char* const kMachineSecurityDb = "/var/lib/firebird/3.0/system/security3.fdb";

class DefaultPort : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::getEnv("VORDEX_TEST_FB_NETNS"))
            GTEST_SKIP() << "runs inside tests/db/in_netns.sh (a private server on port 3050)";
        client = platform::getEnv("VORDEX_TEST_FB_CLIENT").value_or("");
        data = platform::getEnv("VORDEX_TEST_FB_DB_DADOS").value_or("");
        admin = platform::getEnv("VORDEX_TEST_FB_ADMIN_PASSWORD").value_or("");
        app = platform::getEnv("VORDEX_TEST_FB_APP_PASSWORD").value_or("");
        ASSERT_FALSE(client.empty() || data.empty() || admin.empty() || app.empty());
        ASSERT_EQ(platform::getEnv("VORDEX_TEST_FB_PORT").value_or(""), "3050");
        platform::setEnv("VORDEX_ADMIN_PASSWORD", admin);
        platform::setEnv("VORDEX_APP_PASSWORD", app);
        // The client reads the machine's configuration, as on a real station.
        platform::setEnv("FIREBIRD", std::nullopt);
    }

    std::vector<std::string> connection(const std::string& database, const std::string& password) {
        return {"DriverID=FB",          "Database=" + database, "User_Name=IZHXKEZ3",
                "Password=" + password, "CharacterSet=WIN1252", "SQLDialect=3"};
    }

    std::string client, data, admin, app;
};

TEST_F(DefaultPort, ServerFieldWithoutPortReachesPort3050) {
    // The connection text of a server field "localhost" and of a field left blank.
    for (const std::string& text : {"localhost:" + data, data}) {
        SCOPED_TRACE(text);
        ASSERT_NO_THROW(provisionAppAccount(text, client));
        TFDConnection c;
        c.setParams(connection(text, app));
        c.setVendorLib(client);
        ASSERT_NO_THROW(c.open());
        TFDQuery q(&c);
        q.setSQL("SELECT MON$REMOTE_PROTOCOL AS PROTO FROM MON$ATTACHMENTS "
                 "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.open();
        EXPECT_NE(q.fieldByName("PROTO"), ""); // through the server, not in this process
        q.close();
        c.close();
        std::string acronym, required;
        EXPECT_EQ(CNX_VERSAO_FIREBIRD(connection(text, app), client, acronym, required),
                  "LI-V3.0.11.33637 Firebird 3.0");
        EXPECT_EQ(VERSAO_FIREBIRD(connection(text, app), client), "FireBird 3.0");
    }
}

// The embedded engine checks no password and keeps its accounts in the
// machine's security database: with a wrong administrator password the
// server's own refusal must come back, and that database stays as it was.
TEST_F(DefaultPort, WrongAdministratorPasswordIsRefusedByTheServer) {
    const auto before = platform::readFile(kMachineSecurityDb);
    platform::setEnv("VORDEX_ADMIN_PASSWORD", std::string("wrong-admin"));
    for (const std::string& text : {"localhost:" + data, data}) {
        SCOPED_TRACE(text);
        try {
            provisionAppAccount(text, client);
            ADD_FAILURE() << "provisioning succeeded with a wrong administrator password";
        } catch (const EFDException& e) {
            EXPECT_EQ(e.errorCode(), 335544472) << e.message();
            EXPECT_EQ(e.message().find("wrong-admin"), std::string::npos);
        }
        TFDConnection c;
        c.setParams(connection(text, "wrong-app"));
        c.setVendorLib(client);
        EXPECT_THROW(c.open(), EFDException);
    }
    EXPECT_EQ(platform::readFile(kMachineSecurityDb), before);
}

} // namespace
} // namespace vordex
