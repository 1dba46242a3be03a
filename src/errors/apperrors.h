// What the application-wide exception handler shows: the exception is sorted by
// its kind and then by the client's codes or its message text into at most two
// message boxes.
// Pure functions of the exception and a context, so that the whole table can be
// tested without a display.
#pragma once

#include "common/erp.h"
#include "errors/exceptions.h"
#include "errors/messagebox.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vordex {

// What replaces a hidden value in a parameter list.
inline constexpr const char* kMaskedValue = "***********";

// Everything the classification needs besides the exception.
struct ErrorContext {
    bool debuggerAttached = false;
    std::string supportName;
    std::string supportEmail;
    // The shared "dm" component with its connection "Conexao". This tool never
    // creates one, so the connection reset never goes past the first box.
    bool hasDmConnection = false;
    std::vector<std::string> dmConnectionParams; // "name=value" lines
    std::string appPassword;                     // hidden in the parameter list
};

// What to do with the "dm" connection after a connection failure.
enum class ConnectionReset {
    None,
    Reopen,         // tag 1, close, open
    ReopenWithTag33 // tag 1, close, tag 33, open
};

struct AppExceptionOutcome {
    std::vector<MessageRequest> boxes; // shown in order, each waited for
    ConnectionReset reset = ConnectionReset::None;
};

// The full decision of the handler for one exception.
AppExceptionOutcome classifyAppException(const std::exception& e, const ErrorContext& ctx);
// Same for a caught exception of any type; one that is no std::exception is
// handled as "any other" exception with an empty message.
AppExceptionOutcome classifyAppException(std::exception_ptr e, const ErrorContext& ctx);

// Only the boxes.
std::vector<MessageRequest> appExceptionMessages(const std::exception& e, const ErrorContext& ctx);

// Engine error codes: the fixed text for a code, or nullopt for an unlisted code.
// `message` is the exception's text, appended by some entries.
std::optional<std::string> ibErrorText(std::int32_t code, const std::string& message,
                                       const std::string& supportName,
                                       const std::string& supportEmail);
// The box for an engine error, or nothing for an unlisted code.
std::optional<MessageRequest> trataErroIB(const EIBInterBaseError& e, const ErrorContext& ctx);

// A connection's parameter lines with the account name, the application
// password and every password parameter's value replaced by asterisks.
std::vector<std::string> maskConnectionParams(const std::vector<std::string>& lines,
                                              const std::string& appPassword);

// The message text of a caught exception ("" when it is no std::exception).
std::string exceptionMessage(std::exception_ptr e);

} // namespace vordex
