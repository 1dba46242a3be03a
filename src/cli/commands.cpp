/*
 * Parses the vordex-cli command line with CLI11 and runs exactly one command: check, diagnose,
 * path, settings or one of the maintenance commands. The parser's labels, help and usage errors
 * are all in Portuguese. run builds the parser, attaches each command's exit codes as a help
 * footer, and parses. It then runs the parsed command inside a CommandFolder, which sets the
 * program folder for that command only. With --json, standard output always carries one JSON
 * document, also for parse errors, failures before the command can start and interruptions, which
 * writeInterrupted reports. A command that cannot start exits with 2, a failed base or step with
 * 1.
 */
#include "cli/commands.h"

#include "cli/check.h"
#include "cli/diagnose.h"
#include "cli/json.h"
#include "cli/maint.h"
#include "cli/station.h"
#include "common/strutil.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/pathcodes.h"
#include "settings/toolconfig.h"
#include "station/fields.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace vordex::cli {

namespace {

// The program folder named by --dir is in force for one command only; the
// command's reads parse each settings file once.
class CommandFolder {
public:
    // Only a non-empty --dir switches the program folder; active_ records that, so the destructor
    // clears only an override this object made.
    explicit CommandFolder(const std::string& dir) {
        if (!dir.empty())
            useProgramFolder(dir), active_ = true;
    }
    // The destructor body runs before reads_ is destroyed, so the folder override is cleared while
    // the read scope still exists.
    ~CommandFolder() {
        if (active_)
            platform::setProgramDirOverride("");
    }

private:
    bool active_ = false;
    IniReadScope reads_;
};

struct CommonOptions {
    std::string dir;
    bool json = false;
};

// Takes raw references so that the maintenance commands, which keep their own dir and json fields,
// can share the same options.
void commonOptions(CLI::App& cmd, std::string& dir, bool& json) {
    cmd.add_option("--dir", dir, "Pasta do programa (onde estão ZOLT.INI e vordex.conf)");
    cmd.add_flag("--json", json, "Saída em JSON, para scripts");
}

void commonOptions(CLI::App& cmd, CommonOptions& c) {
    commonOptions(cmd, c.dir, c.json);
}

// --base of check and diagnose: one of the names that basesAskedFor takes.
void baseOption(CLI::App& cmd, std::string& base, const std::string& description) {
    // IsMember refuses any name outside baseChoices() at parse time, and capture_default_str shows
    // the default in the help.
    cmd.add_option("--base", base, description)
        ->type_name("TEXTO")
        ->check(CLI::IsMember(baseChoices()))
        ->capture_default_str();
}

// Locates the effective settings file; an empty path means it could not be located, with the
// reason left in error. A file problem or a code that needs a non-numeric year becomes a
// SettingsError naming the code, which run reports with exit status 2.
int pathCommand(const CommonOptions& c, const std::string& code, std::ostream& out) {
    CommandFolder folder(c.dir);
    std::string error;
    const std::string effective = locateEffective(error);
    if (effective.empty())
        throw SettingsError("Não foi possível localizar o arquivo de configuração: " + error);
    if (const auto problem = fileProblem(effective))
        throw SettingsError(problem->error);
    SystemPath r;
    try {
        r = resolveSystemPath(readPathParameters(effective), code);
    } catch (const EConvertError& e) {
        // A value of the settings (the year) that the code needs is no number.
        throw SettingsError(std::string("O código ") + code +
                            " não pode ser resolvido: " + e.what());
    }
    // JSON gives folder_made as null when no folder was made; plain text prints only the path.
    if (c.json) {
        out << Json::object()
                   .set("command", "path")
                   .set("settings", effective)
                   .set("code", code)
                   .set("path", r.path)
                   .set("folder_made", r.folderMade.empty() ? Json() : Json(r.folderMade))
                   .dump()
            << "\n";
    } else {
        out << strutil::forTerminal(r.path) << "\n";
    }
    return 0;
}

int settingsCommand(const CommonOptions& c, std::ostream& out) {
    CommandFolder folder(c.dir);
    const Station e = loadStation(false);
    // The effective values, with the defaults of the window; [ZOLT_CIDADES]
    // repeats key names of [ZOLT], so its key is named with its section.
    std::vector<std::pair<std::string, std::string>> effectiveValues;
    // Keys of [ZOLT_CIDADES] are prefixed with the section name and a dot, so they cannot
    // overwrite the keys of [ZOLT] with the same name in the JSON object.
    for (const station::FieldDef& d : station::kFieldTable) {
        std::string name = d.key;
        if (std::string_view(d.section) == kSectionCidades)
            name = std::string(d.section) + "." + name;
        effectiveValues.emplace_back(name, station::valueText(d, e.fields));
    }
    // The sections of the effective file that hold fields, in the table's order.
    std::vector<std::string> sections;
    // Collects each section of the effective file once, in the order it first appears in the field
    // table; fields from other settings files add no section.
    for (const station::FieldDef& d : station::kFieldTable)
        if (d.file == station::SettingsFile::Effective &&
            std::find(sections.begin(), sections.end(), d.section) == sections.end())
            sections.emplace_back(d.section);
    const ToolConfig cfg = toolConfig();
    const IniFile ini(e.effective);
    // Password keys are shown as eight asterisks in both the JSON and the text output of the raw
    // sections.
    auto shown = [](const std::string& key, const std::string& value) {
        return isPasswordKey(key) ? std::string("********") : value;
    };

    if (c.json) {
        Json values = Json::object();
        for (const auto& [k, v] : effectiveValues)
            values.set(k, v);
        Json file = Json::object();
        for (const std::string& s : sections) {
            Json keys = Json::object();
            // In JSON an empty section still appears, as an empty object; the text output skips
            // it.
            for (const auto& [k, v] : ini.readSection(s))
                keys.set(k, shown(k, v));
            file.set(s, std::move(keys));
        }
        out << Json::object()
                   .set("command", "settings")
                   .set("installation_file", e.installation)
                   .set("settings", e.effective)
                   .set("effective", std::move(values))
                   .set("file", std::move(file))
                   .set("app_password_configured", !cfg.appPassword.empty())
                   .set("admin_password_configured", !cfg.adminPassword.empty())
                   .dump()
            << "\n";
        return 0;
    }
    out << "Arquivo de instalação: " << strutil::forTerminal(e.installation) << "\n";
    out << "Arquivo efetivo: " << strutil::forTerminal(e.effective) << "\n";
    out << "\nValores efetivos (com os padrões do Vordex):\n";
    for (const auto& [k, v] : effectiveValues)
        out << "  " << k << " = " << strutil::forTerminal(v) << "\n";
    for (const std::string& s : sections) {
        const auto values = ini.readSection(s);
        if (values.empty())
            continue;
        out << "\n[" << s << "]\n";
        for (const auto& [k, v] : values)
            out << "  " << strutil::forTerminal(k) << " = " << strutil::forTerminal(shown(k, v))
                << "\n";
    }
    // Only whether each password is set is reported, never its value.
    out << "\nSenha da conta do sistema: "
        << (cfg.appPassword.empty() ? "não configurada" : "configurada") << "\n";
    out << "Senha do administrador: "
        << (cfg.adminPassword.empty() ? "não configurada" : "configurada") << "\n";
    return 0;
}

// With --json, standard output holds one JSON document whatever happens: an
// argument "--json" before any "--" asks for it, also when the arguments
// cannot be parsed.
bool asksForJson(const std::vector<std::string>& args) {
    // Everything after "--" is an argument, not an option, so a "--json" there does not ask for
    // JSON.
    for (const auto& a : args) {
        if (a == "--")
            return false;
        if (a == "--json")
            return true;
    }
    return false;
}

// The subcommand named on the command line, as far as the parser came; null
// when none.
Json commandOf(const CLI::App& app) {
    // The first subcommand only; it stays null when the parse stopped before reaching one.
    const auto commands = app.get_subcommands();
    return commands.empty() ? Json() : Json(commands.front()->get_name());
}

// The error object that stands for the whole output of a command that could
// not start.
void writeJsonError(const Json& command, const char* code, const std::string& message,
                    std::ostream& out) {
    // The document is {"command", "ok": false, "error": {"code", "message"}}, with the message's
    // line breaks made plain line feeds.
    out << Json::object()
               .set("command", command)
               .set("ok", false)
               .set(
                   "error",
                   Json::object().set("code", code).set("message", strutil::withLineFeeds(message)))
               .dump()
        << "\n";
}

// A command that could not start: its message on standard error and, with
// --json, the error object on standard output. Exit status 2.
int commandFailure(const Json& command, const char* code, const std::string& message, bool json,
                   std::ostream& out, std::ostream& err) {
    // The message always goes to standard error; the JSON object is added only when JSON was asked
    // for.
    err << "vordex-cli: " << strutil::forTerminal(message) << "\n";
    if (json)
        writeJsonError(command, code, message, out);
    return 2;
}

// The parser's texts in the tool's language.
constexpr const char* kOptionsGroup = "Opções";
constexpr const char* kCommandsGroup = "Comandos";
constexpr const char* kHelpDescription = "Mostra esta ajuda e sai";
constexpr const char* kMoreHelp = "Execute com --help para mais informações.";

// Replaces CLI11's built-in English labels in the help with Portuguese ones.
std::shared_ptr<CLI::Formatter> portugueseFormatter() {
    auto f = std::make_shared<CLI::Formatter>();
    const std::pair<const char*, const char*> labels[] = {
        {"Usage", "Uso"},
        {"OPTIONS", "OPÇÕES"},
        {"SUBCOMMAND", "COMANDO"},
        {"SUBCOMMANDS", "COMANDOS"},
        {"REQUIRED", "OBRIGATÓRIO"},
        {"Positionals", "Argumentos"},
        {"TEXT", "TEXTO"},
        {"INT", "INTEIRO"},
        {"Env", "Variável"},
        {"Needs", "Precisa de"},
        {"Excludes", "Exclui"},
    };
    for (const auto& [english, portuguese] : labels)
        f->label(english, portuguese);
    return f;
}

// ---- usage errors in Portuguese ----------------------------------------------
// Made from the kind of the parser's error and what the parse left in the
// commands and their options, never from the parser's own (English) words.

std::string joined(const std::vector<std::string>& items, const char* between) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : between) + item;
    return text;
}

