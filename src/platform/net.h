// Sockets, behind one small interface: IPv4 name resolution, ICMP echo, and a
// TCP connection that is opened and closed again. Every blocking call takes a
// time-out and a cancel signal that another thread may raise.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vordex::platform {

// A network call that failed; the message is the system's text.
class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};
    // Dotted decimal, "10.0.0.5".
    std::string text() const;
    bool operator==(const Ipv4Address&) const = default;
};

// The IPv4 address of a host name or dotted address. Throws NetError.
Ipv4Address resolveIpv4(const std::string& host);
// A dotted address read as the system reads one, without a look-up; nullopt
// for anything else (a name).
std::optional<Ipv4Address> dottedIpv4(const std::string& text);

// Ends a blocking network wait at once, from any thread. Once raised it stays
// raised: every later wait that is handed it returns at once.
class NetCancel {
public:
    NetCancel();
    ~NetCancel();
    NetCancel(const NetCancel&) = delete;
    NetCancel& operator=(const NetCancel&) = delete;

    void raise();
    bool raised() const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// What one echo request brought back.
struct EchoResult {
    enum class Status { Reply, Unreachable, TimedOut, Cancelled };
    Status status = Status::TimedOut;
    int bytesReceived = 0; // the whole IP packet as received
    Ipv4Address from;
    std::uint8_t ttl = 0;
    std::chrono::milliseconds roundTrip{0}; // time waited when nothing came
};

// Sends ICMP echo requests and takes only the replies to its own requests.
class IcmpEcho {
public:
    // Opens what sending echoes needs. Throws NetError naming what is missing
    // when the system allows no way to send them.
    static std::unique_ptr<IcmpEcho> open();
    virtual ~IcmpEcho() = default;

    // One echo request carrying `payload` to `to`; waits at most `timeout` for
    // its reply. A raised `cancel` gives Cancelled without sending. Throws
    // NetError when the request cannot be sent.
    EchoResult echo(const Ipv4Address& to, std::uint16_t sequence, const std::string& payload,
                    std::chrono::milliseconds timeout, const NetCancel* cancel);

protected:
    // The system's part of echo(): sends the request and fills `result`, which
    // comes with `from` set to `to` and the status TimedOut.
    virtual void sendEcho(const Ipv4Address& to, std::uint16_t sequence, const std::string& payload,
                          std::chrono::milliseconds timeout, const NetCancel* cancel,
                          EchoResult& result) = 0;
};

enum class LookupStatus { Resolved, TimedOut, Cancelled };

struct Lookup {
    LookupStatus status = LookupStatus::TimedOut;
    Ipv4Address address; // when Resolved
};

// resolveIpv4 that ends within `timeout`, or at once when `cancel` is raised.
// A dotted address is read on the spot; a name is looked up on a thread of its
// own that owns all it uses (the system's look-up takes neither a time-out nor
// a cancel signal), and one that has not answered in time is left to finish
// alone. Throws NetError, as resolveIpv4, for a name that does not resolve.
Lookup resolveIpv4Within(const std::string& host, std::chrono::milliseconds timeout,
                         const NetCancel* cancel);

enum class ConnectStatus { Connected, Cancelled };

// Opens a TCP connection within `timeout` and closes it again at once. Throws
// NetError with the system's text when it cannot be opened (a time-out reads as
// the system's "timed out" text).
ConnectStatus tcpConnectAndClose(const Ipv4Address& to, std::uint16_t port,
                                 std::chrono::milliseconds timeout, const NetCancel* cancel);

} // namespace vordex::platform
