/*
 * Judges backup files and gbak's restore output before and during a restore. backupStart walks
 * gbak's description record in a file's first bytes, which readFileStart supplies. runRestore
 * starts a restore through the services manager and folds each output line into a RestoreOutcome
 * before passing it on. The line tests match gbak's own lines after trimming. The message builders
 * end refusals with kBaseNotChanged, which callers search for.
 */
#include "db/restorecheck.h"

#include "db/fb/fb.h"
#include "db/textutil.h"
#include "net/probe.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace vordex::db {

namespace {

// Record and attribute codes of gbak's backup description record.
constexpr unsigned char kRecordBackup = 0;    // rec_burp
constexpr unsigned char kAttributeEnd = 0;    // att_end
constexpr unsigned char kAttributeFormat = 2; // att_backup_format

// gbak's own lines as the services manager hands them over. The end line
// comes once the backup's end record was read and the base committed; only
// the setting of the base's flags follows it.
constexpr std::string_view kFinishedLine = "gbak:finishing, closing, and going home";
constexpr std::string_view kCreatedPrefix = "gbak:created database ";
// gbak's error lines, and the end of a restore whose indexes failed.
constexpr std::string_view kErrorPrefix = "gbak: ERROR:";
constexpr std::string_view kOfflineLine = "gbak:Database is not online";

} // namespace

BackupStart backupStart(std::string_view start) {
    // An empty input or a first byte other than record type 0 is not a backup at all.
    if (start.empty() || static_cast<unsigned char>(start[0]) != kRecordBackup)
        return BackupStart::Foreign;
    // Where the bytes run out inside the record: a cut file, unless the
    // record would be longer than any.
    const BackupStart ranOut =
        start.size() < kBackupHeaderBytes ? BackupStart::Cut : BackupStart::Foreign;
    bool format = false;
    std::size_t p = 1;
    while (p < start.size()) {
        const auto attribute = static_cast<unsigned char>(start[p++]);
        // An end attribute before any format attribute also counts as Foreign.
        if (attribute == kAttributeEnd)
            return format ? BackupStart::Backup : BackupStart::Foreign;
        // The attribute type was the last byte, with no length after it.
        if (p >= start.size())
            return ranOut;
        const std::size_t length = static_cast<unsigned char>(start[p++]);
        if (attribute == kAttributeFormat) {
            // A number of one to four bytes, least significant first.
            if (length == 0 || length > 4)
                return BackupStart::Foreign;
            if (length > start.size() - p)
                return ranOut;
            unsigned long version = 0;
            // Example: length 2 with bytes 0x0A 0x00 gives version 10.
            for (std::size_t i = 0; i < length; ++i)
                version |= static_cast<unsigned long>(static_cast<unsigned char>(start[p + i]))
                           << (8 * i);
            // A zero version is refused like a missing one.
            if (version == 0)
                return BackupStart::Foreign;
            format = true;
        }
        // Every attribute, the format one included, is skipped by its length to reach the next
        // type byte.
        if (length > start.size() - p)
            return ranOut;
        p += length;
    }
    // The bytes ended without an end attribute.
    return ranOut;
}

std::optional<std::string> readFileStart(const std::string& path, std::size_t bytes) {
    // The path is UTF-8; the path type takes it so on every system.
    const std::filesystem::path name(
        std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
    std::error_code ec;
    // The error_code overload keeps a missing path or a directory from throwing and yields nullopt
    // instead.
    if (!std::filesystem::is_regular_file(name, ec))
        return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string out(bytes, '\0');
    // Reading past the end sets eof and fail but not bad, so a file shorter than `bytes` is still
    // returned.
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    if (in.bad())
        return std::nullopt;
    // Trims to the bytes actually read; an empty file gives an empty string, which backupStart
    // calls Foreign.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

bool serverIsThisMachine(const ServiceSettings& services) {
    // Without TCP/IP the server is reached by the local protocol, on this machine.
    if (!services.tcpip)
        return true;
    // Only the host part counts, trimmed and lowercased, so "LocalHost" matches too.
    const std::string host = lowerAscii(trim(net::hostPortOfServer(services.host).host));
    return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

bool isRestoreFinishedLine(std::string_view line) {
    // The end line must match whole, while failure and created lines match by prefix.
    return trim(std::string(line)) == kFinishedLine;
}

bool isRestoreFailureLine(std::string_view line) {
    const std::string text = trim(std::string(line));
    return text.starts_with(kErrorPrefix) || text.starts_with(kOfflineLine);
}

bool isDatabaseCreatedLine(std::string_view line) {
    return trim(std::string(line)).starts_with(kCreatedPrefix);
}

void runServiceAction(const std::string& clientLib, const ServiceSettings& s,
                      const std::string& spb,
                      const std::function<void(const std::string&)>& onLine) {
    const fb::ClientApi& api = fb::loadClient(clientLib);
    // Logs in with the settings' own user and password; output lines reach onLine in order after
    // start.
    fb::Service svc(api, s.serviceName(), s.userName, s.password);
    svc.start(spb);
    svc.readLines(onLine);
}

std::string attachNameOf(const ServiceSettings& s, const std::string& database) {
    // Example: host "srv" over TCP/IP with database "/d/a.fdb" gives "srv:/d/a.fdb"; locally just
    // "/d/a.fdb".
    return (s.tcpip ? s.host + ":" : "") + database;
}

void runRestore(const std::string& clientLib, const ServiceSettings& s, const std::string& file,
                const std::string& database, const fb::RestoreOptions& o,
                const std::function<void(const std::string&)>& onLine, RestoreOutcome& outcome) {
    // Flags only go from false to true, so a later line never clears them; the caller passes a
    // fresh outcome.
    runServiceAction(clientLib, s, fb::restoreSpb(file, database, o), [&](const std::string& line) {
        outcome.created = outcome.created || isDatabaseCreatedLine(line);
        outcome.finished = outcome.finished || isRestoreFinishedLine(line);
        // Failure lines are trimmed and joined with "\r".
        if (isRestoreFailureLine(line))
            outcome.failure += (outcome.failure.empty() ? "" : "\r") + trim(line);
        // The outcome is updated before the caller sees the line.
        onLine(line);
    });
}

std::string checkBaseName(const std::string& database) {
    static const char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    // Four random values give four hex digits each from their low 16 bits, so sixteen digits
    // follow ".tmp-"; no existing file is checked.
    for (int i = 0; i < 4; ++i) {
        const unsigned value = random();
        for (int j = 0; j < 4; ++j)
            suffix += digits[(value >> (4 * j)) & 0xf];
    }
    return database + ".tmp-" + suffix;
}

// The first three messages end with kBaseNotChanged; the unfinished-restore one does not, since
// the base may already be changed.
std::string notABackupMessage(const std::string& file) {
    return "O arquivo " + file + " não é um backup do Firebird. " + kBaseNotChanged;
}

std::string backupIncompleteMessage(const std::string& file) {
    return "O backup " + file + " está incompleto: o arquivo acaba antes do fim do backup. " +
           kBaseNotChanged;
}

std::string backupNotCheckedMessage(const std::string& file) {
    return "O backup " + file + " não pôde ser verificado antes da restauração. " + kBaseNotChanged;
}

std::string restoreUnfinishedMessage(const std::string& file) {
    return "A restauração do backup " + file +
           " não chegou ao fim: a base pode ter ficado incompleta.";
}

} // namespace vordex::db
