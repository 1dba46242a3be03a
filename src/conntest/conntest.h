// The rules of one connection test that do not need a window: which base the
// tab in view names, its connection text, the texts shown, the version warning
// and the elapsed seconds.
#pragma once

#include "station/fields.h"

#include <chrono>
#include <string>

namespace vordex::conntest {

enum class Base { Dados, Tabdef, Fotos };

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
