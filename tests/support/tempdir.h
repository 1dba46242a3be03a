// Test helpers: a temporary folder removed at the end, small file helpers, and
// a message-box service that records what would be shown.
#pragma once

#include "errors/messagebox.h"

#include <deque>
#include <string>
#include <vector>

namespace vordex::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Folder path with a trailing native separator.
    const std::string& path() const { return path_; }
    // A path inside the folder; "/" in `name` becomes the native separator.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

void writeBytes(const std::string& path, const std::string& bytes);

// True when the Windows build runs under Wine (whose private-profile functions
// rewrite a whole file where Windows writes in place).
bool underWine();
// True when the Windows build can write a file marked read-only: under Wine
// run as root, where Wine leaves the check to the system and root may write.
// Tests of writes that must fail skip there.
bool readOnlyFilesWritable();
// True when a delete to the recycle bin would reach the desktop's own trash:
// under Wine without a private XDG_DATA_HOME (the test script gives one).
bool recycleBinIsShared();
std::string readBytes(const std::string& path);

// Records every box; answers with queued answers, else the default button.
class RecordingMessageBoxes : public MessageBoxService {
public:
    MsgResult show(const MessageRequest& request) override;
    std::vector<MessageRequest> shown;
    std::deque<MsgResult> answers;
};

// Installs a RecordingMessageBoxes for the lifetime of the object.
class MessageBoxCapture {
public:
    MessageBoxCapture();
    ~MessageBoxCapture();
    RecordingMessageBoxes& boxes() { return *boxes_; }
    const std::vector<MessageRequest>& shown() const { return boxes_->shown; }

private:
    std::shared_ptr<RecordingMessageBoxes> boxes_;
};

} // namespace vordex::test
