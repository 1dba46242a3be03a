/*
 * Runs the clean-up. limpar lists the profiles, tries to delete each system folder directly,
 * collects a batch line for each folder that survives, writes and starts that batch, then checks
 * the folders again. Statuses live in entries_, and every change reaches the observer through
 * setStatus. Deleting, starting the process and waiting go through hooks_. A guard removes the
 * batch file and any private temporary folder when runBatch leaves.
 */
#include "cleanup/run.h"

#include "common/strutil.h"
#include "common/zoltini.h"
#include "errors/messagebox.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"

#include <chrono>
#include <thread>

namespace vordex::cleanup {

using strutil::trim;

namespace {

// True when the native separator is a backslash; this picks cmd lines, CR LF endings and both
// separators.
bool noWindows() {
    return platform::pathSeparator() == '\\';
}

std::string separators() {
    return noWindows() ? "\\/" : "/";
}

// Removes the batch and the private folder of the run when the run leaves,
// also through an exception.
struct CleanupBatch {
    std::string batch;
    std::string privateFolder;
    // The file goes first, so the private folder can be empty when its removal is tried.
    ~CleanupBatch() {
        if (!batch.empty() && platform::fileExists(batch))
            platform::removeFile(batch);
        if (!privateFolder.empty())
            platform::removeEmptyDir(privateFolder);
    }
};

} // namespace

std::string batchName() {
    return noWindows() ? "LimpaUsrWin.BAT" : "LimpaUsrWin.sh";
}

Hooks realHooks() {
    Hooks g;
    g.wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    g.startProcess = &platform::startBatch;
    g.removeBelow = &platform::removeFolderBelow;
    return g;
}

CleanupRun::CleanupRun(FolderRule rule, Observer& observer, Hooks hooks)
    : rule_(std::move(rule)), observer_(observer), hooks_(std::move(hooks)) {
    // Each empty member is filled separately, so a test can replace only one hook.
    const Hooks real = realHooks();
    if (!hooks_.wait)
        hooks_.wait = real.wait;
    if (!hooks_.startProcess)
        hooks_.startProcess = real.startProcess;
    if (!hooks_.removeBelow)
        hooks_.removeBelow = real.removeBelow;
}

void CleanupRun::limpar() {
    listaUsuarios(rule_.pastaUsrWin);
    // With no entries, or with no line to run, no batch file is written.
    if (entries_.empty())
        return;
    std::vector<std::string> batch;
    firstPass(batch);
    if (batch.empty())
        return;
    runBatch(batch);
    secondPass();
}

void CleanupRun::listaUsuarios(const std::string& folder) {
    entries_.clear();
    // An unreadable folder leaves the list empty, and the observer is still told.
    if (const auto list = platform::listFolderEntries(folder)) {
        for (const auto& e : *list) {
            const std::string name = trim(e.name);
            if (e.hidden || e.system || name.empty() || name == "." || name == "..")
                continue;
            entries_.push_back({name, Status::NotExamined});
        }
    }
    observer_.listed(entries_);
}

std::string CleanupRun::pastaSistemaUsuario(const std::string& name) const {
    return cleanup::pastaSistemaUsuario(rule_, name);
}

std::vector<std::string> CleanupRun::safeParts(const std::string& folder) const {
    auto parts = partsBelow(rule_.pastaUsrWin, folder, separators());
    // Both checks must pass; an empty result is the refusal that callers test for.
    if (!parts || platform::reachBelow(rule_.pastaUsrWin, *parts) != platform::Reach::Folder)
        return {};
    return *parts;
}

bool CleanupRun::apagaPasta(const std::string& folder) {
    if (!existePasta(folder))
        return false;
    const auto parts = safeParts(folder);
    if (parts.empty())
        return false; // outside the profiles folder, or reached through a link
    // The deletion gets parts relative to the base, not the path text.
    return hooks_.removeBelow(rule_.pastaUsrWin, parts);
}

void CleanupRun::setStatus(std::size_t i, Status status) {
    entries_[i].status = status;
    observer_.statusChanged(i, status);
}

void CleanupRun::firstPass(std::vector<std::string>& batch) {
    const int n = static_cast<int>(entries_.size());
    observer_.progress(0, n);
    for (int i = 0; i < n; ++i) {
        observer_.progress(i + 1, n);
        // NotFound is set first and stays when the folder is missing, which is what makes
        // secondPass skip the entry.
        setStatus(i, Status::NotFound);
        const std::string f = pastaSistemaUsuario(entries_[i].name);
        observer_.examining(f);
        if (!existePasta(f))
            continue;
        // The result is ignored; the existence check after it decides the status.
        apagaPasta(f);
        if (!existePasta(f)) {
            setStatus(i, Status::Clean);
            continue;
        }
        setStatus(i, Status::Error);
        // A folder reached through a link, or one the batch cannot name
        // exactly, stays as it is.
        if (safeParts(f).empty() || !platform::batchCanCarry(f))
            continue;
        // A builder may still return nullopt, and then the entry stays Error without a line.
        if (const auto line = noWindows() ? cmdBatchLine(f) : shBatchLine(f))
            batch.push_back(*line);
    }
}

void CleanupRun::runBatch(const std::vector<std::string>& lines) {
    const std::string programFolder = platform::programDir();
    CleanupBatch clean;
    std::string folder = programFolder;
    // The batch runs with the rights of whoever runs the tool: it goes where
    // no other user can change it before it runs.
    if (!platform::onlyOwnerCanWrite(folder)) {
        // The guard is given the folder at once; an empty name means no folder, and the batch is
        // skipped.
        clean.privateFolder = platform::makePrivateTempDir();
        folder = clean.privateFolder;
        if (folder.empty())
            return;
    }
    const std::string b = folder + batchName();
    // A leftover file with the batch's name is removed before the new one is made.
    if (platform::fileExists(b))
        platform::removeFile(b);
    std::string text;
    for (const auto& line : lines)
        text += line + (noWindows() ? "\r\n" : "\n");
    const auto bytes = platform::batchBytes(text);
    // When the text cannot be encoded or the file not created, nothing runs; secondPass in limpar
    // still checks the folders.
    if (!bytes || !platform::createNewFile(b, *bytes))
        return;
    // From here on, the guard removes the file when runBatch leaves.
    clean.batch = b;

    const std::string interpreter =
        noWindows() ? cmdInterpreter(programFolder, &platform::dirExists) : "/bin/sh";
    // When no short path comes back, the bare name is passed, and executaModulo checks that it
    // exists.
    std::string argument = caminhoCurto(b);
    if (argument.empty())
        argument = batchName();
    executaModulo(interpreter, argument);
    // The process is started without waiting, so the first wait comes before its file is removed
    // and the second before secondPass checks the folders.
    hooks_.wait(kBatchWaitMs);
    platform::removeFile(b);
    hooks_.wait(kBatchWaitMs);
}

void CleanupRun::secondPass() {
    const int n = static_cast<int>(entries_.size());
    observer_.progress(0, n);
    for (int i = 0; i < n; ++i) {
        observer_.progress(i + 1, n);
        const std::string f = pastaSistemaUsuario(entries_[i].name);
        observer_.examining(f);
        // Clean entries are checked again as well; a folder that is back or still there turns
        // Error.
        if (entries_[i].status != Status::NotFound)
            setStatus(i, existePasta(f) ? Status::Error : Status::Clean);
    }
}

void CleanupRun::executaModulo(const std::string& interpreter, const std::string& batch) {
    // The key comes from the Zolt section of the settings file; a missing key reads as "".
    const std::string shellModule = IniFile(getPastaIni(kSettingsFileName) + kSettingsFileName)
                                        .readString(kSectionZolt, "SHELL_MODULO", "");
    // A missing interpreter or batch only shows a message. The caller's waits still follow.
    if (!platform::fileExists(interpreter)) {
        showMessage("ATENÇÃO", "A aplicativo \"" + interpreter + "\" não foi encontrado!");
        return;
    }
    if (!platform::fileExists(batch)) {
        showMessage("ATENÇÃO", "O arquivo \"" + batch + "\" não foi encontrado!");
        return;
    }
    if (shellModule != "WIN2000")
        criaProcesso(interpreter, batch);
    else
        hooks_.startProcess(interpreter, batch, true);
}

bool CleanupRun::criaProcesso(const std::string& interpreter, const std::string& batch) {
    // openInShell false is the plain start; the started flag goes back to the caller.
    return hooks_.startProcess(interpreter, batch, false);
}

bool CleanupRun::existePasta(const std::string& folder) {
    return platform::dirExists(folder);
}

std::string CleanupRun::caminhoCurto(const std::string& path) {
    return platform::shortPath(path);
}

} // namespace vordex::cleanup
