// The parts of the network interface that are the same on every system.
#include "platform/net.h"

#include "platform/internal.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace vordex::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting look-up looks at its cancel signal.
constexpr std::chrono::milliseconds kCancelCheck{20};

// What the look-up thread hands back; shared, so that an abandoned thread
// still has it to write to.
struct Answer {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<Ipv4Address> address;
    std::string error;
};

} // namespace

EchoResult IcmpEcho::echo(const Ipv4Address& to, std::uint16_t sequence, const std::string& payload,
                          std::chrono::milliseconds timeout, const NetCancel* cancel) {
    EchoResult r;
    r.from = to;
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

Lookup resolveIpv4Within(const std::string& host, std::chrono::milliseconds timeout,
                         const NetCancel* cancel) {
    if (cancel && cancel->raised())
        return {LookupStatus::Cancelled, {}};
    if (const auto a = dottedIpv4(host))
        return {LookupStatus::Resolved, *a};
    const auto deadline = Clock::now() + timeout;
    auto answer = std::make_shared<Answer>();
    try {
        std::thread([answer, host] {
            std::optional<Ipv4Address> address;
            std::string error;
            try {
                address = resolveIpv4(host);
            } catch (const std::exception& e) {
                error = e.what();
            }
            const std::lock_guard lock(answer->m);
            answer->address = address;
            answer->error = error;
            answer->done = true;
            answer->cv.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        throw NetError(std::string("Cannot start the name look-up: ") + e.what());
    }
    std::unique_lock lock(answer->m);
    for (;;) {
        if (answer->done) {
            if (!answer->address)
                throw NetError(answer->error);
            return {LookupStatus::Resolved, *answer->address};
        }
        if (cancel && cancel->raised())
            return {LookupStatus::Cancelled, {}};
        const auto now = Clock::now();
        if (now >= deadline)
            return {LookupStatus::TimedOut, {}};
        const Clock::duration wait =
            cancel ? std::min<Clock::duration>(deadline - now, kCancelCheck) : deadline - now;
        answer->cv.wait_for(lock, wait);
    }
}

} // namespace vordex::platform
