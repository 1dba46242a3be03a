// Win32 side of the network interface: Winsock for names and the TCP connect,
// the ICMP helper of iphlpapi (IcmpSendEcho2 with an event) for the echoes.
// Every wait watches the cancel signal's event as well.
#include "platform/net.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// Order matters: winsock2.h before windows.h, iphlpapi.h before icmpapi.h.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include "platform/internal.h"
#include "platform/sockaddr.h"
#include "platform/win32handle.h"
#include "platform/win32text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

namespace vordex::platform {

// A manual-reset event: once set it wakes every wait that watches it.
struct NetCancel::Impl {
    win32::Handle event;
    std::atomic<bool> raised{false};
};

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// IP and ICMP headers, which IcmpSendEcho2 leaves out of the reply's size.
constexpr int kHeadersSize = 28;
// The ICMP helper ends a request itself after its time-out; a wait for it
// allows this much lateness more.
constexpr milliseconds kHelperLateness{2000};
// How long a given-up request may take to report its end before its buffer
// is left to it for the rest of the run.
constexpr DWORD kGiveUpWaitMs = 5000;

// The system's text for a Win32 or Winsock error code.
std::string sysText(DWORD error) {
    const std::string text = win32::systemText(error);
    return text.empty() ? "error " + std::to_string(error) : text;
}

// The ICMP helper (IcmpCreateFile) did not open.
NetError noEchoError(DWORD error) {
    return detail::noEchoError("o serviço ICMP do Windows não abriu: " + sysText(error));
}

// Winsock is started once for the life of the process.
void startWinsock() {
    static const int rc = [] {
        WSADATA wsa{};
        return ::WSAStartup(MAKEWORD(2, 2), &wsa);
    }();
    if (rc != 0)
        throw NetError("Cannot start Windows Sockets: " + sysText(DWORD(rc)));
}

Ipv4Address fromInAddr(const in_addr& in) {
    Ipv4Address a;
    std::memcpy(a.octets.data(), &in, 4);
    return a;
}

in_addr toInAddr(const Ipv4Address& a) {
    in_addr in{};
    std::memcpy(&in, a.octets.data(), 4);
    return in;
}

// Milliseconds until `deadline`, never negative, as a wait takes them.
DWORD msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return DWORD(std::clamp<long long>(left, 0, INFINITE - 1));
}

enum class Wait { Ready, TimedOut, Cancelled };

// Waits for `event`, the deadline or the cancel signal, whichever comes first.
Wait waitFor(HANDLE event, Clock::time_point deadline, const NetCancel* cancel) {
    HANDLE handles[2] = {event, cancel ? cancel->impl().event.get() : nullptr};
    for (;;) {
        if (cancel && cancel->raised())
            return Wait::Cancelled;
        const DWORD r = ::WaitForMultipleObjects(cancel ? 2 : 1, handles, FALSE, msUntil(deadline));
        if (r == WAIT_OBJECT_0)
            return Wait::Ready;
        if (r == WAIT_OBJECT_0 + 1)
            return Wait::Cancelled;
        if (r == WAIT_TIMEOUT) {
            if (Clock::now() >= deadline)
                return Wait::TimedOut;
            continue; // woke a little early
        }
        throw NetError(sysText(::GetLastError()));
    }
}

// A manual-reset event, not set.
win32::Handle newEvent() {
    win32::Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.ok())
        throw NetError(sysText(::GetLastError()));
    return event;
}

