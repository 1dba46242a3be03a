/*
 * Runs the connection test of each chosen base from the terminal, turns every test outcome into a
 * BaseResult, and writes the results as text or as one JSON document. Base names come from
 * conntest::kBaseTable, so the table's order is both the order of "all" and the order of the names
 * offered on the command line. runCheck loads the station, requires the application password, and
 * hands the bases to conntest::testBases. For each outcome it pulls out the error text, the cause,
 * the version details and the boxes shown. writeText and toJson only read the finished
 * CheckResult.
 */
#include "cli/check.h"

#include "common/erp.h"
#include "common/strutil.h"
#include "conntest/bases.h"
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

using conntest::Base;

// Names in table order with "all" last; used both to validate --base and to list the choices in
// the unknown-name error.
std::vector<std::string> baseChoices() {
    std::vector<std::string> names;
    for (const conntest::BaseDef& d : conntest::kBaseTable)
        names.push_back(d.name);
    names.push_back(kAllBases);
    return names;
}

// A matching table name returns that single base at once; the loop gathers every base along the
// way, so "all" yields the whole table in its order.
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

// Fails if any base failed, and also when no base was tested at all, so an empty result never
// counts as success.
bool CheckResult::ok() const {
    for (const auto& b : bases)
        if (!b.ok)
            return false;
    return !bases.empty();
}

CheckResult runCheck(const CheckOptions& options) {
    // The record flag is passed on to the station load. The password check comes before any base
    // is tried, so a missing password stops the run without a single connection attempt.
    Station station = loadStation(options.record);
    if (toolConfig().appPassword.empty())
        throw SettingsError(diagnosis::passwordNotConfigured());
    CheckResult r;
    r.effective = station.effective;

    // The connection parameters are built from the application password; provision and record go
    // through as the run's options.
    const std::vector<conntest::BaseOutcome> outcomes = conntest::testBases(
        station.fields, options.bases, conntest::connectionParams(toolConfig().appPassword),
        {options.provision, options.record});
    const std::string& clientLibrary = station.fields.edCaminhoDLL;
    for (const conntest::BaseOutcome& o : outcomes) {
        BaseResult b;
        b.base = o.base;
        b.ok = o.ok;
        // The stored exception is rethrown only to read its what() text; the cause is then worked
        // out from the same exception, the database and the client library path.
        if (o.failure) {
            try {
                std::rethrow_exception(o.failure);
            } catch (const std::exception& e) {
                b.error = e.what();
            }
            b.cause = diagnosis::causeOfFailure(o.failure, o.database, clientLibrary);
        } else if (!o.ok) { // the client library was refused before loading
            b.error = o.boxes.empty() ? "Biblioteca cliente recusada." : o.boxes[0].text;
            b.cause = diagnosis::libraryRefused(clientLibrary);
        }
        b.timeMs = o.elapsed.count();
        b.connection = o.database;
        b.serverVersionText = o.versions.server;
        b.odsName = o.versions.structure;
        b.ods = o.versions.ods;
        b.serverCode = o.serverCode;
        b.lines = o.lines;
        // Sorting the boxes. On success, a warning-icon box with the attention title becomes the
        // warning, and the last such box wins. On failure, a box whose text equals the error is
        // dropped so it is not shown twice. Every other box goes to messages.
        for (const auto& m : o.boxes) {
            if (b.ok && m.title == kAttentionTitle && m.icon == MsgIcon::Warning)
                b.warning = m.text;
            else if (!(!b.ok && m.text == b.error))
                b.messages.push_back(m.text);
        }
        r.bases.push_back(std::move(b));
    }
    return r;
}

// Optional lines (connection, server, database, warning) appear only when present. Error and cause
// appear only for failed bases. Every text goes through forTerminal.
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

// Every key is always present, and missing values are JSON null. Examples are the warning when
// there is none, the error on success, and the three cause fields when the base passed or no cause
// was found. Multi-line texts go through withLineFeeds; the panel lines are pushed unchanged.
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
    // The top-level "ok" is r.ok(), so a run that tested no base reports false.
    return Json::object()
        .set("command", "check")
        .set("settings", r.effective)
        .set("ok", r.ok())
        .set("bases", bases);
}

} // namespace vordex::cli
