// The network core: reply lines, host/port rules, the ICMP echo client and the
// port probe against loopback sockets. Silent targets and dropping ports are
// made in a private network namespace (root).
#include "net/ping.h"
#include "net/probe.h"
#include "platform/net.h"

#include "net/netns.h"
#include "support/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace vordex::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- reply lines ----

TEST(ReplyLine, FromRecordToLine) {
    struct Case {
        ReplyStatus reply;
        const char* line;
    };
    // A round trip of 0 prints "tempo<1 ms" instead of "tempo=0 ms". Each line ends with a space.
    // Fewer than 72 bytes appends the loss text: 36 bytes means 72 - 36 = 36 lost, which is 50%.
    const Case cases[] = {
        {{1052, "10.0.0.5", 3, 128, 2},
         "1052 bytes de 10.0.0.5: sequencia#=3 tempo-de-vida(ttl)=128 tempo=2 ms "},
        {{1052, "127.0.0.1", 1, 64, 0},
         "1052 bytes de 127.0.0.1: sequencia#=1 tempo-de-vida(ttl)=64 tempo<1 ms "},
        {{72, "h", 65535, 255, 4294967295u},
         "72 bytes de h: sequencia#=65535 tempo-de-vida(ttl)=255 tempo=4294967295 ms "},
        {{0, "10.0.0.9", 4, 0, 10000},
         "0 bytes de 10.0.0.9: sequencia#=4 tempo-de-vida(ttl)=0 tempo=10000 ms ->72 Bytes "
         "Perdidos  100% de Perda"},
        {{36, "a", 1, 1, 1},
         "36 bytes de a: sequencia#=1 tempo-de-vida(ttl)=1 tempo=1 ms ->36 "
         "Bytes Perdidos  50% de Perda"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replyLine(c.reply), c.line);
}

// Loss is measured against 72 bytes: lost = 72 - bytes and percent = lost * 100 / 72, rounded half
// away from zero and padded to at least two digits. For 9 bytes, 63 are lost, giving 87.5 and then
// 88. For 70 bytes, 2 are lost, giving 2.78 and then "03". Seventy-two or more bytes give empty
// text.
TEST(ReplyLine, LossTextRoundsHalvesAwayFromZeroWithTwoDigits) {
    struct Case {
        int bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "->72 Bytes Perdidos  100% de Perda"}, // 100
        {1, "->71 Bytes Perdidos  99% de Perda"},  // 98.6
        {9, "->63 Bytes Perdidos  88% de Perda"},  // 87.5
        {27, "->45 Bytes Perdidos  63% de Perda"}, // 62.5
        {36, "->36 Bytes Perdidos  50% de Perda"}, // 50
        {45, "->27 Bytes Perdidos  38% de Perda"}, // 37.5
        {63, "->9 Bytes Perdidos  13% de Perda"},  // 12.5
        {70, "->2 Bytes Perdidos  03% de Perda"},  // 2.78
        {71, "->1 Bytes Perdidos  01% de Perda"},  // 1.39
        {72, ""},
        {73, ""},
        {1052, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lossText(c.bytes), c.text) << c.bytes;
}

// The host is everything before the first slash, spaces kept. With no slash it is the whole text,
// and a leading slash gives an empty host.
TEST(PingHost, TextBeforeTheFirstSlashUntrimmed) {
    EXPECT_EQ(pingHost("Server/3055"), "Server");
    EXPECT_EQ(pingHost("192.168.0.1"), "192.168.0.1");
    EXPECT_EQ(pingHost(" host /1/2"), " host ");
    EXPECT_EQ(pingHost("/3050"), "");
    EXPECT_EQ(pingHost(""), "");
}

// The prefix and the error text are joined with no space between them.
TEST(PingTexts, CountErrorFollowsWithoutBlank) {
    EXPECT_EQ(countErrorText("'x' is not a valid integer value"),
              "O seguinte erro ocorreu:'x' is not a valid integer value");
    EXPECT_EQ(endOfRunText(), "Fim do teste!");
}

// ---- one run ----

class CountingClient : public EchoClient {
public:
    // Records the host so that each reply carries it back as FromIpAddress, letting the test check
    // that runPing sets the host.
    void setHost(const std::string& h) override { host = h; }
    std::optional<ReplyStatus> ping() override {
        // Returns nullopt on the call numbered cancelAt (counting from 1), as a cancelled echo
        // does. The value -1 never matches, so such a client never cancels.
        if (++calls == cancelAt)
            return std::nullopt;
        return ReplyStatus{1052, host, static_cast<std::uint16_t>(calls), 64, 0};
    }
    void cancel() override {}
    std::string host;
    int calls = 0;
    int cancelAt = -1;
};

// A count of zero or less sends nothing. For {8, 3, 2}, calls 1 and 2 reply, call 3 returns
// nullopt, and runPing stops there instead of going on to 8.
TEST(RunPing, SendsCountEchoesAndStopsWhenCancelled) {
    struct Case {
        int count;
        int cancelAt;
        int replies;
    };
    for (const Case c : {Case{8, -1, 8}, Case{0, -1, 0}, Case{-3, -1, 0}, Case{8, 3, 2}}) {
        CountingClient client;
        client.cancelAt = c.cancelAt;
        int replies = 0;
        runPing(client, "Server", c.count, [&](const ReplyStatus& r) {
            EXPECT_EQ(r.FromIpAddress, "Server");
            ++replies;
        });
        EXPECT_EQ(replies, c.replies) << c.count << " " << c.cancelAt;
        // The host is set even when no echo is sent.
        EXPECT_EQ(client.host, "Server");
    }
}

// ---- the ICMP echo client ----

// Skips when this machine allows no way of sending echoes (and says why).
#define SKIP_WITHOUT_ICMP()                                                                        \
    do {                                                                                           \
        try {                                                                                      \
            platform::IcmpEcho::open();                                                            \
        } catch (const platform::NetError& e) {                                                    \
            GTEST_SKIP() << e.what();                                                              \
        }                                                                                          \
    } while (0)

// Three echoes on one client: sequence numbers start at 1 and rise by one per ping, each reply
// reports 1052 bytes from loopback, and each round trip is under a second.
void expectLoopbackReplies(IcmpClient& client) {
    client.setHost("127.0.0.1");
    for (std::uint16_t seq = 1; seq <= 3; ++seq) {
        const auto r = client.ping();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->BytesReceived, 1052);
        EXPECT_EQ(r->FromIpAddress, "127.0.0.1");
        EXPECT_EQ(r->SequenceId, seq);
        EXPECT_GT(r->TimeToLive, 0);
        EXPECT_LT(r->MsRoundTripTime, 1000u);
    }
}

