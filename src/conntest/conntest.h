// The rules of one connection test that do not need a window: which base the
// tab in view names, its connection text, the texts shown, the version warning
// and the elapsed seconds.
#pragma once

#include "station/fields.h"

#include <chrono>
#include <cstddef>
#include <iterator>
#include <string>

namespace vordex::conntest {

enum class Base { Dados, Tabdef, Fotos };

// One row per base, in the order that "all" tests them: its name on the
// command line, its label, the fields that name its server and its folder, and
// its file on the server (PATH FOLDER[year] SEP FILE[year] ".FDB").
struct BaseDef {
    Base base;
    const char* name;  // "dados": vordex-cli's --base
    const char* label; // "BASE ZOLT"
    std::string station::StationFields::*server;
    std::string station::StationFields::*path;
    const char* folder;
    const char* file;
    bool withYear = false;      // the fiscal year follows the folder's and the file's names
    bool pathMayBeFile = false; // a path ending in ".FDB" names the base's file itself
};

inline constexpr BaseDef kBaseTable[] = {
    {.base = Base::Dados,
     .name = "dados",
     .label = "BASE ZOLT",
     .server = &station::StationFields::edServidor,
     .path = &station::StationFields::edCaminho,
     .folder = "ARQ",
     .file = "ZOLT",
     .withYear = true},
    {.base = Base::Tabdef,
     .name = "tabdef",
     .label = "BASE TABDEF",
     .server = &station::StationFields::edServidorTABDEF,
     .path = &station::StationFields::edCaminhoTABDEF,
     .folder = "TABDEF",
     .file = "TABDEF"},
    {.base = Base::Fotos,
     .name = "fotos",
     .label = "BASE FOTOS",
     .server = &station::StationFields::edServidorFOTOS,
     .path = &station::StationFields::edCaminhoFOTOS,
     .folder = "FOTOS",
     .file = "ZOLTFOTOS",
     .pathMayBeFile = true},
};

// The row of a base.
constexpr const BaseDef& baseDef(Base base) {
    for (const BaseDef& d : kBaseTable)
        if (d.base == base)
            return d;
    return kBaseTable[0];
}

namespace detail {
constexpr bool baseTableIsWhole() {
    for (std::size_t i = 0; i < std::size(kBaseTable); ++i)
        if (static_cast<std::size_t>(kBaseTable[i].base) != i)
            return false;
    return true;
}
} // namespace detail
static_assert(detail::baseTableIsWhole(), "kBaseTable: one row per Base, in its order");

// The field that names a base's server: the row of kFieldTable for its member.
constexpr station::Field serverField(Base base) {
    for (const station::FieldDef& d : station::kFieldTable)
        if (d.text == baseDef(base).server)
            return d.field;
    return station::Field::Count;
}

namespace detail {
constexpr bool everyServerIsAField() {
    for (const BaseDef& d : kBaseTable)
        if (serverField(d.base) == station::Field::Count)
            return false;
    return true;
}
} // namespace detail
static_assert(detail::everyServerIsAField(), "kBaseTable: each server is a row of kFieldTable");

// "BASE ZOLT", "BASE TABDEF", "BASE FOTOS".
std::string baseLabel(Base base);

// What the connection text of a base is made of: the window's fields, as typed.
struct BaseFields {
    std::string server; // host/port; blank means the local protocol
    std::string path;   // folder on the server, ending with its separator (or a photos .FDB file)
    std::string year;   // fiscal year (main base only)
};

// "\\" for a WINDOWS server, "/" otherwise.
std::string serverSeparatorText(const std::string& serverOs);

// Connection text: [server ":"] + the base's file on the server.
std::string connectionText(Base base, const BaseFields& fields, const std::string& sep);
// The connection text of a base from the window's fields: its server and path
// fields, the year and the separator of the server's system. The connection
// test and the diagnosis both take it from here, and read it with the one
// split rule (splitConnectionText).
std::string connectionTextOf(Base base, const station::StationFields& fields);

// True when the connection text names the table-definitions base.
bool isTabdefDatabase(const std::string& database);

// The server (R1) and structure (R2) versions disagree and the user is warned.
bool needsVersionWarning(const std::string& serverVersion, const std::string& structureVersion,
                         const std::string& database);

// Seconds field (00 to 59) of the time a connection took.
std::string elapsedSecondsField(std::chrono::milliseconds elapsed);

// The texts of one run (line breaks are CR).
std::string checkingAccountLine();
// The client-library boxes name the file that DLL names (`dllPath`).
std::string dllNotFoundText(const std::string& dllPath);
std::string dllInvalidText(const std::string& dllPath);
std::string versionWarningText(const std::string& serverVersion,
                               const std::string& structureVersion);
std::string tabdefQuestionText(const std::string& serverVersion);
std::string successLine(Base base, const std::string& seconds);
std::string failureLine(Base base);

// Client library a blank field stands for: fbclient.dll beside the program on
// Windows; elsewhere libfbclient.so.2 beside the program, else the installed
// one (the beside path when none is found, so the check reports it missing).
std::string defaultClientLibraryPath();

// True when the client-library path names the old InterBase client.
bool isGds32(const std::string& dllPath);

} // namespace vordex::conntest
