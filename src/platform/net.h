// Sockets, behind one small interface: name resolution (IPv4 for the echoes,
// both families for connections), ICMP echo, a TCP connection that is opened
// and closed again, and a relay that carries one TCP connection through this
// process. Every blocking call takes a time-out and a cancel signal that
// another thread may raise.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// An IPv4 or IPv6 address.
struct IpAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{}; // an IPv4 address in the first 4
    std::uint32_t scope = 0;              // the zone of an IPv6 link-local address
    IpAddress() = default;
    IpAddress(const Ipv4Address& a); // NOLINT: every IPv4 address is one
    // "10.0.0.5", "::1".
    std::string text() const;
    bool operator==(const IpAddress&) const = default;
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

// Every address of a host name, IPv4 and IPv6, in the system's order (the
// look-up the Firebird client makes), or of a literal address of either family
// ("10.0.0.5", "::1", "[::1]"). Throws NetError for a name that does not resolve.
std::vector<IpAddress> resolveAll(const std::string& host);

struct Resolution {
    LookupStatus status = LookupStatus::TimedOut;
    std::vector<IpAddress> addresses; // when Resolved; never empty then
};

// resolveAll within `timeout`, as resolveIpv4Within.
Resolution resolveAllWithin(const std::string& host, std::chrono::milliseconds timeout,
                            const NetCancel* cancel);

enum class ConnectStatus { Connected, Cancelled };

// Opens a TCP connection within `timeout` and closes it again at once. Throws
// NetError with the system's text when it cannot be opened (a time-out reads as
// the system's "timed out" text).
ConnectStatus tcpConnectAndClose(const IpAddress& to, std::uint16_t port,
                                 std::chrono::milliseconds timeout, const NetCancel* cancel);

// What the relay knows of a connection when it decides whether the server has
// been silent too long.
struct RelayWatch {
    // When the local side sent the first byte that the server has not answered
    // yet; nullopt when the server has answered everything.
    std::optional<std::chrono::steady_clock::time_point> unanswered;
    // A call of the local side waits on the server (see TcpRelay::beginWait),
    // since `progress`: the later of the call's start and the server's last byte.
    bool callWaiting = false;
    std::chrono::steady_clock::time_point progress;
};

// The relay's rule: the moment by which the server must send something, or
// nullopt while it owes nothing (an idle connection between calls). A byte the
// server leaves unanswered is due within `bound`; while a call waits, the
// server must also make progress every `bound`, so an answer that stops
// partway counts as silence.
std::optional<std::chrono::steady_clock::time_point> serverDueBy(const RelayWatch& watch,
                                                                 std::chrono::milliseconds bound);

// Carries one TCP connection through this process: it connects to the server
// itself, listens on 127.0.0.1 (a free port) for a single local connection, and
// forwards the bytes both ways on a thread of its own. The server must send
// something by serverDueBy(), or both connections are cut; a raised cancel
// signal, cut() or cutAllRelays() cut them at once.
class TcpRelay {
public:
    // How the relay ended; Open while it carries the connection.
    enum class End { Open, Silent, Cut, Closed };

    struct Opened {
        enum class Status { Open, Refused, TimedOut, Cancelled };
        Status status = Status::TimedOut;
        std::unique_ptr<TcpRelay> relay; // when Open
        std::string error;               // when Refused: the system's text
    };

    // Connects to `port` at each address in turn (each gets an equal share of
    // what is left before `deadline`). Refused when every address answered
    // with a refusal of its own; TimedOut when one of them let the time run out.
    static Opened open(const std::vector<IpAddress>& addresses, std::uint16_t port,
                       std::chrono::steady_clock::time_point deadline,
                       std::chrono::milliseconds silenceBound, const NetCancel* cancel);
    ~TcpRelay(); // cuts what is still open and waits for the thread
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    std::uint16_t localPort() const;
    // The server's address as it was reached.
    const IpAddress& server() const;
    // The bound from the next unanswered byte on.
    void setSilenceBound(std::chrono::milliseconds bound);
    std::chrono::milliseconds silenceBound() const;
    End end() const;
    void cut();
    // Between these two a call of the local side waits on the server: the
    // server must make progress within the bound (calls may nest).
    void beginWait();
    void endWait();

    struct Impl;

private:
    explicit TcpRelay(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Cuts every open relay of the process at once: the waits of the client
// calls that go through them end with a network error.
void cutAllRelays();

} // namespace vordex::platform
