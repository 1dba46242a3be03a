// The checks of the clean-up's opener: from the user name and the
// application-data folder of the running process, the folder that holds the
// user profiles and the part of the application-data path after a profile
// name; the texts it shows.
#pragma once

#include <string>

namespace vordex::cleanup {

struct PastasPerfis {
    bool ok = false;
    std::string pastaUsrWin;     // ends with its separator on usual systems
    std::string compPastaUsrWin; // the rest of the application-data path
    std::string mensagem;        // the information message when !ok
};

// `usuario` (USERNAME) and `appData` (APPDATA) as the environment gives them;
// both are trimmed here.
PastasPerfis derivaPastasPerfis(const std::string& usuario, const std::string& appData);

// The question asked before the run (Yes/No, No the default).
std::string textoConfirmacao();

} // namespace vordex::cleanup
