/*
 * Turns a path code into a folder or database path from the [ZOLT] settings. readPathParameters
 * reads the raw keys, values applies the fallbacks between them into CodeValues, and
 * resolveSystemPath upper-cases the code and picks serverMode when a server is set, else
 * localMode; neither mode touches the disk. getCaminhoSistema rereads the settings file on every
 * call, resolves the code and then creates the returned folderMade when it does not exist yet.
 */
#include "settings/pathcodes.h"

#include "common/strutil.h"
#include "common/zoltini.h"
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
struct CodeValues {
    // Named after the settings' letter codes in pathcodes.h; PCD, PDS and PDT are the
    // productPrefix of CD, DS and DT, SS is the server's separator and LS the local one.
    std::string A, S, SF, ST, CD, CF, DS, CT, DT, DF, PCD, PDS, PDT;
    std::string SS, LS;
};

// Everything up to the first "ZOLT_8" (any case) followed by "ZOLT_8"; the
// whole path when it holds none.
std::string productPrefix(const std::string& path) {
    static const std::string product = "ZOLT_8";
    // Case-insensitive scan, rebuilt with the upper-case product name and no trailing separator:
    // "D:\dados\zolt_8\base\" gives "D:\dados\ZOLT_8".
    for (std::size_t i = 0; i + product.size() <= path.size(); ++i)
        if (upperAscii(path.substr(i, product.size())) == product)
            return path.substr(0, i) + product;
    return path;
}

CodeValues values(const PathParameters& p) {
    CodeValues v;
    v.A = p.year;
    v.S = p.server;
    v.SF = p.photosServer;
    // ST and CT fall back only when empty, while DT and DF also treat a value of blanks as
    // missing.
    v.ST = p.tabdefServer.empty() ? p.server : p.tabdefServer;
    v.CD = p.dataPath;
    v.CF = p.photosPath;
    v.DS = p.dataShare;
    // PCD must be set before CT, which falls back to it.
    v.PCD = productPrefix(v.CD);
    v.CT = p.tabdefDataPath.empty() ? v.PCD : p.tabdefDataPath;
    v.DT = trim(p.tabdefShare).empty() ? v.DS : p.tabdefShare;
    v.DF = trim(p.photosShare).empty() ? v.DS : p.photosShare;
    v.PDS = productPrefix(v.DS);
    v.PDT = productPrefix(v.DT);
    // Only the exact upper-case "LINUX" selects "/"; "linux" or any other value gives "\".
    v.SS = p.serverOs == "LINUX" ? "/" : "\\";
    v.LS = std::string(1, p.localSeparator);
    return v;
}

// X, then s unless X already ends with it.
std::string withSeparator(const std::string& x, const std::string& s) {
    // Only the last character of s is compared; an empty x becomes s alone.
    return (!x.empty() && x.back() == s.back()) ? x : x + s;
}

std::string year(const CodeValues& v, int offset) {
    // The sum is done in long long: A "2024" with offset -1 gives "2023".
    return std::to_string(static_cast<long long>(strutil::strToInt(v.A)) + offset);
}

// The year of a two-letter family: A + sign * n, or A + sign * 1 without a suffix.
std::string yearWithSuffix(const CodeValues& v, const std::string& code, int sign) {
    // Everything after the two family letters is the count: with A "2024", "BA2" and sign -1 give
    // "2022", plain "BA" gives "2023", "DS3" with sign +1 gives "2027".
    const std::string suffix = code.substr(2);
    const int n = suffix.empty() ? 1 : strutil::strToInt(suffix);
    return std::to_string(static_cast<long long>(strutil::strToInt(v.A)) +
                          sign * static_cast<long long>(n));
}

// "B2A" to "B5A" (up to `last`), characters after the third ignored: the offset.
std::optional<int> yearsBack(const std::string& code, char last) {
    // Only single-digit forms: with last '5', "B3A" and "B3AX" both give 3, while "B1A" and "B6A"
    // give nullopt and fall through to later tests.
    if (code.size() >= 3 && code[0] == 'B' && code[2] == 'A' && code[1] >= '2' && code[1] <= last)
        return code[1] - '0';
    return std::nullopt;
}

