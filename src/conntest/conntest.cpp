/*
 * Builds, without any window, the values and texts of a connection test. These are each base's
 * label and connection text, built from the rows of kBaseTable and the window's fields, along with
 * the version-warning rule, the two-digit seconds field, the Portuguese box and panel texts (CR
 * line breaks) and the client library that a blank field stands for. Every function is free and
 * keeps no state. connectionTextOf reads the StationFields members that a base's row points at and
 * passes them to connectionText.
 */
#include "conntest/conntest.h"

#include "common/strutil.h"
#include "platform/platform.h"
#include "station/text.h"

#include <algorithm>

namespace vordex::conntest {

namespace {
using strutil::containsNoCase;
using strutil::trim;
using strutil::upperAscii;

// The file that DLL names, under the box's text.
std::string dllNamed(const std::string& dllPath) {
    // Two CRs leave a blank line between the box's message and this line, and the path is indented
    // by three spaces.
    return "\r\rArquivo indicado em DLL:\r   " + dllPath;
}
} // namespace

std::string baseLabel(Base base) {
    return baseDef(base).label;
}

std::string serverSeparatorText(const std::string& serverOs) {
    return std::string(1, station::serverSeparator(serverOs));
}

// For Dados with server "srv", path "C:\ZOLT\", year "2024" and separator "\", the text is "srv:"
// + "C:\ZOLT\" + "ARQ2024" + "\" + "ZOLT2024.FDB", giving "srv:C:\ZOLT\ARQ2024\ZOLT2024.FDB". A
// blank or all-space server drops the "srv:" prefix.
std::string connectionText(Base base, const BaseFields& f, const std::string& sep) {
    const BaseDef& d = baseDef(base);
    const std::string text = trim(f.server).empty() ? std::string() : f.server + ":";
    // Only the photos row allows this. A path whose extension, trimmed and upper-cased, is .FDB is
    // used as it stands, with no folder, year or file added.
    if (d.pathMayBeFile && upperAscii(trim(strutil::extractFileExt(f.path))) == ".FDB")
        return text + f.path;
    const std::string year = d.withYear ? f.year : std::string();
    return text + f.path + d.folder + year + sep + d.file + year + ".FDB";
}

std::string connectionTextOf(Base base, const station::StationFields& f) {
    const BaseDef& d = baseDef(base);
    return connectionText(base, {f.*d.server, f.*d.path, d.withYear ? f.edAno : std::string()},
                          serverSeparatorText(f.edSO));
}

bool isTabdefDatabase(const std::string& database) {
    return containsNoCase(database, "TABDEF.FDB");
}

bool needsVersionWarning(const std::string& r1, const std::string& r2,
                         const std::string& database) {
    // With R2 "FireBird 3.0", an R1 of "LI-V3.0.11.33637 Firebird 3.0" contains it when case is
    // ignored, so there is no warning; R2 "FireBird 2.5" does warn. A blank version, a TABDEF base
    // or an R2 without "FireBird" never warns.
    return !trim(r1).empty() && !trim(r2).empty() && !isTabdefDatabase(database) &&
           containsNoCase(r2, "FireBird") && !containsNoCase(r1, r2);
}

std::string elapsedSecondsField(std::chrono::milliseconds elapsed) {
    // Negative durations count as zero, and only the seconds within the minute are kept: 61500 ms
    // gives 61 s, then 1, shown as "01".
    long long ms = std::max<long long>(0, elapsed.count());
    int seconds = int((ms / 1000) % 60);
    std::string s = std::to_string(seconds);
    return seconds < 10 ? "0" + s : s;
}

std::string checkingAccountLine() {
    return "Aguarde... Verificando Usuário...";
}

std::string dllNotFoundText(const std::string& dllPath) {
    return std::string("Arquivo DLL de Conexão não Encontrado!, (Selecione Manualmente a dll de "
                       "Conexão [fbclient.dll]) !") +
           dllNamed(dllPath);
}

std::string dllInvalidText(const std::string& dllPath) {
    return std::string("Arquivo DLL de Conexão Inválido!, (Selecione Manualmente a dll de Conexão "
                       "[fbclient.dll]) !") +
           dllNamed(dllPath);
}

std::string versionWarningText(const std::string& r1, const std::string& r2) {
    return "Atenção, estrutura do banco de dados na versão do " + r2 + "!\r\r" +
           "O sistema detectou conexão com o " + r1 + "\r" +
           "diferente da estrutura do banco de dados.\r\r" +
           "Para resolver o problema reindexar a estrutura do banco de dados utilizando o backup "
           "do sistema.\r\r" +
           "Observação:\r" +
           "    Persistindo o problema entre em contato com seu representante ou suporte técnico.";
}

std::string tabdefQuestionText(const std::string& r1) {
    return "!!! Atenção !!!\r\rConexão requer \r" + trim(r1) +
           "\rDeseja salvar configuração?\r\r- Observação:\rCaso continue reinstalar arquivos: "
           "\r\rDRELMA.EXE \rSOPHEX.EXE \rKW.EXE \r\re clique em \"Testar Conexão\" novamente!";
}

std::string successLine(Base base, const std::string& seconds) {
    return "Conexão " + baseLabel(base) + " estabelecida em " + seconds + " segundos.";
}

std::string failureLine(Base base) {
    return "Conexão " + baseLabel(base) + " Falhou.";
}

std::string defaultClientLibraryPath() {
#ifdef _WIN32
    return platform::programDir() + "fbclient.dll";
#else
    // The copy beside the program wins. The system folders are then tried in the listed order, and
    // when none has the file the beside path is returned, so the existence check reports it
    // missing.
    const std::string beside = platform::programDir() + "libfbclient.so.2";
    if (platform::fileExists(beside))
        return beside;
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/aarch64-linux-gnu/",
                            "/usr/lib64/", "/usr/lib/", "/usr/local/lib/", "/opt/firebird/lib/"}) {
        const std::string installed = std::string(dir) + "libfbclient.so.2";
        if (platform::fileExists(installed))
            return installed;
    }
    return beside;
#endif
}

bool isGds32(const std::string& dllPath) {
    // Only the file name counts, lower-cased and trimmed, so "GDS32.DLL" in any folder matches.
    return trim(strutil::lowerAscii(strutil::fileNamePart(dllPath))) == "gds32.dll";
}

} // namespace vordex::conntest
