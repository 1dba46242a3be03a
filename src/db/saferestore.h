// A restore that never loses the base: where the server is this machine, the
// backup goes into a new file beside the base, that file must open, and only
// then do the files change places; the old base stays under a name of its own
// until the technician removes it.
#pragma once

#include "db/fb/maintsvc.h"
#include "db/fdscripts.h"

#include <functional>
#include <string>

namespace vordex::db {

// True when the restore can go beside the base: the server is this machine
// and names the base by a full path that this machine reads the same.
bool canRestoreBeside(const ServiceSettings& services);

// The name the old base is kept under: "<base>.antes-AAAAMMDD-HHMMSS", with
// "-2", "-3"... when that name is taken.
std::string keptBaseName(const std::string& database);

struct RestoreBesideSteps {
    // The service's verbose lines, as they come.
    std::function<void(const std::string&)> onLine;
    // The new file's name before the server makes it, and "" once it is gone
    // or has become the base: the caller removes it should the program end
    // in between.
    std::function<void(const std::string&)> onNewFile;
    // Runs once the new base opened, right before the swap; raises to refuse
    // it (the new file is removed, the base untouched).
    std::function<void()> beforeSwap;
};

// Restores `file` into a new base beside the services' database, checks that
// it opens, then puts it in the base's place. Returns the name that the old
// base is kept under ("" when there was no base). Raises on any failure, with
// the base as it was and the new file removed.
std::string restoreBeside(const std::string& clientLib, const ServiceSettings& services,
                          const std::string& file, const fb::RestoreOptions& options,
                          const RestoreBesideSteps& steps);

// Messages of the restore beside the base.
std::string restoreFailedBaseKeptMessage(const std::string& file);
std::string restoreOfflineMessage(const std::string& file);
std::string swapFailedMessage(const std::string& database, const std::string& reason);

} // namespace vordex::db