// The command the parse reached: the last subcommand named, or the program.
CLI::App& commandReached(CLI::App& app) {
    // Follows the last subcommand down each level, so nested commands reach the deepest one that
    // was named.
    const auto subs = app.get_subcommands();
    return subs.empty() ? app : commandReached(*subs.back());
}

// The checks of an option, in order.
std::vector<CLI::Validator*> checksOf(CLI::Option& option) {
    // get_validator(i) throws OptionNotFound once the index passes the last check; that ends the
    // loop with every check collected.
    std::vector<CLI::Validator*> checks;
    try {
        for (int i = 0;; ++i)
            checks.push_back(option.get_validator(i));
    } catch (const CLI::OptionNotFound&) {
    }
    return checks;
}

// A value that a check of its option refused: a set ("{a,b}") names its
// members, a range its bounds ("de 1 a 120").
std::optional<std::string> refusedValue(CLI::App& cmd) {
    // Runs each check on a copy, because a validator may change its argument; an empty return
    // means the value was accepted. For example, "--timeout 500" fails the range whose description
    // is "de 1 a 120" and gives "--timeout: Valor 500 fora do intervalo de 1 a 120".
    for (CLI::Option* o : cmd.get_options())
        for (CLI::Validator* check : checksOf(*o))
            for (const std::string& value : o->results()) {
                std::string v = value;
                if ((*check)(v).empty())
                    continue;
                const std::string allowed = check->get_description();
                if (!allowed.empty() && allowed.front() == '{')
                    return o->get_name() + ": " + value + " não está em " + allowed;
                return o->get_name() + ": Valor " + value + " fora do intervalo " + allowed;
            }
    return std::nullopt;
}

