// The rules of the clean-up that decide paths and batch text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vordex::cleanup {

// What the system folder of a profile depends on.
struct RegraPasta {
    std::string pastaUsrWin;
    std::string compPastaUsrWin;
    bool dominioFabricante = false; // USERDOMAIN is the maker domain
    std::string pastaPrograma;      // the executable's folder
    char separadorPrograma = '/';   // its separator ("\\" on Windows)
};

// The running process's values: domain test against the configured maker
// domain, the program's folder and the native separator.
RegraPasta regraDoProcesso(const std::string& pastaUsrWin, const std::string& compPastaUsrWin);

// The system folder of the profile `nome`; ends with its separator.
std::string pastaSistemaUsuario(const RegraPasta& regra, const std::string& nome);

// The city folder: the name of the folder that holds the program's folder,
// blanks made "_"; "" when there is none.
std::string pastaCidade(const std::string& pastaPrograma, char separador);

// The path parts of `pasta` below the folder `base` (which must end with a
// separator and begin `pasta`); nullopt when `pasta` is not below it.
// `separadores` are the characters that separate parts.
std::optional<std::vector<std::string>>
partesAbaixo(const std::string& base, const std::string& pasta, const std::string& separadores);

// One line of the Windows batch: RD "PATH" /s /q, every "%" doubled (no
// line ending); nullopt for a path that a line cannot carry (a double quote
// or a line break).
std::optional<std::string> linhaLoteCmd(std::string pasta);
// One line of the POSIX batch: rm -rf -- 'PATH', every "'" written '\''.
std::optional<std::string> linhaLoteSh(std::string pasta);

// The Windows interpreter: the cmd.exe of the program's drive when that
// drive has \Windows\System32, else C:'s.
std::string interpretadorCmd(const std::string& pastaPrograma,
                             const std::function<bool(const std::string&)>& existePasta);

} // namespace vordex::cleanup
