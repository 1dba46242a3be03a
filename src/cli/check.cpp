#include "cli/check.h"

#include "common/erp.h"
#include "common/strutil.h"
#include "conntest/run.h"
#include "db/connection.h"
#include "db/conntext.h"
#include "db/fb/fb.h"
#include "db/provisioning.h"
#include "db/versions.h"
#include "diagnosis/diagnosis.h"
#include "diagnosis/settings.h"
#include "settings/toolconfig.h"

#include <chrono>
#include <exception>
#include <memory>

namespace vordex::cli {

namespace {

using conntest::Base;

// The result panel, as lines in memory.
class ConsoleView : public conntest::RunView {
public:
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clearLines() override { lines.clear(); }

    std::vector<std::string> lines;
};

// Installs the console boxes for one command and puts the default back.
class CommandBoxes {
public:
    CommandBoxes() : boxes_(std::make_shared<ConsoleBoxes>()) { setMessageBoxService(boxes_); }
    ~CommandBoxes() { setMessageBoxService(nullptr); }
    ConsoleBoxes& boxes() { return *boxes_; }

private:
    std::shared_ptr<ConsoleBoxes> boxes_;
};

} // namespace

std::vector<std::string> baseChoices() {
    std::vector<std::string> names;
    for (const conntest::BaseDef& d : conntest::kBaseTable)
        names.push_back(d.name);
    names.push_back(kAllBases);
    return names;
}

std::vector<Base> basesAskedFor(const std::string& name) {
    std::vector<Base> all;
    for (const conntest::BaseDef& d : conntest::kBaseTable) {
        if (d.name == name)
            return {d.base};
        all.push_back(d.base);
    }
    if (name == kAllBases)
        return all;
    const std::vector<std::string> names = baseChoices();
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " ou " : ", ") + names[i];
    throw UsageError("Base desconhecida: " + name + " (use " + list + ")");
}

std::string baseName(Base base) {
    return conntest::baseDef(base).name;
}

bool CheckResult::ok() const {
    for (const auto& b : bases)
        if (!b.ok)
            return false;
    return !bases.empty();
}

CheckResult runCheck(const CheckOptions& options) {
    Station station = loadStation(options.record);
    if (toolConfig().appPassword.empty())
        throw SettingsError(diagnosis::passwordNotConfigured());
    CheckResult r;
    r.effective = station.effective;

    TFDConnection connection;
    connection.setParams(conntest::connectionParams(toolConfig().appPassword));
    conntest::RunState state;
    const conntest::RunOptions runOptions{options.provision, options.record};

    for (const Base base : options.bases) {
        CommandBoxes boxes;
        ConsoleView view;
        BaseResult b;
        b.base = base;
        conntest::ConnectionTestRun run(station.fields, connection, view, state, runOptions);
        const auto start = std::chrono::steady_clock::now();
        try {
            b.ok = run.run(base);
            if (!b.ok) { // the client library was refused before loading
                b.error = boxes.boxes().shown.empty() ? "Biblioteca cliente recusada."
                                                      : boxes.boxes().shown[0].text;
                b.cause = diagnosis::libraryRefused(station.fields.edCaminhoDLL);
            }
        } catch (const std::exception& e) {
            b.error = e.what();
            b.cause = diagnosis::causeOfFailure(std::current_exception(), run.database(),
                                                station.fields.edCaminhoDLL);
        }
        b.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
        connection.close();
        b.connection = run.database();
        b.serverVersionText = run.versions().server;
        b.odsName = run.versions().structure;
        b.ods = run.versions().ods;
        b.serverCode = state.FsiglaCnxFireBird;
        b.lines = view.lines;
        for (const auto& m : boxes.boxes().shown) {
            if (b.ok && m.title == kAttentionTitle && m.icon == MsgIcon::Warning)
                b.warning = m.text;
            else if (!(!b.ok && m.text == b.error))
                b.messages.push_back(m.text);
        }
        r.bases.push_back(std::move(b));
    }
    return r;
}

void writeText(const CheckResult& r, std::ostream& out) {
    out << "Configuração: " << strutil::forTerminal(r.effective) << "\n";
    for (const auto& b : r.bases) {
        out << "\n" << conntest::baseLabel(b.base) << ": " << (b.ok ? "OK" : "FALHOU") << "\n";
        if (!b.connection.empty())
            out << "  Conexão: " << strutil::forTerminal(b.connection) << "\n";
        if (!b.serverVersionText.empty())
            out << "  Servidor: " << strutil::forTerminal(b.serverVersionText) << "\n";
        if (!b.odsName.empty())
            out << "  Base de dados: " << strutil::forTerminal(b.odsName)
                << (b.ods.empty() ? "" : " (ODS " + b.ods + ")") << "\n";
        out << "  Tempo: " << b.timeMs << " ms\n";
        if (b.warning)
            out << "  Aviso:\n" << strutil::forTerminal(*b.warning) << "\n";
        for (const auto& m : b.messages)
            out << "  Mensagem:\n" << strutil::forTerminal(m) << "\n";
        if (!b.ok)
            out << "  Erro:\n" << strutil::forTerminal(b.error) << "\n";
        if (!b.ok && b.cause)
            out << "  Causa (" << b.cause->code << "): " << strutil::forTerminal(b.cause->cause)
                << " " << strutil::forTerminal(b.cause->whatToDo) << "\n";
    }
}

Json toJson(const CheckResult& r) {
    Json bases = Json::array();
    for (const auto& b : r.bases) {
        Json lines = Json::array();
        for (const auto& l : b.lines)
            lines.push(l);
        Json messages = Json::array();
        for (const auto& m : b.messages)
            messages.push(strutil::withLineFeeds(m));
        bases.push(
            Json::object()
                .set("base", baseName(b.base))
                .set("label", conntest::baseLabel(b.base))
                .set("ok", b.ok)
                .set("connection", b.connection)
                .set("server_version", b.serverVersionText)
                .set("server_code", b.serverCode)
                .set("ods", b.ods)
                .set("ods_name", b.odsName)
                .set("warning", b.warning ? Json(strutil::withLineFeeds(*b.warning)) : Json())
                .set("elapsed_ms", b.timeMs)
                .set("error", b.ok ? Json() : Json(strutil::withLineFeeds(b.error)))
                .set("cause_code", b.ok || !b.cause ? Json() : Json(b.cause->code))
                .set("cause", b.ok || !b.cause ? Json() : Json(b.cause->cause))
                .set("action", b.ok || !b.cause ? Json() : Json(b.cause->whatToDo))
                .set("lines", lines)
                .set("messages", messages));
    }
    return Json::object()
        .set("command", "check")
        .set("settings", r.effective)
        .set("ok", r.ok())
        .set("bases", bases);
}

} // namespace vordex::cli