// The option of `cmd` named last on the command line.
CLI::Option* optionNamedLast(CLI::App& cmd, const std::vector<std::string>& args) {
    // Walks the arguments from the end and skips positionals (options with no long or short name),
    // so the latest named option wins.
    for (auto a = args.rbegin(); a != args.rend(); ++a)
        for (CLI::Option* o : cmd.get_options())
            if (!o->get_lnames().empty() || !o->get_snames().empty())
                if (o->check_name(*a))
                    return o;
    return nullptr;
}

std::string usageError(CLI::App& app, const CLI::Error& e, const std::vector<std::string>& args) {
    CLI::App& cmd = commandReached(app);
    // With no subcommand, the missing command is what require_subcommand(1) found; otherwise the
    // first required option with no value is named.
    if (dynamic_cast<const CLI::RequiredError*>(&e)) {
        if (app.get_subcommands().empty())
            return "Indique um comando: check, diagnose, path, settings, backup, restore, sweep, "
                   "analyze, script ou processes";
        for (CLI::Option* o : cmd.get_options())
            if (o->get_required() && o->count() == 0)
                return o->get_name() + " é obrigatório";
    } else if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        // Named last first, as the parser lists them.
        auto extras = app.remaining(true);
        // The parser lists leftover arguments last-named first; reversing restores command-line
        // order.
        std::reverse(extras.begin(), extras.end());
        return (extras.size() > 1 ? "Argumentos não esperados: " : "Argumento não esperado: ") +
               joined(extras, " ");
    } else if (dynamic_cast<const CLI::ValidationError*>(&e) ||
               dynamic_cast<const CLI::ConversionError*>(&e)) {
        if (auto refused = refusedValue(cmd))
            return *refused;
        // A text takes any value: the value refused is another type's.
        for (CLI::Option* o : cmd.get_options())
            if (o->count() > 0 && o->get_type_name() != "TEXT")
                return "Valor inválido: " + o->get_name() + " = " + joined(o->results(), ",");
    } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        // Compares the minimum number of values the option expects with how many it received, with
        // its own wording when none were given.
        if (CLI::Option* o = optionNamedLast(cmd, args)) {
            const int wanted = o->get_items_expected_min();
            const auto got = o->count();
            if (got == 0)
                return o->get_name() + ": " + std::to_string(wanted) + " valor obrigatório ausente";
            return o->get_name() + ": esperado(s) " + std::to_string(wanted) + ", recebido(s) " +
                   std::to_string(got);
        }
    }
    // Any other error kind, or a case where none of the searches above found anything, gets this
    // generic text.
    return "Uso incorreto do comando.";
}

