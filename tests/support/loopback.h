// Loopback TCP sockets for tests: a listening port and a port that is taken but
// not listening (a connect to it is refused); on POSIX also the accept of the
// test relays.
#pragma once

#ifdef _WIN32

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32text.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vordex::test {

class LoopbackPort {
public:
    // listen = false: bound only, so that connects are refused.
    explicit LoopbackPort(bool listen) {
        WSADATA wsa{};
        if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            throw std::runtime_error("WSAStartup");
        s_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof sa;
        if (s_ == INVALID_SOCKET || ::bind(s_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            (listen && ::listen(s_, 64) != 0) ||
            ::getsockname(s_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
            if (s_ != INVALID_SOCKET)
                ::closesocket(s_);
            ::WSACleanup();
            throw std::runtime_error("cannot make a loopback port");
        }
        port_ = ntohs(sa.sin_port);
    }
    ~LoopbackPort() {
        ::closesocket(s_);
        ::WSACleanup();
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    std::uint16_t port() const { return port_; }
    SOCKET socket() const { return s_; }

private:
    SOCKET s_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
};

// The system's text for a refused connect, as the network layer reports it.
inline std::string refusedText() {
    return platform::win32::systemText(WSAECONNREFUSED);
}

} // namespace vordex::test

#else

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vordex::test {

class LoopbackPort {
public:
    // listen = false: bound only, so that connects are refused.
    explicit LoopbackPort(bool listen) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            (listen && ::listen(fd_, 64) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            throw std::runtime_error("cannot make a loopback port");
        port_ = ntohs(sa.sin_port);
    }
    ~LoopbackPort() { ::close(fd_); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    std::uint16_t port() const { return port_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// The system's text for a refused connect, as the network layer reports it.
inline std::string refusedText() {
    return std::system_category().message(ECONNREFUSED);
}

// One connection of a relay: the client it accepted and its own connection to
// the target for it.
struct RelayedPair {
    int client = -1, server = -1;
};

// Accepts a client on `listener` and connects to 127.0.0.1:`target` for it,
// both with Nagle's delay off when `noDelay` (chunks pass as they come);
// nullopt, with neither left open, when either fails.
inline std::optional<RelayedPair> acceptRelayed(int listener, std::uint16_t target, bool noDelay) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return std::nullopt;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(target);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return std::nullopt;
    }
    if (noDelay) {
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return RelayedPair{client, server};
}

} // namespace vordex::test

#endif
