// Where a box goes: the process's service, or the one of the thread that shows it.
#include "errors/messagebox.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vordex {
namespace {

// Keeps only the text of each recorded request, in the order shown, so the expectations compare
// the sequence of messages and ignore title, icon and buttons.
std::vector<std::string> texts(const std::vector<MessageRequest>& shown) {
    std::vector<std::string> t;
    for (const MessageRequest& r : shown)
        t.push_back(r.text);
    return t;
}

// Thread a nests a second scope inside its first. "a2" goes to inner, and once the nested scope
// ends "a3" goes back to first, so an ending scope restores the one before it. The main thread and
// thread c open no scope, so their messages reach the process capture.
TEST(ThreadMessageBoxes, EachThreadKeepsItsOwnBoxes) {
    test::MessageBoxCapture process;
    test::RecordingMessageBoxes first, second, inner;
    std::thread a([&] {
        const ThreadMessageBoxes scope(first);
        showMessage("t", "a1");
        {
            const ThreadMessageBoxes nested(inner);
            showMessage("t", "a2");
        }
        showMessage("t", "a3");
    });
    std::thread b([&] {
        const ThreadMessageBoxes scope(second);
        showMessage("t", "b1");
    });
    a.join();
    b.join();
    showMessage("t", "main");
    std::thread c([] { showMessage("t", "c1"); }); // no scope: the process's service
    c.join();

    EXPECT_EQ(texts(first.shown), (std::vector<std::string>{"a1", "a3"}));
    EXPECT_EQ(texts(inner.shown), std::vector<std::string>{"a2"});
    EXPECT_EQ(texts(second.shown), std::vector<std::string>{"b1"});
    EXPECT_EQ(texts(process.shown()), (std::vector<std::string>{"main", "c1"}));
}

// The queued answer decides the result of the same request: on the scoped thread the own service
// answers No, and on the main thread the process capture answers Yes.
TEST(ThreadMessageBoxes, AnswersComeFromTheThreadsService) {
    test::MessageBoxCapture process;
    process.boxes().answers.push_back(MsgResult::Yes);
    test::RecordingMessageBoxes own;
    own.answers.push_back(MsgResult::No);
    const MessageRequest ask{"t", "?", MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes};
    MsgResult onThread = MsgResult::Ok;
    std::thread([&] {
        const ThreadMessageBoxes scope(own);
        onThread = messageBoxes().show(ask);
    }).join();
    EXPECT_EQ(onThread, MsgResult::No);
    EXPECT_EQ(messageBoxes().show(ask), MsgResult::Yes);
}

} // namespace
} // namespace vordex