class Socket {
public:
    explicit Socket(SOCKET s) : s_(s) {}
    ~Socket() {
        if (s_ != INVALID_SOCKET)
            ::closesocket(s_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }
    SOCKET release() {
        const SOCKET s = s_;
        s_ = INVALID_SOCKET;
        return s;
    }

private:
    SOCKET s_;
};

// One outstanding request: the reply buffer must outlive it, so a request
// that is given up on keeps its buffer until the system has finished with it.
struct EchoRequest {
    win32::Handle done = newEvent();
    std::vector<unsigned char> reply;
};

class Win32IcmpEcho : public IcmpEcho {
public:
    explicit Win32IcmpEcho(HANDLE icmp) : icmp_(icmp) {}
    ~Win32IcmpEcho() override { giveUpPending(); }

protected:
    void sendEcho(const Ipv4Address& to, std::uint16_t /*sequence*/, const std::string& payload,
                  milliseconds timeout, const NetCancel* cancel, EchoResult& r) override {
        if (payload.size() > 65500)
            throw NetError("An echo request carries at most 65500 bytes.");
        if (!icmp_)
            reopen();
        auto request = std::make_unique<EchoRequest>();
        // A reply, the payload, room for an ICMP error and the I/O status.
        request->reply.resize(sizeof(ICMP_ECHO_REPLY) + payload.size() + 8 + 64);
        const DWORD wait = DWORD(std::clamp<long long>(timeout.count(), 1, INFINITE - 1));
        const auto start = Clock::now();
        const DWORD n =
            ::IcmpSendEcho2(icmp_, request->done.get(), nullptr, nullptr, toInAddr(to).S_un.S_addr,
                            const_cast<char*>(payload.data()), WORD(payload.size()), nullptr,
                            request->reply.data(), DWORD(request->reply.size()), wait);
        if (n == 0 && ::GetLastError() != ERROR_IO_PENDING)
            throw NetError("Cannot send the echo request to " + to.text() + ": " +
                           sysText(::GetLastError()));
        // The helper ends the request itself after `wait` (kHelperLateness
        // covers its own lateness); a reply may also come back at once,
        // without the event.
        const Wait w =
            n != 0 ? Wait::Ready
                   : waitFor(request->done.get(), start + timeout + kHelperLateness, cancel);
        r.roundTrip = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        if (w != Wait::Ready) {
            pending_ = std::move(request);
            giveUpPending();
            r.status =
                w == Wait::Cancelled ? EchoResult::Status::Cancelled : EchoResult::Status::TimedOut;
            return;
        }
        if (::IcmpParseReplies(request->reply.data(), DWORD(request->reply.size())) == 0) {
            const DWORD error = ::GetLastError();
            if (error == IP_REQ_TIMED_OUT)
                return; // TimedOut
            throw NetError("Echo request to " + to.text() + ": " + ipErrorText(error));
        }
        const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(request->reply.data());
        switch (reply->Status) {
        case IP_SUCCESS:
            r.status = EchoResult::Status::Reply;
            break;
        case IP_REQ_TIMED_OUT:
            return;
        case IP_DEST_NET_UNREACHABLE:
        case IP_DEST_HOST_UNREACHABLE:
        case IP_DEST_PROT_UNREACHABLE:
        case IP_DEST_PORT_UNREACHABLE:
        case IP_TTL_EXPIRED_TRANSIT:
            r.status = EchoResult::Status::Unreachable;
            break;
        default:
            throw NetError("Echo request to " + to.text() + ": " + ipErrorText(reply->Status));
        }
        in_addr from{};
        from.S_un.S_addr = reply->Address;
        r.from = fromInAddr(from);
        r.bytesReceived = int(reply->DataSize) + kHeadersSize;
        r.ttl = reply->Options.Ttl;
        r.roundTrip = milliseconds(reply->RoundTripTime);
    }

private:
    static std::string ipErrorText(DWORD status) {
        wchar_t text[256];
        DWORD size = DWORD(std::size(text));
        if (::GetIpErrorString(status, text, &size) == NO_ERROR)
            return win32::utf8(text);
        return "error " + std::to_string(status);
    }

    void reopen() {
        icmp_ = ::IcmpCreateFile();
        if (icmp_ == INVALID_HANDLE_VALUE) {
            icmp_ = nullptr;
            throw noEchoError(::GetLastError());
        }
    }

    // Closing the helper's handle ends its outstanding request; the buffer is
    // freed once the request reports its end. A request that never does keeps
    // its buffer for the rest of the run rather than having it freed under it.
    void giveUpPending() {
        if (icmp_) {
            ::IcmpCloseHandle(icmp_);
            icmp_ = nullptr;
        }
        if (pending_ && ::WaitForSingleObject(pending_->done.get(), kGiveUpWaitMs) != WAIT_OBJECT_0)
            pending_.release();
        pending_.reset();
    }

