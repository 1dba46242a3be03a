// POSIX sockets behind the network interface of the platform layer.
#include "platform/net.h"

#include "platform/internal.h"
#include "platform/posixfd.h"
#include "platform/sockaddr.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace vordex::platform {

// The signal is an event counter: raising it makes it readable, which wakes
// every poll that watches it.
struct NetCancel::Impl {
    // An eventfd that raise writes once and nothing reads, so after a raise it stays readable and
    // every later poll on it returns at once.
    Fd fd;
    // Lets raised() answer without a system call and lets raise write only once.
    std::atomic<bool> raised{false};
    int readFd() const { return fd.get(); }
};

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A datagram ICMP socket delivers the ICMP message without its IP header; this size is added back
// to report the whole packet, counting a header without options.
constexpr int kIpHeaderSize = 20; // what a datagram ICMP socket leaves out
constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kUnreachable = 3;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;

std::string sysText(int error) {
    return std::system_category().message(error);
}

// The port goes into network byte order; the octets are copied as they are.
sockaddr_in socketAddress(const Ipv4Address& a, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr, a.octets.data(), 4);
    return sa;
}

Ipv4Address fromInAddr(const in_addr& in) {
    Ipv4Address a;
    std::memcpy(a.octets.data(), &in, 4);
    return a;
}

