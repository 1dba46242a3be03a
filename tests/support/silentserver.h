// A server on a loopback port that takes every TCP connection and never
// answers, or (given a reply) answers the first bytes of each with that reply
// and closes it, as a program that is no Firebird server does. It tells the connections that sent
// something (a Firebird client's connect request) from those that were only opened and closed (a
// probe of the port), so that a test can count how often a client tried.
#pragma once

#ifdef _WIN32

#include "support/loopback.h"

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vordex::test {

class SilentServer {
public:
    explicit SilentServer(std::string reply = {}) : reply_(std::move(reply)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // Connections that sent at least one byte.
    int requests() const { return requests_.load(); }

private:
    struct Peer {
        SOCKET s;
        bool spoke;
    };

    // Winsock has no pipe to wake a wait: the wait looks at the stop flag
    // every tick.
    void serve() {
        std::vector<Peer> peers;
        while (!stop_) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener_.socket(), &readable);
            for (const Peer& p : peers)
                FD_SET(p.s, &readable);
            timeval tick{0, 50000};
            if (::select(0, &readable, nullptr, nullptr, &tick) <= 0)
                continue;
            for (Peer& p : peers) {
                if (!FD_ISSET(p.s, &readable))
                    continue;
                char buf[4096];
                const int n = ::recv(p.s, buf, sizeof buf, 0);
                if (n > 0 && !p.spoke) {
                    p.spoke = true;
                    ++requests_;
                    if (!reply_.empty()) {
                        ::send(p.s, reply_.data(), int(reply_.size()), 0);
                        ::closesocket(p.s);
                        p.s = INVALID_SOCKET;
                    }
                } else if (n <= 0) {
                    ::closesocket(p.s);
                    p.s = INVALID_SOCKET;
                }
            }
            std::erase_if(peers, [](const Peer& p) { return p.s == INVALID_SOCKET; });
            if (FD_ISSET(listener_.socket(), &readable) && peers.size() < FD_SETSIZE - 1) {
                const SOCKET s = ::accept(listener_.socket(), nullptr, nullptr);
                if (s != INVALID_SOCKET)
                    peers.push_back({s, false});
            }
        }
        for (const Peer& p : peers)
            ::closesocket(p.s);
    }

    std::string reply_;
    LoopbackPort listener_{true};
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace vordex::test

#else

#include "support/loopback.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vordex::test {

class SilentServer {
public:
    explicit SilentServer(std::string reply = {}) : reply_(std::move(reply)) {
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make the silent server");
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentServer() {
        [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // Connections that sent at least one byte.
    int requests() const { return requests_.load(); }

private:
    struct Peer {
        int fd;
        bool spoke;
    };

    void serve() {
        std::vector<Peer> peers;
        for (;;) {
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
            for (const Peer& p : peers)
                fds.push_back({p.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents) {
                const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    peers.push_back({fd, false});
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                Peer& p = peers[i - 2];
                char buf[4096];
                const ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0 && !p.spoke) {
                    p.spoke = true;
                    ++requests_;
                    if (!reply_.empty()) {
                        [[maybe_unused]] auto w =
                            ::send(p.fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
                        ::close(p.fd);
                        p.fd = -1;
                    }
                } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    ::close(p.fd);
                    p.fd = -1;
                }
            }
            std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });
        }
        for (const Peer& p : peers)
            ::close(p.fd);
    }

    std::string reply_;
    LoopbackPort listener_{true};
    int stop_[2] = {-1, -1};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace vordex::test

#endif