// Uses whichever socket kind this machine allows, and is skipped with the reason when it allows
// neither.
TEST(IcmpClient, EchoToLoopbackComesBackWithItsFields) {
    SKIP_WITHOUT_ICMP();
    IcmpClient client;
    expectLoopbackReplies(client);
}

TEST(IcmpClient, DatagramSocketWhenPingGroupsAllowIt) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    // This range covers every group id, so inside the private namespace the client can open a
    // datagram ICMP socket without the raw-socket right.
    netns.pingGroupRange("0 2147483647");
    IcmpClient client;
    expectLoopbackReplies(client);
}

// The range "1 0" has its low bound above its high bound, so it admits no group. A silent target
// still yields a record, not nullopt or an exception: 0 bytes, sequence 1, and a round trip of at
// least the 300 ms time-out.
TEST(IcmpClient, SilentTargetGivesAZeroByteRecordAfterTheTimeOut) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    for (const char* range : {"1 0", "0 2147483647"}) { // raw socket, then datagram socket
        test::PrivateNetwork netns;
        netns.pingGroupRange(range);
        netns.dropEchoRequests();
        IcmpClient client(300ms);
        client.setHost("127.0.0.1");
        const auto start = Clock::now();
        const auto r = client.ping();
        const auto waited = Clock::now() - start;
        ASSERT_TRUE(r) << range;
        EXPECT_EQ(r->BytesReceived, 0);
        EXPECT_EQ(r->SequenceId, 1);
        EXPECT_EQ(r->FromIpAddress, "127.0.0.1");
        EXPECT_GE(r->MsRoundTripTime, 300u);
        EXPECT_GE(waited, 300ms);
        EXPECT_LT(waited, 3s);
        // A zero-byte record prints its line the same way, starting "0 bytes de" followed by the
        // address.
        EXPECT_EQ(replyLine(*r).substr(0, 13), "0 bytes de 12");
    }
}

