// The one way of the windows to work off their thread: a run on a thread of
// its own, numbered, with a cancel signal that the run hands down to its waits
// (the name look-up, the port probe, the connections to a server), and its
// end delivered on the window's thread. A cancelled run is never delivered.
#pragma once

#include "platform/net.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

class QEventLoop;

namespace vordex::worker {

// The cancel signal of one run. Shared: a connection made by the run may keep
// it while the relay that watches it lives.
using Cancel = std::shared_ptr<platform::NetCancel>;

// Raised by Worker::wait when the run was cancelled: the caller leaves without
// a word (the window that asked is going away).
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

class Worker {
public:
    // `owner` is the window whose thread gets the runs' ends; it outlives the
    // worker (a member of it).
    explicit Worker(QObject* owner);
    // Cancels the run under way and waits for its thread.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    using Work = std::function<void(const Cancel&)>;

    // Starts `work` on a thread of its own (a run under way is stopped first),
    // with the cancel signal of the runs since the last cancel;
    // once it ends, `done` runs on the owner's thread with the work's error
    // (null when none), unless the run was cancelled or stopped meanwhile.
    void start(Work work, std::function<void(std::exception_ptr)> done);
    // Runs `work` as start() does and waits for it in a loop of its own that
    // keeps the windows drawn and takes no user input; rethrows the work's
    // error. When the run is cancelled (before or meanwhile), waits for the
    // thread, whose waits the cancel ended, and raises Cancelled.
    void wait(Work work);

    // From the run's own thread: `f` runs on the owner's thread, unless the
    // run has been cancelled or stopped by then (a step's progress, shown as
    // the run goes).
    void post(std::function<void()> f);

    // Ends the run under way: its waits end, its end is dropped, and later
    // waits raise Cancelled until rearm(). The thread is not waited for.
    void cancel();
    // cancel(), then waits for the thread.
    void stop();
    // Lets wait() run again after a cancel.
    void rearm();

    // A run started whose end has not been delivered, cancelled or waited for
    // (after a cancel its thread may still be ending: stop() waits for it).
    bool running() const { return running_; }
    bool cancelled() const { return cancelled_; }
    // The number of the run last started or ended; each start and each cancel
    // moves it on, so that an end that comes late is told apart.
    int run() const { return run_; }

private:
    void join();

    QObject* owner_;
    std::thread thread_;
    Cancel cancel_;
    QEventLoop* loop_ = nullptr; // wait()'s loop while it runs
    int run_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
};

} // namespace vordex::worker
