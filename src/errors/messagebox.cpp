/*
 * Keeps the message box service in force. A process-wide service sits behind a mutex and starts as
 * one that answers each box with its default button. A thread-local pointer, set and restored by
 * ThreadMessageBoxes scopes, overrides it, and messageBoxes checks that pointer first.
 */
#include "errors/messagebox.h"

#include <mutex>
#include <utility>

namespace vordex {

namespace {
// Without a display layer, a box answers with its default button.
class DefaultAnswerService : public MessageBoxService {
public:
    MsgResult show(const MessageRequest& r) override { return r.defaultButton; }
};

// The process's service, replaced from any thread.
std::mutex serviceMutex;
// A function-local static, so the default service exists on first use.
std::shared_ptr<MessageBoxService>& current() {
    static std::shared_ptr<MessageBoxService> service = std::make_shared<DefaultAnswerService>();
    return service;
}

thread_local MessageBoxService* threadService = nullptr;
} // namespace

MessageBoxService& messageBoxes() {
    if (threadService)
        return *threadService;
    const std::lock_guard lock(serviceMutex);
    return *current();
}

void setMessageBoxService(std::shared_ptr<MessageBoxService> service) {
    // A null service puts back the default. Because `next` is declared before the lock, the old
    // service it receives is released after the mutex is unlocked.
    auto next = service ? std::move(service) : std::make_shared<DefaultAnswerService>();
    const std::lock_guard lock(serviceMutex);
    current().swap(next);
}

// std::exchange keeps the enclosing scope's service in outer_, so nested scopes restore it in
// turn.
ThreadMessageBoxes::ThreadMessageBoxes(MessageBoxService& service)
    : outer_(std::exchange(threadService, &service)) {}

ThreadMessageBoxes::~ThreadMessageBoxes() {
    threadService = outer_;
}

} // namespace vordex