// With the default receive time-out, only cancel() can end the wait within 2 s. The cancelled echo
// gives nullopt, and the client stays cancelled, so a later ping() also gives nullopt.
TEST(IcmpClient, CancelEndsAWaitingEchoAtOnce) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    netns.dropEchoRequests();
    IcmpClient client; // the full 10 s receive time-out
    client.setHost("127.0.0.1");
    auto run = std::async(std::launch::async, [&] { return client.ping(); });
    // Gives the ping time to send and start waiting before the cancel.
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    client.cancel();
    ASSERT_EQ(run.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(run.get());
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(client.ping()); // nothing starts after a cancel
}

// Raw ICMP socket of the test, to watch requests and forge replies.
class IcmpPeer {
public:
    // A raw ICMP socket receives every ICMP packet on loopback, including the client's requests,
    // and can send forged replies. Opening it needs the raw-socket right.
    IcmpPeer() : fd_(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)) {}
    ~IcmpPeer() { ::close(fd_); }
    // The next echo request seen on loopback: its identifier, sequence, payload.
    bool nextRequest(std::uint16_t& id, std::uint16_t& seq, std::string& payload) {
        unsigned char buf[4096];
        // Inspects at most 100 packets, waiting up to 2 s for each. It returns false on a silent 2
        // s or when none of the 100 is a request.
        for (int i = 0; i < 100; ++i) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // Raw IPv4 sockets deliver the IP header. The low nibble of its first byte is the
            // header length in 32-bit words, so 0x45 gives 20 bytes.
            const int ihl = (buf[0] & 0x0f) * 4;
            // Skips packets too short for an ICMP header and any whose type is not 8 (echo
            // request), such as the forged replies themselves.
            if (n < ihl + 8 || buf[ihl] != 8)
                continue;
            // The identifier and sequence are big-endian at offsets 4 and 6 of the ICMP header.
            id = static_cast<std::uint16_t>(buf[ihl + 4] << 8 | buf[ihl + 5]);
            seq = static_cast<std::uint16_t>(buf[ihl + 6] << 8 | buf[ihl + 7]);
            payload.assign(reinterpret_cast<char*>(buf + ihl + 8), n - ihl - 8);
            return true;
        }
        return false;
    }
    void sendReply(std::uint16_t id, std::uint16_t seq, const std::string& payload) {
        // Eight zero bytes leave type 0 (echo reply), code 0 and a zero checksum field, which the
        // checksum sum requires.
        std::string p(8, '\0');
        p[4] = static_cast<char>(id >> 8);
        p[5] = static_cast<char>(id);
        p[6] = static_cast<char>(seq >> 8);
        p[7] = static_cast<char>(seq);
        p += payload;
        std::uint32_t sum = 0;
        // Adds the packet as big-endian 16-bit words.
        for (std::size_t i = 0; i + 1 < p.size(); i += 2)
            sum += static_cast<unsigned char>(p[i]) << 8 | static_cast<unsigned char>(p[i + 1]);
        // Folds carries back into 16 bits, so 0x1FFFE becomes 0xFFFF.
        while (sum >> 16)
            sum = (sum & 0xffff) + (sum >> 16);
        // The checksum is the ones' complement of the folded sum, stored big-endian.
        p[2] = static_cast<char>(~sum >> 8);
        p[3] = static_cast<char>(~sum);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd_, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int fd_;
};

