// A connection failure taken apart step by step: settings, client library,
// name, echo, port, services manager, account, base, client against server.
// Each step has its own bound; the first that fails ends the diagnosis with
// its cause and what to do. The command line and the window run the same
// steps and write the same report.
#pragma once

#include "conntest/conntest.h"
#include "station/fields.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vordex::platform {
class NetCancel;
}

namespace vordex::diagnosis {

struct Step {
    enum class State { Ok, Failed, NotTried, Warning };
    std::string id;    // "configuracao", "biblioteca", "nome", "eco", "porta", "servico",
                       // "conta", "base", "cliente"
    std::string title; // what the step checks
    State state = State::Ok;
    std::string result;   // one line
    std::string target;   // "host/port" (the echo: the address) the step addressed; "" for none
    std::string cause;    // on failure
    std::string whatToDo; // on failure
    std::string code;     // on failure: the cause's stable code, for scripts ("" when unnamed)
    std::string evidence; // on failure: what showed the cause (the server's or system's text)
    std::int64_t boundMs = 0;
    std::int64_t timeMs = 0;
};

struct Diagnosis {
    conntest::Base base = conntest::Base::Dados;
    std::string connection; // connection text, once the settings are read
    std::vector<Step> steps;
    bool failed() const;
};

// What the diagnosis goes by: the station's fields as read from `effective`,
// or why they could not be had (the first step fails with that).
struct Settings {
    bool ok = false;
    std::string effective;
    std::string error, whatToDo;
    // Why no step can log in (no password for the system's account), and what
    // to do; "" when one can. The steps that need no login run first.
    std::string loginError, loginWhatToDo;
    station::StationFields fields;
};

// Bound of the name, echo and port steps unless told otherwise.
inline constexpr std::chrono::milliseconds kNetworkBound{5000};
// A name look-up that takes longer is named as a warning: every connection to
// the server waits for it.
inline constexpr std::chrono::milliseconds kSlowLookup{1000};

struct Options {
    std::vector<conntest::Base> bases;
    std::chrono::milliseconds networkBound = kNetworkBound;
    // Raised from another thread, ends the waits of the name, echo and port
    // steps at once (the connections to the server watch the caller's
    // fb::CancelScope).
    const platform::NetCancel* cancel = nullptr;
    // Called on the diagnosing thread as each step ends, with the base's
    // diagnosis so far (the step is its last).
    std::function<void(const Diagnosis&)> onStep;
};

std::vector<Diagnosis> run(const Settings& settings, const Options& options);

// "LI-V3.0.11.33637 Firebird 3.0" -> {3, 0}; nullopt when no version is there.
std::optional<std::pair<int, int>> numericVersion(const std::string& text);

// The last step's rule: does the client library fit the server? Empty when it
// does, else the cause.
std::string clientMismatch(const std::string& clientVersion, const std::string& serverVersionText,
                           const std::string& clientRequiredText);

// The last step's outcome, once the base opened through the client library:
// a client that connects is never a failure. One that does not fit the server
// (clientMismatch) is a warning with what to do; unknown versions are a
// warning that nothing was compared.
void judgeClient(Step& step, const std::string& clientVersion, const std::string& serverVersionText,
                 const std::string& clientRequiredText);

// Version text of a client library ("LI-V3.0.11.33637 Firebird 3.0"), or "" when
// the library does not say.
std::string libraryVersion(const std::string& path);

const char* stateText(Step::State state);
// The report as plain text: one block per base, a line per step, the cause and
// what to do under the step that failed. Control characters from outside are
// made visible (\xNN).
void writeText(const std::vector<Diagnosis>& r, std::ostream& out);
void writeText(const Diagnosis& d, std::ostream& out);

} // namespace vordex::diagnosis
