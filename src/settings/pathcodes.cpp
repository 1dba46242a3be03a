#include "settings/pathcodes.h"

#include "common/strutil.h"
#include "errors/convert.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"

#include <climits>
#include <optional>

namespace vordex {

using strutil::trim;
using strutil::upperAscii;

namespace {

// The values a code is built from, after the fallbacks between the settings.
struct Valores {
    std::string A, S, SF, ST, CD, CF, DS, CT, DT, DF, PCD, PDS, PDT;
    std::string SS, LS;
};

// Everything up to the first "ZOLT_8" (any case) followed by "ZOLT_8"; the
// whole path when it holds none.
std::string prefixoProduto(const std::string& path) {
    static const std::string produto = "ZOLT_8";
    for (std::size_t i = 0; i + produto.size() <= path.size(); ++i)
        if (upperAscii(path.substr(i, produto.size())) == produto)
            return path.substr(0, i) + produto;
    return path;
}

Valores valores(const ParametrosCaminho& p) {
    Valores v;
    v.A = p.ano;
    v.S = p.servidor;
    v.SF = p.servidorFotos;
    v.ST = p.servidorTabdef.empty() ? p.servidor : p.servidorTabdef;
    v.CD = p.caminhoBaseDados;
    v.CF = p.caminhoBaseFotos;
    v.DS = p.diretorioServidor;
    v.PCD = prefixoProduto(v.CD);
    v.CT = p.caminhoBaseDadosTabdef.empty() ? v.PCD : p.caminhoBaseDadosTabdef;
    v.DT = trim(p.diretorioServidorTabdef).empty() ? v.DS : p.diretorioServidorTabdef;
    v.DF = trim(p.diretorioServidorFotos).empty() ? v.DS : p.diretorioServidorFotos;
    v.PDS = prefixoProduto(v.DS);
    v.PDT = prefixoProduto(v.DT);
    v.SS = p.soServidor == "LINUX" ? "/" : "\\";
    v.LS = std::string(1, p.separadorLocal);
    return v;
}

// X, then s unless X already ends with it.
std::string comSeparador(const std::string& x, const std::string& s) {
    return (!x.empty() && x.back() == s.back()) ? x : x + s;
}

std::string ano(const Valores& v, int offset) {
    return std::to_string(static_cast<long long>(strutil::strToInt(v.A)) + offset);
}

// The year of a two-letter family: A + sign * n, or A + sign * 1 without a suffix.
std::string anoComSufixo(const Valores& v, const std::string& codigo, int sign) {
    const std::string sufixo = codigo.substr(2);
    const int n = sufixo.empty() ? 1 : strutil::strToInt(sufixo);
    return std::to_string(static_cast<long long>(strutil::strToInt(v.A)) +
                          sign * static_cast<long long>(n));
}

// "B2A" to "B5A" (up to `ultimo`), characters after the third ignored: the offset.
std::optional<int> anosAtras(const std::string& codigo, char ultimo) {
    if (codigo.size() >= 3 && codigo[0] == 'B' && codigo[2] == 'A' && codigo[1] >= '2' &&
        codigo[1] <= ultimo)
        return codigo[1] - '0';
    return std::nullopt;
}

bool ehFdb(const std::string& caminho) {
    const auto sep = caminho.find_last_of("\\/:");
    const auto dot = caminho.rfind('.');
    const bool temExtensao = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    return temExtensao && upperAscii(trim(caminho.substr(dot))) == ".FDB";
}

std::string fotos(const Valores& v) {
    return ehFdb(v.CF) ? v.CF : v.CF + "FOTOS" + v.SS + "ZOLTFOTOS.FDB";
}

CaminhoSistema modoServidor(const Valores& v, const std::string& c) {
    const std::string& LS = v.LS;
    const std::string& SS = v.SS;
    const std::string base = v.S + ":" + v.CD + "ARQ";
    const std::string dados = v.DS + "ARQ" + v.A + LS;
    const std::string first2 = c.substr(0, 2);
    auto so = [](std::string path) { return CaminhoSistema{std::move(path), {}}; };
    auto feita = [](std::string path) { return CaminhoSistema{path, path}; };

    if (c == "D")
        return so(dados);
    if (c == "DF")
        return so(v.DF + "FOTOS" + LS);
    if (c == "B")
        return so(base + v.A + SS);
    if (c == "BF")
        return so(v.SF + ":" + fotos(v));
    if (first2 == "DA")
        return so(v.DS + "ARQ" + anoComSufixo(v, c, -1) + LS);
    if (first2 == "DS")
        return so(v.DS + "ARQ" + anoComSufixo(v, c, +1) + LS);
    if (first2 == "BA")
        return so(base + anoComSufixo(v, c, -1) + SS);
    if (first2 == "BP" || first2 == "BS")
        return so(base + anoComSufixo(v, c, +1) + SS);
    if (auto k = anosAtras(c, '5'))
        return so(base + ano(v, -*k) + SS);
    if (c == "TD")
        return feita(comSeparador(v.PDT, LS) + "TABDEF" + LS);
    if (c == "TB")
        return so(v.ST + ":" + comSeparador(v.CT, SS) + "TABDEF" + SS);
    if (c == "BK")
        return so(v.CD + "ARQ" + v.A + SS);
    if (c == "BKF")
        return so(fotos(v));
    if (c == "BKA")
        return so(v.CD + "ARQ" + ano(v, -1) + SS);
    if (c == "BKT")
        return so(v.CD + "ARQ" + v.A + SS + "TEMP" + SS);
    if (c == "BKAD")
        return feita(dados + "BCK" + LS);
    if (c == "BKAB")
        return {v.CD + "ARQ" + v.A + LS + "BCK" + LS, dados + "BCK" + LS};
    if (c == "AP")
        return so(v.DS);
    if (c == "TPD")
        return feita(dados + "TEMP" + LS);
    if (c == "TPB")
        return {v.CD + "ARQ" + v.A + LS + "TEMP" + LS, dados + "TEMP" + LS};
    if (c == "DE")
        return feita(dados + "EXPORTA" + LS);
    if (c == "DI")
        return feita(dados + "IMPORTA" + LS);
    if (c == "RTM")
        return feita(v.DS + "RTM" + LS);
    if (c == "EXE")
        return so(comSeparador(v.PDS, LS));
    return {};
}

CaminhoSistema modoLocal(const Valores& v, const std::string& c) {
    const std::string& SS = v.SS;
    const std::string dados = v.CD + "ARQ" + v.A + SS;
    const std::string first2 = c.substr(0, 2);
    auto so = [](std::string path) { return CaminhoSistema{std::move(path), {}}; };
    auto feita = [](std::string path) { return CaminhoSistema{path, path}; };

    if (c == "B" || c == "D" || c == "BK")
        return so(dados);
    if (first2 == "BA" || first2 == "DA")
        return so(v.CD + "ARQ" + anoComSufixo(v, c, -1) + SS);
    if (auto k = anosAtras(c, '4'))
        return so(v.CD + "ARQ" + ano(v, -*k) + SS);
    if (c == "AP")
        return so(v.CD);
    if (c == "BKAD" || c == "BKAB")
        return feita(dados + "BCK" + SS);
    if (c == "TPB" || c == "TPD")
        return feita(dados + "TEMP" + SS);
    if (c == "DE")
        return feita(dados + "EXPORTA" + SS);
    if (c == "DI")
        return feita(dados + "IMPORTA" + SS);
    if (c == "RTM")
        return feita(v.CD + "RTM" + SS);
    if (c == "EXE")
        return so(comSeparador(v.PCD, SS));
    return so(comSeparador(v.PCD, SS) + "TABDEF" + SS);
}

} // namespace

ParametrosCaminho::ParametrosCaminho() : separadorLocal(platform::pathSeparator()) {}

ParametrosCaminho leParametrosCaminho(const std::string& iniFile) {
    const IniFile ini(iniFile);
    auto le = [&](const char* key) { return ini.readString("ZOLT", key, ""); };
    ParametrosCaminho p;
    p.ano = le("Ano");
    p.servidor = le("Servidor");
    p.servidorFotos = le("ServidorFOTOS");
    p.servidorTabdef = le("ServidorTABDEF");
    p.soServidor = ini.readString("ZOLT", "SO_Servidor", "WINDOWS");
    p.caminhoBaseDados = le("Caminho_Base_Dados");
    p.caminhoBaseFotos = le("Caminho_Base_Fotos");
    p.diretorioServidor = le("Diretorio_Servidor");
    p.caminhoBaseDadosTabdef = le("Caminho_Base_Dados_TABDEF");
    p.diretorioServidorTabdef = le("Diretorio_Servidor_TABDEF");
    p.diretorioServidorFotos = le("Diretorio_Servidor_FOTOS");
    return p;
}

CaminhoSistema resolveCaminhoSistema(const ParametrosCaminho& p, const std::string& codigo) {
    const Valores v = valores(p);
    const std::string c = upperAscii(codigo);
    return v.S.empty() ? modoLocal(v, c) : modoServidor(v, c);
}

std::string getCaminhoSistema(const std::string& codigo) {
    const auto p = leParametrosCaminho(getPastaIni("ZOLT.INI") + "zolt.ini");
    const CaminhoSistema r = resolveCaminhoSistema(p, codigo);
    if (!r.pastaGarantida.empty() && !platform::dirExists(r.pastaGarantida) &&
        !platform::forceDirs(r.pastaGarantida))
        throw EInOutError("Não é possível criar o diretório: " + r.pastaGarantida);
    return r.caminho;
}

} // namespace vordex
