#include "cleanup/rule.h"

#include "common/strutil.h"
#include "platform/platform.h"
#include "settings/location.h"
#include "settings/toolconfig.h"

#include <algorithm>

namespace vordex::cleanup {

using strutil::trim;
using strutil::upperAscii;

namespace {

bool temQuebraDeLinha(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A batch line names the folder itself, not "folder/": for a link at the end
// the link is what goes.
std::string semSeparadorFinal(std::string pasta) {
    while (pasta.size() > 1 && (pasta.back() == '\\' || pasta.back() == '/'))
        pasta.pop_back();
    return pasta;
}

} // namespace

RegraPasta regraDoProcesso(const std::string& pastaUsrWin, const std::string& compPastaUsrWin) {
    RegraPasta r;
    r.pastaUsrWin = pastaUsrWin;
    r.compPastaUsrWin = compPastaUsrWin;
    const std::string fabricante = upperAscii(trim(toolConfig().makerDomain));
    r.dominioFabricante =
        !fabricante.empty() && upperAscii(trim(getVariavelAmbiente("USERDOMAIN"))) == fabricante;
    r.pastaPrograma = platform::programDir();
    r.separadorPrograma = platform::pathSeparator();
    return r;
}

std::string pastaCidade(const std::string& pastaPrograma, char separador) {
    std::string pasta = pastaPrograma;
    std::replace(pasta.begin(), pasta.end(), ' ', '_');
    pasta = trim(pasta);
    std::vector<std::string> partes;
    std::string::size_type inicio = 0;
    for (;;) {
        const auto fim = pasta.find(separador, inicio);
        partes.push_back(pasta.substr(inicio, fim - inicio));
        if (fim == std::string::npos)
            break;
        inicio = fim + 1;
    }
    if (partes.size() > 2)
        return trim(partes[partes.size() - 3]);
    return {};
}

std::string pastaSistemaUsuario(const RegraPasta& regra, const std::string& nome) {
    std::string p = regra.pastaUsrWin + trim(nome) + regra.compPastaUsrWin;
    if (trim(p).empty())
        return p;
    const std::string s = p.find('/') != std::string::npos ? "/" : "\\";
    p += s + "Tavrosel" + s;
    if (regra.dominioFabricante) {
        if (const std::string cidade = pastaCidade(regra.pastaPrograma, regra.separadorPrograma);
            !cidade.empty())
            p += cidade + s;
    }
    return p + "ZOLT_8" + s;
}

std::optional<std::vector<std::string>>
partesAbaixo(const std::string& base, const std::string& pasta, const std::string& separadores) {
    if (base.empty() || separadores.find(base.back()) == std::string::npos ||
        pasta.compare(0, base.size(), base) != 0)
        return std::nullopt;
    std::vector<std::string> partes;
    std::string parte;
    for (std::size_t i = base.size(); i <= pasta.size(); ++i) {
        if (i == pasta.size() || separadores.find(pasta[i]) != std::string::npos) {
            if (!parte.empty())
                partes.push_back(parte);
            parte.clear();
        } else {
            parte += pasta[i];
        }
    }
    if (partes.empty())
        return std::nullopt;
    return partes;
}

std::optional<std::string> linhaLoteCmd(std::string pasta) {
    pasta = semSeparadorFinal(std::move(pasta));
    if (temQuebraDeLinha(pasta) || pasta.find('"') != std::string::npos)
        return std::nullopt;
    std::string dobrado;
    for (char c : pasta) {
        dobrado += c;
        if (c == '%')
            dobrado += '%';
    }
    return "RD \"" + dobrado + "\" /s /q";
}

std::optional<std::string> linhaLoteSh(std::string pasta) {
    pasta = semSeparadorFinal(std::move(pasta));
    if (temQuebraDeLinha(pasta))
        return std::nullopt;
    std::string citado = "'";
    for (char c : pasta) {
        if (c == '\'')
            citado += "'\\''";
        else
            citado += c;
    }
    return "rm -rf -- " + citado + "'";
}

std::string interpretadorCmd(const std::string& pastaPrograma,
                             const std::function<bool(const std::string&)>& existePasta) {
    const std::string d = trim(pastaPrograma.substr(0, 2));
    if (existePasta(d + "\\Windows\\System32"))
        return d + "\\Windows\\System32\\cmd.exe";
    return "C:\\Windows\\System32\\cmd.exe";
}

} // namespace vordex::cleanup
