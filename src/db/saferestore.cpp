/*
 * Restores a backup into a new file beside the configured base, proves the result finished and
 * opens online, and only then swaps it in by renaming. The old base is kept under a timestamped
 * name. Callers check canRestoreBeside first, since the renames act on this machine's files.
 * RestoreBesideSteps callbacks hear the new file's name before the restore and an empty name once
 * it is gone or became the base. Any failure before the swap removes the new file and leaves the
 * base as it was.
 */
#include "db/saferestore.h"

#include "db/fb/fb.h"
#include "db/restorecheck.h"
#include "errors/exceptions.h"
#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

namespace vordex::db {

namespace {

// A full path: "/..." on a POSIX server, "C:\..." or "C:/..." on Windows.
bool isFullPath(const std::string& path) {
    // A leading slash or backslash counts as full.
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    // A drive letter needs a separator after the colon: "C:\db\a.fdb" is full, "C:a.fdb" and
    // "db/a.fdb" are not.
    return path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

std::string stampNow() {
    // std::localtime returns a shared buffer, so the lock keeps concurrent calls from overwriting
    // it.
    static std::mutex clock;
    const std::lock_guard<std::mutex> lock(clock);
    const std::time_t now = std::time(nullptr);
    char text[32] = {};
    // If the local time cannot be had, the stamp stays empty.
    if (const std::tm* local = std::localtime(&now))
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", local);
    return text;
}

// Removes the new file of a restore that did not become the base.
void removeNewFile(const std::string& path, const RestoreBesideSteps& steps) {
    if (platform::fileExists(path))
        platform::removeFile(path);
    // An empty name tells the caller no new file is left.
    if (steps.onNewFile)
        steps.onNewFile("");
}

// The new base opens, and is online: gbak leaves a base whose indexes failed
// in shutdown, where the administrator still gets in.
void checkOpens(const std::string& clientLib, const ServiceSettings& s, const std::string& path,
                const std::string& file) {
    fb::Attachment a(fb::loadClient(clientLib), attachNameOf(s, path),
                     {s.userName, s.password, "", 3});
    {
        fb::Transaction tr(a, true);
        fb::Statement st(a, tr, "SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE");
        st.execute();
        // Only a row whose shutdown mode reads "0" counts as online; no row or a null value is
        // treated as offline.
        const bool online = st.fetch() && st.text(0).value_or("") == "0";
        if (!online)
            throw EFDException(restoreOfflineMessage(file));
        tr.commit();
    }
    a.detach();
}

} // namespace

bool canRestoreBeside(const ServiceSettings& services) {
    // Both must hold: the server's paths are this machine's, and the base's path is full, so the
    // local renames name the same file.
    return serverIsThisMachine(services) && isFullPath(services.database);
}

std::string keptBaseName(const std::string& database) {
    const std::string name = database + ".antes-" + stampNow();
    std::string kept = name;
    // On a clash the name gets "-2", then "-3" and so on until it is free.
    for (int n = 2; platform::fileExists(kept); ++n)
        kept = name + "-" + std::to_string(n);
    return kept;
}

std::string restoreBeside(const std::string& clientLib, const ServiceSettings& s,
                          const std::string& file, const fb::RestoreOptions& options,
                          const RestoreBesideSteps& steps) {
    const std::string& database = s.database;
    const std::string fresh = checkBaseName(database);
    fb::RestoreOptions o = options;
    o.replace = false; // a new file, never one that exists
    o.metadataOnly = false;
    o.verbose = true; // the end is read from the verbose output
    // The name is given before the restore starts, so it is known for as long as the file can
    // exist.
    if (steps.onNewFile)
        steps.onNewFile(fresh);
    try {
        RestoreOutcome outcome;
        runRestore(
            clientLib, s, file, fresh, o, steps.onLine ? steps.onLine : [](const std::string&) {},
            outcome);
        // Without gbak's end line the file may have been cut short, so the new base is never used.
        if (!outcome.finished)
            throw EFDException(restoreFailedBaseKeptMessage(file));
        if (!outcome.failure.empty())
            throw EFDException(outcome.failure + "\r" + restoreFailedBaseKeptMessage(file));
        checkOpens(clientLib, s, fresh, file);
        // Runs inside the try, so its EFDException also removes the new file.
        if (steps.beforeSwap)
            steps.beforeSwap();
    } catch (const EFDException& e) {
        removeNewFile(fresh, steps);
        // Messages that already say the base was not changed pass on as they are; others get that
        // ending added, keeping the server's codes.
        if (e.message().find(kBaseNotChanged) != std::string::npos)
            throw;
        throw EFDException(e.message() + "\r" + restoreFailedBaseKeptMessage(file), e.iscCodes(),
                           e.sqlCode(), e.sqlState());
    } catch (...) {
        // Any other exception also removes the new file and passes on unchanged.
        removeNewFile(fresh, steps);
        throw;
    }
    // The two renames finish together, whatever ends the program.
    const platform::ExitGuard whole;
    // With no base yet one rename is enough, and the empty result means nothing was kept.
    if (!platform::fileExists(database)) {
        if (!platform::renameFile(fresh, database)) {
            // errno is read at once, before removing the file can change it.
            const std::string why = std::strerror(errno);
            removeNewFile(fresh, steps);
            throw EFDException(swapFailedMessage(database, why));
        }
        if (steps.onNewFile)
            steps.onNewFile("");
        return {};
    }
    const std::string kept = keptBaseName(database);
    // The old base moves aside first, so the new file can take its name.
    if (!platform::renameFile(database, kept)) {
        const std::string why = std::strerror(errno);
        removeNewFile(fresh, steps);
        throw EFDException(swapFailedMessage(database, why));
    }
    if (!platform::renameFile(fresh, database)) {
        const std::string why = std::strerror(errno);
        // Puts the old base back under its name; the result of that rename is not checked.
        platform::renameFile(kept, database);
        removeNewFile(fresh, steps);
        throw EFDException(swapFailedMessage(database, why));
    }
    if (steps.onNewFile)
        steps.onNewFile("");
    // The kept name tells the caller where the previous base now is.
    return kept;
}

// Ends with kBaseNotChanged, so restoreBeside's handler rethrows it without adding the ending
// twice.
std::string restoreFailedBaseKeptMessage(const std::string& file) {
    return "A restauração do backup " + file + " não chegou ao fim. " + kBaseNotChanged;
}

std::string restoreOfflineMessage(const std::string& file) {
    return "A base restaurada do backup " + file +
           " ficou fora do ar (um índice não pôde ser "
           "criado). " +
           kBaseNotChanged;
}

std::string swapFailedMessage(const std::string& database, const std::string& reason) {
    return "A base restaurada não pôde tomar o lugar de " + database + " (" + reason + "). " +
           kBaseNotChanged;
}

} // namespace vordex::db