// Exit codes, as each command's help lists them.
constexpr const char* kExitCodesTitle = "Códigos de saída:";
constexpr const char* kExitUsage =
    "  2  uso incorreto, configuração que não serve ou erro que impede o comando";

// Every command, ended by a termination request (its status is the signal's).
constexpr const char* kExitEnded = "  129  o terminal foi fechado (SIGHUP)\n"
                                   "  130  interrompido por Ctrl-C (SIGINT)\n"
                                   "  143  encerrado por SIGTERM";

// The command's own lines come first, then the shared status 2 line and the signal statuses, so
// every help page ends with the same codes.
std::string exitCodes(const std::vector<const char*>& lines) {
    std::string text = kExitCodesTitle;
    for (const char* line : lines)
        text += std::string("\n") + line;
    return text + "\n" + kExitUsage + "\n" + kExitEnded;
}

// The command named on the command line (the first known name before any
// "--"), for an end that came before or during the parse.
Json commandNamed(const std::vector<std::string>& args) {
    // Returns the first known command name before any "--". It reads the raw arguments because an
    // interruption can come before the parser has named a command.
    for (const auto& a : args) {
        if (a == "--")
            break;
        for (const char* name : {"check", "diagnose", "path", "settings"})
            if (a == name)
                return Json(name);
        for (const char* name : kMaintenanceCommandNames)
            if (a == name)
                return Json(name);
    }
    return Json();
}

