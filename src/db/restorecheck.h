// What a restore takes for a backup file, and for a restore that finished.
//
// The server's restore of a file cut short stops where the file ends and
// reports nothing, and a restore over an existing base deletes that base
// before it reads the file. So the file is checked before the base is touched,
// and a restore counts as done only when gbak's verbose output says so.
#pragma once

#include "db/fb/maintsvc.h"
#include "db/fdscripts.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vordex::db {

// gbak begins every backup file with its backup description record within
// this many bytes.
inline constexpr std::size_t kBackupHeaderBytes = 512;

// What the first bytes of a file (up to kBackupHeaderBytes) are. A backup
// begins with gbak's backup description record: the record type 0, then
// attributes (type, length, value) up to the end attribute 0, among them the
// backup format version.
enum class BackupStart {
    Backup,  // the whole record
    Cut,     // the record so far, and then the file ends
    Foreign, // anything else: no backup
};
BackupStart backupStart(std::string_view start);

// Up to `bytes` bytes from the start of a regular file as this machine reads
// it; nullopt when there is no such file or it cannot be read.
std::optional<std::string> readFileStart(const std::string& path, std::size_t bytes);

// True when the services' server reads this machine's files under the same
// names: the local protocol, or the host named as this machine's loopback
// ("localhost", "127.0.0.1", "::1"). Any other host may be another machine.
bool serverIsThisMachine(const ServiceSettings& services);

// gbak's verbose restore output: the line printed once the whole backup was
// read and the new base committed, and the line of the base it created.
bool isRestoreFinishedLine(std::string_view line);
bool isDatabaseCreatedLine(std::string_view line);
// A line of gbak's output that spoils the restored base even when gbak goes
// on to its end: an error (a write that failed on a full disk, an index that
// could not be made), or the base left offline without its indexes.
bool isRestoreFailureLine(std::string_view line);

// Runs one services action and hands its output lines over as they come.
void runServiceAction(const std::string& clientLib, const ServiceSettings& s,
                      const std::string& spb,
                      const std::function<void(const std::string&)>& onLine);

// The name under which a database that the services work on is attached.
std::string attachNameOf(const ServiceSettings& s, const std::string& database);

// What a restore's output showed.
struct RestoreOutcome {
    bool created = false;  // gbak created the base
    bool finished = false; // gbak read the whole backup and committed the base
    std::string failure;   // the lines that spoil the base, if any
};

// Runs one restore action, reading its outcome from the output as it comes.
void runRestore(const std::string& clientLib, const ServiceSettings& s, const std::string& file,
                const std::string& database, const fb::RestoreOptions& o,
                const std::function<void(const std::string&)>& onLine, RestoreOutcome& outcome);

// A new name beside `database` (a path on the server) for a base of the
// check, unique for the run.
std::string checkBaseName(const std::string& database);

// The end of every message of a restore refused before it began.
inline constexpr const char* kBaseNotChanged = "A base não foi alterada.";
// Messages of a refused or unfinished restore of the backup `file`.
std::string notABackupMessage(const std::string& file);
std::string backupIncompleteMessage(const std::string& file);
std::string backupNotCheckedMessage(const std::string& file);
std::string restoreUnfinishedMessage(const std::string& file);

} // namespace vordex::db
