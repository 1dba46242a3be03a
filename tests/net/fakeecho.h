// An echo client for window tests: answers at once, or holds each echo until
// the test lets it go, or fails; it records what the window asked of it.
#pragma once

#include "net/ping.h"
#include "net/ui/pingwindow.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vordex::test {

struct FakeEchoState {
    std::mutex m;
    std::condition_variable cv;
    bool hold = false;          // each echo waits for a release
    int released = 0;           // echoes let go so far
    std::string host;           // last host set
    std::exception_ptr failure; // thrown by every echo
    std::atomic<int> pings{0};
    std::atomic<int> cancels{0};

    void release(int n) {
        std::lock_guard lock(m);
        released += n;
        cv.notify_all();
    }
};

class FakeEcho : public net::EchoClient {
public:
    explicit FakeEcho(std::shared_ptr<FakeEchoState> s) : s_(std::move(s)) {}
    void setHost(const std::string& host) override {
        std::lock_guard lock(s_->m);
        s_->host = host;
    }
    std::optional<net::ReplyStatus> ping() override {
        const int n = ++s_->pings;
        std::unique_lock lock(s_->m);
        if (s_->failure)
            std::rethrow_exception(s_->failure);
        if (s_->hold)
            s_->cv.wait(lock, [&] { return cancelled_ || s_->released >= n; });
        if (cancelled_)
            return std::nullopt;
        return net::ReplyStatus{1052, "127.0.0.1", static_cast<std::uint16_t>(++sequence_), 64,
                                static_cast<std::uint32_t>(n % 2)};
    }
    void cancel() override {
        std::lock_guard lock(s_->m);
        cancelled_ = true;
        ++s_->cancels;
        s_->cv.notify_all();
    }

private:
    std::shared_ptr<FakeEchoState> s_;
    bool cancelled_ = false;
    std::uint16_t sequence_ = 0;
};

// Makes new ping windows use fake clients for the lifetime of the object.
class FakeEchoInstalled {
public:
    FakeEchoInstalled() : state(std::make_shared<FakeEchoState>()) {
        net::setEchoClientFactory([s = state] { return std::make_unique<FakeEcho>(s); });
    }
    ~FakeEchoInstalled() { net::setEchoClientFactory({}); }
    std::shared_ptr<FakeEchoState> state;
};

} // namespace vordex::test