// Help of `cmd` in Portuguese: options and commands under Portuguese titles,
// the exit codes below.
void portugueseHelp(CLI::App& cmd, const std::string& codes) {
    // An empty filter returns every option and subcommand, including the help flag, so all of them
    // move under the Portuguese group titles.
    for (CLI::Option* o : cmd.get_options({}))
        o->group(kOptionsGroup);
    for (CLI::App* sub : cmd.get_subcommands({}))
        sub->group(kCommandsGroup);
    cmd.footer(codes);
}

} // namespace

void writeInterrupted(const std::vector<std::string>& args, int status, std::ostream& out,
                      std::ostream& err) {
    // Any status other than the SIGINT or SIGHUP codes is reported as SIGTERM.
    const char* why = status == platform::kExitSigInt ? "Interrompido por Ctrl-C (SIGINT)."
                      : status == platform::kExitSigHup
                          ? "Encerrado: o terminal foi fechado (SIGHUP)."
                          : "Encerrado por SIGTERM.";
    err << "vordex-cli: " << why << "\n";
    if (asksForJson(args))
        writeJsonError(commandNamed(args), "interrupted", why, out);
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"vordex-cli: verifica e diagnostica a conexão de uma estação com as bases do "
                 "ZOLT.",
                 "vordex-cli"};
    // Exactly one subcommand: both the minimum and the maximum are 1.
    app.require_subcommand(1);
    app.formatter(portugueseFormatter());
    app.set_help_flag("-h,--help", kHelpDescription);
    // Every parse failure shows the Portuguese message built from what the parse reached, followed
    // by the hint about --help.
    app.failure_message([&app, &args](const CLI::App*, const CLI::Error& e) {
        return usageError(app, e, args) + "\n" + kMoreHelp + "\n";
    });

    CommonOptions check;
    std::string checkBase = kAllBases;
    bool provision = false, record = false;
    auto* cmdCheck = app.add_subcommand(
        "check", "Testa a conexão de cada base, como o botão Testar Conexão (só lê, por padrão)");
    commonOptions(*cmdCheck, check);
    baseOption(*cmdCheck, checkBase, "Base a testar");
    cmdCheck->add_flag("--provision", provision,
                       "Cria a conta do sistema no servidor quando falta, como o botão");
    cmdCheck->add_flag("--save", record,
                       "Grava o que o botão grava (fotos, versões da TABDEF). Sem ele, check "
                       "deixa de fora a configuração das fotos, que o botão faz na primeira "
                       "conexão lendo a tabela PARAMPATRI da base: numa base sem PARAMPATRI o "
                       "botão falha e check passa");

    CommonOptions diagnose;
    // diagnose defaults to the data base alone, while check defaults to every base.
    std::string diagnoseBase = baseName(conntest::Base::Dados);
    // In whole seconds on the command line; the default is the diagnosis's own.
    int networkBound = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(DiagnoseOptions{}.networkBound).count());
    auto* cmdDiag = app.add_subcommand(
        "diagnose", "Diagnostica a conexão passo a passo e para no primeiro que falha");
    commonOptions(*cmdDiag, diagnose);
    baseOption(*cmdDiag, diagnoseBase, "Base a diagnosticar");
    cmdDiag
        ->add_option("--timeout", networkBound,
                     "Limite, em segundos, dos passos de nome, eco e porta")
        ->type_name("INTEIRO")
        ->check(CLI::Range(1, 120).description("de 1 a 120"))
        ->capture_default_str();

    CommonOptions path;
    std::string code;
    auto* cmdPath =
        app.add_subcommand("path", "Mostra o caminho de um código de caminho (D, B, BK, TD...)");
    commonOptions(*cmdPath, path);
    cmdPath->add_option("CODIGO", code, "Código de caminho")->required();

    CommonOptions settings;
    auto* cmdSettings = app.add_subcommand(
        "settings", "Mostra o arquivo de configuração efetivo e seus valores (nunca senhas)");
    commonOptions(*cmdSettings, settings);

    // The maintenance commands get callbacks so they share the common options, the Portuguese help
    // with exit codes, and a CommandFolder for their own run.
    MaintenanceCommands maintenance(
        app, {[](CLI::App& cmd, std::string& dir, bool& json) { commonOptions(cmd, dir, json); },
              [](CLI::App& cmd, const std::vector<const char*>& codes) {
                  portugueseHelp(cmd, exitCodes(codes));
              },
              [](const std::string& dir) { return std::make_shared<CommandFolder>(dir); }});

    const char* kExitFailedBase = "  1  uma base não conectou";
    const char* kExitFailedStep = "  1  um passo falhou (a causa e o que fazer são mostrados)";
    portugueseHelp(app, exitCodes({"  0  o comando terminou bem",
                                   "  1  check: uma base não conectou; diagnose: um passo falhou; "
                                   "manutenção: a operação falhou",
                                   "  3  restore: a base está em uso por outras conexões"}));
    portugueseHelp(*cmdCheck, exitCodes({"  0  todas as bases conectaram", kExitFailedBase}));
    portugueseHelp(*cmdDiag, exitCodes({"  0  todos os passos passaram", kExitFailedStep}));
    portugueseHelp(*cmdPath, exitCodes({"  0  o caminho foi mostrado"}));
    portugueseHelp(*cmdSettings, exitCodes({"  0  a configuração foi mostrada"}));

    const bool json = asksForJson(args);
    // CLI11's parse of a vector of strings expects the arguments in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Without JSON, app.exit prints the help or the error itself. Help returns 0; any other
        // parse error becomes status 2.
        if (!json)
            return app.exit(e, out, err) == 0 ? 0 : 2;
        // The parser's own text (help, or the error and its hint) goes where
        // it would; standard output gets the document that stands for it.
        std::ostringstream text;
        // With JSON, the parser's text goes into a buffer. An error gives the usage error
        // document; help is wrapped in a document with a "help" field and exits with 0.
        if (app.exit(e, text, err) != 0) {
            writeJsonError(commandOf(app), "usage", usageError(app, e, args), out);
            return 2;
        }
        out << Json::object().set("command", commandOf(app)).set("help", text.str()).dump() << "\n";
        return 0;
    }

    // Only one subcommand can be parsed, so the order of these checks only chooses which branch
    // runs. Each branch opens its own CommandFolder, so --dir applies to that command only.
    try {
        if (cmdCheck->parsed()) {
            CommandFolder folder(check.dir);
            const CheckResult r = runCheck({basesAskedFor(checkBase), provision, record});
            if (check.json)
                out << toJson(r).dump() << "\n";
            else
                writeText(r, out);
            return r.ok() ? 0 : 1;
        }
        if (cmdDiag->parsed()) {
            CommandFolder folder(diagnose.dir);
            DiagnoseOptions o;
            o.bases = basesAskedFor(diagnoseBase);
            o.networkBound = std::chrono::seconds(networkBound);
            const auto r = runDiagnose(o);
            if (diagnose.json)
                out << toJson(r).dump() << "\n";
            else
                writeText(r, out);
            // Exit status 1 when any diagnosis step failed, otherwise 0.
            return std::any_of(r.begin(), r.end(), [](const Diagnosis& d) { return d.failed(); })
                       ? 1
                       : 0;
        }
        if (cmdPath->parsed())
            return pathCommand(path, code, out);
        // A status from the maintenance commands ends the run here; when there is none, settings
        // is the only command left that can have been parsed.
        if (const auto status = maintenance.run(out, err))
            return *status;
        return settingsCommand(settings, out);
    } catch (const UsageError& e) {
        // A UsageError keeps its own code in the JSON error; any other exception is reported with
        // the code "error". Both exit with status 2.
        return commandFailure(commandOf(app), e.code(), e.what(), json, out, err);
    } catch (const std::exception& e) {
        return commandFailure(commandOf(app), "error", e.what(), json, out, err);
    }
}

} // namespace vordex::cli
