/*
 * Reads the effective settings file without writing anything, runs the diagnosis of the chosen
 * bases on it, and turns the diagnoses into the diagnose command's JSON document. readSettings
 * records a failure to locate, check or read the file in the error and whatToDo of the Settings it
 * returns, and returns at once. Otherwise settingsOf builds the Settings from the fields it read.
 * runDiagnose copies the command's options into diagnosis::Options and passes them, with those
 * Settings, to diagnosis::run. toJson walks every diagnosis and its steps in order.
 */
#include "cli/diagnose.h"

#include "cli/check.h"
#include "cli/station.h"
#include "common/strutil.h"
#include "diagnosis/settings.h"
#include "station/load.h"

#include <exception>
#include <string>

namespace vordex::cli {

using conntest::Base;
using strutil::withLineFeeds;

// Every early return hands back a Settings that carries only the effective path found so far plus
// error and whatToDo. The diagnosis then receives a settings problem rather than default field
// values.
diagnosis::Settings readSettings() {
    diagnosis::Settings c;
    std::string error;
    c.effective = locateEffective(error);
    if (c.effective.empty()) {
        c.error = "Não foi possível localizar o arquivo de configuração: " + error;
        c.whatToDo = "Defina APPDATA (Terminal Services ligado em ZOLT.INI da pasta do "
                     "programa) ou desligue TERMINAL_SERVICES.";
        return c;
    }
    // A missing file, an unreadable file or one with no section and no key stops here. An empty
    // file passes on to the reading.
    if (const auto problem = fileProblem(c.effective)) {
        c.error = problem->error;
        c.whatToDo = problem->whatToDo;
        return c;
    }
    try {
        // The set of fields read is not used afterwards; only c.fields matters.
        station::FieldSet read;
        station::readFields(c.fields, read, c.effective);
    } catch (const std::exception& e) {
        c.error = std::string("Não foi possível ler a configuração: ") + e.what();
        c.whatToDo = "Verifique se o arquivo pode ser lido.";
        return c;
    }
    // On success the result comes from settingsOf and not from c, so c's error members stay unused
    // on this path.
    return diagnosis::settingsOf(c.fields, c.effective);
}

std::vector<Diagnosis> runDiagnose(const DiagnoseOptions& options) {
    diagnosis::Options o;
    o.bases = options.bases;
    o.networkBound = options.networkBound;
    return diagnosis::run(readSettings(), o);
}

namespace {
const char* stateJson(Step::State state) {
    switch (state) {
    case Step::State::Ok:
        return "ok";
    case Step::State::Failed:
        return "failed";
    case Step::State::NotTried:
        return "not_tried";
    case Step::State::Warning:
        return "warning";
    }
    // Reached only by a value outside the four listed states, which gives an empty status string.
    return "";
}

} // namespace

Json toJson(const std::vector<Diagnosis>& r) {
    Json diagnoses = Json::array();
    bool ok = true;
    for (const auto& d : r) {
        Json steps = Json::array();
        // Starts as JSON null and stays null when no step failed. When several steps failed, the
        // last failed step's id wins.
        Json stopped;
        for (const auto& p : d.steps) {
            const bool failed = p.state == Step::State::Failed;
            if (failed)
                stopped = p.id;
            // Members about a failure (code, cause, evidence, action) are null unless the step
            // failed. Evidence and code are also null when empty, target is null when empty, and
            // bound_ms is null unless boundMs is above zero.
            steps.push(Json::object()
                           .set("step", p.id)
                           .set("title", p.title)
                           .set("status", stateJson(p.state))
                           .set("result", p.result)
                           .set("target", p.target.empty() ? Json() : Json(p.target))
                           .set("code", failed && !p.code.empty() ? Json(p.code) : Json())
                           .set("cause", failed ? Json(withLineFeeds(p.cause)) : Json())
                           .set("evidence", failed && !p.evidence.empty()
                                                ? Json(withLineFeeds(p.evidence))
                                                : Json())
                           .set("action", failed ? Json(withLineFeeds(p.whatToDo)) : Json())
                           .set("bound_ms", p.boundMs > 0 ? Json(p.boundMs) : Json())
                           .set("elapsed_ms", p.timeMs));
        }
        // The top-level ok holds only while every diagnosis succeeded. An empty list gives ok true
        // with an empty diagnoses array.
        ok = ok && !d.failed();
        diagnoses.push(Json::object()
                           .set("base", baseName(d.base))
                           .set("label", conntest::baseLabel(d.base))
                           .set("connection", d.connection)
                           .set("ok", !d.failed())
                           .set("stopped_at", stopped)
                           .set("steps", steps));
    }
    return Json::object().set("command", "diagnose").set("ok", ok).set("diagnoses", diagnoses);
}

} // namespace vordex::cli
