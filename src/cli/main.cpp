// vordex-cli: the connection checks of the Vordex tool from a terminal.
#include "cli/commands.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    vordex::platform::useUtf8Console();
    const std::vector<std::string> args = vordex::platform::programArguments(argc, argv);
    const int status = vordex::cli::run(args, std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    // A name look-up that never answered may still hold a thread: end without
    // waiting for it or running the libraries' clean-up under it.
    std::_Exit(status);
}
