// Firebird version names: the on-disk-structure and server version tables, and
// the two version look-ups that the connection test calls.
#pragma once

#include <string>
#include <vector>

namespace vordex {

class TFDConnection;

struct VersionName {
    std::string desc;    // "FireBird 3.0"
    std::string acronym; // "FB30"
};

// ODS "major.minor" -> name; unknown ODS gives "FireBird OSD " + ods and ods itself.
VersionName odsVersionName(const std::string& ods);

struct ServerVersionName {
    std::string desc;
    std::string acronym;
    std::string clientRequired; // "" unless the server needs a given client
};
// Server version text (e.g. "WI-V2.5.9.27139 Firebird 2.5") -> name; the first
// listed name contained in the text wins (case ignored). No match: desc and acronym
// are `ods`, clientRequired empty.
ServerVersionName serverVersionName(const std::string& serverVersion, const std::string& ods);

// Version frames of the connection test. `connectionParams` is the parameter list of
// the window's connection (its Database, User_Name and Password lines are used);
// `edCaminhoDLL` is the client-library field (used when not empty and the file
// exists, otherwise the default client library). Each builds its own TFDScripts.

// VERSAO_FIREBIRD: name of the database's on-disk structure ("FireBird 3.0").
std::string VERSAO_FIREBIRD(const std::vector<std::string>& connectionParams,
                            const std::string& edCaminhoDLL);

// CNX_VERSAO_FIREBIRD: the server version text. Clears FsiglaCnxFireBird and
// FvrsFBClientRequired first, and sets them (short code, required client version)
// only on success.
std::string CNX_VERSAO_FIREBIRD(const std::vector<std::string>& connectionParams,
                                const std::string& edCaminhoDLL, std::string& FsiglaCnxFireBird,
                                std::string& FvrsFBClientRequired);

// CNX_VERSAO_FIREBIRD of a server version text already read (by the same
// request as the account list): the same result and the same two fields.
std::string CNX_VERSAO_FIREBIRD(const std::string& serverVersionText,
                                std::string& FsiglaCnxFireBird, std::string& FvrsFBClientRequired);

// VERSAO_FIREBIRD asked on `connection` itself (opened when needed), with no
// attachment of its own; the ODS "major.minor" goes to `ods` when given.
std::string VERSAO_FIREBIRD(TFDConnection& connection, std::string* ods = nullptr);

} // namespace vordex
