// A server that goes silent at each stage of a call, against the private
// Firebird server behind a relay of the test's own (support/stallrelay.h):
// before the connect answer, during the login, during the services' answers,
// during a query. Each call ends within the bound with the server named as the
// caller named it; a cut of every link ends them at once.
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "support/fbserver.h"
#include "support/stallrelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vordex {
namespace {

#ifndef _WIN32

using Clock = std::chrono::steady_clock;

// Slack over the bound for a loaded machine; far below the client's own
// waits (none, or minutes).
constexpr std::chrono::seconds kMargin{4};

const test::FbServer& server() {
    return test::fbServer();
}

std::uint16_t serverPort() {
    return static_cast<std::uint16_t>(std::stoi(server().port));
}

// What a call does with the name of the server (through a relay) it is given.
using Call = std::function<void(const fb::ClientApi&, const std::string& host)>;

void attachAndQuery(const fb::ClientApi& api, const std::string& host, bool query) {
    fb::Attachment att(api, host + ":" + server().dataDb,
                       {"SYSDBA", server().adminPassword, "WIN1252", 3});
    if (!query)
        return;
    fb::Transaction tr(att, true);
    fb::Statement st(att, tr, "SELECT COUNT(*) FROM RDB$RELATIONS");
    st.execute();
    while (st.fetch()) {
    }
}

void serviceUsers(const fb::ClientApi& api, const std::string& host, bool list) {
    fb::Service svc(api, host + ":service_mgr", "SYSDBA", server().adminPassword);
    if (!list)
        return;
    std::optional<std::string> version;
    svc.userNames(&version);
    svc.serverVersion();
}

class DbSilence : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server().missing.empty())
            GTEST_FAIL() << "The private Firebird server is not running: missing"
                         << server().missing;
        api_ = &fb::loadClient(server().client);
    }

    // Answers of the server that a whole call takes, through a relay that
    // passes them all.
    int answersOf(const Call& call) {
        test::StallRelay relay(serverPort(), test::StallRelay::kNoLimit);
        call(*api_, "127.0.0.1/" + std::to_string(relay.port()));
        const auto a = relay.answers();
        EXPECT_EQ(a.size(), 1u) << "one connection per call";
        return a.empty() ? 0 : a.front();
    }

    const fb::ClientApi* api_ = nullptr;
};

// Each stage at which a server can go silent, all at once (each behind its own
// relay), so that the test waits for one bound.
TEST_F(DbSilence, EveryStageEndsWithinTheBound) {
    const Call attach = [](auto& api, auto& host) { attachAndQuery(api, host, false); };
    const Call query = [](auto& api, auto& host) { attachAndQuery(api, host, true); };
    const Call service = [](auto& api, auto& host) { serviceUsers(api, host, false); };
    const Call users = [](auto& api, auto& host) { serviceUsers(api, host, true); };
    // Less the answer to the detach.
    const int attachAnswers = answersOf(attach) - 1;
    const int serviceAnswers = answersOf(service) - 1;
    // The connect answer, then the login's own answers, then the attach.
    ASSERT_GE(attachAnswers, 2);
    ASSERT_GE(serviceAnswers, 2);
    ASSERT_GT(answersOf(query), attachAnswers + 1);
    ASSERT_GT(answersOf(users), serviceAnswers + 1);

    struct Case {
        const char* stage;
        Call call;
        int answers; // passed before the relay goes silent
    };
    const std::vector<Case> cases = {
        {"before the connect answer", attach, 0},
        {"during the login", attach, 1},
        {"during the attach", attach, attachAnswers - 1},
        {"during a query", query, attachAnswers},
        {"before the services' connect answer", service, 0},
        {"during the service attach", service, 1},
        {"during the user list and version", users, serviceAnswers},
    };
    std::vector<std::unique_ptr<test::StallRelay>> relays;
    std::vector<std::future<std::pair<std::string, Clock::duration>>> runs;
    for (const Case& c : cases) {
        relays.push_back(std::make_unique<test::StallRelay>(serverPort(), c.answers));
        const std::string host = "localhost/" + std::to_string(relays.back()->port());
        runs.push_back(std::async(std::launch::async, [this, &c, host] {
            const auto start = Clock::now();
            try {
                c.call(*api_, host);
                return std::pair{std::string("no error"), Clock::now() - start};
            } catch (const fb::ServerNoAnswer& e) {
                return std::pair{e.message(), Clock::now() - start};
            } catch (const std::exception& e) {
                return std::pair{std::string("not a time-out: ") + e.what(), Clock::now() - start};
            }
        }));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto [message, took] = runs[i].get();
        SCOPED_TRACE(cases[i].stage);
        EXPECT_EQ(relays[i]->stalled(), 1);
        EXPECT_NE(message.find("O servidor localhost/" + std::to_string(relays[i]->port()) +
                               " não respondeu em 10 s."),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.find("127.0.0.1"), std::string::npos) << message;
        EXPECT_LT(took, fb::kConnectTimeout + kMargin);
    }
}

