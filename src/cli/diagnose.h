// A connection failure taken apart step by step: settings, client library,
// name, echo, port, services manager, account, base, client against server.
// Each step has its own bound; the first that fails ends the diagnosis with
// its cause and what to do.
#pragma once

#include "cli/json.h"
#include "conntest/conntest.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vordex::cli {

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
    std::int64_t boundMs = 0;
    std::int64_t timeMs = 0;
};

struct Diagnosis {
    conntest::Base base = conntest::Base::Dados;
    std::string connection; // connection text, once the settings are read
    std::vector<Step> steps;
    bool failed() const;
};

struct DiagnoseOptions {
    std::vector<conntest::Base> bases;
    // Bound of the name, echo and port steps.
    std::chrono::milliseconds networkBound{5000};
};

std::vector<Diagnosis> runDiagnose(const DiagnoseOptions& options);

// "LI-V3.0.11.33637 Firebird 3.0" -> {3, 0}; nullopt when no version is there.
std::optional<std::pair<int, int>> numericVersion(const std::string& text);

// When a server refusal is explained by a client library older than what the
// server asks for (wire encryption, or a login an old client cannot make),
// that cause; nullopt otherwise. `codes` are the ISC codes of the error.
std::optional<std::string> clientCause(const std::string& clientVersion,
                                       const std::vector<std::intptr_t>& codes);

// The last step's rule: does the client library fit the server? Empty when it
// does, else the cause.
std::string clientMismatch(const std::string& clientVersion, const std::string& serverVersionText,
                           const std::string& clientRequiredText);

// Version text of a client library ("LI-V3.0.11.33637 Firebird 3.0"), or "" when
// the library does not say.
std::string libraryVersion(const std::string& path);

const char* stateText(Step::State state);
void writeText(const std::vector<Diagnosis>& r, std::ostream& out);
Json toJson(const std::vector<Diagnosis>& r);

} // namespace vordex::cli
