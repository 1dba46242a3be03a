// A private network namespace for the calling thread, for tests that need
// packets that never arrive: loopback only, with nftables rules that drop a TCP
// port or ICMP echo requests, and a name server that never answers. Needs root;
// tests skip with the reason otherwise. Threads and programs the calling thread
// starts afterwards share the namespace; the destructor puts the thread back
// where it was.
#pragma once

#ifndef _WIN32

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace vordex::test {

class PrivateNetwork {
public:
    // Why such a namespace cannot be made here, or nullopt when it can.
    static std::optional<std::string> unavailable() {
        if (::geteuid() != 0)
            return "needs root (a private network namespace and nftables rules)";
        if (std::system("command -v nft >/dev/null 2>&1") != 0)
            return "needs the nft command (Debian package nftables)";
        if (std::system("command -v ip >/dev/null 2>&1") != 0)
            return "needs the ip command (Debian package iproute2)";
        return std::nullopt;
    }

    PrivateNetwork() {
        previous_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (previous_ < 0)
            throw std::runtime_error(std::string("cannot open the network namespace: ") +
                                     std::strerror(errno));
        if (::unshare(CLONE_NEWNET) != 0) {
            const int e = errno;
            ::close(previous_);
            throw std::runtime_error(std::string("unshare(CLONE_NEWNET): ") + std::strerror(e));
        }
        run("ip link set lo up");
        run("nft add table inet vordex_test");
        run("nft add chain inet vordex_test entrada "
            "'{ type filter hook input priority 0; }'");
    }
    ~PrivateNetwork() {
        if (resolvMounted_)
            ::umount2("/etc/resolv.conf", MNT_DETACH);
        if (!resolvConf_.empty())
            ::unlink(resolvConf_.c_str());
        if (previousMounts_ >= 0) {
            // Refused while a thread this one started still runs (a look-up
            // left to finish alone): the thread then stays in its copy of the
            // machine's mounts, which now differs in nothing.
            ::setns(previousMounts_, CLONE_NEWNS);
            ::close(previousMounts_);
        }
        ::setns(previous_, CLONE_NEWNET);
        ::close(previous_);
    }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // Packets to this TCP port vanish: a connect hangs until its time-out.
    void dropTcpPort(std::uint16_t port) {
        run("nft add rule inet vordex_test entrada tcp dport " + std::to_string(port) + " drop");
    }
    // Echo requests vanish: no echo is ever answered.
    void dropEchoRequests() {
        run("nft add rule inet vordex_test entrada icmp type echo-request drop");
    }
    // Name look-ups of this thread (and of what it starts afterwards) wait for
    // a name server that never answers: they see a resolv.conf that names the
    // loopback address, where packets to the DNS port vanish, with the longest
    // waits the system's resolver takes. The bind mount lives in a private
    // mount namespace of this thread, never in the machine's.
    void hangNameLookups() {
        run("nft add rule inet vordex_test entrada udp dport 53 drop");
        run("nft add rule inet vordex_test entrada tcp dport 53 drop");
        mountResolvConf("nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
    }
    // Name look-ups of this thread (and of what it starts afterwards) ask the
    // name server on 127.0.0.1 of this namespace (support/slowdns.h), once.
    void useNameServer() {
        mountResolvConf("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    }
    // Which groups may open datagram ICMP sockets in this namespace.
    void pingGroupRange(const std::string& range) {
        run("echo '" + range + "' > /proc/sys/net/ipv4/ping_group_range");
    }

private:
    // A resolv.conf of `conf`, bind-mounted over the system's in a private
    // mount namespace of this thread, never in the machine's.
    void mountResolvConf(const std::string& conf) {
        char name[] = "/tmp/vordex-resolv-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("cannot make a resolv.conf");
        const bool written = ::write(fd, conf.data(), conf.size()) == ssize_t(conf.size());
        ::close(fd);
        resolvConf_ = name;
        const int mounts = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (!written || mounts < 0 || ::unshare(CLONE_NEWNS) != 0) {
            if (mounts >= 0)
                ::close(mounts);
            throw std::runtime_error(std::string("cannot point name look-ups: ") +
                                     std::strerror(errno));
        }
        previousMounts_ = mounts;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(resolvConf_.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error(std::string("cannot point name look-ups: ") +
                                     std::strerror(errno));
        resolvMounted_ = true;
    }

    static void run(const std::string& command) {
        if (std::system((command + " >/dev/null").c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }
    int previous_ = -1;
    int previousMounts_ = -1;
    bool resolvMounted_ = false;
    std::string resolvConf_;
};

} // namespace vordex::test

#define VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK()                                                      \
    do {                                                                                           \
        if (auto why = ::vordex::test::PrivateNetwork::unavailable())                              \
            GTEST_SKIP() << *why;                                                                  \
    } while (0)

#else

#include <cstdint>
#include <string>

namespace vordex::test {

// Windows has no network namespaces: the tests that need one skip there.
class PrivateNetwork {
public:
    void dropTcpPort(std::uint16_t) {}
    void dropEchoRequests() {}
    void hangNameLookups() {}
    void useNameServer() {}
    void pingGroupRange(const std::string&) {}
};

} // namespace vordex::test

#define VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK()                                                      \
    GTEST_SKIP() << "needs a private network namespace (Linux only)"

#endif