bool isFdb(const std::string& path) {
    // A dot counts as an extension only after the last "\", "/" or ":", so "C:\a.b\FOTOS" has
    // none; the extension is trimmed and compared without case, so "x.fdb " qualifies.
    const auto sep = path.find_last_of("\\/:");
    const auto dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    return hasExtension && upperAscii(trim(path.substr(dot))) == ".FDB";
}

std::string photos(const CodeValues& v) {
    // A photos path naming an .FDB file is used as is; otherwise it is taken as a folder and the
    // standard photos database below it is appended with the server's separator.
    return isFdb(v.CF) ? v.CF : v.CF + "FOTOS" + v.SS + "ZOLTFOTOS.FDB";
}

SystemPath serverMode(const CodeValues& v, const std::string& c) {
    const std::string& LS = v.LS;
    const std::string& SS = v.SS;
    // base is the "server:path" prefix of the yearly databases; data is the share folder as this
    // computer reaches it, hence LS.
    const std::string base = v.S + ":" + v.CD + "ARQ";
    const std::string data = v.DS + "ARQ" + v.A + LS;
    const std::string first2 = c.substr(0, 2);
    // so only names the path; done also makes getCaminhoSistema create that same folder.
    auto so = [](std::string path) { return SystemPath{std::move(path), {}}; };
    auto done = [](std::string path) { return SystemPath{path, path}; };

    // Exact codes come before the two-letter families in this order, so "D", "DF" and "B" are
    // matched before the "DA", "DS" and "BA" prefixes.
    if (c == "D")
        return so(data);
    if (c == "DF")
        return so(v.DF + "FOTOS" + LS);
    if (c == "B")
        return so(base + v.A + SS);
    if (c == "BF")
        return so(v.SF + ":" + photos(v));
    if (first2 == "DA")
        return so(v.DS + "ARQ" + yearWithSuffix(v, c, -1) + LS);
    if (first2 == "DS")
        return so(v.DS + "ARQ" + yearWithSuffix(v, c, +1) + LS);
    if (first2 == "BA")
        return so(base + yearWithSuffix(v, c, -1) + SS);
    if (first2 == "BP" || first2 == "BS")
        return so(base + yearWithSuffix(v, c, +1) + SS);
    if (auto k = yearsBack(c, '5'))
        return so(base + year(v, -*k) + SS);
    if (c == "TD")
        return done(withSeparator(v.PDT, LS) + "TABDEF" + LS);
    if (c == "TB")
        return so(v.ST + ":" + withSeparator(v.CT, SS) + "TABDEF" + SS);
    if (c == "BK")
        return so(v.CD + "ARQ" + v.A + SS);
    if (c == "BKF")
        return so(photos(v));
    if (c == "BKA")
        return so(v.CD + "ARQ" + year(v, -1) + SS);
    if (c == "BKT")
        return so(v.CD + "ARQ" + v.A + SS + "TEMP" + SS);
    if (c == "BKAD")
        return done(data + "BCK" + LS);
    // The path handed out lies under CD, but the folder made is the one under the share, as for
    // BKAD.
    if (c == "BKAB")
        return {v.CD + "ARQ" + v.A + LS + "BCK" + LS, data + "BCK" + LS};
    if (c == "AP")
        return so(v.DS);
    if (c == "TPD")
        return done(data + "TEMP" + LS);
    // As BKAB: the path lies under CD, the folder made under the share.
    if (c == "TPB")
        return {v.CD + "ARQ" + v.A + LS + "TEMP" + LS, data + "TEMP" + LS};
    if (c == "DE")
        return done(data + "EXPORTA" + LS);
    if (c == "DI")
        return done(data + "IMPORTA" + LS);
    if (c == "RTM")
        return done(v.DS + "RTM" + LS);
    if (c == "EXE")
        return so(withSeparator(v.PDS, LS));
    // Any other code, including an empty one, gives an empty path and no folder.
    return {};
}

