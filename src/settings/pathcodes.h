// The system's path codes: "D" this year's data folder, "B" this year's data
// database as a Firebird connection path, "BA" last year's, "TD" the
// table-definitions folder, "BK" the backup folder, and so on.
#pragma once

#include <string>

namespace vordex {

// The [ZOLT] settings a path code is built from, as found in the file (the
// fallbacks between them are applied when a code is resolved).
struct PathParameters {
    std::string year;                 // Ano (A)
    std::string server;               // Servidor (S); empty: local mode
    std::string photosServer;         // ServidorFOTOS (SF)
    std::string tabdefServer;         // ServidorTABDEF (ST); empty: S
    std::string serverOs = "WINDOWS"; // SO_Servidor; exactly "LINUX" gives "/"
    std::string dataPath;             // Caminho_Base_Dados (CD)
    std::string photosPath;           // Caminho_Base_Fotos (CF)
    std::string dataShare;            // Diretorio_Servidor (DS)
    std::string tabdefDataPath;       // Caminho_Base_Dados_TABDEF (CT); empty: prefix of CD
    std::string tabdefShare;          // Diretorio_Servidor_TABDEF (DT); blank: DS
    std::string photosShare;          // Diretorio_Servidor_FOTOS (DF); blank: DS
    // Separator of the folders as this computer reaches them: "\" on Windows,
    // the native "/" on POSIX.
    char localSeparator;

    PathParameters();
};

// Reads the parameters from a settings file (section [ZOLT]; every key "" when
// missing, SO_Servidor "WINDOWS").
PathParameters readPathParameters(const std::string& iniFile);

// What a code resolves to: the path, and the folder that must exist before the
// path is handed out ("" when the code makes no folder).
struct SystemPath {
    std::string path;
    std::string folderMade;
};

// Resolves a code (any letter case) against the parameters without touching
// the disk. Throws EConvertError when the code computes a year and Ano, or the
// code's numeric suffix, is not an integer. A code outside the table gives ""
// in server mode and the table-definitions folder in local mode. The suffix
// forms of "DS" and "BS" give the year Ano + n (as "BP" does).
SystemPath resolveSystemPath(const PathParameters& p, const std::string& code);

// The path of a code for the current settings: reads the effective settings
// file (getPastaIni("ZOLT.INI") + "zolt.ini") afresh, resolves the code, and
// makes the code's folder exist (with all missing parents). Throws EInOutError
// "Não é possível criar o diretório: <folder>" when that folder cannot be
// made, and EConvertError as resolveSystemPath does.
std::string getCaminhoSistema(const std::string& code);

} // namespace vordex
