// The windows' worker: a run's end comes back on the owner's thread only while
// the run is current, a cancel reaches the run's waits, and a wait gives back
// the work's error or Cancelled.
#include "worker/worker.h"

#include "support/qtapp.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vordex::worker {
namespace {

using namespace std::chrono_literals;

// Waits, off the window's thread, until the run's cancel is raised.
void untilCancelled(const Cancel& cancel) {
    while (!cancel->raised())
        std::this_thread::sleep_for(5ms);
}

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override { test::application(); }
    QObject owner;
};

// What reaches the owner's thread: the end and the posts of a run that is
// still current, nothing of one that was cancelled, even when its work had
// already ended.
TEST_F(WorkerTest, OnlyTheCurrentRunIsDelivered) {
    struct Case {
        const char* name;
        bool cancelAfterWorkEnded;
        int ends, posts;
    };
    for (const Case c : {Case{"current", false, 1, 1}, Case{"cancelled", true, 0, 0}}) {
        SCOPED_TRACE(c.name);
        Worker w(&owner);
        int ends = 0, posts = 0;
        std::atomic<bool> worked{false};
        w.start(
            [&](const Cancel&) {
                w.post([&] { ++posts; });
                worked = true;
            },
            [&](std::exception_ptr) { ++ends; });
        while (!worked)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms); // its end is queued by now
        if (c.cancelAfterWorkEnded)
            w.cancel();
        QTest::qWait(50);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(posts, c.posts);
        EXPECT_FALSE(w.running());
    }
}

// A wait gives back the work's error; a cancel during a wait ends the wait
// at once with Cancelled (after the work, which the cancel reached, ended),
// and later waits raise Cancelled until rearmed.
TEST_F(WorkerTest, WaitRethrowsAndACancelEndsIt) {
    Worker w(&owner);
    EXPECT_THROW(w.wait([](const Cancel&) { throw std::runtime_error("x"); }), std::runtime_error);

    bool workEnded = false;
    QTimer::singleShot(100, &owner, [&] { w.cancel(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(w.wait([&](const Cancel& cancel) {
        untilCancelled(cancel);
        workEnded = true;
    }),
                 Cancelled);
    EXPECT_TRUE(workEnded) << "the work ended before the wait gave up";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(w.running());

    bool ran = false;
    EXPECT_THROW(w.wait([&](const Cancel&) { ran = true; }), Cancelled);
    EXPECT_FALSE(ran);
    w.rearm();
    EXPECT_NO_THROW(w.wait([&](const Cancel&) { ran = true; }));
    EXPECT_TRUE(ran);
}

// The runs between two cancels share one cancel signal, so that a
// connection made by one and used by a later one is cut by the next cancel;
// after a cancel a new signal serves.
TEST_F(WorkerTest, RunsShareTheSignalUntilACancel) {
    Worker w(&owner);
    Cancel first, second, third;
    w.wait([&](const Cancel& c) { first = c; });
    w.wait([&](const Cancel& c) { second = c; });
    EXPECT_EQ(first, second);
    w.start([](const Cancel& c) { untilCancelled(c); }, {});
    w.stop();
    EXPECT_TRUE(first->raised());
    w.rearm();
    w.wait([&](const Cancel& c) { third = c; });
    EXPECT_NE(third, first);
    EXPECT_FALSE(third->raised());
}

// The destructor cancels a run under way and waits for its thread.
TEST_F(WorkerTest, DestructorEndsTheRun) {
    std::atomic<bool> ended{false};
    {
        Worker w(&owner);
        w.start(
            [&](const Cancel& c) {
                untilCancelled(c);
                ended = true;
            },
            {});
    }
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace vordex::worker
