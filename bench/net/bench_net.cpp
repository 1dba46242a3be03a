// Times one ping run of 8 echoes to 127.0.0.1 through the ping window's core
// path (echo client, run, reply lines) against the same 8 echoes sent by a
// bare socket loop, and one port probe of a listening loopback port against
// the same work done bare: a non-blocking connect waited for with a time-out,
// its outcome read, the socket closed. A blocking connect, which has no time
// bound, is timed beside them as a reference, and the bare floor twice, so
// that the ratio of two identical loops shows how far noise alone moves a
// ratio. Every round runs each loop once, in an order that turns each round.
// Prints each loop's median with its 10th and 90th percentiles, and each ratio
// as the median of the ratios of the batches' medians with their 10th and 90th
// percentiles. The goal is at most 1.10 each.
#include "net/ping.h"
#include "net/probe.h"
#include "stats.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEchoes = 8;
constexpr int kPingRounds = 300;
constexpr int kProbeRounds = 20000; // unless told otherwise
constexpr int kBatches = 20;
constexpr double kGoal = 1.10;

using bench::median;
using bench::quantile;

struct Loop {
    const char* name;
    std::function<void()> run;
};

// Every time of every loop, in microseconds, and each batch's median.
struct Times {
    std::vector<const char*> names;
    std::vector<std::vector<double>> all;
    std::vector<std::vector<double>> batchMedians;
};

// Runs each loop once per round, `rounds` rounds cut into kBatches batches;
// round i starts with loop i mod n, so that no loop always follows the same.
Times compare(int rounds, const std::vector<Loop>& loops) {
    const std::size_t n = loops.size();
    Times t{{}, std::vector<std::vector<double>>(n), std::vector<std::vector<double>>(n)};
    for (const Loop& l : loops)
        t.names.push_back(l.name);
    const int perBatch = std::max(1, rounds / kBatches);
    std::vector<std::vector<double>> batch(n);
    for (int i = 0; i < rounds; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t j = (static_cast<std::size_t>(i) + k) % n;
            const auto start = Clock::now();
            loops[j].run();
            batch[j].push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        if ((i + 1) % perBatch == 0 || i + 1 == rounds) {
            for (std::size_t j = 0; j < n; ++j) {
                t.batchMedians[j].push_back(median(batch[j]));
                t.all[j].insert(t.all[j].end(), batch[j].begin(), batch[j].end());
                batch[j].clear();
            }
        }
    }
    return t;
}

void printLoops(const Times& t) {
    for (std::size_t j = 0; j < t.all.size(); ++j)
        std::printf("  %-28s median %7.1f us   p10 %7.1f   p90 %7.1f\n", t.names[j],
                    median(t.all[j]), quantile(t.all[j], 0.1), quantile(t.all[j], 0.9));
}

// Loop `a` against loop `b`: the ratio and the difference of the medians of
// all times, and the spread of the ratios of the batches' medians.
void printRatio(const Times& t, std::size_t a, std::size_t b, const char* what) {
    std::vector<double> r;
    for (std::size_t i = 0; i < t.batchMedians[a].size(); ++i)
        r.push_back(t.batchMedians[a][i] / t.batchMedians[b][i]);
    const double ma = median(t.all[a]), mb = median(t.all[b]);
    std::printf("  %-34s ratio %.3f (%+5.1f us)   %zu batches: median %.3f  p10 %.3f  p90 %.3f\n",
                what, ma / mb, ma - mb, r.size(), median(r), quantile(r, 0.1), quantile(r, 0.9));
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

std::uint16_t sum16(const std::string& d) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2)
        s += static_cast<unsigned char>(d[i]) << 8 | static_cast<unsigned char>(d[i + 1]);
    while (s >> 16)
        s = (s & 0xffff) + (s >> 16);
    return static_cast<std::uint16_t>(~s);
}

