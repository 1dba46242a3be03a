// Service parameter buffers of the maintenance actions (backup, restore,
// sweep), run through fb::Service::start and read with Service::readLines.
#pragma once

#include <string>

namespace vordex::fb {

// Backup of `database` into one file written by the server; no options.
std::string backupSpb(const std::string& database, const std::string& file, bool verbose);

struct RestoreOptions {
    bool replace = true;
    bool useAllSpace = true;
    int pageSize = 0; // 0: the page size of the backup
    bool verbose = true;
};
// Restore of one backup file into `database`.
std::string restoreSpb(const std::string& file, const std::string& database,
                       const RestoreOptions& options);
// Repair action with the sweep option alone.
std::string sweepSpb(const std::string& database);

} // namespace vordex::fb
