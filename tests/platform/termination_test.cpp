// The end of a process on a termination request (POSIX): its status, whatever
// its threads wait for and whatever handlers a library installed meanwhile;
// a file write under way that finishes first; and core dumps turned off.
#include "platform/platform.h"
#include "support/dumps.h"
#include "support/tempdir.h"
#include "support/waitexit.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace vordex {
namespace {

using namespace std::chrono_literals;

// A child process of the test, with a pipe on which it reports.
class Child {
public:
    // Runs `body` in a child that ends with status 0 when `body` returns.
    template <class Body> explicit Child(Body body) {
        if (::pipe(report_) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report_[0]);
            body(report_[1]);
            ::_exit(0);
        }
        ::close(report_[1]);
    }
    ~Child() {
        if (pid_ > 0 && !ended_)
            test::waitExit(pid_, 0s); // kills it
        ::close(report_[0]);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // What the child reported, up to `n` bytes, waiting at most 10 s.
    std::string read(std::size_t n) {
        std::string got;
        pollfd p{report_[0], POLLIN, 0};
        while (got.size() < n && ::poll(&p, 1, 10'000) > 0) {
            char buf[256];
            const ssize_t k = ::read(report_[0], buf, std::min(sizeof buf, n - got.size()));
            if (k <= 0)
                break;
            got.append(buf, std::size_t(k));
        }
        return got;
    }
    int end(std::chrono::seconds limit) {
        ended_ = true;
        return test::waitExit(pid_, limit);
    }

private:
    int report_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ended_ = false;
};

void say(int fd, const std::string& text) {
    [[maybe_unused]] auto n = ::write(fd, text.data(), text.size());
}

void ignoreRequest(int) {}

struct Request {
    int signal;
    int status;
};

class ProcessEnd : public ::testing::TestWithParam<Request> {};

// A library that installs handlers of its own after the start and waits
// without end in a thread of its own (as the Firebird client does) holds
// neither the end nor its status; the last words come before it.
TEST_P(ProcessEnd, EndsWithTheSignalsStatus) {
    Child child([](int report) {
        platform::endOnTerminationSignals(
            [report](int status) { say(report, std::to_string(status)); });
        struct sigaction library {};
        library.sa_handler = ignoreRequest;
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(sig, &library, nullptr);
        std::thread([] { ::poll(nullptr, 0, -1); }).detach();
        say(report, "r");
        ::poll(nullptr, 0, -1);
    });
    ASSERT_EQ(child.read(1), "r");
    ASSERT_EQ(::kill(child.pid(), GetParam().signal), 0);
    EXPECT_EQ(child.end(5s), GetParam().status);
    EXPECT_EQ(child.read(3), std::to_string(GetParam().status));
}

INSTANTIATE_TEST_SUITE_P(Requests, ProcessEnd,
                         ::testing::Values(Request{SIGINT, platform::kExitSigInt},
                                           Request{SIGTERM, platform::kExitSigTerm},
                                           Request{SIGHUP, platform::kExitSigHup}));

// A request that comes while a file is being replaced ends the process once
// the new content is in place, with no temporary file left.
TEST(ProcessEndDuringAWrite, TheWriteFinishesFirst) {
    test::TempDir dir;
    const std::string file = dir.file("ZOLT.INI");
    test::writeBytes(file, "old");
    Child child([&file](int report) {
        platform::endOnTerminationSignals(nullptr);
        platform::updateFileAtomic(file, [report](const std::optional<std::string>&) {
            say(report, "w");
            std::this_thread::sleep_for(300ms); // the request arrives meanwhile
            return std::optional<std::string>("new");
        });
        ::poll(nullptr, 0, -1);
    });
    ASSERT_EQ(child.read(1), "w");
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    EXPECT_EQ(child.end(5s), platform::kExitSigTerm);
    EXPECT_EQ(test::readBytes(file), "new");
    EXPECT_EQ(platform::listDir(dir.path()), std::vector<std::string>{"ZOLT.INI"});
}

// Without core dumps the process still reads its own /proc files (the
// debugger check, its own path).
TEST(CoreDumps, OffAndTheProcessStillKnowsItself) {
    Child child([](int report) {
        test::allowCores();
        platform::disableCoreDumps();
        say(report, platform::coreDumpsDisabled() ? "1" : "0");
        say(report, platform::debuggerAttached() ? "1" : "0");
        say(report, platform::executablePath().empty() ? "0" : "1");
        ::poll(nullptr, 0, -1);
    });
    EXPECT_EQ(child.read(3), "101");
    const auto limits = test::coreLimits(child.pid());
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, "0");
    EXPECT_EQ(limits->second, "0");
}

} // namespace
} // namespace vordex
