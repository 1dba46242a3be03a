// The application object of a GUI test program: made once, never destroyed
// (Qt's own objects must not outlive it at exit).
#pragma once

#include "errors/ui/apphandler.h"

namespace vordex::test {

inline ui::VordexApplication& application() {
    static int argc = 1;
    static char name[] = "vordex-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new ui::VordexApplication(argc, argv);
    return *app;
}

} // namespace vordex::test
