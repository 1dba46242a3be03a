/*
 * Implements the ICMP echo client and the text and loop helpers of the ping window. IcmpClient
 * resolves its host once and keeps the address and socket across calls, numbering each echo.
 * runPing drives any EchoClient for a fixed count and stops at the first cancelled echo. replyLine
 * and lossText turn each reply into the memo line. One cancel signal is shared by the name look-up
 * and the echo wait, so a single cancel() ends whichever one is running.
 */
#include "net/ping.h"

#include "net/probe.h"

namespace vordex::net {

IcmpClient::IcmpClient(std::chrono::milliseconds receiveTimeout, int packetSize)
    : receiveTimeout_(receiveTimeout) {
    // A zero or negative size gives an empty payload instead of an overflowing size_t. The payload
    // cycles A to Z, so a 28-byte payload ends in "AB".
    payload_.resize(static_cast<std::size_t>(packetSize > 0 ? packetSize : 0));
    for (std::size_t i = 0; i < payload_.size(); ++i)
        payload_[i] = static_cast<char>('A' + i % 26);
}

IcmpClient::~IcmpClient() = default;

void IcmpClient::setHost(const std::string& host) {
    // The cached address is dropped only when the host changes, so repeated runs to the same host
    // skip the look-up.
    if (host != host_ || !address_) {
        host_ = host;
        address_.reset();
    }
}

std::optional<ReplyStatus> IcmpClient::ping() {
    if (cancel_.raised())
        return std::nullopt;
    try {
        if (!address_) {
            // A name server that never answers holds the look-up no longer than
            // an echo may wait, and closing the window ends it at once.
            const platform::Lookup name =
                platform::resolveIpv4Within(host_, receiveTimeout_, &cancel_);
            if (name.status == platform::LookupStatus::Cancelled)
                return std::nullopt;
            if (name.status == platform::LookupStatus::TimedOut)
                throw ENetError(nameUnansweredText(host_, receiveTimeout_));
            address_ = name.address;
        }
        if (!socket_)
            socket_ = platform::IcmpEcho::open();
    } catch (const platform::NetError& e) {
        throw ENetError(e.what());
    }
    // The counter is 16-bit, so after 65535 the next sequence number is 0.
    const std::uint16_t sequence = ++sequence_;
    platform::EchoResult r;
    try {
        r = socket_->echo(*address_, sequence, payload_, receiveTimeout_, &cancel_);
    } catch (const platform::NetError& e) {
        throw ENetError(e.what());
    }
    if (r.status == platform::EchoResult::Status::Cancelled)
        return std::nullopt;
    ReplyStatus reply;
    reply.BytesReceived = r.bytesReceived;
    reply.FromIpAddress = r.from.text();
    reply.SequenceId = sequence;
    reply.TimeToLive = r.ttl;
    reply.MsRoundTripTime = static_cast<std::uint32_t>(r.roundTrip.count());
    return reply;
}

void IcmpClient::cancel() {
    cancel_.raise();
}

std::string pingHost(const std::string& address) {
    const auto slash = address.find('/');
    return slash == std::string::npos ? address : address.substr(0, slash);
}

std::string lossText(int bytesReceived) {
    if (bytesReceived >= kReferenceBytes)
        return {};
    const int lost = kReferenceBytes - bytesReceived;
    // Percentage rounded half away from zero (lost is positive here).
    const long long percent = (lost * 100LL * 2 + kReferenceBytes) / (2LL * kReferenceBytes);
    std::string p = std::to_string(percent);
    if (p.size() < 2)
        p.insert(0, 2 - p.size(), '0');
    return "->" + std::to_string(lost) + " Bytes Perdidos " + " " + p + "% de Perda";
}

std::string replyLine(const ReplyStatus& r) {
    std::string line = std::to_string(r.BytesReceived) + " bytes de " + r.FromIpAddress;
    line += ": sequencia#=" + std::to_string(r.SequenceId);
    line += " tempo-de-vida(ttl)=" + std::to_string(r.TimeToLive);
    line += " tempo";
    // A round trip under one millisecond counts as 0 and prints as "<1".
    line += r.MsRoundTripTime == 0 ? std::string("<1") : "=" + std::to_string(r.MsRoundTripTime);
    line += " ms ";
    line += lossText(r.BytesReceived);
    return line;
}

void runPing(EchoClient& client, const std::string& host, int count,
             const std::function<void(const ReplyStatus&)>& onReply) {
    client.setHost(host);
    for (int i = 0; i < count; ++i) {
        const std::optional<ReplyStatus> reply = client.ping();
        // A cancelled echo ends the run quietly; an ENetError from ping() leaves runPing for the
        // caller to handle.
        if (!reply)
            return;
        onReply(*reply);
    }
}

std::string countErrorText(const std::string& conversionError) {
    return "O seguinte erro ocorreu:" + conversionError;
}

std::string endOfRunText() {
    return "Fim do teste!";
}

} // namespace vordex::net
