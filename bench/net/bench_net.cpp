// Times one ping run of 8 echoes to 127.0.0.1 through the ping window's core
// path (echo client, run, reply lines) against the same 8 echoes sent by a
// bare socket loop, and one port probe of a listening loopback port against a
// bare connect. Prints both ratios; the goal is at most 1.10 each.
#include "net/ping.h"
#include "net/probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEchoes = 8;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs both alternately `rounds` times; medians in microseconds.
std::pair<double, double> compare(int rounds, const std::function<void()>& ours,
                                  const std::function<void()>& bare) {
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        for (auto [f, out] : {std::pair{&ours, &a}, std::pair{&bare, &b}}) {
            const auto t = Clock::now();
            (*f)();
            out->push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        }
    }
    return {median(a), median(b)};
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

} // namespace

int main() {
    using namespace vordex;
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
    const auto [ping, barePing] = compare(300, oursPing, bareEchoes);
    std::printf("ping run of %d echoes to 127.0.0.1: %.1f us, bare socket loop %.1f us, "
                "ratio %.3f\n",
                kEchoes, ping, barePing, ping / barePing);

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
    auto oursProbe = [&] {
        if (net::testaPorta("127.0.0.1", porta).status != net::ProbeResult::Status::Success)
            std::fprintf(stderr, "probe failed\n");
    };
    auto bareConnect = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
            std::perror("bare connect");
        ::close(fd);
    };
    const auto [probe, bareProbe] = compare(2000, oursProbe, bareConnect);
    stop = true;
    acceptor.join();
    ::close(server);
    std::printf("port probe of a listening loopback port: %.1f us, bare connect %.1f us, "
                "ratio %.3f\n",
                probe, bareProbe, probe / bareProbe);
    std::printf("goal: each ratio at most 1.10\n");
    return 0;
}
