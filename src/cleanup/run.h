// The clean-up run without a window: lists the profiles, deletes each
// profile's system folder, runs a batch for those that survived, and keeps a
// status per profile. What the window shows arrives through the observer.
#pragma once

#include "cleanup/rule.h"

#include <functional>
#include <string>
#include <vector>

namespace vordex::cleanup {

// Where a profile stands: not examined yet, without a system folder, its
// folder gone, or its folder still there.
enum class Status { NotExamined, NotFound, Clean, Error };

inline constexpr int kBatchWaitMs = 5000;

// One entry of the profiles folder.
struct Entry {
    std::string name; // the entry's name, blanks trimmed
    Status status = Status::NotExamined;
};

// What the window shows as the run goes.
struct Observer {
    virtual ~Observer() = default;
    virtual void listed(const std::vector<Entry>& /*entries*/) {}
    virtual void progress(int /*position*/, int /*maximum*/) {}
    virtual void examining(const std::string& /*folder*/) {}
    virtual void statusChanged(std::size_t /*index*/, Status /*status*/) {}
};

// The parts of the run that tests replace.
struct Hooks {
    // Waits `ms` milliseconds (the two waits after the batch is started).
    std::function<void(int ms)> wait;
    // Starts the interpreter on the batch without waiting; true when started.
    std::function<bool(const std::string& interpreter, const std::string& batch, bool openInShell)>
        startProcess;
    // Deletes the folder of `parts` below `base` (never through a link).
    std::function<bool(const std::string& base, const std::vector<std::string>& parts)> removeBelow;
};

// The platform's calls and a real sleep.
Hooks realHooks();

class CleanupRun {
public:
    CleanupRun(FolderRule rule, Observer& observer, Hooks hooks = realHooks());

    // The whole run.
    void limpar();

    // The entries of `folder`, neither hidden nor system, names trimmed, "."
    // ".." and blank names left out; every one not examined yet.
    void listaUsuarios(const std::string& folder);
    std::string pastaSistemaUsuario(const std::string& name) const;
    // Deletes one system folder, only below the profiles folder and never
    // through a link. True when the system reports success.
    bool apagaPasta(const std::string& folder);
    // Checks the interpreter and the batch, then starts it as SHELL_MODULO
    // asks (only "WIN2000" opens it through the shell).
    void executaModulo(const std::string& interpreter, const std::string& batch);
    bool criaProcesso(const std::string& interpreter, const std::string& batch);

    static bool existePasta(const std::string& folder);
    static std::string caminhoCurto(const std::string& path);

    const std::vector<Entry>& entries() const { return entries_; }
    const FolderRule& rule() const { return rule_; }

private:
    void firstPass(std::vector<std::string>& batch);
    void runBatch(const std::vector<std::string>& batch);
    void secondPass();
    void setStatus(std::size_t i, Status status);
    // The folder's parts below the profiles folder when it is reached there
    // without a link; empty otherwise.
    std::vector<std::string> safeParts(const std::string& folder) const;

    FolderRule rule_;
    Observer& observer_;
    Hooks hooks_;
    std::vector<Entry> entries_;
};

// Names of the batch: "LimpaUsrWin.BAT" on Windows, "LimpaUsrWin.sh" elsewhere.
std::string batchName();

} // namespace vordex::cleanup
