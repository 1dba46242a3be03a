// A slow link for tests and benchmarks: a TCP relay on a free loopback port
// that forwards every chunk to a target port after a delay in each direction,
// keeping the order, and counts the TCP connections and round trips it carried.
// The delay may be changed between uses: a chunk keeps the delay it was read
// with.
//
// A round trip is counted per connection each time a chunk from the server
// follows one from the client (chunks are counted as the relay reads them); a
// run of chunks in one direction is one leg, however it was split. The TCP
// handshake is not delayed: the relay accepts at once on loopback, so each
// connection over a real link costs one round trip more than measured here.
// POSIX only.
#pragma once

#ifndef _WIN32

#include "support/loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vordex::test {

class DelayRelay {
public:
    struct Counts {
        std::uint64_t connections = 0;
        std::uint64_t roundTrips = 0;
        Counts operator-(const Counts& o) const {
            return {connections - o.connections, roundTrips - o.roundTrips};
        }
    };

    // Listens on 127.0.0.1 (a free port) and forwards to 127.0.0.1:targetPort.
    DelayRelay(std::uint16_t targetPort, std::chrono::milliseconds delayEachWay)
        : target_(targetPort), delayMs_(delayEachWay.count()) {
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    // Stops accepting, cuts the open connections and joins every thread.
    ~DelayRelay() {
        stop_ = true;
        acceptor_.join();
        std::lock_guard lock(linksMutex_);
        for (auto& l : links_)
            l->cut();
        links_.clear();
    }

    std::uint16_t port() const { return listener_.port(); }

    // The delay of the chunks read from now on, in each direction.
    void setDelay(std::chrono::milliseconds delayEachWay) { delayMs_ = delayEachWay.count(); }

    Counts counts() const { return {connections_.load(), roundTrips_.load()}; }

    // Round trips of each connection numbered first..last-1, in the order they
    // were accepted (0: a connection that carried nothing, a port probe).
    std::vector<std::uint64_t> roundTripsOf(std::uint64_t first, std::uint64_t last) const {
        std::lock_guard lock(perConnectionMutex_);
        return {perConnection_.begin() + static_cast<std::ptrdiff_t>(first),
                perConnection_.begin() + static_cast<std::ptrdiff_t>(last)};
    }

    // When a connection was accepted, when its client ended it (the largest
    // time point while it has not), and its round trips.
    struct Span {
        std::chrono::steady_clock::time_point accepted, ended;
        std::uint64_t roundTrips = 0;
    };
    // The spans of the connections numbered first..last-1, in order.
    std::vector<Span> spansOf(std::uint64_t first, std::uint64_t last) const {
        std::lock_guard lock(perConnectionMutex_);
        std::vector<Span> r(spans_.begin() + static_cast<std::ptrdiff_t>(first),
                            spans_.begin() + static_cast<std::ptrdiff_t>(last));
        for (std::uint64_t i = first; i < last; ++i)
            r[i - first].roundTrips = perConnection_[i];
        return r;
    }

private:
    using Clock = std::chrono::steady_clock;

    // One direction of a connection: a reader that stamps each chunk and a
    // writer that sends it once its delay has passed.
    struct Pipe {
        struct Chunk {
            Clock::time_point due;
            std::string bytes; // empty: end of stream
        };
        std::mutex m;
        std::condition_variable cv;
        std::deque<Chunk> queue;
        bool cut = false;
    };

    // One relayed connection: client <-> server, with its two pipes.
    struct Link {
        std::size_t id = 0;
        int client = -1, server = -1;
        Pipe up, down; // up: client -> server
        std::mutex dirMutex;
        bool lastWasUp = false;
        std::thread threads[4];

        void cut() {
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
            for (Pipe* p : {&up, &down}) {
                std::lock_guard lock(p->m);
                p->cut = true;
                p->cv.notify_all();
            }
            for (auto& t : threads)
                if (t.joinable())
                    t.join();
            ::close(client);
            ::close(server);
        }
        bool finished() {
            for (Pipe* p : {&up, &down}) {
                std::lock_guard lock(p->m);
                if (!p->cut)
                    return false;
            }
            return true;
        }
    };

    void acceptLoop() {
        while (!stop_) {
            pollfd p{listener_.fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const auto pair = acceptRelayed(listener_.fd(), target_, true);
            if (!pair)
                continue;
            auto link = std::make_unique<Link>();
            {
                std::lock_guard lock(perConnectionMutex_);
                link->id = perConnection_.size();
                perConnection_.push_back(0);
                spans_.push_back({Clock::now(), Clock::time_point::max(), 0});
            }
            ++connections_;
            link->client = pair->client;
            link->server = pair->server;
            Link* l = link.get();
            l->threads[0] = std::thread([this, l] { read(*l, l->client, l->up, true); });
            l->threads[1] = std::thread([this, l] { write(l->server, l->up); });
            l->threads[2] = std::thread([this, l] { read(*l, l->server, l->down, false); });
            l->threads[3] = std::thread([this, l] { write(l->client, l->down); });
            std::lock_guard lock(linksMutex_);
            for (auto it = links_.begin(); it != links_.end();) { // reap the closed ones
                if ((*it)->finished()) {
                    (*it)->cut();
                    it = links_.erase(it);
                } else {
                    ++it;
                }
            }
            links_.push_back(std::move(link));
        }
    }

    void read(Link& l, int from, Pipe& pipe, bool up) {
        std::string buf(64 * 1024, '\0');
        for (;;) {
            const ssize_t n = ::recv(from, buf.data(), buf.size(), 0);
            const auto due = Clock::now() + std::chrono::milliseconds(delayMs_.load());
            if (n > 0) {
                std::lock_guard lock(l.dirMutex);
                if (!up && l.lastWasUp) {
                    ++roundTrips_;
                    std::lock_guard count(perConnectionMutex_);
                    ++perConnection_[l.id];
                }
                l.lastWasUp = up;
            }
            if (n <= 0 && up) {
                std::lock_guard count(perConnectionMutex_);
                spans_[l.id].ended = Clock::now();
            }
            std::lock_guard lock(pipe.m);
            pipe.queue.push_back({due, n > 0 ? buf.substr(0, static_cast<std::size_t>(n)) : ""});
            pipe.cv.notify_all();
            if (n <= 0)
                return;
        }
    }

    void write(int to, Pipe& pipe) {
        for (;;) {
            Pipe::Chunk chunk;
            {
                std::unique_lock lock(pipe.m);
                pipe.cv.wait(lock, [&] { return pipe.cut || !pipe.queue.empty(); });
                if (pipe.cut)
                    return;
                chunk = std::move(pipe.queue.front());
                pipe.queue.pop_front();
                // Waits out the delay; a cut ends the wait.
                if (pipe.cv.wait_until(lock, chunk.due, [&] { return pipe.cut; }))
                    return;
            }
            if (chunk.bytes.empty()) {
                ::shutdown(to, SHUT_WR);
                std::lock_guard lock(pipe.m);
                pipe.cut = true;
                return;
            }
            for (std::size_t sent = 0; sent < chunk.bytes.size();) {
                const ssize_t n =
                    ::send(to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    std::lock_guard lock(pipe.m);
                    pipe.cut = true;
                    return;
                }
                sent += static_cast<std::size_t>(n);
            }
        }
    }

    std::uint16_t target_;
    std::atomic<std::chrono::milliseconds::rep> delayMs_;
    LoopbackPort listener_{true};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> connections_{0}, roundTrips_{0};
    std::thread acceptor_;
    mutable std::mutex perConnectionMutex_;
    std::vector<std::uint64_t> perConnection_;
    std::vector<Span> spans_;
    std::mutex linksMutex_;
    std::list<std::unique_ptr<Link>> links_;
};

} // namespace vordex::test

#endif