// Forged replies whose identifier differs from the client's in one of bits 0 to 4, with the same
// sequence and payload, must leave the ping pending. Only the reply with the real identifier
// completes it.
TEST(IcmpClient, ReplyWithAnotherIdentifierIsNeverTakenForOurs) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    for (const char* range : {"1 0", "0 2147483647"}) { // raw socket, then datagram socket
        test::PrivateNetwork netns;
        netns.pingGroupRange(range);
        // The kernel answers no echo here: only the replies the test forges arrive.
        ASSERT_EQ(std::system("echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all"), 0);
        IcmpPeer peer;
        IcmpClient client(5s);
        client.setHost("127.0.0.1");
        auto run = std::async(std::launch::async, [&] { return client.ping(); });
        std::uint16_t id = 0, seq = 0;
        std::string payload;
        // Captures the client's own request to learn the identifier and sequence it used.
        ASSERT_TRUE(peer.nextRequest(id, seq, payload)) << range;
        EXPECT_EQ(payload.size(), 1024u);
        for (int i = 0; i < 5; ++i) // another process's ping: same sequence and data
            peer.sendReply(static_cast<std::uint16_t>(id ^ (1u << i)), seq, payload);
        // Still pending 300 ms after the five foreign replies, so none of them was accepted.
        EXPECT_EQ(run.wait_for(300ms), std::future_status::timeout) << range;
        peer.sendReply(id, seq, payload);
        ASSERT_EQ(run.wait_for(3s), std::future_status::ready) << range;
        const auto r = run.get();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->BytesReceived, 1052) << range;
        EXPECT_EQ(r->SequenceId, seq);
    }
}

// The empty host fails before the namespace check, so that part runs on every machine. Inside the
// namespace, an unresolvable name's error quotes the name, then a colon and a space.
TEST(IcmpClient, HostThatCannotBeResolvedRaisesItsError) {
    IcmpClient client(300ms);
    client.setHost("");
    EXPECT_THROW(client.ping(), ENetError);
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    // No network but loopback: the look-up fails without leaving the machine.
    test::PrivateNetwork netns;
    client.setHost("vordex-no-such-host.invalid");
    try {
        client.ping();
        FAIL() << "no error";
    } catch (const ENetError& e) {
        EXPECT_NE(std::string(e.what()).find("'vordex-no-such-host.invalid': "), std::string::npos)
            << e.what();
    }
}

// The child drops its rights and leaves the test runner unchanged. It sends its result text
// through the pipe and then ends with _exit.
TEST(IcmpClient, NoSocketAllowedNamesWhatIsMissing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child without the raw-socket right";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A private namespace that allows no ping group, and a user without rights.
        std::string text = "setup failed";
        // Each step must succeed in order: a new network namespace, a ping group range that admits
        // no group, then dropping supplementary groups, gid and uid. setuid comes last because
        // after it the other calls would be refused.
        if (::unshare(CLONE_NEWNET) == 0 &&
            std::system("echo '1 0' > /proc/sys/net/ipv4/ping_group_range") == 0 &&
            ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                platform::IcmpEcho::open();
                // If the open succeeds, "opened" reaches the parent and the final expectation
                // fails, showing it.
                text = "opened";
            } catch (const platform::NetError& e) {
                text = e.what();
            }
        }
        [[maybe_unused]] auto n = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    // Reads until end of file, which arrives when the child exits. End of file can arrive only
    // because the parent closed its own write end first.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    ::close(fds[0]);
    // Reaps the child so it does not stay a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(text, "Não é possível enviar pedidos de eco ICMP: o grupo deste usuário está fora "
                    "de net.ipv4.ping_group_range e o programa não tem o direito CAP_NET_RAW.");
}

// ---- the port probe ----