    HANDLE icmp_ = nullptr;
    std::unique_ptr<EchoRequest> pending_;
};

} // namespace

NetCancel::NetCancel() : impl_(std::make_unique<Impl>()) {
    impl_->event = newEvent();
}

NetCancel::~NetCancel() = default;

void NetCancel::raise() {
    if (!impl_->raised.exchange(true))
        ::SetEvent(impl_->event.get());
}

bool NetCancel::raised() const {
    return impl_->raised.load();
}

std::optional<Ipv4Address> dottedIpv4(const std::string& text) {
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    startWinsock();
    in_addr in{};
    if (::InetPtonW(AF_INET, win32::wide(text).c_str(), &in) == 1)
        return fromInAddr(in);
    return std::nullopt;
}

namespace {

// The addresses of `host` in `family` (AF_INET, or AF_UNSPEC for both), in the
// system's order, each once. Throws NetError for a name that does not resolve.
std::vector<IpAddress> addressesOf(const std::string& host, int family) {
    startWinsock();
    // An empty name would list this machine's own addresses; a NUL would end
    // the name early.
    if (host.empty() || host.find('\0') != std::string::npos)
        throw NetError("'" + host + "': " + sysText(WSAHOST_NOT_FOUND));
    const std::wstring name = win32::wide(host);
    ADDRINFOW hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* list = nullptr;
    const int rc = ::GetAddrInfoW(name.c_str(), nullptr, &hints, &list);
    if (rc != 0 || !list)
        throw NetError("'" + host + "': " + sysText(DWORD(rc ? rc : WSAHOST_NOT_FOUND)));
    std::vector<IpAddress> all;
    for (const ADDRINFOW* i = list; i; i = i->ai_next)
        if (const auto a = detail::addressOf(i->ai_addr);
            a && std::find(all.begin(), all.end(), *a) == all.end())
            all.push_back(*a);
    ::FreeAddrInfoW(list);
    if (all.empty())
        throw NetError("'" + host + "': " + sysText(WSAHOST_NOT_FOUND));
    return all;
}

} // namespace

Ipv4Address resolveIpv4(const std::string& host) {
    startWinsock();
    if (host.empty() || host.find('\0') != std::string::npos)
        throw NetError("'" + host + "': " + sysText(WSAHOST_NOT_FOUND));
    if (const auto a = dottedIpv4(host))
        return *a;
    const IpAddress first = addressesOf(host, AF_INET).front();
    Ipv4Address a;
    std::memcpy(a.octets.data(), first.bytes.data(), 4);
    return a;
}

std::unique_ptr<IcmpEcho> IcmpEcho::open() {
    HANDLE icmp = ::IcmpCreateFile();
    if (icmp == INVALID_HANDLE_VALUE)
        throw noEchoError(::GetLastError());
    return std::make_unique<Win32IcmpEcho>(icmp);
}

std::string IpAddress::text() const {
    startWinsock();
    wchar_t buf[INET6_ADDRSTRLEN] = {};
    if (!::InetNtopW(v6 ? AF_INET6 : AF_INET, bytes.data(), buf, INET6_ADDRSTRLEN))
        return {};
    return win32::utf8(buf);
}

