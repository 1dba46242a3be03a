// The relay that carries a connection to a server through the process, and
// the look-up of both address families, against loopback sockets of the
// test's own.
#include "platform/net.h"

#include "support/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace vordex::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A server on a loopback port that sends back each chunk it reads after
// `delay`; with a `gap`, one byte at a time, `gap` apart.
class LateEcho {
public:
    explicit LateEcho(std::chrono::milliseconds delay, std::chrono::milliseconds gap = {})
        : delay_(delay), gap_(gap) {
        thread_ = std::thread([this] { serve(); });
    }
    ~LateEcho() {
        stop_ = true;
        thread_.join();
    }
    LateEcho(const LateEcho&) = delete;
    LateEcho& operator=(const LateEcho&) = delete;
    std::uint16_t port() const { return listener_.port(); }

private:
    void serve() {
        int peer = -1;
        while (!stop_) {
            pollfd p{peer < 0 ? listener_.fd() : peer, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (peer < 0) {
                peer = ::accept(listener_.fd(), nullptr, nullptr);
                continue;
            }
            char buf[256];
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            std::this_thread::sleep_for(delay_);
            if (gap_ == std::chrono::milliseconds::zero()) {
                ::send(peer, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
                continue;
            }
            for (ssize_t i = 0; i < n && !stop_; ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(gap_);
                ::send(peer, buf + i, 1, MSG_NOSIGNAL);
            }
        }
        if (peer >= 0)
            ::close(peer);
    }

    test::LoopbackPort listener_{true};
    std::chrono::milliseconds delay_, gap_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

IpAddress loopback() {
    return *dottedIpv4("127.0.0.1");
}

// A client of the relay's local port.
int connectLocal(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// What the client reads within `wait`: the bytes, "" at the end of the
// stream, "timeout" when nothing came.
std::string readWithin(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return "timeout";
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

std::unique_ptr<TcpRelay> openRelay(std::uint16_t port, std::chrono::milliseconds bound) {
    auto o = TcpRelay::open({loopback()}, port, Clock::now() + 2s, bound, nullptr);
    EXPECT_EQ(o.status, TcpRelay::Opened::Status::Open) << o.error;
    return std::move(o.relay);
}

// A request that the server leaves unanswered longer than the bound cuts the
// connection; an answer within it passes, and so does a connection that is
// only idle (nothing asked) for longer than the bound.
TEST(TcpRelay, ServerSilenceCutsAfterTheBound) {
    struct Case {
        const char* name;
        std::chrono::milliseconds delay, bound, idleFirst;
        TcpRelay::End end;
    };
    const Case cases[] = {
        {"prompt answer", 0ms, 300ms, 0ms, TcpRelay::End::Open},
        {"late answer", 900ms, 300ms, 0ms, TcpRelay::End::Silent},
        {"late answer within a longer bound", 900ms, 3000ms, 0ms, TcpRelay::End::Open},
        {"idle, then a prompt answer", 0ms, 300ms, 700ms, TcpRelay::End::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateEcho server(c.delay);
        auto relay = openRelay(server.port(), c.bound);
        ASSERT_TRUE(relay);
        const int fd = connectLocal(relay->localPort());
        std::this_thread::sleep_for(c.idleFirst);
        ASSERT_EQ(::send(fd, "ping", 4, MSG_NOSIGNAL), 4);
        const auto start = Clock::now();
        const std::string got = readWithin(fd, 5s);
        EXPECT_EQ(got, c.end == TcpRelay::End::Silent ? "" : "ping");
        if (c.end == TcpRelay::End::Silent) {
            EXPECT_LT(Clock::now() - start, c.delay);
        }
        EXPECT_EQ(relay->end(), c.end);
        ::close(fd);
    }
}

// What the client reads until the end of the stream, `want` bytes, or
// `wait` without a byte.
std::string readUpTo(int fd, std::size_t want, std::chrono::milliseconds wait) {
    std::string got;
    while (got.size() < want) {
        const std::string part = readWithin(fd, wait);
        if (part.empty() || part == "timeout")
            break;
        got += part;
    }
    return got;
}

// The rule alone: what the server owes, and by when.
TEST(TcpRelay, ServerIsDueByTheBoundWhileItOwesSomething) {
    const Clock::time_point t0{};
    const auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
    struct Case {
        const char* name;
        RelayWatch watch;
        std::optional<Clock::time_point> due;
    };
    const Case cases[] = {
        {"idle between calls", {std::nullopt, false, at(0)}, std::nullopt},
        {"idle long after the server spoke", {std::nullopt, false, at(-60000)}, std::nullopt},
        {"a byte unanswered", {at(100), false, at(0)}, at(1100)},
        {"a call waits, nothing sent yet", {std::nullopt, true, at(200)}, at(1200)},
        {"a call waits, part of its answer came", {std::nullopt, true, at(500)}, at(1500)},
        {"a call waits on a byte sent after the last progress", {at(700), true, at(500)}, at(1500)},
        {"a byte unanswered before the call's progress", {at(100), true, at(500)}, at(1100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serverDueBy(c.watch, 1000ms), c.due);
    }
}

// Through a relay: an answer that stops partway while a call waits is cut
// within the bound; one that keeps coming, byte by byte within the bound, is
// not; nor is a connection idle between calls, nor one on which no call is
// marked (the relay cannot tell where an answer ends).
TEST(TcpRelay, AnAnswerThatStopsPartwayWhileACallWaitsIsCut) {
    struct Case {
        const char* name;
        std::chrono::milliseconds gap; // between the answer's bytes
        bool callWaits;
        bool idleCallFirst; // a call ends and the connection idles past the bound
        TcpRelay::End end;
    };
    const Case cases[] = {
        {"stops partway while a call waits", 1200ms, true, false, TcpRelay::End::Silent},
        {"trickles within the bound while a call waits", 250ms, true, false, TcpRelay::End::Open},
        {"stops partway with no call marked", 1200ms, false, false, TcpRelay::End::Open},
        {"a call waits after an idle spell", 0ms, true, true, TcpRelay::End::Open},
    };
    constexpr auto bound = 600ms; // less than the trickle's whole answer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateEcho server(0ms, c.gap);
        auto relay = openRelay(server.port(), bound);
        ASSERT_TRUE(relay);
        const int fd = connectLocal(relay->localPort());
        if (c.idleCallFirst) {
            relay->beginWait();
            relay->endWait();
            std::this_thread::sleep_for(bound * 2);
        }
        if (c.callWaits)
            relay->beginWait();
        ASSERT_EQ(::send(fd, "abcd", 4, MSG_NOSIGNAL), 4);
        const auto start = Clock::now();
        const std::string got = readUpTo(fd, 4, 3s);
        if (c.callWaits)
            relay->endWait();
        if (c.end == TcpRelay::End::Silent) {
            EXPECT_EQ(got, "a");
            EXPECT_LT(Clock::now() - start, c.gap);
        } else {
            EXPECT_EQ(got, "abcd");
        }
        EXPECT_EQ(relay->end(), c.end);
        ::close(fd);
    }
}

// One call cuts every open relay at once; a raised cancel signal cuts the
// relay that watches it.
TEST(TcpRelay, CutAllAndCancelEndTheWaitAtOnce) {
    LateEcho slow(3000ms);
    auto a = openRelay(slow.port(), 10s);
    ASSERT_TRUE(a);
    const int fa = connectLocal(a->localPort());
    ASSERT_EQ(::send(fa, "x", 1, MSG_NOSIGNAL), 1);
    std::this_thread::sleep_for(100ms);
    auto start = Clock::now();
    cutAllRelays();
    EXPECT_EQ(readWithin(fa, 2s), "");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(a->end(), TcpRelay::End::Cut);
    ::close(fa);

    LateEcho slow2(3000ms);
    NetCancel cancel;
    auto o = TcpRelay::open({loopback()}, slow2.port(), Clock::now() + 2s, 10s, &cancel);
    ASSERT_EQ(o.status, TcpRelay::Opened::Status::Open);
    const int fb = connectLocal(o.relay->localPort());
    ASSERT_EQ(::send(fb, "x", 1, MSG_NOSIGNAL), 1);
    start = Clock::now();
    cancel.raise();
    EXPECT_EQ(readWithin(fb, 2s), "");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(o.relay->end(), TcpRelay::End::Cut);
    ::close(fb);
}

// The addresses of a name are tried in turn: one that refuses (or that this
// machine cannot reach) passes to the next; a port that refuses on every
// address is Refused with the system's text.
TEST(TcpRelay, OpenTriesEachAddress) {
    test::LoopbackPort listening(true), closed(false);
    const IpAddress v6 = *resolveAll("::1").begin();
    auto o = TcpRelay::open({v6, loopback()}, listening.port(), Clock::now() + 2s, 1s, nullptr);
    ASSERT_EQ(o.status, TcpRelay::Opened::Status::Open) << o.error;
    EXPECT_EQ(o.relay->server(), loopback());

    o = TcpRelay::open({loopback()}, closed.port(), Clock::now() + 2s, 1s, nullptr);
    EXPECT_EQ(o.status, TcpRelay::Opened::Status::Refused);
    EXPECT_EQ(o.error, test::refusedText());
}

TEST(ResolveAll, BothFamiliesAndLiterals) {
    struct Case {
        const char* host;
        const char* first;
        bool v6;
    };
    for (const Case& c : {Case{"10.0.0.5", "10.0.0.5", false}, Case{"::1", "::1", true},
                          Case{"[::1]", "::1", true}, Case{"fe80::1", "fe80::1", true}}) {
        const auto all = resolveAll(c.host);
        ASSERT_EQ(all.size(), 1u) << c.host;
        EXPECT_EQ(all.front().text(), c.first);
        EXPECT_EQ(all.front().v6, c.v6);
    }
    const auto local = resolveAll("localhost");
    EXPECT_NE(std::find(local.begin(), local.end(), loopback()), local.end());
    const auto r = resolveAllWithin("localhost", 10s, nullptr);
    EXPECT_EQ(r.status, LookupStatus::Resolved);
    EXPECT_EQ(r.addresses, local);
    EXPECT_THROW(resolveAll(std::string("::1\0x", 5)), NetError);
}

} // namespace
} // namespace vordex::platform
