/*
 * Builds the Settings a diagnosis runs on from station fields already at hand. It adds a login
 * error and its remedy when the tool's configuration cannot be read or has no password for the
 * system account. It also renders the report as text, either finished or with the current base's
 * closing line replaced by an in-progress marker.
 */
#include "diagnosis/settings.h"

#include "settings/toolconfig.h"

#include <exception>
#include <sstream>

namespace vordex::diagnosis {

std::string passwordNotConfigured() {
    return "A senha da conta do sistema não está configurada (AppPassword em vordex.conf ou "
           "VORDEX_APP_PASSWORD).";
}

Settings settingsOf(const station::StationFields& fields, const std::string& effective) {
    Settings c;
    // ok stays true even when the configuration fails: only the steps that log in are stopped,
    // through loginError.
    c.ok = true;
    c.effective = effective;
    c.fields = fields;
    ToolConfig cfg;
    try {
        cfg = toolConfig();
    } catch (const std::exception& e) {
        c.loginError = std::string("Não foi possível ler a configuração do Vordex: ") + e.what();
        c.loginWhatToDo = "Verifique se vordex.conf, na pasta do programa, pode ser lido.";
        return c;
    }
    if (cfg.appPassword.empty()) {
        c.loginError = passwordNotConfigured();
        c.loginWhatToDo = "Informe AppPassword na seção [Vordex] de vordex.conf, na pasta do "
                          "programa, ou a variável VORDEX_APP_PASSWORD.";
    }
    return c;
}

std::string progressText(const std::vector<Diagnosis>& done, const Diagnosis& current) {
    std::ostringstream out;
    writeText(done, out);
    std::ostringstream partial;
    writeText(current, partial);
    std::string text = partial.str();
    // The closing line says how the base ended: not known yet.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Cuts the partial block after its second-to-last line break, dropping the closing line; with
    // no line break left the whole block goes and only the marker is written.
    const auto last = text.rfind('\n');
    text = text.substr(0, last == std::string::npos ? 0 : last + 1);
    out << text << "  Em andamento...\n";
    return out.str();
}

std::string reportText(const std::vector<Diagnosis>& r) {
    std::ostringstream out;
    writeText(r, out);
    return out.str();
}

} // namespace vordex::diagnosis
