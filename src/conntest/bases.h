// The connection test of several bases at once, as values: the account step
// first and once, then each base's network work on a thread of its own. The
// command line words what comes back; nothing here makes text to show.
#pragma once

#include "conntest/run.h"
#include "errors/messagebox.h"
#include "station/fields.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vordex::conntest {

// What the run of one base came to.
struct BaseOutcome {
    Base base = Base::Dados;
    bool ok = false;
    Step step = Step::ClientLibrary; // the step that failed, or the last one reached
    // What failed; null on success and when the client library was refused
    // (its box then says why).
    std::exception_ptr failure;
    std::string database;           // the connection text, "" when the run stopped before it
    RunVersions versions;           // what the run read after connecting
    std::string serverCode;         // the server's acronym ("FB30") as the run last read it, or ""
    std::vector<std::string> lines; // the result panel's lines
    std::vector<MessageRequest> boxes;   // the boxes the run showed, each answered by default
    std::chrono::milliseconds elapsed{}; // from the start of testBases to this base's end
};

// Tests each base of `bases`, in any order of the network's answers, and
// returns one outcome per base in the order asked. `fields` are the window's
// fields: the client-library check puts its defaults into them; with
// options.record a run that sets the photos base up changes them too.
// `params` is the connection's parameter list (connectionParams). The client
// library's check comes first, then the account step (options.provision), once;
// then the bases run side by side, each on its own connection and thread,
// unless the photos set-up is still to be recorded: that changes the photos
// base's fields, so the bases then run one after another, as the window would.
// A failure of one base never cuts another short.
std::vector<BaseOutcome> testBases(station::StationFields& fields, const std::vector<Base>& bases,
                                   const std::vector<std::string>& params, RunOptions options);

} // namespace vordex::conntest