SystemPath localMode(const CodeValues& v, const std::string& c) {
    const std::string& SS = v.SS;
    // In local mode everything lies under CD, joined with SS, and each year's database folder
    // doubles as its data folder.
    const std::string data = v.CD + "ARQ" + v.A + SS;
    const std::string first2 = c.substr(0, 2);
    auto so = [](std::string path) { return SystemPath{std::move(path), {}}; };
    auto done = [](std::string path) { return SystemPath{path, path}; };

    // There is no "BP", "BS", "DS" or "BKA" branch here, so those codes reach the
    // table-definitions default at the end.
    if (c == "B" || c == "D" || c == "BK")
        return so(data);
    if (first2 == "BA" || first2 == "DA")
        return so(v.CD + "ARQ" + yearWithSuffix(v, c, -1) + SS);
    // Only "B2A" to "B4A" here; "B5A" falls to the default.
    if (auto k = yearsBack(c, '4'))
        return so(v.CD + "ARQ" + year(v, -*k) + SS);
    if (c == "AP")
        return so(v.CD);
    if (c == "BKAD" || c == "BKAB")
        return done(data + "BCK" + SS);
    if (c == "TPB" || c == "TPD")
        return done(data + "TEMP" + SS);
    if (c == "DE")
        return done(data + "EXPORTA" + SS);
    if (c == "DI")
        return done(data + "IMPORTA" + SS);
    if (c == "RTM")
        return done(v.CD + "RTM" + SS);
    if (c == "EXE")
        return so(withSeparator(v.PCD, SS));
    // Every unmatched code, including an empty one, gives the table-definitions folder under the
    // product prefix of CD.
    return so(withSeparator(v.PCD, SS) + "TABDEF" + SS);
}

} // namespace

PathParameters::PathParameters() : localSeparator(platform::pathSeparator()) {}

PathParameters readPathParameters(const std::string& iniFile) {
    const IniFile ini(iniFile);
    // Every key read through read defaults to ""; the server OS below has its own default.
    auto read = [&](const char* key) { return ini.readString(kSectionZolt, key, ""); };
    PathParameters p;
    p.year = read(kKeyAno);
    p.server = read(kKeyServidor);
    p.photosServer = read(kKeyServidorFotos);
    p.tabdefServer = read(kKeyServidorTabdef);
    p.serverOs = ini.readString(kSectionZolt, kKeyServerOs, kOsWindows);
    p.dataPath = read(kKeyCaminho);
    p.photosPath = read(kKeyCaminhoFotos);
    p.dataShare = read(kKeyDiretorio);
    p.tabdefDataPath = read(kKeyCaminhoTabdef);
    p.tabdefShare = read(kKeyDiretorioTabdef);
    p.photosShare = read(kKeyDiretorioFotos);
    return p;
}

SystemPath resolveSystemPath(const PathParameters& p, const std::string& code) {
    const CodeValues v = values(p);
    // Upper-casing once lets both modes compare against upper-case literals.
    const std::string c = upperAscii(code);
    // An empty server alone decides the mode; a server of blanks counts as set.
    return v.S.empty() ? localMode(v, c) : serverMode(v, c);
}

std::string getCaminhoSistema(const std::string& code) {
    // Settings are reread on every call, so a change to the file applies to the next code;
    // getPastaIni runs its hook and may copy the per-user file first.
    const auto p = readPathParameters(getPastaIni(kSettingsFileName) + kSettingsFileName);
    const SystemPath r = resolveSystemPath(p, code);
    // Creation is tried only for codes with a folderMade and only when that folder is missing; on
    // failure the exception names the folder and no path is returned.
    if (!r.folderMade.empty() && !platform::dirExists(r.folderMade) &&
        !platform::forceDirs(r.folderMade))
        throw EInOutError("Não é possível criar o diretório: " + r.folderMade);
    return r.path;
}

} // namespace vordex
