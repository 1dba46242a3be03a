/*
 * Runs the maintenance subcommands (backup, restore, sweep, analyze, script, processes) against
 * one of the station's bases as the database administrator. The constructor registers each
 * subcommand with CLI11 and binds its options. run then handles whichever subcommand was parsed:
 * it switches to the folder and opens a Target. That step reads the station without writing,
 * builds the connection text and client library, and puts the admin password into the helper's
 * parameters. run calls the command's work function, which fills a Report, and writes that report
 * as text or JSON. Each work function wraps its server calls in attempt, which turns failures into
 * report errors. Each also registers interrupt work that cuts every server link, and for backup
 * and restore also removes a new file left half written.
 */
#include "cli/maint.h"

#include "cli/check.h"
#include "cli/interrupt.h"
#include "cli/json.h"
#include "cli/progress.h"
#include "cli/station.h"
#include "common/erp.h"
#include "common/strutil.h"
#include "conntest/conntest.h"
#include "db/baseinfo.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "db/restorecheck.h"
#include "db/saferestore.h"
#include "db/sqlsplit.h"
#include "diagnosis/causes.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

namespace vordex::cli {

namespace {

using strutil::forTerminal;
using strutil::trim;
using strutil::withLineFeeds;

constexpr const char* kAdminPrompt = "Senha do administrador do Firebird (SYSDBA): ";
constexpr const char* kNoAdminPassword =
    "A senha do administrador do Firebird não está configurada: defina VORDEX_ADMIN_PASSWORD "
    "(ou AdminPassword em vordex.conf), ou execute num terminal para digitá-la.";

// The client's text for a connection the server ended.
constexpr const char* kConnectionDropped = "connection shutdown";

// How every maintenance command logs in, said in its help.
constexpr const char* kAsAdmin =
    "Entra como SYSDBA: a senha vem de VORDEX_ADMIN_PASSWORD (ou AdminPassword em "
    "vordex.conf) ou é digitada no terminal, sem eco; nunca como argumento.";

// One per subcommand. CLI11 writes into these fields during parsing; the base is checked against
// dados, tabdef and fotos.
struct Options {
    std::string dir;
    bool json = false;
    std::string base = "dados";
    std::string file;
    bool force = false;       // restore: also over a base that others hold
    bool transaction = false; // script: all its statements in one transaction
};

// A command's outcome, as its report shows it.
struct Report {
    const char* command = "";
    std::string settings, base, label, connection;
    bool ok = true;
    // Stays 0 unless attempt records a failure, as 1 or as kExitBaseInUse. run returns it as the
    // command's result.
    int status = 0;
    std::string summary;            // one line on success
    std::vector<std::string> notes; // further lines
    std::string errorCode;          // "failed", "base_in_use"
    std::string error;
    std::optional<diagnosis::NamedCause> cause;
    std::vector<db::AttachedProcess> attached;
    bool listAttached = false;
    // Written under "details" in the --json document. The work functions add members such as file,
    // kept, indexes, statements and failures.
    Json extra = Json::object(); // members of the command's own in --json
};

// The base of the station, reached as the administrator.
struct Target {
    Station station;
    conntest::Base base = conntest::Base::Dados;
    std::string connection, clientLib;
    // Held by pointer and created only after the password is known. Every server call of the work
    // functions goes through it.
    std::unique_ptr<TFDScripts> helper;
};

// The password from the tool configuration comes first. Otherwise it is read from the terminal
// without echo; a missing terminal or an empty line ends in SettingsError.
std::string adminPassword() {
    std::string password = toolConfig().adminPassword;
    if (!password.empty())
        return password;
    if (const auto typed = platform::readHiddenLine(kAdminPrompt); typed && !typed->empty())
        return *typed;
    throw SettingsError(kNoAdminPassword);
}

// The station is read without writing, and only the first base asked for is used. The password is
// asked for last, so a settings problem fails before any prompt.
Target openTarget(const Options& o) {
    Target t;
    t.station = loadStation(false);
    t.base = basesAskedFor(o.base).front();
    t.connection = conntest::connectionTextOf(t.base, t.station.fields);
    // A blank client-library path in the station's fields falls back to the default library path.
    t.clientLib = trim(t.station.fields.edCaminhoDLL).empty() ? conntest::defaultClientLibraryPath()
                                                              : trim(t.station.fields.edCaminhoDLL);
    const std::string password = adminPassword();
    t.helper = std::make_unique<TFDScripts>();
    TParamsConfig& p = t.helper->_paramsConfig;
    p.Server_Port_Database = t.connection;
    p.User_Name = kAdminAccountName;
    p.Password = password;
    p.ClientLib = t.clientLib;
    // The same account and password fill both the user and the default user. Every parameter is
    // set before setParamsConfig is called.
    p.Default_User_Name = kAdminAccountName;
    p.Default_Password = password;
    t.helper->setParamsConfig();
    return t;
}

// The lines of the helper's services, handed to the progress display.
class ProgressLines : public TFDScripts::LineList {
public:
    explicit ProgressLines(Progress& progress) : progress_(progress) {}
    // Each line from a helper service goes straight to the progress display.
    void Add(const std::string& line) override { progress_.line(line); }

private:
    Progress& progress_;
};

// A service operation's progress and the lines that feed it. Should the
// program be ended meanwhile, the progress line is closed, every link to the
// server cut (the server ends the operation) and then `more` runs.
class ServiceRun {
public:
    ServiceRun(std::ostream& out, Progress::Mode mode, const char* name,
               std::function<void()> more = {})
        : progress(out, mode, name), lines(progress), stop_([this, more = std::move(more)] {
              // On interruption the progress line is closed first, then every link to the server
              // is cut. `more` runs last, for example to remove the new file of a backup or
              // restore.
              progress.finish();
              fb::cutAllLinks();
              if (more)
                  more();
          }) {}