// A server that stops in the middle of an answer, after part of it came: the
// call waiting for the rest ends within the bound, at each stage. A run that
// outlives the bound is cut, so that a failure does not hang.
TEST_F(DbSilence, AnAnswerThatStopsPartwayEndsWithinTheBound) {
    const Call attach = [](auto& api, auto& host) { attachAndQuery(api, host, false); };
    const Call query = [](auto& api, auto& host) { attachAndQuery(api, host, true); };
    const Call service = [](auto& api, auto& host) { serviceUsers(api, host, false); };
    const Call users = [](auto& api, auto& host) { serviceUsers(api, host, true); };
    const int attachAnswers = answersOf(attach) - 1;
    const int serviceAnswers = answersOf(service) - 1;
    struct Case {
        const char* stage;
        Call call;
        int answers; // passed whole before the one that stops partway
    };
    const std::vector<Case> cases = {
        {"the connect answer", attach, 0},
        {"during the login", attach, 1},
        {"during a query", query, attachAnswers},
        {"during the service attach", service, 1},
        {"during the user list and version", users, serviceAnswers},
    };
    std::vector<std::unique_ptr<test::StallRelay>> relays;
    std::vector<std::future<std::pair<std::string, Clock::duration>>> runs;
    for (const Case& c : cases) {
        relays.push_back(std::make_unique<test::StallRelay>(serverPort(), c.answers, true));
        const std::string host = "localhost/" + std::to_string(relays.back()->port());
        runs.push_back(std::async(std::launch::async, [this, &c, host] {
            const auto start = Clock::now();
            try {
                c.call(*api_, host);
                return std::pair{std::string("no error"), Clock::now() - start};
            } catch (const std::exception& e) {
                return std::pair{std::string(e.what()), Clock::now() - start};
            }
        }));
    }
    // Beside them, a connection left idle between two calls for longer than
    // the bound: it is not taken for a silent server.
    test::StallRelay passing(serverPort(), test::StallRelay::kNoLimit);
    auto idle = std::async(std::launch::async, [this, &passing] {
        try {
            fb::Attachment att(
                *api_, "127.0.0.1/" + std::to_string(passing.port()) + ":" + server().dataDb,
                {"SYSDBA", server().adminPassword, "WIN1252", 3});
            std::this_thread::sleep_for(fb::kConnectTimeout + std::chrono::seconds(1));
            fb::Transaction tr(att, true);
            fb::Statement st(att, tr, "SELECT 1 FROM RDB$DATABASE");
            st.execute();
            return std::string(st.fetch() ? "a row" : "no row");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    });
    const auto until = Clock::now() + fb::kConnectTimeout + kMargin;
    bool cut = false;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].stage);
        if (runs[i].wait_until(until) != std::future_status::ready && !cut) {
            ADD_FAILURE() << "still waiting after the bound";
            fb::cutAllLinks();
            cut = true;
        }
        const auto [message, took] = runs[i].get();
        EXPECT_EQ(relays[i]->stalled(), 1);
        EXPECT_NE(message.find("O servidor localhost/" + std::to_string(relays[i]->port()) +
                               " não respondeu em 10 s."),
                  std::string::npos)
            << message;
        EXPECT_LT(took, fb::kConnectTimeout + kMargin);
    }
    EXPECT_EQ(idle.get(), "a row");
}

