#include "worker/worker.h"

#include <QEventLoop>
#include <QMetaObject>

#include <utility>

namespace vordex::worker {

namespace {
// The number of the run on this thread, for post().
thread_local int threadRun = 0;
} // namespace

Worker::Worker(QObject* owner) : owner_(owner) {}

Worker::~Worker() {
    stop();
}

void Worker::join() {
    if (thread_.joinable())
        thread_.join();
}

void Worker::start(Work work, std::function<void(std::exception_ptr)> done) {
    stop();
    cancelled_ = false;
    const int id = ++run_;
    running_ = true;
    // The runs between two cancels share one signal: a connection that one
    // of them made and a later one uses is cut by the next cancel too.
    if (!cancel_ || cancel_->raised())
        cancel_ = std::make_shared<platform::NetCancel>();
    thread_ = std::thread([this, id, work = std::move(work), done = std::move(done),
                           cancel = cancel_, owner = owner_] {
        threadRun = id;
        std::exception_ptr error;
        try {
            work(cancel);
        } catch (...) {
            error = std::current_exception();
        }
        // Delivered only to the run still current: a cancel or a later start
        // moved the number on.
        QMetaObject::invokeMethod(
            owner,
            [this, id, done, error] {
                if (id != run_)
                    return;
                join();
                running_ = false;
                if (done)
                    done(error);
            },
            Qt::QueuedConnection);
    });
}

void Worker::post(std::function<void()> f) {
    QMetaObject::invokeMethod(
        owner_,
        [this, id = threadRun, f = std::move(f)] {
            if (id == run_ && running_)
                f();
        },
        Qt::QueuedConnection);
}

void Worker::wait(Work work) {
    if (cancelled_)
        throw Cancelled();
    std::exception_ptr error;
    bool ended = false;
    QEventLoop loop;
    start(std::move(work), [&](std::exception_ptr e) {
        error = e;
        ended = true;
        loop.quit();
    });
    loop_ = &loop;
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    loop_ = nullptr;
    if (!ended) { // cancelled: the work may still hold what the caller owns
        join();
        running_ = false;
        throw Cancelled();
    }
    if (error)
        std::rethrow_exception(error);
}

void Worker::cancel() {
    cancelled_ = true;
    if (!running_)
        return;
    running_ = false; // its end is dropped
    ++run_;
    if (cancel_)
        cancel_->raise();
    if (loop_)
        loop_->quit();
}

void Worker::stop() {
    cancel();
    join();
    running_ = false;
}

void Worker::rearm() {
    cancelled_ = false;
}

} // namespace vordex::worker