    Progress progress;
    ProgressLines lines;

private:
    const OnInterrupt stop_; // last: the others exist before it can run
};

// --json selects JSON progress. Otherwise stderr being a terminal decides: an in-place line there,
// separate lines when it goes to a pipe or file.
Progress::Mode progressMode(bool json) {
    if (json)
        return Progress::Mode::Json;
    return platform::stderrIsTerminal() ? Progress::Mode::InPlace : Progress::Mode::Lines;
}

// The new file of a restore under way, removed should the program be ended.
class PendingFile {
public:
    // The lock is needed because set runs on the command's thread while remove may run on the
    // termination thread.
    void set(const std::string& path) {
        const std::lock_guard<std::mutex> hold(lock_);
        path_ = path;
    }
    void remove() {
        const std::lock_guard<std::mutex> hold(lock_);
        // Nothing happens when no path is set or the file is gone. Clearing the path makes a
        // second call do nothing.
        if (!path_.empty() && platform::fileExists(path_))
            platform::removeFile(path_);
        path_.clear();
    }

private:
    std::mutex lock_;
    std::string path_;
};

// Steps of a backup or restore (or of the index statistics), read from the
// base; a base that cannot be opened fails here as the operation would.
std::size_t stepsOf(Target& t, bool indexesOnly) {
    // A separate attachment only for counting steps. For example, 40 tables and 60 indexes give
    // 100 steps for a backup or restore and 60 for analyze.
    t.helper->testCnx(true);
    const db::BaseShape shape = db::baseShape(t.helper->connection());
    t.helper->closeCnx();
    return indexesOnly ? shape.indexes : shape.tables + shape.indexes;
}

// Opens its own attachment, lists the other attachments to the base, and closes it again.
std::vector<db::AttachedProcess> othersOn(Target& t) {
    t.helper->testCnx(true);
    auto others = db::otherAttachments(t.helper->connection());
    t.helper->closeCnx();
    return others;
}

// A restore refused because others hold the base.
class BaseInUse : public EFDException {
public:
    explicit BaseInUse(std::vector<db::AttachedProcess> others)
        : EFDException(message(others.size())), others_(std::move(others)) {}
    const std::vector<db::AttachedProcess>& others() const { return others_; }
    // The count sets the grammatical number: 1 gives "outra conexão", 3 gives "outras conexões".
    // The sentence ends with db::kBaseNotChanged.
    static std::string message(std::size_t n) {
        return "A base está em uso por " + std::to_string(n) +
               (n == 1 ? " outra conexão" : " outras conexões") +
               " (abaixo): peça que saiam antes da restauração, ou use --force. " +
               db::kBaseNotChanged;
    }

private:
    std::vector<db::AttachedProcess> others_;
};

// Runs the command's work, turning a failure into the report's error.
template <class Work> void attempt(Report& r, const Target& t, const char* failure, Work&& work) {
    try {
        work();
    } catch (const BaseInUse& e) {
        r.ok = false;
        r.status = kExitBaseInUse;
        r.errorCode = "base_in_use";
        r.error = e.what();
        r.attached = e.others();
        r.listAttached = true;
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& e) {
        r.ok = false;
        r.status = 1;
        r.errorCode = "failed";
        r.error = std::string(failure) + ": " + e.what();
        // The cause is inferred from the exception in flight, the connection text and the client
        // library.
        r.cause = diagnosis::causeOfFailure(std::current_exception(), t.connection, t.clientLib);
        // A connection that the server dropped in the middle of the work
        // carries the code of a base in shutdown; it is no such thing.
        if (r.error.find(kConnectionDropped) != std::string::npos)
            r.cause.reset();
    }
}

void backup(Target& t, const Options& o, Report& r, Progress::Mode mode,
            std::ostream& progressOut) {
    // A backup cut short is no backup: where this machine sees the server's
    // file, a new one is removed should the program be ended.
    PendingFile pending;
    // A file is marked for removal only when the server runs on this machine, the path is absolute
    // and no file is there yet. A file that existed before the backup is therefore never removed.
    if (db::serverIsThisMachine(t.helper->backupService()) &&
        std::filesystem::path(trim(o.file)).is_absolute() && !platform::fileExists(trim(o.file)))
        pending.set(trim(o.file));
    ServiceRun run(progressOut, mode, "backup", [&] { pending.remove(); });
    attempt(r, t, "Falha no backup", [&] {
        // The total is read from the base before the backup starts, so a base that cannot be
        // opened fails here.
        run.progress.setTotal(stepsOf(t, false));
        t.helper->execBackup(o.file, false, &run.lines);
        r.summary = "Backup concluído: o servidor gravou " + trim(o.file) + ".";
    });
    // The progress line is closed and the file recorded in details whether the backup succeeded or
    // failed.
    run.progress.finish();
    r.extra.set("file", trim(o.file));
}

void restore(Target& t, const Options& o, Report& r, Progress::Mode mode,
             std::ostream& progressOut) {
    const ServiceSettings& s = t.helper->restoreService();
    const bool beside = db::canRestoreBeside(s);
    // When restoring beside is impossible, the base is assumed to exist. Otherwise the base file's
    // presence on disk decides.
    const bool baseThere = !beside || platform::fileExists(s.database);
    PendingFile pending;
    ServiceRun run(progressOut, mode, "restore", [&] { pending.remove(); });
    Progress& progress = run.progress;
    ProgressLines& lines = run.lines;
    const std::string file = trim(o.file);
    attempt(r, t, "Falha na restauração", [&] {
        // One attachment gives both the step count and the other connections. Without --force, a
        // base in use is refused before anything changes.
        if (baseThere) {
            // One attachment: the steps, and who else holds the base.
            t.helper->testCnx(true);
            const db::BaseShape shape = db::baseShape(t.helper->connection());
            auto others = db::otherAttachments(t.helper->connection());
            t.helper->closeCnx();
            progress.setTotal(shape.tables + shape.indexes);
            if (!others.empty() && !o.force)
                throw BaseInUse(std::move(others));
        }
        // Without a restore beside the base, the helper's restore replaces the base directly and
        // no file is swapped or kept.
        if (!beside) {
            t.helper->execRestore(file, false, &lines);
            r.summary = "Restauração concluída.";
            return;
        }
        fb::RestoreOptions ro;
        ro.replace = false;
        ro.useAllSpace = t.helper->restoreSettings().useAllSpace;
        ro.pageSize = t.helper->restoreSettings().pageSize;
        db::RestoreBesideSteps steps;
        steps.onLine = [&](const std::string& line) { lines.Add(line); };
        // The new file's path is recorded as soon as it exists, so an interruption removes it.
        steps.onNewFile = [&](const std::string& path) { pending.set(path); };
        // The other connections are checked again just before the files are swapped, since
        // connections may open during the restore. This check runs only when the base existed and
        // --force is absent.
        steps.beforeSwap = [&] {
            if (baseThere && !o.force)
                if (auto others = othersOn(t); !others.empty())
                    throw BaseInUse(std::move(others));
        };
        // Returns the path where the previous base was kept, or an empty string when none was
        // kept.
        const std::string kept =
            db::restoreBeside(t.helper->connection().vendorLib(), s, file, ro, steps);
        r.summary = "Restauração concluída.";
        if (!kept.empty())
            r.notes.push_back("A base anterior foi guardada em " + kept +
                              ": apague-a quando a nova estiver conferida.");
        // An empty kept path becomes JSON null instead of an empty string.
        r.extra.set("kept", kept.empty() ? Json() : Json(kept));
    });
    progress.finish();
    r.extra.set("file", file);
}

// No total is set, because a sweep's steps are not counted in advance.
void sweep(Target& t, const Options&, Report& r, Progress::Mode mode, std::ostream& progressOut) {
    ServiceRun run(progressOut, mode, "sweep");
    attempt(r, t, "Falha na limpeza (sweep)", [&] {
        t.helper->execSweep(false, &run.lines);
        r.summary = "Limpeza (sweep) concluída.";
    });
    run.progress.finish();
}

// The index count in the summary is the number of steps the progress display saw during the
// analysis.
void analyze(Target& t, const Options&, Report& r, Progress::Mode mode, std::ostream& progressOut) {
    ServiceRun run(progressOut, mode, "analyze");
    Progress& progress = run.progress;
    attempt(r, t, "Falha no recálculo das estatísticas dos índices", [&] {
        progress.setTotal(stepsOf(t, true));
        t.helper->execAnalyze(false, &run.lines);
        r.summary = "Estatísticas recalculadas: " + std::to_string(progress.done()) + " índice(s).";
        r.extra.set("indexes", static_cast<std::int64_t>(progress.done()));
    });
    progress.finish();
}

// The script is read before any interrupt work is registered. An unreadable file raises UsageError
// directly, outside attempt.
void script(Target& t, const Options& o, Report& r, Progress::Mode, std::ostream&) {
    std::string why;
    const auto text = platform::readFile(trim(o.file), &why);
    if (!text)
        throw UsageError("Não foi possível ler o script " + trim(o.file) + ": " + why);
    // No progress display here, so the interrupt work only cuts the server links.
    const OnInterrupt stop([] { fb::cutAllLinks(); });
    const auto commands = db::splitScript(*text);
    // Only SQL commands count as statements; other kinds from splitScript are left out.
    const auto statements = std::count_if(commands.begin(), commands.end(), [](const auto& c) {
        return c.kind == db::ScriptCommand::Kind::Sql;
    });
    r.extra.set("file", trim(o.file)).set("statements", static_cast<std::int64_t>(statements));
    Json failures = Json::array();
    attempt(r, t, "Falha no script", [&] {
        // The session's user name comes from the platform and goes along with the script.
        const bool ok = t.helper->execScripts(*text, 1, o.transaction, true, platform::userName());
        const auto& failed = t.helper->scriptFailures();
        for (const auto& f : failed) {
            // A failure whose statement number is 0 is reported as the end of the transaction; any
            // other number as "Comando N".
            r.notes.push_back((f.statement ? "Comando " + std::to_string(f.statement)
                                           : std::string("Fim de transação")) +
                              ": " + f.message);
            failures.push(Json::object()
                              .set("statement", f.statement)
                              .set("message", withLineFeeds(f.message)));
        }
        // With no per-statement failures, the helper's whole error text becomes the message.
        // Otherwise the message is the count of failures, adding that nothing was saved under
        // --transaction.
        if (!ok || !failed.empty()) {
            const std::string whole = withLineFeeds(t.helper->pErrorScriptExec());
            throw EFDException(failed.empty()
                                   ? whole
                                   : std::to_string(failed.size()) + " comando(s) falharam" +
                                         (o.transaction ? "; nada foi gravado." : "."));
        }
        r.summary = "Script executado: " + std::to_string(statements) + " comando(s).";
    });
    // Recorded even when the script failed, so the JSON lists every failure collected before the
    // exception.
    r.extra.set("failures", failures);
}

void processes(Target& t, const Options&, Report& r, Progress::Mode, std::ostream&) {
    // Cutting the links ends a listing that hangs at the server.
    const OnInterrupt stop([] { fb::cutAllLinks(); });
    attempt(r, t, "Falha ao listar as conexões", [&] {
        r.attached = othersOn(t);
        r.listAttached = true;
        r.summary = r.attached.empty()
                        ? "Nenhuma outra conexão com a base."
                        : std::to_string(r.attached.size()) + " outra(s) conexão(ões) com a base:";
    });
}

// Every text from the settings, the server or the report passes through forTerminal. The summary
// appears only on success and the error and cause only on failure; the attachment table appears
// only when the list was asked for and is not empty.
void writeText(const Report& r, std::ostream& out) {
    out << "Configuração: " << forTerminal(r.settings) << "\n";
    out << forTerminal(r.label) << " (" << forTerminal(r.connection) << ")\n";
    if (r.ok)
        out << forTerminal(r.summary) << "\n";
    for (const auto& n : r.notes)
        out << "  " << forTerminal(n) << "\n";
    if (!r.ok)
        out << "Erro:\n" << forTerminal(r.error) << "\n";
    if (!r.ok && r.cause)
        out << "Causa (" << r.cause->code << "): " << forTerminal(r.cause->cause) << " "
            << forTerminal(r.cause->whatToDo) << "\n";
    if (r.listAttached && !r.attached.empty()) {
        out << "  Endereço | Programa | Usuário | Desde\n";
        for (const auto& a : r.attached)
            out << "  " << forTerminal(a.address.empty() ? "(local)" : a.address) << " | "
                << forTerminal(a.process) << " | " << forTerminal(a.user) << " | "
                << forTerminal(a.since) << "\n";
    }
}

// Members always appear in the same order. summary and error are null on the side that does not
// apply, and attachments appears only when the list was asked for, possibly as an empty array.
Json toJson(const Report& r) {
    Json doc = Json::object()
                   .set("command", r.command)
                   .set("settings", r.settings)
                   .set("base", r.base)
                   .set("label", r.label)
                   .set("connection", r.connection)
                   .set("ok", r.ok);
    Json notes = Json::array();
    for (const auto& n : r.notes)
        notes.push(withLineFeeds(n));
    doc.set("summary", r.ok ? Json(r.summary) : Json()).set("notes", notes);
    if (r.listAttached) {
        Json list = Json::array();
        for (const auto& a : r.attached)
            list.push(Json::object()
                          .set("address", a.address)
                          .set("process", a.process)
                          .set("user", a.user)
                          .set("since", a.since));
        doc.set("attachments", list);
    }
    Json error;
    if (!r.ok) {
        error = Json::object().set("code", r.errorCode).set("message", withLineFeeds(r.error));
        // The cause members are added only when a cause was found and not dropped by attempt.
        if (r.cause)
            error.set("cause_code", r.cause->code)
                .set("cause", r.cause->cause)
                .set("action", r.cause->whatToDo);
    }
    doc.set("error", error);
    doc.set("details", r.extra);
    return doc;
}

using Work = void (*)(Target&, const Options&, Report&, Progress::Mode, std::ostream&);

} // namespace

// One entry per subcommand. Each holds the CLI11 subcommand pointer and the Options that CLI11
// writes into by reference.
struct MaintenanceCommands::Commands {
    struct One {
        const char* name;
        Work work;
        CLI::App* app = nullptr;
        Options options;
    };
    std::vector<One> all;
};

MaintenanceCommands::MaintenanceCommands(CLI::App& app, const CommandSetup& setup)
    : c_(std::make_unique<Commands>()), setup_(setup) {
    constexpr const char* kDone = "  0  a operação terminou bem";
    constexpr const char* kFailed =
        "  1  a operação falhou (o texto do servidor e a causa são mostrados)";
    struct Definition {
        const char* name;
        Work work;
        const char* description;
        const char* fileHelp; // nullptr: no FILE
        std::vector<const char*> codes;
    };
    const Definition definitions[] = {
        {"backup",
         backup,
         "Faz o backup da base pelo servidor (serviços do Firebird), como administrador",
         "Arquivo de backup, caminho no servidor (o servidor o grava)",
         {kDone, kFailed}},
        {"restore",
         restore,
         "Restaura um backup sobre a base, sem nunca perdê-la. Recusa enquanto outras conexões "
         "usam a base (lista-as), salvo com --force. Com o servidor nesta máquina, restaura num "
         "arquivo novo ao lado da base, confere que ele abre e só então troca os arquivos; a "
         "base anterior fica como BASE.antes-DATA-HORA até ser apagada. Com o servidor em outra "
         "máquina (os serviços não renomeiam arquivos), o backup inteiro é lido antes numa base "
         "temporária e a restauração substitui a base: fica ao acaso uma falha durante essa "
         "restauração (disco cheio, servidor parado, backup trocado depois da conferência, "
         "dados danificados que a conferência não lê), que perde a base; guarde uma cópia dela",
         "Arquivo de backup, caminho no servidor",
         {kDone, kFailed, "  3  a base está em uso por outras conexões (listadas); nada mudou"}},
        {"sweep", sweep, "Faz a limpeza (sweep) da base pelo servidor", nullptr, {kDone, kFailed}},
        {"analyze",
         analyze,
         "Recalcula as estatísticas de todos os índices da base",
         nullptr,
         {kDone, kFailed}},
        {"script",
         script,
         "Executa um arquivo de script SQL (UTF-8) na base, com o log da sessão; cada comando "
         "que falha é mostrado com seu número e o texto do servidor",
         "Arquivo de script, nesta máquina",
         {"  0  todos os comandos foram executados", "  1  um comando ou a conexão falhou"}},
        {"processes",
         processes,
         "Lista as estações e programas conectados à base (endereço, programa, usuário, desde)",
         nullptr,
         {"  0  a lista foi mostrada", kFailed}},
    };
    // The vector is filled completely before any option is bound. Pushing later would reallocate
    // it and leave CLI11 holding references to moved Options.
    for (const Definition& d : definitions) {
        c_->all.push_back({d.name, d.work, nullptr, {}});
    }
    for (std::size_t i = 0; i < c_->all.size(); ++i) {
        const Definition& d = definitions[i];
        Commands::One& one = c_->all[i];
        CLI::App* cmd = app.add_subcommand(d.name, d.description);
        // A file on a Linux server begins with "/", which the parser on
        // Windows would otherwise take for an option ("/opcao").
        cmd->allow_windows_style_options(false);
        // The shared options bind to this entry's dir and json fields.
        setup.commonOptions(*cmd, one.options.dir, one.options.json);
        cmd->add_option("--base", one.options.base, "Base da estação")
            ->type_name("TEXTO")
            ->check(CLI::IsMember({"dados", "tabdef", "fotos"}))
            ->capture_default_str();
        // Only commands that have a file help take a required positional file.
        if (d.fileHelp)
            cmd->add_option("ARQUIVO", one.options.file, d.fileHelp)->required();
        // The work function's address identifies the command, so --force exists only for restore
        // and --transaction only for script.
        if (one.work == restore)
            cmd->add_flag("--force", one.options.force,
                          "Restaura mesmo com outras conexões na base (elas seguem na base "
                          "anterior)");
        if (one.work == script)
            cmd->add_flag("--transaction", one.options.transaction,
                          "Todo o script numa só transação: um comando que falha desfaz todos");
        setup.help(*cmd, d.codes);
        // The admin login note goes in front of the footer that setup.help has just written, so
        // the help has to be set up first.
        cmd->footer(std::string(kAsAdmin) + "\n\n" + cmd->get_footer());
        one.app = cmd;
    }
}

MaintenanceCommands::~MaintenanceCommands() = default;

// Only the first parsed subcommand among these runs. nullopt means none of them was parsed, so
// another handler can take the arguments.
std::optional<int> MaintenanceCommands::run(std::ostream& out, std::ostream&) {
    for (Commands::One& one : c_->all) {
        if (!one.app->parsed())
            continue;
        // Held until run returns, so the folder chosen with --dir stays in effect for the whole
        // command.
        const std::shared_ptr<void> folder = setup_.useFolder(one.options.dir);
        Target t = openTarget(one.options);
        Report r;
        r.command = one.name;
        r.settings = t.station.effective;
        r.base = baseName(t.base);
        r.label = conntest::baseLabel(t.base);
        r.connection = t.connection;
        // Progress goes straight to std::cerr rather than to the buffered streams, so it shows
        // while the command runs.
        one.work(t, one.options, r, progressMode(one.options.json), std::cerr);
        if (one.options.json)
            out << toJson(r).dump() << "\n";
        else
            writeText(r, out);
        return r.status;
    }
    return std::nullopt;
}

} // namespace vordex::cli