// 8 echoes by hand: a datagram ICMP socket when allowed, else a raw one.
void bareEchoes() {
    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0) {
        std::perror("bare ICMP socket");
        std::exit(1);
    }
    const std::uint16_t id = static_cast<std::uint16_t>(::getpid());
    const sockaddr_in to = loopback(0);
    std::string payload(vordex::net::kPacketSize, 'x');
    static unsigned char buf[65536];
    for (std::uint16_t seq = 1; seq <= kEchoes; ++seq) {
        std::string p = std::string("\x08\0\0\0", 4) + char(id >> 8) + char(id) + char(seq >> 8) +
                        char(seq) + payload;
        const std::uint16_t s = sum16(p);
        p[2] = char(s >> 8);
        p[3] = char(s);
        ::sendto(fd, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        for (;;) {
            pollfd pf{fd, POLLIN, 0};
            if (::poll(&pf, 1, 10000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            const int off = raw ? (buf[0] & 0x0f) * 4 : 0;
            if (n >= off + 8 && buf[off] == 0 && (buf[off + 6] << 8 | buf[off + 7]) == seq)
                break;
        }
    }
    ::close(fd);
}

// What the probe must do and no more: a non-blocking connect (the only kind a
// time bound can end), a wait for it bounded by the probe's time-out, its
// outcome read, the socket closed.
void bareTimedConnect(const sockaddr_in& sa) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) {
            std::perror("bare timed connect");
        } else {
            pollfd pf{fd, POLLOUT, 0};
            const int timeout = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(vordex::net::kConnectTimeout)
                    .count());
            int error = 0;
            socklen_t len = sizeof error;
            if (::poll(&pf, 1, timeout) != 1 ||
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
                std::fprintf(stderr, "bare timed connect failed\n");
        }
    }
    ::close(fd);
}

// A blocking connect: no time bound, so less than the probe must do.
void bareConnect(const sockaddr_in& sa) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        std::perror("bare connect");
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    using namespace vordex;
    const int probeRounds = argc > 1 ? std::atoi(argv[1]) : kProbeRounds;
    if (probeRounds < kBatches) {
        std::fprintf(stderr, "usage: bench_net [PROBE_ROUNDS]   (at least %d; %d unless told)\n",
                     kBatches, kProbeRounds);
        return 2;
    }

    std::string lines;
    auto oursPing = [&] {
        net::IcmpClient client;
        net::runPing(client, net::pingHost("127.0.0.1/3050"), kEchoes,
                     [&](const net::ReplyStatus& r) { lines = net::replyLine(r); });
    };
    try {
        oursPing();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ping: %s\n", e.what());
        return 1;
    }
    const Times ping =
        compare(kPingRounds, {{"ping run", oursPing}, {"bare socket loop", bareEchoes}});
    std::printf("ping run of %d echoes to 127.0.0.1, %d rounds:\n", kEchoes, kPingRounds);
    printLoops(ping);
    printRatio(ping, 0, 1, "ping run / bare socket loop");

    // A listening loopback port whose connections are taken and closed.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = loopback(0);
    socklen_t len = sizeof sa;
    ::bind(server, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(server, 512);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&sa), &len);
    std::atomic<bool> stop{false};
    std::thread acceptor([&] {
        while (!stop) {
            pollfd pf{server, POLLIN, 0};
            if (::poll(&pf, 1, 50) > 0)
                ::close(::accept(server, nullptr, nullptr));
        }
    });
    const std::string porta = std::to_string(ntohs(sa.sin_port));
    const std::string host = "127.0.0.1";
    auto oursProbe = [&] {
        if (net::testaPorta(host, porta).status != net::ProbeResult::Status::Success)
            std::fprintf(stderr, "probe failed\n");
    };
    const Times probe =
        compare(probeRounds, {{"port probe", oursProbe},
                              {"bare timed connect", [&] { bareTimedConnect(sa); }},
                              {"bare timed connect (again)", [&] { bareTimedConnect(sa); }},
                              {"bare blocking connect", [&] { bareConnect(sa); }}});
    stop = true;
    acceptor.join();
    ::close(server);
    std::printf("port probe of a listening loopback port, %d rounds:\n", probeRounds);
    printLoops(probe);
    printRatio(probe, 0, 1, "port probe / bare timed connect");
    printRatio(probe, 2, 1, "timed connect / itself (noise)");
    printRatio(probe, 0, 3, "port probe / blocking connect");
    printRatio(probe, 1, 3, "timed connect / blocking connect");
    std::printf("goal: port probe / bare timed connect and ping run / bare socket loop each at "
                "most %.2f\n",
                kGoal);
    return 0;
}