// A cut of every link ends a call waiting on a silent server at once, and the
// connections made after it work.
TEST_F(DbSilence, CutOfEveryLinkEndsTheWaitAtOnce) {
    const Call query = [](auto& api, auto& host) { attachAndQuery(api, host, true); };
    const Call attach = [](auto& api, auto& host) { attachAndQuery(api, host, false); };
    test::StallRelay relay(serverPort(), answersOf(attach) - 1); // less the detach's
    const std::string host = "127.0.0.1/" + std::to_string(relay.port());
    auto run = std::async(std::launch::async, [&] {
        const auto start = Clock::now();
        try {
            query(*api_, host);
            return std::pair{std::string("no error"), Clock::now() - start};
        } catch (const std::exception& e) {
            return std::pair{std::string(e.what()), Clock::now() - start};
        }
    });
    // Once the relay holds the query, cut.
    const auto until = Clock::now() + fb::kConnectTimeout;
    while (relay.stalled() == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(relay.stalled(), 1);
    const auto cutAt = Clock::now();
    fb::cutAllLinks();
    const auto [message, took] = run.get();
    EXPECT_EQ(message, "A conexão com o servidor " + host + " foi interrompida.");
    EXPECT_LT(Clock::now() - cutAt, std::chrono::seconds(2));

    test::StallRelay passing(serverPort(), test::StallRelay::kNoLimit);
    EXPECT_NO_THROW(query(*api_, "127.0.0.1/" + std::to_string(passing.port())));
}

// A server that goes silent on the execute of a statement with values: the
// execute ends within the bound as a time-out, the server named.
TEST_F(DbSilence, StatementWithValuesEndsWithinTheBound) {
    test::StallRelay relay(serverPort(), test::StallRelay::kNoLimit);
    const std::string host = "localhost/" + std::to_string(relay.port());
    fb::Attachment att(*api_, host + ":" + server().dataDb,
                       {"SYSDBA", server().adminPassword, "WIN1252", 3});
    fb::Transaction tr(att, true);
    // No rows: the execute itself waits on the server (a cursor's execute
    // goes out with its first fetch).
    fb::Statement st(att, tr,
                     "EXECUTE BLOCK (X INTEGER = ?) AS DECLARE Y INTEGER; BEGIN Y = X; END");
    fb::Param value;
    value.kind = fb::Param::Kind::Int64;
    value.int64 = 1;
    relay.silenceNow();
    const auto start = Clock::now();
    std::string message = "no error";
    try {
        st.execute({value});
    } catch (const fb::ServerNoAnswer& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = std::string("not a time-out: ") + e.what();
    }
    EXPECT_LT(Clock::now() - start, fb::kConnectTimeout + kMargin);
    EXPECT_EQ(relay.stalled(), 1);
    EXPECT_NE(message.find("O servidor " + host + " não respondeu em 10 s."), std::string::npos)
        << message;
}

// A statement of a script that keeps the server busy, and silent, for longer
// than the bound is not taken for a silent server.
TEST_F(DbSilence, ScriptStatementMayKeepTheServerSilentLongerThanTheBound) {
    const auto busy = std::chrono::duration_cast<std::chrono::milliseconds>(fb::kConnectTimeout +
                                                                            std::chrono::seconds(1))
                          .count();
    TFDScripts f;
    f._paramsConfig.Server_Port_Database = server().tcp(server().dataDb);
    f._paramsConfig.User_Name = "SYSDBA";
    f._paramsConfig.Password = server().adminPassword;
    f._paramsConfig.ClientLib = server().client;
    f.setParamsConfig();
    const auto start = Clock::now();
    EXPECT_TRUE(f.execScripts(
        "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE T TIMESTAMP; DECLARE I INTEGER = 0; BEGIN "
        "T = CAST('NOW' AS TIMESTAMP); WHILE (DATEDIFF(MILLISECOND FROM T TO CAST('NOW' AS "
        "TIMESTAMP)) < " +
            std::to_string(busy) + ") DO I = I + 1; END^\nSET TERM ; ^\n",
        7, true, false, "USUARIO"))
        << f.pErrorScriptExec();
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(busy));
}

#else

TEST(DbSilence, NeedsPosixSockets) {
    GTEST_SKIP() << "The test's relay is a POSIX socket.";
}

#endif

} // namespace
} // namespace vordex
