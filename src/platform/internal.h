// What the files of the platform layer share among themselves; no part of its
// interface.
#pragma once

#include "platform/net.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vordex::platform::detail {

// A folder separator of this system: "/", and on Windows "\" as well.
inline bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// `dir` ending with a separator (the system's own, when one is added).
std::string withSeparator(std::string dir);

// The running executable's full path as the system reports it; "" when the
// system cannot tell.
std::string systemExecutablePath();

// The error of an echo client that cannot open: `why` says what is missing.
NetError noEchoError(const std::string& why);

// The end of endOnTerminationSignals: waits for every ExitGuard, then
// `last(status)`, then ends the process with `status`. Never returns; a second
// caller waits for the first one's end.
[[noreturn]] void endProcess(int status, const std::function<void(int)>& last);
// A socket of this system (a descriptor, or a Winsock SOCKET).
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// Closes a socket; kNoSocket is left alone.
void closeSocket(SocketHandle s);

// A non-blocking listener on 127.0.0.1, a free port (written to `port`).
// Throws NetError.
SocketHandle listenOnLoopback(std::uint16_t& port);

// A connection waiting on `listener`, non-blocking; kNoSocket when none waits.
SocketHandle acceptWaiting(SocketHandle listener);

enum class ConnectWait { Connected, TimedOut, Cancelled };

// Opens a non-blocking TCP connection by `deadline` into `out`. Throws
// NetError with the system's text when the other side refuses it.
ConnectWait connectWithin(const IpAddress& to, std::uint16_t port,
                          std::chrono::steady_clock::time_point deadline, const NetCancel* cancel,
                          SocketHandle& out);

// The system's text for a connect that timed out.
std::string timedOutText();

struct SocketPoll {
    SocketHandle socket = kNoSocket;
    bool read = false;
    bool write = false;
    bool readable = false; // also on an error or a hang-up
    bool writable = false;
};

// Waits at most `wait` until one of the sockets is ready.
void pollSockets(std::vector<SocketPoll>& sockets, std::chrono::milliseconds wait);

// Bytes read (> 0), 0 at the end of the stream, -1 when nothing waits now,
// -2 on an error.
long receiveSome(SocketHandle s, char* data, std::size_t size);
// Bytes written (> 0), -1 when the socket takes nothing now, -2 on an error.
long sendSome(SocketHandle s, const char* data, std::size_t size);

// getaddrinfo for both families, the addresses in the system's order. Throws
// NetError for a name that does not resolve.
std::vector<IpAddress> lookUpAll(const std::string& host);

// A literal IPv4 or IPv6 address; nullopt for anything else.
std::optional<IpAddress> literalAddress(const std::string& text);

} // namespace vordex::platform::detail
