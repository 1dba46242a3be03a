/*
 * Turns the user name and application-data path, both trimmed, into the profiles folder and the
 * path tail that follows a profile name, or into a message when either value is blank or the name
 * cannot be placed. The name is looked for first as the start of a path part; a case-insensitive
 * "USERS" is the fallback.
 */
#include "cleanup/opener.h"

#include "common/strutil.h"

namespace vordex::cleanup {

using strutil::trim;
using strutil::upperAscii;

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// First occurrence of the user name that begins a path part: a name that also
// occurs earlier inside another part ("s" in "Users") would otherwise cut the
// path in the middle of a folder name.
std::string::size_type nameInPath(const std::string& appData, const std::string& user) {
    // Each search restarts one past the last hit. For "C:\Users\s\AppData" and "s", the hits at 4
    // and 7 follow letters, so 9 is returned.
    for (auto p = appData.find(user); p != std::string::npos; p = appData.find(user, p + 1))
        if (p > 0 && isSeparator(appData[p - 1]))
            return p;
    return std::string::npos;
}

} // namespace

ProfileFolders deriveProfileFolders(const std::string& rawUser, const std::string& appDataRaw) {
    const std::string u = trim(rawUser);
    const std::string a = trim(appDataRaw);
    // Only the USERS fallback uses this separator: '/' as soon as the path holds one.
    const char s = a.find('/') != std::string::npos ? '/' : '\\';
    ProfileFolders r;
    if (u.empty()) {
        r.message = "Nome do usuário Windows não encontrado!";
        return r;
    }
    if (a.empty()) {
        r.message = "Pasta do usuário Windows não encontrada!";
        return r;
    }
    // For "C:\Users\ana\AppData\Roaming" and "ana", this gives "C:\Users\" and "\AppData\Roaming".
    if (const auto p = nameInPath(a, u); p != std::string::npos) {
        r.ok = true;
        r.pastaUsrWin = trim(a.substr(0, p));
        r.compPastaUsrWin = trim(a.substr(p + u.size()));
        return r;
    }
    // The 6 takes "USERS" and the character after it. For "C:\Users\ANA.X\AppData" and "ana", the
    // case-sensitive name search misses, so this gives "C:\Users\" and, with "ANA.X" cut off at
    // its separator, "\AppData".
    if (const auto q = upperAscii(a).find("USERS"); q != std::string::npos) {
        r.ok = true;
        r.pastaUsrWin = trim(a.substr(0, q + 6));
        // With nothing after "USERS" the tail is empty; a rest without a separator is kept whole
        // as the tail.
        const std::string rest = q + 6 < a.size() ? trim(a.substr(q + 6)) : std::string();
        const auto sep = rest.find(s);
        r.compPastaUsrWin = trim(sep == std::string::npos ? rest : rest.substr(sep));
        return r;
    }
    r.message = "Nome do usuário Windows não encontrado no caminho da pasta do usuário "
                "Windows!\r\rNome do usuário Windows:\r" +
                u + "\r\rPasta dos usuários Windows:\r" + a;
    return r;
}

std::string confirmationText() {
    return "!!! Atenção !!!\r\rTem certeza que deseja limpar todas as pastas dos usuários "
           "Windows desta maquina?\r\rObservações:\r1) A operação não poderá mais ser "
           "desfeita;\r2) O programa deve ser executado com permissão de administrador.";
}

} // namespace vordex::cleanup
