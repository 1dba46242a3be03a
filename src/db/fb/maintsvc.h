// Service parameter buffers of the maintenance actions (backup, restore,
// sweep), run through fb::Service::start and read with Service::readLines;
// dropping a database.
#pragma once

#include "db/fb/client.h"

#include <string>

namespace vordex::fb {

// Backup of `database` into one file written by the server; no options.
std::string backupSpb(const std::string& database, const std::string& file, bool verbose);

struct RestoreOptions {
    bool replace = true;
    bool useAllSpace = true;
    int pageSize = 0; // 0: the page size of the backup
    bool verbose = true;
    bool metadataOnly = false; // the whole file is read, its rows are not stored
};
// Restore of one backup file into `database`.
std::string restoreSpb(const std::string& file, const std::string& database,
                       const RestoreOptions& options);
// Repair action with the sweep option alone.
std::string sweepSpb(const std::string& database);

// Deletes the database `name` ("host/port:path", or a path on the local
// server) through an attachment as the given user; raises on failure.
void dropDatabase(const ClientApi& api, const std::string& name, const std::string& userName,
                  const std::string& password);

} // namespace vordex::fb
