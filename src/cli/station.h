// The station the program looks at: its program folder, where its settings
// files are, and the window's fields as the window would load them.
#pragma once

#include "errors/messagebox.h"
#include "station/fields.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vordex::cli {

// A usage or settings error: the command cannot start (exit status 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Its code in the --json output.
    virtual const char* code() const { return "usage"; }
};

// The settings error among them: ZOLT.INI missing, unreadable, without any
// setting or with a value that the command cannot use; the tool's
// configuration without the password the command needs.
class SettingsError : public UsageError {
public:
    using UsageError::UsageError;
    const char* code() const override { return "settings"; }
};

// Takes `dir` as the program folder (as if the program ran from there).
// Throws UsageError when it is no folder.
void useProgramFolder(const std::string& dir);

struct Station {
    std::string installation; // installation settings file, as found on disk
    std::string effective;    // effective settings file, as found on disk
    station::StationFields fields;
};

// Locates the effective settings file by the window's rules and reads the
// fields from it. With `record` false nothing is written (no per-user copy, no
// import); with it the window's own loading runs. Throws SettingsError when
// the effective settings file cannot be located or does not serve
// (fileProblem).
Station loadStation(bool record);

// The effective settings file that the window would use, without writing
// anything; "" with `error` filled when it cannot be located.
std::string locateEffective(std::string& error);

// Why a command cannot take its settings from `file`, and what to do.
struct FileProblem {
    std::string error, whatToDo;
};
// The file is missing, cannot be read (the system's reason is told) or holds
// no section and no key (garbage, another kind of file). The window takes such
// a file as one without values; a command would test the defaults instead of
// the station's settings. nullopt when the file serves (an empty one too).
std::optional<FileProblem> fileProblem(const std::string& file);

// Boxes the core would show, kept for the report; each is answered with its
// default button (No for a question), as nobody is there to answer.
class ConsoleBoxes : public MessageBoxService {
public:
    MsgResult show(const MessageRequest& request) override;
    std::vector<MessageRequest> shown;
};

// True for a key name that holds a password ("senha", "password", "pwd",
// any letter case): its value is never shown.
bool isPasswordKey(const std::string& key);

} // namespace vordex::cli