TEST(HostPort, SplitOfTheServerField) {
    // An empty or all-blank field gives localhost and 3050. Otherwise the field splits at the
    // first slash only, with no trimming. With no slash the port is 3050. Empty parts stay empty
    // here, as in "/3055" and "Server/", and later slashes stay in the port.
    struct Case {
        const char* field;
        HostPort split;
    };
    const Case cases[] = {
        {"", {"localhost", "3050"}},
        {"   ", {"localhost", "3050"}},
        {"Server", {"Server", "3050"}},
        {" Server ", {" Server ", "3050"}},
        {"192.168.0.1/3055", {"192.168.0.1", "3055"}},
        {"Server/3055", {"Server", "3055"}},
        {"/3055", {"", "3055"}},
        {"Server/", {"Server", ""}},
        {"Server/30/50", {"Server", "30/50"}},
        {"Server/ 3055 ", {"Server", " 3055 "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostPortOfServer(c.field), c.split) << c.field;
}

// Replaces a part only when it is empty or all blanks; other parts are kept untrimmed.
TEST(HostPort, DefaultsOnShow) {
    EXPECT_EQ(withDefaults({"", "3055"}), (HostPort{"localhost", "3055"}));
    EXPECT_EQ(withDefaults({"Server", ""}), (HostPort{"Server", "3050"}));
    EXPECT_EQ(withDefaults({"  ", " "}), (HostPort{"localhost", "3050"}));
    EXPECT_EQ(withDefaults({" Server", " 3055"}), (HostPort{" Server", " 3055"}));
}

// Surrounding spaces are trimmed. Text that is not a number, including "30 50", is an integer
// error. A number outside 1 to 65535 is a port error, but "99999999999", beyond the integer range,
// is still an integer error.
TEST(HostPort, PortConversion) {
    EXPECT_EQ(tcpPort("3050"), 3050);
    EXPECT_EQ(tcpPort(" 3055 "), 3055);
    EXPECT_EQ(tcpPort("1"), 1);
    EXPECT_EQ(tcpPort("65535"), 65535);
    struct Case {
        const char* porta;
        const char* message;
    };
    const Case cases[] = {
        {"abc", "'abc' is not a valid integer value"},
        {"30/50", "'30/50' is not a valid integer value"},
        {"30 50", "'30 50' is not a valid integer value"},
        {"0", "'0' is not a valid port number (1 to 65535)"},
        {"-1", "'-1' is not a valid port number (1 to 65535)"},
        {"70000", "'70000' is not a valid port number (1 to 65535)"},
        {"99999999999", "'99999999999' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        try {
            tcpPort(c.porta);
            ADD_FAILURE() << c.porta;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ProbePort, ListeningLoopbackPortSucceeds) {
    test::LoopbackPort listening(true);
    // The port text has spaces on both sides and is still accepted.
    const auto r = testaPorta("127.0.0.1", " " + std::to_string(listening.port()) + " ");
    EXPECT_EQ(r.status, ProbeResult::Status::Success) << r.error;
    const MessageRequest box = probeMessage(r);
    EXPECT_EQ(box.title, "Atenção");
    EXPECT_EQ(box.text, "Teste do servidor / porta concluído com sucesso!");
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
}

// Conversion errors come back as Failure results carrying their message, not as exceptions. A
// closed loopback port gives the system text "Connection refused".
TEST(ProbePort, FailuresCarryTheirOwnMessage) {
    test::LoopbackPort closed(false);
    struct Case {
        std::string porta;
        std::string error;
    };
    const Case cases[] = {
        {std::to_string(closed.port()), "Connection refused"},
        {"abc", "'abc' is not a valid integer value"},
        {"3050/1", "'3050/1' is not a valid integer value"},
        {"65536", "'65536' is not a valid port number (1 to 65535)"},
    };
    for (const Case& c : cases) {
        const auto r = testaPorta("127.0.0.1", c.porta);
        EXPECT_EQ(r.status, ProbeResult::Status::Failure) << c.porta;
        EXPECT_EQ(r.error, c.error);
    }
}

// Lines are separated by '\r' alone, which the last check confirms. The probe's error follows
// "Erro: " at the end.
TEST(ProbePort, FailureBoxText) {
    const MessageRequest box = probeMessage({ProbeResult::Status::Failure, "Connection refused"});
    EXPECT_EQ(box.title, "Atenção");
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_EQ(box.text,
              "Não foi possível conectar-se no servidor / porta informado!\r\rProváveis causas:\r"
              "    - Verifique se o nome do servidor ou IP foi informado corretamente;\r    - "
              "Verifique se a porta de comunicação do gerenciador de banco de dados foi informada "
              "corretamente;\r    - Verifique se existe algum \"Firewall\" bloqueando a porta de "
              "comunicação.\r\rObservação:\r    Persistindo o problema entre em contato com o "
              "suporte técnico.\r\rErro: Connection refused");
    EXPECT_EQ(box.text.find('\n'), std::string::npos);
}

// Compile-time bound on the default connect time-out: positive and at most 15 s.
static_assert(kConnectTimeout > std::chrono::seconds(0) && kConnectTimeout <= 15s);

// Dropped connection requests get no answer, so the connect ends only at the 400 ms bound and is
// reported as "Connection timed out".
TEST(ProbePort, DroppingPortEndsWithinTheTimeOut) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    test::LoopbackPort listening(true);
    netns.dropTcpPort(listening.port());
    const auto start = Clock::now();
    const auto r = testaPorta("127.0.0.1", std::to_string(listening.port()), 400ms);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(r.status, ProbeResult::Status::Failure);
    EXPECT_EQ(r.error, "Connection timed out");
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, 3s);
}

// With the full default time-out and a dropped port, only the cancel can end the probe within 2 s.
TEST(ProbePort, CancelEndsAHangingConnect) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    test::LoopbackPort listening(true);
    netns.dropTcpPort(listening.port());
    platform::NetCancel cancel;
    auto run = std::async(std::launch::async, [&] {
        return testaPorta("127.0.0.1", std::to_string(listening.port()), kConnectTimeout, &cancel);
    });
    std::this_thread::sleep_for(100ms);
    cancel.raise();
    ASSERT_EQ(run.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(run.get().status, ProbeResult::Status::Cancelled);
}

TEST(ProbePort, HostThatCannotBeResolvedFails) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    const auto r = testaPorta("vordex-no-such-host.invalid", "3050", 1s);
    EXPECT_EQ(r.status, ProbeResult::Status::Failure);
    // rfind from position 0 checks that the error begins with the quoted name, a colon and a
    // space.
    EXPECT_EQ(r.error.rfind("'vordex-no-such-host.invalid': ", 0), 0u) << r.error;
}

// ---- names whose name server never answers ----

// A name that only a name server could resolve.
const char* const kHangingName = "vordex-dns-hang.invalid";

TEST(NameLookup, DottedAddressesNeedNoLookUp) {
    for (const char* text : {"127.0.0.1", "10.0.0.5", "255.255.255.255"}) {
        const platform::Lookup r = platform::resolveIpv4Within(text, 0ms, nullptr);
        EXPECT_EQ(r.status, platform::LookupStatus::Resolved) << text;
        EXPECT_EQ(r.address.text(), text);
    }
    EXPECT_EQ(platform::resolveIpv4Within("localhost", 10s, nullptr).address.text(), "127.0.0.1");
    EXPECT_THROW(platform::resolveIpv4Within("", 10s, nullptr), platform::NetError);
}

// Every look-up that waits on the name server ends at its bound, or at once
// when cancelled: the platform's, the echo client's and the probe's.
TEST(NameLookup, HangingNameServerIsBoundedAndCancellable) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    // From here on, name look-ups in this namespace get no answer.
    netns.hangNameLookups();
    // Ends by its bound.
    struct Case {
        const char* what;
        std::function<void()> run;
    } bounded[] = {
        {"platform",
         [] {
             EXPECT_EQ(platform::resolveIpv4Within(kHangingName, 300ms, nullptr).status,
                       platform::LookupStatus::TimedOut);
         }},
        {"echo client",
         [] {
             IcmpClient client(300ms);
             client.setHost(kHangingName);
             try {
                 client.ping();
                 ADD_FAILURE() << "no error";
             } catch (const ENetError& e) {
                 EXPECT_EQ(std::string(e.what()), nameUnansweredText(kHangingName, 300ms));
             }
         }},
        {"probe",
         [] {
             const auto r = testaPorta(kHangingName, "3050", 300ms);
             EXPECT_EQ(r.status, ProbeResult::Status::Failure);
             // The 300 ms bound is written as "0,3 s", with a comma for the decimal.
             EXPECT_EQ(r.error, "O nome vordex-dns-hang.invalid não foi resolvido em 0,3 s: o "
                                "servidor de nomes (DNS) não respondeu.");
         }},
        {"reach", [] {
             EXPECT_EQ(reachServer(kHangingName, "3050", Clock::now() + 300ms),
                       PortReach::NameUnanswered);
         }}};
    // Each bounded look-up must last at least its 300 ms and end well within 3 s.
    for (const auto& c : bounded) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        c.run();
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, 300ms);
        EXPECT_LT(waited, 3s);
    }
    // Ends at once when cancelled, whatever its bound.
    platform::NetCancel cancel;
    IcmpClient client;
    client.setHost(kHangingName);
    // The 60 s bounds, and the echo client's default time-out, mean only the cancels can end these
    // look-ups within the 1 s waits.
    auto lookup = std::async(std::launch::async, [&] {
        return platform::resolveIpv4Within(kHangingName, 60s, &cancel).status;
    });
    auto ping = std::async(std::launch::async, [&] { return client.ping(); });
    auto probe = std::async(std::launch::async,
                            [&] { return testaPorta(kHangingName, "3050", 60s, &cancel).status; });
    // Gives the three look-ups time to start waiting on the name server.
    std::this_thread::sleep_for(200ms);
    // One NetCancel ends both the platform look-up and the probe; the echo client has its own
    // cancel().
    cancel.raise();
    client.cancel();
    ASSERT_EQ(lookup.wait_for(1s), std::future_status::ready);
    ASSERT_EQ(ping.wait_for(1s), std::future_status::ready);
    ASSERT_EQ(probe.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(lookup.get(), platform::LookupStatus::Cancelled);
    EXPECT_FALSE(ping.get());
    EXPECT_EQ(probe.get(), ProbeResult::Status::Cancelled);
}

