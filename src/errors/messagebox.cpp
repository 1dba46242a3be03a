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

std::shared_ptr<MessageBoxService>& current() {
    static std::shared_ptr<MessageBoxService> service = std::make_shared<DefaultAnswerService>();
    return service;
}
} // namespace

MessageBoxService& messageBoxes() {
    return *current();
}

void setMessageBoxService(std::shared_ptr<MessageBoxService> service) {
    current() = service ? std::move(service) : std::make_shared<DefaultAnswerService>();
}

} // namespace vordex
