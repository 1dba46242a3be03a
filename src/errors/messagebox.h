// One interface for every message box and question the tool shows, so that the
// core composes what is shown and tests can read it and give the answer.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vordex {

// The title of the system's warning, error and question boxes.
inline constexpr const char* kAttentionTitle = "Atenção";
// The title of the tool's plain boxes: the program's name.
inline constexpr const char* kAppTitle = "Vordex";

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, YesNo, OkCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    std::string title;
    std::string text; // line breaks are CR (code 13); the display layer turns them into breaks
    MsgIcon icon = MsgIcon::Information;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MsgResult show(const MessageRequest& request) = 0;
};

// The service in force on this thread: the thread's own while a
// ThreadMessageBoxes lives on it, else the process's (the Qt one in the
// program, a recording one in tests).
MessageBoxService& messageBoxes();
void setMessageBoxService(std::shared_ptr<MessageBoxService> service);

// While it lives, the boxes of this thread go to `service` (not owned), and
// the process's service is left alone: work that runs on several threads at
// once keeps each thread's boxes apart. Scopes nest; the innermost counts.
class ThreadMessageBoxes {
public:
    explicit ThreadMessageBoxes(MessageBoxService& service);
    ~ThreadMessageBoxes();
    ThreadMessageBoxes(const ThreadMessageBoxes&) = delete;
    ThreadMessageBoxes& operator=(const ThreadMessageBoxes&) = delete;

private:
    MessageBoxService* outer_;
};

// Shorthand: an OK box.
inline void showMessage(const std::string& title, const std::string& text,
                        MsgIcon icon = MsgIcon::Information) {
    messageBoxes().show({title, text, icon, MsgButtons::Ok, MsgResult::Ok});
}

} // namespace vordex
