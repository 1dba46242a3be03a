// A program folder and a per-user folder (APPDATA) of the test's own, in force
// while the object lives; the process's own are put back at its end.
#pragma once

#include "platform/platform.h"
#include "support/tempdir.h"

#include <optional>
#include <string>

namespace vordex::test {

class OwnFolders {
public:
    OwnFolders() : oldAppData_(platform::getEnv("APPDATA")) {
        platform::setEnv("APPDATA", appData.path());
        platform::setProgramDirOverride(prog.path());
    }
    ~OwnFolders() {
        platform::setProgramDirOverride("");
        platform::setEnv("APPDATA", oldAppData_);
    }
    OwnFolders(const OwnFolders&) = delete;
    OwnFolders& operator=(const OwnFolders&) = delete;

    TempDir prog;    // the program folder: ZOLT.INI, vordex.conf
    TempDir appData; // APPDATA

private:
    std::optional<std::string> oldAppData_;
};

} // namespace vordex::test
