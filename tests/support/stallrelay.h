// A relay on a free loopback port in front of a real server, that passes the
// server's first answers and then goes silent: it still takes every byte the
// client sends, and passes nothing more back, keeping the connections open.
// An answer is a run of the server's bytes that follows bytes of the client.
// With no limit it passes everything and counts the answers of each
// connection, so that a test can learn where a stage of a call ends. Told to
// stop partway, it passes the first half of the first chunk of the answer it
// goes silent on: the client then holds part of an answer.
// POSIX only.
#pragma once

#ifndef _WIN32

#include "support/loopback.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vordex::test {

class StallRelay {
public:
    static constexpr int kNoLimit = std::numeric_limits<int>::max();

    // Forwards to 127.0.0.1:target; the server's answers after the first
    // `answers` of each connection are swallowed.
    StallRelay(std::uint16_t target, int answers, bool partway = false)
        : StallRelay(target, std::vector<int>{answers}, partway) {}
    // The same, with a limit for each connection in the order they come (the
    // last one for the connections after).
    StallRelay(std::uint16_t target, std::vector<int> answers, bool partway = false)
        : target_(target), answers_(std::move(answers)), partway_(partway) {
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("stall relay: pipe");
        thread_ = std::thread([this] { run(); });
    }
    ~StallRelay() {
        [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
        thread_.join();
        for (const Conn& c : conns_) {
            ::close(c.client);
            ::close(c.server);
        }
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    StallRelay(const StallRelay&) = delete;
    StallRelay& operator=(const StallRelay&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // Answers passed so far on each connection, in the order they came.
    std::vector<int> answers() const {
        const std::lock_guard lock(m_);
        std::vector<int> r;
        for (const Conn& c : conns_)
            r.push_back(c.answers);
        return r;
    }
    // Swallows every answer from now on, on the connections open now and on
    // those to come.
    void silenceNow() {
        const std::lock_guard lock(m_);
        for (Conn& c : conns_)
            c.limit = c.answers;
        answers_ = {0};
    }
    // Connections that the relay went silent on.
    int stalled() const { return stalled_.load(); }

private:
    struct Conn {
        int client = -1, server = -1;
        int answers = 0;
        int limit = kNoLimit;
        bool clientSpoke = false; // since the server last spoke
        bool silent = false;
        bool clientEnded = false, serverEnded = false;
    };

    static bool sendAll(int fd, const char* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    void run() {
        char buf[64 * 1024];
        for (;;) {
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
            {
                const std::lock_guard lock(m_);
                for (const Conn& c : conns_) {
                    fds.push_back({c.clientEnded ? -1 : c.client, POLLIN, 0});
                    fds.push_back({c.serverEnded ? -1 : c.server, POLLIN, 0});
                }
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            if (fds[1].revents)
                accept();
            const std::lock_guard lock(m_);
            for (std::size_t i = 0; i + 2 < fds.size(); i += 2) {
                Conn& c = conns_[i / 2];
                if (fds[i + 2].revents) {
                    const ssize_t n = ::recv(c.client, buf, sizeof buf, MSG_DONTWAIT);
                    if (n > 0) {
                        c.clientSpoke = true;
                        sendAll(c.server, buf, static_cast<std::size_t>(n));
                    } else if (n == 0) {
                        c.clientEnded = true;
                        ::shutdown(c.server, SHUT_WR);
                    }
                }
                if (fds[i + 3].revents) {
                    const ssize_t n = ::recv(c.server, buf, sizeof buf, MSG_DONTWAIT);
                    if (n > 0) {
                        if (c.clientSpoke && !c.silent) {
                            c.clientSpoke = false;
                            if (c.answers >= c.limit) {
                                c.silent = true;
                                ++stalled_;
                                if (partway_)
                                    sendAll(
                                        c.client, buf,
                                        std::max<std::size_t>(1, static_cast<std::size_t>(n) / 2));
                            } else {
                                ++c.answers;
                            }
                        }
                        if (!c.silent)
                            sendAll(c.client, buf, static_cast<std::size_t>(n));
                    } else if (n == 0) {
                        c.serverEnded = true;
                        if (!c.silent)
                            ::shutdown(c.client, SHUT_WR);
                    }
                }
            }
        }
    }

    void accept() {
        const auto pair = acceptRelayed(listener_.fd(), target_, false);
        if (!pair)
            return;
        const std::lock_guard lock(m_);
        Conn c;
        c.client = pair->client;
        c.server = pair->server;
        c.limit =
            answers_.empty() ? kNoLimit : answers_[std::min(conns_.size(), answers_.size() - 1)];
        conns_.push_back(c);
    }

    std::uint16_t target_;
    std::vector<int> answers_;
    bool partway_ = false;
    int stop_[2] = {-1, -1};
    LoopbackPort listener_{true};
    mutable std::mutex m_;
    std::vector<Conn> conns_;
    std::atomic<int> stalled_{0};
    std::thread thread_;
};

} // namespace vordex::test

#endif
