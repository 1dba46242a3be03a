// A relay on a free loopback port in front of a server port that goes silent
// at a chosen point: it passes the client's bytes in full, and the server's
// until a connection whose first client chunk holds a chosen text (a Firebird
// connect request names its base or service in the clear) has had a chosen
// number of server chunks; the server's later bytes there are read and never
// passed. The client then waits for an answer that never comes. POSIX only.
#pragma once

#ifndef _WIN32

#include "support/loopback.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vordex::test {

class HaltRelay {
public:
    HaltRelay(std::uint16_t targetPort, std::string marker, int answers)
        : target_(targetPort), marker_(std::move(marker)), haltAnswers_(answers) {
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make the relay");
        thread_ = std::thread([this] { serve(); });
    }
    ~HaltRelay() {
        [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    HaltRelay(const HaltRelay&) = delete;
    HaltRelay& operator=(const HaltRelay&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // True once a server chunk was held back.
    bool silent() const { return silent_.load(); }

private:
    struct Link {
        int client = -1, server = -1;
        bool spoke = false;  // a client byte came
        bool marked = false; // its first chunk held the marker
        int answers = 0;     // server chunks passed
    };

    static bool sendAll(int fd, const char* data, ssize_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, std::size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    void accept() {
        if (const auto pair = acceptRelayed(listener_.fd(), target_, true))
            links_.push_back({pair->client, pair->server});
    }

    // One chunk from the client (up) or the server; false when the link ends.
    bool pass(Link& l, bool up) {
        char buf[64 * 1024];
        const ssize_t n = ::recv(up ? l.client : l.server, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (up) {
            if (!l.spoke)
                l.marked = std::string_view(buf, std::size_t(n)).find(marker_) != std::string::npos;
            l.spoke = true;
            return sendAll(l.server, buf, n);
        }
        if (l.marked && l.answers >= haltAnswers_) {
            silent_ = true;
            return true;
        }
        ++l.answers;
        return sendAll(l.client, buf, n);
    }

    void serve() {
        for (;;) {
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
            for (const Link& l : links_) {
                fds.push_back({l.client, POLLIN, 0});
                fds.push_back({l.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents)
                accept();
            for (std::size_t i = 0; 2 + 2 * i < fds.size() && i < links_.size(); ++i) {
                Link& l = links_[i];
                const bool upReady = fds[2 + 2 * i].revents != 0;
                const bool downReady = fds[3 + 2 * i].revents != 0;
                if ((upReady && !pass(l, true)) || (downReady && !pass(l, false))) {
                    ::close(l.client);
                    ::close(l.server);
                    l.client = l.server = -1;
                }
            }
            std::erase_if(links_, [](const Link& l) { return l.client < 0; });
        }
        for (const Link& l : links_) {
            ::close(l.client);
            ::close(l.server);
        }
    }

    LoopbackPort listener_{true};
    std::uint16_t target_;
    std::string marker_;
    int haltAnswers_;
    int stop_[2] = {-1, -1};
    std::atomic<bool> silent_{false};
    std::vector<Link> links_;
    std::thread thread_;
};

} // namespace vordex::test

#endif
