// The parts of the network interface that are the same on every system.
#include "platform/net.h"

#include "platform/internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace vordex::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting look-up looks at its cancel signal.
constexpr std::chrono::milliseconds kCancelCheck{20};

// What the look-up thread hands back; shared, so that an abandoned thread
// still has it to write to.
template <typename T> struct Answer {
    // m guards done, value and error; the look-up thread writes all three under it and the waiting
    // caller reads them under it.
    std::mutex m;
    std::condition_variable cv;
    // Set last, after value or error, so a waiter that sees it true finds the result complete.
    bool done = false;
    // Empty after done only when the look-up threw, in which case error holds the exception's
    // text.
    std::optional<T> value;
    std::string error;
};

enum class Outcome { Done, TimedOut, Cancelled };

// Runs `lookUp` (which may throw) on a thread of its own and waits for it
// until `timeout`, or until `cancel` is raised; a look-up not done by then is
// left to finish alone. Rethrows its error as NetError.
template <typename T, typename F>
Outcome lookUpWithin(F lookUp, std::chrono::milliseconds timeout, const NetCancel* cancel, T& out) {
    // The deadline is fixed before the thread starts, so the time taken to start it counts against
    // timeout.
    const auto deadline = Clock::now() + timeout;
    // Shared with the thread: if this call returns TimedOut or Cancelled first, the detached
    // thread's own copy keeps the Answer alive until it has written into it.
    auto answer = std::make_shared<Answer<T>>();
    try {
        // The lambda owns lookUp and the shared answer and nothing on the caller's stack, so it
        // may outlive this call.
        std::thread([answer, lookUp = std::move(lookUp)] {
            // The result is built in locals and published under the lock in one step, so m is held
            // only for the hand-over and never during the look-up itself.
            std::optional<T> value;
            std::string error;
            try {
                value = lookUp();
            } catch (const std::exception& e) {
                error = e.what();
            }
            const std::lock_guard lock(answer->m);
            answer->value = std::move(value);
            answer->error = error;
            answer->done = true;
            answer->cv.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        // std::thread reports a failure to start with system_error; it is turned into NetError so
        // callers handle a single error type.
        throw NetError(std::string("Cannot start the name look-up: ") + e.what());
    }
    // Held across the loop; wait_for releases it while sleeping, which lets the thread publish its
    // result.
    std::unique_lock lock(answer->m);
    for (;;) {
        // Checked before cancel and deadline, so a result that arrived in time wins even when
        // cancel was raised meanwhile.
        if (answer->done) {
            if (!answer->value)
                throw NetError(answer->error);
            out = std::move(*answer->value);
            return Outcome::Done;
        }
        // Raising the cancel does not notify cv, so it is only noticed here, after a wake-up.
        if (cancel && cancel->raised())
            return Outcome::Cancelled;
        const auto now = Clock::now();
        if (now >= deadline)
            return Outcome::TimedOut;
        // With a cancel signal the sleep is cut into slices of at most kCancelCheck so a raise is
        // seen within about 20 ms; with 50 ms left it waits 20, 20, then 10. Without one it is a
        // single wait to the deadline; spurious wake-ups just loop.
        const Clock::duration wait =
            cancel ? std::min<Clock::duration>(deadline - now, kCancelCheck) : deadline - now;
        answer->cv.wait_for(lock, wait);
    }
}

// TimedOut leaves the switch and reaches the final return.
LookupStatus statusOf(Outcome o) {
    switch (o) {
    case Outcome::Done:
        return LookupStatus::Resolved;
    case Outcome::Cancelled:
        return LookupStatus::Cancelled;
    case Outcome::TimedOut:
        break;
    }
    return LookupStatus::TimedOut;
}

} // namespace

EchoResult IcmpEcho::echo(const Ipv4Address& to, std::uint16_t sequence, const std::string& payload,
                          std::chrono::milliseconds timeout, const NetCancel* cancel) {
    // r starts with EchoResult's default status TimedOut and from set to the target, the state
    // sendEcho is handed.
    EchoResult r;
    r.from = to;
    // An already-raised cancel gives Cancelled without anything being sent.
    if (cancel && cancel->raised())
        r.status = EchoResult::Status::Cancelled;
    else
        sendEcho(to, sequence, payload, timeout, cancel, r);
    return r;
}

NetError detail::noEchoError(const std::string& why) {
    return NetError("Não é possível enviar pedidos de eco ICMP: " + why);
}

std::string Ipv4Address::text() const {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
           std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

IpAddress::IpAddress(const Ipv4Address& a) {
    std::copy(a.octets.begin(), a.octets.end(), bytes.begin());
}

Lookup resolveIpv4Within(const std::string& host, std::chrono::milliseconds timeout,
                         const NetCancel* cancel) {
    // Checked first, so a raised cancel wins even over a dotted address that needs no look-up.
    if (cancel && cancel->raised())
        return {LookupStatus::Cancelled, {}};
    // A dotted address is parsed on the spot; no thread is started.
    if (const auto a = dottedIpv4(host))
        return {LookupStatus::Resolved, *a};
    Lookup r;
    // The lambda captures host by value so the detached thread keeps its own copy; r.address is
    // written only when the look-up finished in time.
    r.status =
        statusOf(lookUpWithin([host] { return resolveIpv4(host); }, timeout, cancel, r.address));
    return r;
}

std::vector<IpAddress> resolveAll(const std::string& host) {
    // A literal of either family gives a one-element list without a name look-up.
    if (const auto a = detail::literalAddress(host))
        return {*a};
    return detail::lookUpAll(host);
}

Resolution resolveAllWithin(const std::string& host, std::chrono::milliseconds timeout,
                            const NetCancel* cancel) {
    if (cancel && cancel->raised())
        return {LookupStatus::Cancelled, {}};
    if (const auto a = detail::literalAddress(host))
        return {LookupStatus::Resolved, {*a}};
    Resolution r;
    // As in resolveIpv4Within; r.addresses is filled only on Resolved, and lookUpAll throws rather
    // than returning an empty list, which keeps Resolution's never-empty rule.
    r.status = statusOf(
        lookUpWithin([host] { return detail::lookUpAll(host); }, timeout, cancel, r.addresses));
    return r;
}

ConnectStatus tcpConnectAndClose(const IpAddress& to, std::uint16_t port,
                                 std::chrono::milliseconds timeout, const NetCancel* cancel) {
    if (cancel && cancel->raised())
        return ConnectStatus::Cancelled;
    // connectWithin sets s only when it connects; starting at kNoSocket makes the closeSocket
    // below do nothing on a cancel or time-out.
    detail::SocketHandle s = detail::kNoSocket;
    const auto wait = detail::connectWithin(to, port, Clock::now() + timeout, cancel, s);
    // Closed before the outcome is examined, so the probe connection never outlives this call; a
    // NetError thrown by connectWithin leaves no socket here.
    detail::closeSocket(s);
    switch (wait) {
    case detail::ConnectWait::Cancelled:
        return ConnectStatus::Cancelled;
    case detail::ConnectWait::TimedOut:
        // A time-out is reported as an error carrying the system's time-out text, not as a status.
        throw NetError(detail::timedOutText());
    case detail::ConnectWait::Connected:
        break;
    }
    return ConnectStatus::Connected;
}

// ---- TcpRelay ---------------------------------------------------------------

namespace {

// What one direction holds before it stops reading from its side.
constexpr std::size_t kRelayBuffer = 64 * 1024;

// The open relays, for cutAllRelays.
std::mutex relaysMutex;
// A function-local static, built on first use; every access to it takes relaysMutex.
std::set<TcpRelay::Impl*>& openRelays() {
    static std::set<TcpRelay::Impl*> relays;
    return relays;
}

} // namespace

std::optional<Clock::time_point> serverDueBy(const RelayWatch& watch,
                                             std::chrono::milliseconds bound) {
    // The earlier of two deadlines. With bound 5 s, an unanswered byte at t=10 s and a waiting
    // call whose progress is t=12 s, due is min(15, 17) = 15 s; with neither set it stays nullopt
    // and the relay never ends for silence.
    std::optional<Clock::time_point> due;
    if (watch.unanswered)
        due = *watch.unanswered + bound;
    if (watch.callWaiting) {
        const auto progressDue = watch.progress + bound;
        due = due ? std::min(*due, progressDue) : progressDue;
    }
    return due;
}

struct TcpRelay::Impl {
    detail::SocketHandle listener = detail::kNoSocket;
    detail::SocketHandle local = detail::kNoSocket;
    detail::SocketHandle remote = detail::kNoSocket;
    std::uint16_t port = 0;
    IpAddress server;
    // Milliseconds held atomically so setSilenceBound may change them from another thread while
    // run reads them on each pass.
    std::atomic<std::int64_t> boundMs{0};
    std::atomic<bool> cutAsked{false};
    // Written once by run when it stops; Open until then.
    std::atomic<End> end{End::Open};
    // Calls waiting on the server, and when the last of them began.
    std::atomic<int> waiting{0};
    // The steady clock's tick count at the latest beginWait, stored as a raw count so it fits an
    // atomic.
    std::atomic<Clock::rep> waitSince{0};
    // Not owned; it must outlive the relay's thread.
    const NetCancel* cancel = nullptr;
    std::thread thread;

    // Closes what run has not already closed and reset, such as the listener and server connection
    // of a relay whose thread never started.
    ~Impl() {
        detail::closeSocket(listener);
        detail::closeSocket(local);
        detail::closeSocket(remote);
    }

    std::chrono::milliseconds bound() const { return std::chrono::milliseconds(boundMs.load()); }

    // Forwards until one side ends, the server stays silent too long or a
    // cut is asked; then closes both connections.
    void run() {
        // toRemote holds the client's bytes waiting for the server, toLocal the server's bytes
        // waiting for the client; pump keeps each at most kRelayBuffer.
        std::string toRemote, toLocal;
        RelayWatch watch;
        Clock::time_point serverSpoke = Clock::now();
        // The client must connect within one bound of the relay's start, using the bound at that
        // moment.
        const Clock::time_point acceptBy = Clock::now() + bound();
        // Stays Closed when a side ends or fails, or when the client never connects.
        End why = End::Closed;
        std::vector<char> chunk(kRelayBuffer);
        std::vector<detail::SocketPoll> polls;
        for (;;) {
            if (cutAsked.load() || (cancel && cancel->raised())) {
                why = End::Cut;
                break;
            }
            const auto now = Clock::now();
            watch.callWaiting = waiting.load() > 0;
            // progress is the later of the server's last byte and the latest beginWait, so a call
            // begun after the server last spoke gets a full bound.
            watch.progress =
                std::max(serverSpoke, Clock::time_point(Clock::duration(waitSince.load())));
            if (const auto due = serverDueBy(watch, bound()); due && now >= *due) {
                why = End::Silent;
                break;
            }
            if (local == detail::kNoSocket && now >= acceptBy)
                break; // the client never came
            polls.clear();
            if (local == detail::kNoSocket) {
                polls.push_back({listener, true, false});
            } else {
                // Read interest only while the buffer has room, so a side that does not take its
                // bytes stops reading from the other; write interest only when there is something
                // to send.
                polls.push_back({local, toRemote.size() < kRelayBuffer, !toLocal.empty()});
            }
            // The server stays at index 1 in both layouts, which the readiness checks below rely
            // on.
            polls.push_back({remote, toLocal.size() < kRelayBuffer, !toRemote.empty()});
            // Waits at most kCancelCheck, so cut, cancel and silence are checked about every 20 ms
            // even on a quiet connection.
            detail::pollSockets(polls, kCancelCheck);
            if (local == detail::kNoSocket) {
                if (polls[0].readable) {
                    // On success the listener is closed at once, so no second local connection can
                    // come in; a failed accept leaves it listening.
                    local = detail::acceptWaiting(listener);
                    if (local != detail::kNoSocket) {
                        detail::closeSocket(listener);
                        listener = detail::kNoSocket;
                    }
                }
                // The server may speak first; its bytes are read into toLocal and held, unflushed,
                // until the client is there.
                if (polls[1].readable && !pump(remote, toLocal, chunk))
                    break;
                continue;
            }
            if (polls[0].readable) {
                const std::size_t before = toRemote.size();
                if (!pump(local, toRemote, chunk))
                    break;
                // Only the first unanswered byte starts the clock; further client bytes before an
                // answer do not move it.
                if (toRemote.size() > before && !watch.unanswered)
                    watch.unanswered = Clock::now();
            }
            if (polls[1].readable) {
                const std::size_t before = toLocal.size();
                if (!pump(remote, toLocal, chunk))
                    break;
                if (toLocal.size() > before) {
                    // Any byte from the server counts as an answer to everything pending and as
                    // progress.
                    watch.unanswered.reset();
                    serverSpoke = Clock::now();
                }
            }
            // Flushed on every pass after the reads, so what was just read goes out in the same
            // pass when the other side can take it.
            if (!flush(local, toLocal) || !flush(remote, toRemote))
                break;
        }
        // What the server said last still reaches the client before the end.
        if (why == End::Closed && local != detail::kNoSocket)
            flush(local, toLocal);
        end.store(why);
        detail::closeSocket(listener);
        detail::closeSocket(local);
        detail::closeSocket(remote);
        // Reset so ~Impl does not close the same descriptors a second time.
        listener = local = remote = detail::kNoSocket;
    }

    // Reads what waits on `s` into `into`; false at the end of the stream or
    // on an error.
    static bool pump(detail::SocketHandle s, std::string& into, std::vector<char>& chunk) {
        // The space left below kRelayBuffer, min keeping it from wrapping; with 60 KiB buffered at
        // most 4 KiB more is read.
        const std::size_t room = kRelayBuffer - std::min(kRelayBuffer, into.size());
        if (room == 0)
            return true;
        const long n = detail::receiveSome(s, chunk.data(), room);
        if (n > 0)
            into.append(chunk.data(), static_cast<std::size_t>(n));
        // receiveSome gives 0 at the end of the stream and -2 on an error, both false; -1 means
        // nothing is waiting now and keeps the connection.
        return n > 0 || n == -1;
    }

    // Writes what `from` holds to `s` as far as it takes it; false on an error.
    static bool flush(detail::SocketHandle s, std::string& from) {
        while (!from.empty()) {
            const long n = detail::sendSome(s, from.data(), from.size());
            // -1 means the socket takes no more now; the rest stays in from for a later pass.
            if (n == -1)
                return true;
            if (n < 0)
                return false;
            // A partial send removes only the bytes written.
            from.erase(0, static_cast<std::size_t>(n));
        }
        return true;
    }
};

TcpRelay::TcpRelay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TcpRelay::Opened TcpRelay::open(const std::vector<IpAddress>& addresses, std::uint16_t port,
                                Clock::time_point deadline, std::chrono::milliseconds silenceBound,
                                const NetCancel* cancel) {
    using Status = Opened::Status;
    Opened r;
    auto impl = std::make_unique<Impl>();
    impl->boundMs = silenceBound.count();
    impl->cancel = cancel;
    bool timedOut = false;
    // Stops at the first address that connects.
    for (std::size_t i = 0; i < addresses.size() && impl->remote == detail::kNoSocket; ++i) {
        if (cancel && cancel->raised())
            return {Status::Cancelled, nullptr, {}};
        const auto now = Clock::now();
        // Each remaining address gets an equal share of the time left: with 9 s and 3 addresses
        // the first gets 3 s; if it fails after 1 s, 8 s remain and the second gets 4 s. Past the
        // deadline the share is negative, so a connect that does not complete at once times out.
        const auto share = (deadline - now) / static_cast<long>(addresses.size() - i);
        try {
            switch (detail::connectWithin(addresses[i], port, now + share, cancel, impl->remote)) {
            case detail::ConnectWait::Connected:
                impl->server = addresses[i];
                break;
            case detail::ConnectWait::TimedOut:
                timedOut = true;
                break;
            case detail::ConnectWait::Cancelled:
                return {Status::Cancelled, nullptr, {}};
            }
        } catch (const NetError& e) {
            // A failed address keeps only the latest error text, and the loop moves on to the next
            // address.
            r.error = e.what();
        }
    }
    if (impl->remote == detail::kNoSocket) {
        // TimedOut when any address ran out of time or there were none; otherwise Refused, with
        // error from the last address that failed.
        r.status = timedOut || addresses.empty() ? Status::TimedOut : Status::Refused;
        return r;
    }
    // Opened only after the server connected; listenOnLoopback writes the chosen free port into
    // impl->port.
    impl->listener = detail::listenOnLoopback(impl->port);
    Impl* raw = impl.get();
    {
        const std::lock_guard lock(relaysMutex);
        // Registered before the thread starts so cutAllRelays reaches it; raw stays valid because
        // impl is only moved, never freed, on the way into the relay.
        openRelays().insert(raw);
    }
    // The relay owns impl before the thread starts: if starting it throws, the relay's destructor
    // removes raw from openRelays and frees impl, with no thread to join.
    std::unique_ptr<TcpRelay> relay(new TcpRelay(std::move(impl)));
    try {
        raw->thread = std::thread([raw] { raw->run(); });
    } catch (const std::system_error& e) {
        throw NetError(std::string("Cannot start the connection's relay: ") + e.what());
    }
    r.status = Status::Open;
    r.relay = std::move(relay);
    return r;
}

TcpRelay::~TcpRelay() {
    {
        const std::lock_guard lock(relaysMutex);
        // Removed under the mutex cutAllRelays holds before anything is freed, so cutAllRelays
        // never touches a freed Impl.
        openRelays().erase(impl_.get());
    }
    // run sees the flag at its next pass, at most about kCancelCheck later; join waits for it
    // before impl_ is destroyed.
    impl_->cutAsked = true;
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::uint16_t TcpRelay::localPort() const {
    return impl_->port;
}

const IpAddress& TcpRelay::server() const {
    return impl_->server;
}

void TcpRelay::setSilenceBound(std::chrono::milliseconds bound) {
    // run picks it up on its next pass.
    impl_->boundMs = bound.count();
}

std::chrono::milliseconds TcpRelay::silenceBound() const {
    return impl_->bound();
}

TcpRelay::End TcpRelay::end() const {
    return impl_->end.load();
}

void TcpRelay::cut() {
    impl_->cutAsked = true;
}

void TcpRelay::beginWait() {
    // The start is stored before the count rises, so once run sees waiting above zero it also sees
    // this start; nested calls restart the progress clock with each begin.
    impl_->waitSince = Clock::now().time_since_epoch().count();
    ++impl_->waiting;
}

void TcpRelay::endWait() {
    // While the count stays above zero the server owes progress; a beginWait without its endWait
    // leaves it so.
    --impl_->waiting;
}

void cutAllRelays() {
    const std::lock_guard lock(relaysMutex);
    // Only sets the flags; each relay ends on its own next pass, and the lock keeps a destructor
    // from freeing one meanwhile.
    for (TcpRelay::Impl* r : openRelays())
        r->cutAsked = true;
}

} // namespace vordex::platform
