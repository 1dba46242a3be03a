#include "app/program.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // The passwords it holds stay out of any core file.
    vordex::platform::disableCoreDumps();
    return vordex::app::program(argc, argv);
}