// Big-endian: the bytes 0x12 0x34 give 0x1234.
std::uint16_t read16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Ones' complement sum of the data as big-endian 16-bit words, an odd last byte taken as the high
// half of a zero-padded word; carries above 16 bits are folded back until none remain, 0x12345
// becoming 0x2346, and the result is inverted.
std::uint16_t checksum(const std::string& data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        sum += read16(reinterpret_cast<const unsigned char*>(data.data() + i));
    if (data.size() % 2)
        sum += static_cast<std::uint32_t>(static_cast<unsigned char>(data.back())) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Echo request: type, code, checksum, identifier, sequence, payload.
std::string echoRequest(std::uint16_t id, std::uint16_t sequence, const std::string& payload) {
    // An all-zero 8-byte header, so the code is 0 and the checksum field is zero while the
    // checksum is computed over header and payload.
    std::string p(8, '\0');
    p[0] = static_cast<char>(kEchoRequest);
    p[4] = static_cast<char>(id >> 8);
    p[5] = static_cast<char>(id & 0xff);
    p[6] = static_cast<char>(sequence >> 8);
    p[7] = static_cast<char>(sequence & 0xff);
    p += payload;
    // Computed after the payload is appended, then written big-endian into bytes 2 and 3.
    const std::uint16_t sum = checksum(p);
    p[2] = static_cast<char>(sum >> 8);
    p[3] = static_cast<char>(sum & 0xff);
    return p;
}

enum class Wait { Ready, TimedOut, Cancelled };

// Waits until `fd` is ready for `events`, the deadline passes or the cancel
// signal is raised.
Wait waitFor(int fd, short events, Clock::time_point deadline, const NetCancel* cancel) {
    // Each pass rechecks cancel and deadline, so EINTR, a spurious wake-up or a poll that ran out
    // just loops into the right answer.
    for (;;) {
        if (cancel && cancel->raised())
            return Wait::Cancelled;
        // Rounded up, so 0.3 ms left polls for 1 ms rather than 0 and does not spin; the clamp
        // below keeps it within poll's int.
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::TimedOut;
        // Slot 1 watches the cancel eventfd; without a cancel only slot 0 is handed to poll.
        pollfd fds[2] = {{fd, events, 0}, {-1, POLLIN, 0}};
        if (cancel)
            fds[1].fd = cancel->impl().readFd();
        const int n =
            ::poll(fds, cancel ? 2 : 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (n < 0 && errno != EINTR)
            throw NetError(sysText(errno));
        // Cancel is tested before readiness, so when both come together the wait reports
        // Cancelled.
        if (n > 0 && fds[1].revents)
            return Wait::Cancelled;
        if (n > 0 && fds[0].revents)
            return Wait::Ready;
    }
}

// Identifier of a raw socket's echoes: the process id mixed with the clock,
// then counted, so that two sockets of one process differ too.
std::uint16_t nextIdentifier() {
    // Seeded once per process from the process id and the clock; each call takes the next count,
    // keeping its low 16 bits.
    static std::atomic<std::uint32_t> next{
        static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
        static_cast<std::uint32_t>(Clock::now().time_since_epoch().count())};
    return static_cast<std::uint16_t>(next.fetch_add(1));
}

// An ICMP socket: datagram (the kernel keeps other processes' replies away) or
// raw (every ICMP packet arrives; ours are told apart by identifier, sequence
// and payload).
class PosixIcmpEcho : public IcmpEcho {
public:
    // A datagram socket asks for the TTL as a control message, since its reads carry no IP header;
    // a raw one reads it from the header. If setsockopt fails the TTL stays 0.
    PosixIcmpEcho(int fd, bool raw) : fd_(fd), raw_(raw) {
        id_ = nextIdentifier();
        if (!raw_) {
            const int on = 1;
            ::setsockopt(fd_.get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        }
    }

protected:
    void sendEcho(const Ipv4Address& to, std::uint16_t sequence, const std::string& payload,
                  milliseconds timeout, const NetCancel* cancel, EchoResult& r) override {
        const std::string packet = echoRequest(id_, sequence, payload);
        const sockaddr_in sa = socketAddress(to, 0);
        const auto start = Clock::now();
        // One deadline for the whole wait, including time spent on packets that are not ours.
        const auto deadline = start + timeout;
        // A failed send throws; a reply that never comes is a time-out, not an error.
        if (::sendto(fd_.get(), packet.data(), packet.size(), 0,
                     reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0)
            throw NetError("Cannot send the echo request to " + to.text() + ": " + sysText(errno));
        std::vector<unsigned char>& buf = buffer_;
        // Starts true so the first pass reads without waiting.
        bool mayRead = true;
        for (;;) {
            // On loopback the reply is often there already: read first, wait
            // only when nothing is queued (or when others' packets keep coming).
            Wait w = Wait::Ready;
            if (!mayRead)
                w = waitFor(fd_.get(), POLLIN, deadline, cancel);
            else if (cancel && cancel->raised())
                w = Wait::Cancelled;
            // On Cancelled or TimedOut roundTrip reports how long was waited.
            if (w != Wait::Ready) {
                r.status = w == Wait::Cancelled ? EchoResult::Status::Cancelled
                                                : EchoResult::Status::TimedOut;
                r.roundTrip = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
                return;
            }
            // After any read the next pass waits, unless one of the cases below sets it back.
            mayRead = false;
            sockaddr_in src{};
            // Room for the TTL control message, aligned as the CMSG macros need.
            alignas(cmsghdr) unsigned char control[64];
            iovec iov{buf.data(), buf.size()};
            msghdr msg{};
            msg.msg_name = &src;
            msg.msg_namelen = sizeof src;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            // MSG_DONTWAIT keeps every read from blocking; all waiting goes through waitFor and
            // its cancel signal.
            const ssize_t n = ::recvmsg(fd_.get(), &msg, MSG_DONTWAIT);
            if (n < 0) {
                // Nothing queued, or an error left by an earlier packet: wait.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    mayRead = true;
                continue;
            }
            const auto now = Clock::now();
            // Each parser returns false, leaving r untouched, for any packet that is not the reply
            // to this request.
            if (raw_ ? takeRaw(buf.data(), static_cast<int>(n), sequence, payload, r)
                     : takeDatagram(buf.data(), static_cast<int>(n), msg, sequence, payload, r)) {
                // For a raw socket's unreachable or time-exceeded message this is the router that
                // sent it, not to.
                r.from = fromInAddr(src.sin_addr);
                r.roundTrip = std::chrono::duration_cast<milliseconds>(now - start);
                return;
            }
            // While time remains the next pass reads at once, as more packets may be queued; past
            // the deadline it goes to waitFor, which returns TimedOut.
            mayRead = now < deadline; // someone else's packet: read on
        }
    }

private:
    bool matches(const unsigned char* icmp, int size, std::uint16_t id, std::uint16_t sequence,
                 const std::string& payload) const {
        // The reply must be exactly header plus the payload sent, with the same identifier and
        // sequence; memcmp runs only after the size matched, so it stays inside the packet.
        return size == 8 + static_cast<int>(payload.size()) && read16(icmp + 4) == id &&
               read16(icmp + 6) == sequence &&
               std::memcmp(icmp + 8, payload.data(), payload.size()) == 0;
    }

    bool takeDatagram(const unsigned char* icmp, int n, msghdr& msg, std::uint16_t sequence,
                      const std::string& payload, EchoResult& r) const {
        // The kernel set and checks the identifier.
        if (n < 8 || icmp[0] != kEchoReply ||
            !matches(icmp, n, read16(icmp + 4), sequence, payload))
            return false;
        r.status = EchoResult::Status::Reply;
        // n plus the header the socket strips, to match what a raw socket counts.
        r.bytesReceived = n + kIpHeaderSize;
        // The TTL comes from the IP_TTL control message asked for in the constructor; if none
        // came, ttl stays 0.
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                int ttl = 0;
                std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
                r.ttl = static_cast<std::uint8_t>(ttl);
            }
        return true;
    }

    bool takeRaw(const unsigned char* ip, int n, std::uint16_t sequence, const std::string& payload,
                 EchoResult& r) const {
        if (n < kIpHeaderSize)
            return false;
        // Header length from the low four bits in 32-bit words: 0x45 gives 20 bytes.
        const int ihl = (ip[0] & 0x0f) * 4;
        // The whole IP header and an 8-byte ICMP header must be present before any ICMP field is
        // read.
        if (n < ihl + 8)
            return false;
        const unsigned char* icmp = ip + ihl;
        // A raw socket receives every process's echo replies; matches filters by id_, sequence and
        // payload.
        if (icmp[0] == kEchoReply) {
            if (!matches(icmp, n - ihl, id_, sequence, payload))
                return false;
            r.status = EchoResult::Status::Reply;
        } else if (icmp[0] == kUnreachable || icmp[0] == kTimeExceeded) {
            // The error carries the start of our request: its IP header and
            // the first 8 bytes of its ICMP header.
            const unsigned char* inner = icmp + 8;
            // Each length is checked before the bytes it covers are read: first the fixed inner
            // header size, then the inner header's own length plus the request's 8 bytes.
            if (n < ihl + 8 + kIpHeaderSize)
                return false;
            const int innerIhl = (inner[0] & 0x0f) * 4;
            if (n < ihl + 8 + innerIhl + 8)
                return false;
            const unsigned char* req = inner + innerIhl;
            // Only type, identifier and sequence can be compared; the quoted bytes do not reach
            // the payload.
            if (req[0] != kEchoRequest || read16(req + 4) != id_ || read16(req + 6) != sequence)
                return false;
            // Destination-unreachable and time-exceeded both report as Unreachable.
            r.status = EchoResult::Status::Unreachable;
        } else {
            return false;
        }
        // The whole IP packet, its header included.
        r.bytesReceived = n;
        // Byte 8 of the IPv4 header is its TTL field.
        r.ttl = ip[8];
        return true;
    }

    Fd fd_;
    bool raw_;
    // 64 KiB, room for the largest IPv4 packet; reused by every sendEcho on this socket.
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(65536);
    std::uint16_t id_ = 0;
};

} // namespace

NetCancel::NetCancel() : impl_(std::make_unique<Impl>()) {
    // Non-blocking and close-on-exec; the counter starts at 0, so it is not readable until raise
    // writes.
    impl_->fd = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (impl_->fd.get() < 0)
        throw NetError(sysText(errno));
}

NetCancel::~NetCancel() = default;

void NetCancel::raise() {
    // exchange lets only the first raise write; later calls do nothing, and the write's result is
    // ignored.
    if (!impl_->raised.exchange(true)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(impl_->fd.get(), &one, sizeof one);
    }
}

bool NetCancel::raised() const {
    return impl_->raised.load();
}

std::optional<Ipv4Address> dottedIpv4(const std::string& text) {
    in_addr in{};
    // Text with an embedded NUL is refused, since c_str would end it there and accept a prefix;
    // with AF_INET inet_pton takes only four dotted decimal parts.
    if (text.find('\0') == std::string::npos && ::inet_pton(AF_INET, text.c_str(), &in) == 1)
        return fromInAddr(in);
    return std::nullopt;
}

namespace {

// The addresses of `host` in `family` (AF_INET, or AF_UNSPEC for both), in the
// system's order, each once. Throws NetError for a name that does not resolve.
std::vector<IpAddress> addressesOf(const std::string& host, int family) {
    // An empty name or one containing NUL fails before getaddrinfo, with the same no-such-name
    // text.
    if (host.empty() || host.find('\0') != std::string::npos)
        throw NetError("'" + host + "': " + ::gai_strerror(EAI_NONAME));
    addrinfo hints{};
    hints.ai_family = family;
    // SOCK_STREAM keeps getaddrinfo from listing each address once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        // EAI_SYSTEM means the reason is in errno.
        const std::string why = rc == EAI_SYSTEM ? sysText(errno) : ::gai_strerror(rc);
        throw NetError("'" + host + "': " + why);
    }
    std::vector<IpAddress> all;
    // Entries addressOf yields nothing for are skipped, and repeats are dropped after their first
    // place, so the system's order is kept.
    for (const addrinfo* i = list; i; i = i->ai_next)
        if (const auto a = detail::addressOf(i->ai_addr);
            a && std::find(all.begin(), all.end(), *a) == all.end())
            all.push_back(*a);
    ::freeaddrinfo(list);
    // An empty result throws, which lets callers such as resolveIpv4 take front().
    if (all.empty())
        throw NetError("'" + host + "': " + ::gai_strerror(EAI_NONAME));
    return all;
}

} // namespace

Ipv4Address resolveIpv4(const std::string& host) {
    if (const auto a = dottedIpv4(host))
        return *a;
    // With AF_INET every entry is IPv4, held in the first 4 bytes.
    const IpAddress first = addressesOf(host, AF_INET).front();
    Ipv4Address a;
    std::memcpy(a.octets.data(), first.bytes.data(), 4);
    return a;
}

std::unique_ptr<IcmpEcho> IcmpEcho::open() {
    // The datagram socket is tried first, as it needs no raw-socket privilege where the system
    // allows it; the raw socket is the fallback.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0)
        return std::make_unique<PosixIcmpEcho>(fd, false);
    // Kept because the next socket call overwrites errno.
    const int dgramError = errno;
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0)
        return std::make_unique<PosixIcmpEcho>(fd, true);
    const int rawError = errno;
    // The permission message only when raw is denied and datagram was denied or unsupported; any
    // other failure reports the raw socket's error text.
    const bool notAllowed = [](int e) { return e == EACCES || e == EPERM; }(rawError) &&
                            (dgramError == EACCES || dgramError == EPERM ||
                             dgramError == EPROTONOSUPPORT || dgramError == ESOCKTNOSUPPORT);
    if (notAllowed)
        throw detail::noEchoError("o grupo deste usuário está fora de net.ipv4.ping_group_range e "
                                  "o programa não tem o direito CAP_NET_RAW.");
    throw detail::noEchoError("o socket ICMP não abriu: " + sysText(rawError));
}

