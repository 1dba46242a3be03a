// A name server on 127.0.0.1:53 of a private network namespace that answers
// every question after a delay: the IPv4 address of one name (127.0.0.1),
// nothing else. It counts the IPv4 questions for that name, so that a test can
// count the look-ups of a connection. Bind it after entering the namespace
// (test::PrivateNetwork), and point the look-ups of the thread at it with
// PrivateNetwork::useNameServer. POSIX only.
#pragma once

#ifndef _WIN32

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace vordex::test {

class SlowNameServer {
public:
    SlowNameServer(std::string name, std::chrono::milliseconds delay)
        : name_(std::move(name)), delay_(delay) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(53);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot start the name server");
        thread_ = std::thread([this] { serve(); });
    }
    ~SlowNameServer() {
        [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(fd_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    SlowNameServer(const SlowNameServer&) = delete;
    SlowNameServer& operator=(const SlowNameServer&) = delete;

    // IPv4 questions for the name so far.
    int lookups() const { return lookups_.load(); }

private:
    // The name of a question in the wire form ("\3www\7example\3com\0").
    std::string wireName() const {
        std::string w;
        std::size_t start = 0;
        for (;;) {
            const std::size_t dot = name_.find('.', start);
            const std::string label = name_.substr(start, dot - start);
            w += static_cast<char>(label.size());
            w += label;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        return w + '\0';
    }

    void serve() {
        const std::string wanted = wireName();
        for (;;) {
            pollfd fds[2] = {{stop_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0)
                continue;
            if (fds[0].revents)
                return;
            char q[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                ::recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 12)
                continue;
            const std::string query(q, static_cast<std::size_t>(n));
            // The question: the name, then its type and class.
            const std::size_t end = query.find('\0', 12);
            if (end == std::string::npos || end + 5 > query.size())
                continue;
            const std::string qname = query.substr(12, end + 1 - 12);
            const int type = (static_cast<unsigned char>(query[end + 1]) << 8) |
                             static_cast<unsigned char>(query[end + 2]);
            const bool ours = qname == wanted && type == 1; // A
            if (ours)
                ++lookups_;
            std::this_thread::sleep_for(delay_);
            std::string answer = query.substr(0, end + 5);
            answer[2] = static_cast<char>(0x81); // a response, recursion wanted
            answer[3] = static_cast<char>(qname == wanted ? 0x80 : 0x83); // NXDOMAIN if not ours
            answer[6] = 0;
            answer[7] = ours ? 1 : 0;
            for (int i = 8; i < 12; ++i)
                answer[static_cast<std::size_t>(i)] = 0;
            if (ours)
                answer += std::string(
                    "\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\x7f\x00\x00\x01", 16);
            ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    std::string name_;
    std::chrono::milliseconds delay_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> lookups_{0};
    std::thread thread_;
};

} // namespace vordex::test

#endif
