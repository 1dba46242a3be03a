// The checks of the clean-up's opener: from the user name and the
// application-data folder of the running process, the folder that holds the
// user profiles and the part of the application-data path after a profile
// name; the texts it shows.
#pragma once

#include <string>

namespace vordex::cleanup {

struct ProfileFolders {
    bool ok = false;
    std::string pastaUsrWin;     // ends with its separator on usual systems
    std::string compPastaUsrWin; // the rest of the application-data path
    std::string message;         // the information message when !ok
};

// `user` (USERNAME) and `appData` (APPDATA) as the environment gives them;
// both are trimmed here.
ProfileFolders deriveProfileFolders(const std::string& user, const std::string& appData);

// The question asked before the run (Yes/No, No the default).
std::string confirmationText();

} // namespace vordex::cleanup
