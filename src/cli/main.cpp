// vordex-cli: the connection checks of the Vordex tool from a terminal.
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace vordex;
    // The passwords it holds stay out of any core file.
    platform::disableCoreDumps();
    platform::useUtf8Console();
    static const std::vector<std::string> args = platform::programArguments(argc, argv);
    // Ctrl-C, SIGTERM and SIGHUP are taken by a thread of ours from here on,
    // before the client library or any other thread exists: the library's own
    // handlers never run, and a wait inside it does not hold the end. A
    // settings write under way finishes first. The process ends right after
    // these last words, which closes every connection it holds; a command's
    // work to undo (a maintenance operation's links cut, its new file
    // removed, the terminal's echo back) runs first.
    platform::endOnTerminationSignals([](int status) {
        platform::restoreTerminalEcho();
        cli::runInterruptWork();
        cli::writeInterrupted(args, status, std::cout, std::cerr);
        std::cout.flush();
        std::cerr.flush();
        platform::restoreConsole();
    });
    // The output is written whole at the end, so that an end comes either
    // before it (the interruption's words instead) or not at all.
    std::ostringstream out, err;
    const int status = cli::run(args, out, err);
    const platform::ExitGuard whole; // held until the process ends
    std::cout << out.str();
    std::cerr << err.str();
    std::cout.flush();
    std::cerr.flush();
    platform::restoreConsole();
    // A name look-up that never answered may still hold a thread: end without
    // waiting for it or running the libraries' clean-up under it.
    std::_Exit(status);
}