// A listening port gives Accepted, and a closed port gives Answered, as does the service name
// "gds_db". A dropped port gives PortUnanswered at the deadline.
TEST(PortReach, WhatAServerPortDidByItsDeadline) {
    test::LoopbackPort listening(true);
    test::LoopbackPort closed(false);
    // A fresh deadline for each call, so each one gets a full 2 s.
    const auto deadline = [] { return Clock::now() + 2s; };
    EXPECT_EQ(reachServer("127.0.0.1", std::to_string(listening.port()), deadline()),
              PortReach::Accepted);
    EXPECT_EQ(reachServer("localhost", std::to_string(listening.port()), deadline()),
              PortReach::Accepted);
    EXPECT_EQ(reachServer("127.0.0.1", std::to_string(closed.port()), deadline()),
              PortReach::Answered);
    EXPECT_EQ(reachServer("127.0.0.1", "gds_db", deadline()), PortReach::Answered);
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    netns.dropTcpPort(listening.port());
    const auto start = Clock::now();
    EXPECT_EQ(reachServer("127.0.0.1", std::to_string(listening.port()), start + 300ms),
              PortReach::PortUnanswered);
    EXPECT_LT(Clock::now() - start, 3s);
}

TEST(Texts, BoundsAndTimeOuts) {
    // Whole seconds print without decimals. Fractions print one digit after a comma: 1500 ms gives
    // "1,5 s".
    EXPECT_EQ(secondsText(10s), "10 s");
    EXPECT_EQ(secondsText(1500ms), "1,5 s");
    EXPECT_EQ(secondsText(300ms), "0,3 s");
    EXPECT_EQ(serverUnansweredText("srv", "3055", 10s),
              "O servidor srv/3055 não respondeu em 10 s.");
    EXPECT_EQ(nameUnansweredText("srv", 10s),
              "O nome srv não foi resolvido em 10 s: o servidor de nomes (DNS) não respondeu.");
}

} // namespace
} // namespace vordex::net
