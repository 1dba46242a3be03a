// The Win32 network calls (Winsock, the ICMP helper) under the real system,
// Wine in the test script. Traffic goes to loopback addresses only.
#include "net/ping.h"
#include "net/probe.h"
#include "platform/net.h"
#include "support/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace vordex {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::LoopbackPort;

// A name that no resolver sends anywhere: its first label is longer than the
// 63 characters a DNS query can carry.
const std::string kBadName = std::string(64, 'x') + ".invalid";

TEST(NetWin32, ResolvesDottedAddressesAndLocalhost) {
    EXPECT_EQ(platform::resolveIpv4("127.0.0.1").text(), "127.0.0.1");
    EXPECT_EQ(platform::resolveIpv4("10.0.0.5").text(), "10.0.0.5");
    EXPECT_EQ(platform::resolveIpv4("localhost").text(), "127.0.0.1");
    EXPECT_THROW(platform::resolveIpv4(std::string("127.0.0.1\0x", 11)), platform::NetError);
    for (const std::string& bad : {std::string(), kBadName}) {
        try {
            platform::resolveIpv4(bad);
            ADD_FAILURE() << "resolved: " << bad;
        } catch (const platform::NetError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("'" + bad + "': ", 0), 0u) << what;
            EXPECT_GT(what.size(), bad.size() + 4) << "the system's text follows";
        }
    }
}

// The bounded look-up: dotted addresses on the spot, names on a thread of its
// own (GetAddrInfoW), a name that does not resolve as the system says, and a
// raised cancel signal at once.
TEST(NetWin32, BoundedLookUp) {
    const auto dotted = platform::resolveIpv4Within("10.0.0.5", 0ms, nullptr);
    EXPECT_EQ(dotted.status, platform::LookupStatus::Resolved);
    EXPECT_EQ(dotted.address.text(), "10.0.0.5");
    const auto local = platform::resolveIpv4Within("localhost", 10s, nullptr);
    EXPECT_EQ(local.status, platform::LookupStatus::Resolved);
    EXPECT_EQ(local.address.text(), "127.0.0.1");
    try {
        platform::resolveIpv4Within(kBadName, 10s, nullptr);
        ADD_FAILURE() << "resolved: " << kBadName;
    } catch (const platform::NetError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("'" + kBadName + "': ", 0), 0u) << e.what();
    }
    platform::NetCancel cancel;
    cancel.raise();
    EXPECT_EQ(platform::resolveIpv4Within("localhost", 10s, &cancel).status,
              platform::LookupStatus::Cancelled);
}

TEST(NetWin32, ProbeOfListeningClosedAndUnknown) {
    LoopbackPort listening(true);
    const auto ok = net::testaPorta("127.0.0.1", std::to_string(listening.port()), 5s);
    EXPECT_EQ(ok.status, net::ProbeResult::Status::Success) << ok.error;

    std::uint16_t closed;
    {
        LoopbackPort bound(false);
        closed = bound.port();
        const auto r = net::testaPorta("localhost", std::to_string(closed), 5s);
        EXPECT_EQ(r.status, net::ProbeResult::Status::Failure);
        EXPECT_FALSE(r.error.empty());
    }
    const auto start = Clock::now();
    const auto unknown = net::testaPorta(kBadName, "3050", 5s);
    EXPECT_EQ(unknown.status, net::ProbeResult::Status::Failure);
    EXPECT_EQ(unknown.error.rfind("'" + kBadName + "': ", 0), 0u) << unknown.error;
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(NetWin32, RaisedCancelEndsAtOnce) {
    LoopbackPort listening(true);
    platform::NetCancel cancel;
    cancel.raise();
    EXPECT_TRUE(cancel.raised());
    const auto r = net::testaPorta("127.0.0.1", std::to_string(listening.port()), 5s, &cancel);
    EXPECT_EQ(r.status, net::ProbeResult::Status::Cancelled);
}

// The echo needs Wine's ICMP (a raw or ping socket of the host system).
std::unique_ptr<platform::IcmpEcho> openEcho() {
    try {
        return platform::IcmpEcho::open();
    } catch (const platform::NetError& e) {
        return nullptr;
    }
}

TEST(NetWin32, EchoToLoopbackComesBackWithItsFields) {
    auto echo = openEcho();
    if (!echo)
        GTEST_SKIP() << "IcmpCreateFile refused here";
    const std::string payload(net::kPacketSize, 'a');
    const auto r = echo->echo(platform::resolveIpv4("127.0.0.1"), 1, payload, 5s, nullptr);
    if (r.status == platform::EchoResult::Status::TimedOut)
        GTEST_SKIP() << "no echo reply on loopback: this system gives Wine no ICMP socket "
                        "(neither a ping socket nor the raw-socket right)";
    EXPECT_EQ(r.status, platform::EchoResult::Status::Reply);
    EXPECT_EQ(r.from.text(), "127.0.0.1");
    EXPECT_EQ(r.bytesReceived, net::kPacketSize + 28) << "data and the IP and ICMP headers";
    EXPECT_GT(r.ttl, 0);
    EXPECT_LT(r.roundTrip, 5s);

    // The client's run: one line per echo, sequence numbers from 1.
    net::IcmpClient client(5s);
    std::vector<net::ReplyStatus> replies;
    net::runPing(client, "127.0.0.1", 2, [&](const net::ReplyStatus& s) { replies.push_back(s); });
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].SequenceId, 2);
    EXPECT_EQ(replies[1].BytesReceived, 1052);
    EXPECT_EQ(net::lossText(replies[1].BytesReceived), "");
}

TEST(NetWin32, CancelledEchoReturnsAtOnce) {
    auto echo = openEcho();
    if (!echo)
        GTEST_SKIP() << "IcmpCreateFile refused here";
    platform::NetCancel cancel;
    cancel.raise();
    const auto start = Clock::now();
    const auto r = echo->echo(platform::resolveIpv4("127.0.0.1"), 1, "x", 5s, &cancel);
    EXPECT_EQ(r.status, platform::EchoResult::Status::Cancelled);
    EXPECT_LT(Clock::now() - start, 1s);
}

} // namespace
} // namespace vordex