namespace detail {

namespace {

SOCKET socketOf(SocketHandle s) {
    return static_cast<SOCKET>(s);
}

// A socket that does not block.
bool makeNonBlocking(SOCKET s) {
    u_long on = 1;
    return ::ioctlsocket(s, FIONBIO, &on) == 0;
}

} // namespace

void closeSocket(SocketHandle s) {
    if (s != kNoSocket)
        ::closesocket(socketOf(s));
}

SocketHandle listenOnLoopback(std::uint16_t& port) {
    startWinsock();
    Socket s(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (s.get() == INVALID_SOCKET)
        throw NetError(sysText(DWORD(::WSAGetLastError())));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int len = sizeof sa;
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(s.get(), 1) != 0 ||
        ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        !makeNonBlocking(s.get()))
        throw NetError(sysText(DWORD(::WSAGetLastError())));
    port = ::ntohs(sa.sin_port);
    return static_cast<SocketHandle>(s.release());
}

SocketHandle acceptWaiting(SocketHandle listener) {
    const SOCKET s = ::accept(socketOf(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return kNoSocket;
    if (!makeNonBlocking(s)) {
        ::closesocket(s);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(s);
}

ConnectWait connectWithin(const IpAddress& to, std::uint16_t port, Clock::time_point deadline,
                          const NetCancel* cancel, SocketHandle& out) {
    startWinsock();
    Socket s(::WSASocketW(to.v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (s.get() == INVALID_SOCKET)
        throw NetError(sysText(DWORD(::WSAGetLastError())));
    // The connect's end sets this event; the socket becomes non-blocking.
    const win32::Handle connected = newEvent();
    if (::WSAEventSelect(s.get(), connected.get(), FD_CONNECT) != 0)
        throw NetError(sysText(DWORD(::WSAGetLastError())));
    int size = 0;
    const sockaddr_storage sa = sockaddrOf(to, port, size);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&sa), size) != 0) {
        if (const int e = ::WSAGetLastError(); e != WSAEWOULDBLOCK)
            throw NetError(sysText(DWORD(e)));
        switch (waitFor(connected.get(), deadline, cancel)) {
        case Wait::Cancelled:
            return ConnectWait::Cancelled;
        case Wait::TimedOut:
            return ConnectWait::TimedOut;
        case Wait::Ready:
            break;
        }
        WSANETWORKEVENTS events{};
        if (::WSAEnumNetworkEvents(s.get(), connected.get(), &events) != 0)
            throw NetError(sysText(DWORD(::WSAGetLastError())));
        if (!(events.lNetworkEvents & FD_CONNECT))
            return ConnectWait::TimedOut;
        if (const int e = events.iErrorCode[FD_CONNECT_BIT]; e != 0)
            throw NetError(sysText(DWORD(e)));
    }
    // Back to a plain socket (the event let go), still non-blocking.
    ::WSAEventSelect(s.get(), nullptr, 0);
    if (!makeNonBlocking(s.get()))
        throw NetError(sysText(DWORD(::WSAGetLastError())));
    const BOOL on = TRUE; // the client's small requests go out at once
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    out = static_cast<SocketHandle>(s.release());
    return ConnectWait::Connected;
}

std::string timedOutText() {
    return sysText(WSAETIMEDOUT);
}

void pollSockets(std::vector<SocketPoll>& sockets, milliseconds wait) {
    std::vector<WSAPOLLFD> fds;
    for (const SocketPoll& p : sockets)
        fds.push_back({socketOf(p.socket),
                       static_cast<SHORT>((p.read ? POLLRDNORM : 0) | (p.write ? POLLWRNORM : 0)),
                       0});
    if (::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), static_cast<INT>(wait.count())) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        sockets[i].readable = (fds[i].revents & (POLLRDNORM | POLLERR | POLLHUP | POLLNVAL)) != 0;
        sockets[i].writable = (fds[i].revents & POLLWRNORM) != 0;
    }
}

long receiveSome(SocketHandle s, char* data, std::size_t size) {
    const int n =
        ::recv(socketOf(s), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    if (n >= 0)
        return n;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
}

long sendSome(SocketHandle s, const char* data, std::size_t size) {
    const int n =
        ::send(socketOf(s), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    if (n >= 0)
        return n;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? -1 : -2;
}

std::optional<IpAddress> literalAddress(const std::string& text) {
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    startWinsock();
    std::string t = text;
    if (t.size() > 2 && t.front() == '[' && t.back() == ']')
        t = t.substr(1, t.size() - 2);
    const std::wstring w = win32::wide(t);
    IpAddress a;
    if (::InetPtonW(AF_INET, w.c_str(), a.bytes.data()) == 1)
        return a;
    if (t.find('%') == std::string::npos && ::InetPtonW(AF_INET6, w.c_str(), a.bytes.data()) == 1) {
        a.v6 = true;
        return a;
    }
    return std::nullopt;
}

std::vector<IpAddress> lookUpAll(const std::string& host) {
    return addressesOf(host, AF_UNSPEC);
}

} // namespace detail

} // namespace vordex::platform