std::string IpAddress::text() const {
    // Zeroed, so if inet_ntop fails the result is an empty string; scope is not printed.
    char buf[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), buf, sizeof buf);
    return buf;
}

namespace detail {

namespace {

int fdOf(SocketHandle s) {
    return static_cast<int>(s);
}

} // namespace

void closeSocket(SocketHandle s) {
    // kNoSocket is ignored, so callers may close unconditionally.
    if (s != kNoSocket)
        ::close(fdOf(s));
}

SocketHandle listenOnLoopback(std::uint16_t& port) {
    // Non-blocking so acceptWaiting never blocks the relay's loop.
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
    if (fd.get() < 0)
        throw NetError(sysText(errno));
    // Port 0 lets the system pick a free port, read back by getsockname.
    sockaddr_in sa = socketAddress(*dottedIpv4("127.0.0.1"), 0);
    socklen_t len = sizeof sa;
    // A backlog of 1, for the single local connection; on any failure fd closes the socket as the
    // throw unwinds.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(fd.get(), 1) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        throw NetError(sysText(errno));
    port = ntohs(sa.sin_port);
    // release hands ownership of the descriptor to the caller.
    return fd.release();
}

SocketHandle acceptWaiting(SocketHandle listener) {
    const int fd = ::accept4(fdOf(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // Any failure, including no connection waiting yet, gives kNoSocket.
    return fd < 0 ? kNoSocket : fd;
}

ConnectWait connectWithin(const IpAddress& to, std::uint16_t port, Clock::time_point deadline,
                          const NetCancel* cancel, SocketHandle& out) {
    Fd fd(::socket(to.v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK,
                   IPPROTO_TCP));
    if (fd.get() < 0)
        throw NetError(sysText(errno));
    socklen_t size = 0;
    const sockaddr_storage sa = sockaddrOf(to, port, size);
    // A non-blocking connect: immediate success, as on loopback, skips the wait; EINPROGRESS means
    // it goes on in the background.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), size) != 0) {
        if (errno != EINPROGRESS)
            throw NetError(sysText(errno));
        // Writable means the connect finished, whether it succeeded or failed; on Cancelled or
        // TimedOut fd closes the half-open socket and out is left as it was.
        switch (waitFor(fd.get(), POLLOUT, deadline, cancel)) {
        case Wait::Cancelled:
            return ConnectWait::Cancelled;
        case Wait::TimedOut:
            return ConnectWait::TimedOut;
        case Wait::Ready:
            break;
        }
        int error = 0;
        socklen_t len = sizeof error;
        // SO_ERROR holds the connect's result; a refusal throws with the system's text.
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
        if (error != 0)
            throw NetError(sysText(error));
    }
    const int on = 1; // the client's small requests go out at once
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // out is set only on this path.
    out = fd.release();
    return ConnectWait::Connected;
}

std::string timedOutText() {
    return sysText(ETIMEDOUT);
}

// sockets[i] and fds[i] correspond by index.
void pollSockets(std::vector<SocketPoll>& sockets, milliseconds wait) {
    std::vector<pollfd> fds;
    for (const SocketPoll& p : sockets)
        fds.push_back({fdOf(p.socket),
                       static_cast<short>((p.read ? POLLIN : 0) | (p.write ? POLLOUT : 0)), 0});
    // On time-out or error it returns without touching readable and writable.
    if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // Errors, hang-ups and invalid descriptors count as readable, so the next receiveSome
        // reports the end or the error.
        sockets[i].readable = (fds[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
        sockets[i].writable = (fds[i].revents & POLLOUT) != 0;
    }
}

long receiveSome(SocketHandle s, char* data, std::size_t size) {
    const ssize_t n = ::recv(fdOf(s), data, size, MSG_DONTWAIT);
    if (n >= 0)
        return static_cast<long>(n);
    // -1 for nothing now, -2 for a failure; recv's 0 at the end of the stream passes through.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
}

long sendSome(SocketHandle s, const char* data, std::size_t size) {
    // MSG_NOSIGNAL: writing to a closed peer fails with an error instead of raising SIGPIPE.
    const ssize_t n = ::send(fdOf(s), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<long>(n);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
}

std::optional<IpAddress> literalAddress(const std::string& text) {
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    std::string t = text;
    // Brackets are removed only when both are there around something.
    if (t.size() > 2 && t.front() == '[' && t.back() == ']')
        t = t.substr(1, t.size() - 2);
    IpAddress a;
    // An IPv4 address fills the first four bytes and v6 stays false.
    if (::inet_pton(AF_INET, t.c_str(), a.bytes.data()) == 1)
        return a;
    // Text with a zone suffix is not taken as a literal here; resolveAll and resolveAllWithin then
    // look it up by name.
    if (t.find('%') == std::string::npos && ::inet_pton(AF_INET6, t.c_str(), a.bytes.data()) == 1) {
        a.v6 = true;
        return a;
    }
    return std::nullopt;
}

std::vector<IpAddress> lookUpAll(const std::string& host) {
    // AF_UNSPEC asks for both families.
    return addressesOf(host, AF_UNSPEC);
}

} // namespace detail

} // namespace vordex::platform
