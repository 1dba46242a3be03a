/*
 * Works out which host and port a server field names, checks that a TCP connection to them can be
 * opened and closed within a time bound, and turns the outcome into the Portuguese texts and
 * message box. testaPorta is the probe behind the box and reports each failure with its message.
 * reachServer does the same look-up and connect against an absolute deadline and classifies the
 * outcome as a PortReach instead. Both resolve the name with a bound and a cancel signal, then
 * pass all resolved addresses to connectToAny, which splits the remaining time among them.
 */
#include "net/probe.h"

#include "common/strutil.h"
#include "errors/convert.h"
#include "errors/exceptions.h"

#include <algorithm>
#include <vector>

namespace vordex::net {

HostPort hostPortOfServer(const std::string& text) {
    // Only a blank field gets both defaults; a field such as "srv/" yields host "srv" with an
    // empty port rather than 3050.
    if (strutil::trim(text).empty())
        return {kDefaultHost, kDefaultPort};
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return {text, kDefaultPort};
    return {text.substr(0, slash), text.substr(slash + 1)};
}

HostPort withDefaults(HostPort hp) {
    if (strutil::trim(hp.host).empty())
        hp.host = kDefaultHost;
    if (strutil::trim(hp.porta).empty())
        hp.porta = kDefaultPort;
    return hp;
}

std::uint16_t tcpPort(const std::string& porta) {
    const std::string text = strutil::trim(porta);
    const int n = strutil::strToInt(text);
    // The range check rejects 0, negatives and anything above 65535, so the cast below cannot
    // truncate.
    if (n < 1 || n > 65535)
        throw EConvertError("'" + text + "' is not a valid port number (1 to 65535)");
    return static_cast<std::uint16_t>(n);
}

std::string secondsText(std::chrono::milliseconds bound) {
    const long long ms = bound.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    // Other values round to tenths with a decimal comma. For example, 1450 ms gives (1450 + 50) /
    // 100 = 15 tenths, "1,5 s", while 10000 ms takes the branch above and gives "10 s".
    const long long tenths = (ms + 50) / 100;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

std::string nameUnansweredText(const std::string& host, std::chrono::milliseconds bound) {
    return "O nome " + host + " não foi resolvido em " + secondsText(bound) +
           ": o servidor de nomes (DNS) não respondeu.";
}

std::string serverUnansweredText(const std::string& host, const std::string& porta,
                                 std::chrono::milliseconds bound) {
    return "O servidor " + host + "/" + porta + " não respondeu em " + secondsText(bound) + ".";
}

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds upTo(Clock::time_point deadline) {
    // Rounded up, so a remaining fraction of a millisecond still counts as time, and clamped at
    // zero once the deadline has passed.
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Opens and closes a TCP connection to each address in turn (each gets an
// equal share of what is left before `deadline`) until one takes it. Throws
// the last address's NetError when none does.
platform::ConnectStatus connectToAny(const std::vector<platform::IpAddress>& addresses,
                                     std::uint16_t port, Clock::time_point deadline,
                                     const platform::NetCancel* cancel) {
    for (std::size_t i = 0;; ++i) {
        // Each address gets the time left divided by the number of addresses not yet tried. With 9
        // s left and three addresses, the first gets 3 s; if it fails after 1 s, the remaining 8 s
        // are split between two, 4 s each.
        const auto share = upTo(deadline) / static_cast<long>(addresses.size() - i);
        try {
            return platform::tcpConnectAndClose(addresses[i], port, share, cancel);
        } catch (const platform::NetError&) {
            // Only the last address's error escapes; earlier errors are swallowed so the next
            // address is tried.
            if (i + 1 == addresses.size())
                throw;
        }
    }
}

} // namespace

PortReach reachServer(const std::string& host, const std::string& porta, Clock::time_point deadline,
                      const platform::NetCancel* cancel) {
    std::uint16_t port = 0;
    try {
        port = tcpPort(porta);
    } catch (const EConvertError&) {
        return PortReach::Answered;
    }
    platform::Resolution name;
    try {
        name = platform::resolveAllWithin(host, upTo(deadline), cancel);
    } catch (const platform::NetError&) {
        return PortReach::Answered;
    }
    if (name.status == platform::LookupStatus::Cancelled)
        return PortReach::Cancelled;
    if (name.status == platform::LookupStatus::TimedOut)
        return PortReach::NameUnanswered;
    try {
        if (connectToAny(name.addresses, port, deadline, cancel) ==
            platform::ConnectStatus::Cancelled)
            return PortReach::Cancelled;
    } catch (const platform::NetError&) {
        // A connect error after a raised cancel counts as Cancelled. Otherwise the clock decides:
        // an error at or past the deadline means the port stayed silent, while an earlier error
        // means something refused.
        if (cancel && cancel->raised())
            return PortReach::Cancelled;
        return Clock::now() >= deadline ? PortReach::PortUnanswered : PortReach::Answered;
    }
    return PortReach::Accepted;
}

ProbeResult testaPorta(const std::string& host, const std::string& porta,
                       std::chrono::milliseconds timeout, const platform::NetCancel* cancel) {
    using Status = ProbeResult::Status;
    // The deadline is fixed before the look-up, which itself may use the whole timeout, so the
    // connect only gets whatever time the look-up leaves.
    const auto deadline = Clock::now() + timeout;
    try {
        const std::uint16_t port = tcpPort(porta);
        const platform::Resolution name = platform::resolveAllWithin(host, timeout, cancel);
        if (name.status == platform::LookupStatus::Cancelled)
            return {Status::Cancelled, {}};
        if (name.status == platform::LookupStatus::TimedOut)
            return {Status::Failure, nameUnansweredText(host, timeout)};
        if (connectToAny(name.addresses, port, deadline, cancel) ==
            platform::ConnectStatus::Cancelled)
            return {Status::Cancelled, {}};
        return {Status::Success, {}};
    } catch (const std::exception& e) {
        if (cancel && cancel->raised())
            return {Status::Cancelled, {}};
        return {Status::Failure, e.what()};
    }
}

std::string successText() {
    return "Teste do servidor / porta concluído com sucesso!";
}

std::string failureText(const std::string& error) {
    return "Não foi possível conectar-se no servidor / porta informado!\r"
           "\r"
           "Prováveis causas:\r"
           "    - Verifique se o nome do servidor ou IP foi informado corretamente;\r"
           "    - Verifique se a porta de comunicação do gerenciador de banco de dados foi "
           "informada corretamente;\r"
           "    - Verifique se existe algum \"Firewall\" bloqueando a porta de comunicação.\r"
           "\r"
           "Observação:\r"
           "    Persistindo o problema entre em contato com o suporte técnico.\r"
           "\r"
           "Erro: " +
           error;
}

MessageRequest probeMessage(const ProbeResult& r) {
    if (r.status == ProbeResult::Status::Success)
        return {kAttentionTitle, successText(), MsgIcon::Information, MsgButtons::Ok,
                MsgResult::Ok};
    // Both outcomes share the title and a single Ok button and differ only in text and icon. A
    // Cancelled result also lands in this failure branch.
    return {kAttentionTitle, failureText(r.error), MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok};
}

} // namespace vordex::net
