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
std::string::size_type nomeNoCaminho(const std::string& appData, const std::string& usuario) {
    for (auto p = appData.find(usuario); p != std::string::npos; p = appData.find(usuario, p + 1))
        if (p > 0 && isSeparator(appData[p - 1]))
            return p;
    return std::string::npos;
}

} // namespace

PastasPerfis derivaPastasPerfis(const std::string& usuarioBruto, const std::string& appDataBruto) {
    const std::string u = trim(usuarioBruto);
    const std::string a = trim(appDataBruto);
    const char s = a.find('/') != std::string::npos ? '/' : '\\';
    PastasPerfis r;
    if (u.empty()) {
        r.mensagem = "Nome do usuário Windows não encontrado!";
        return r;
    }
    if (a.empty()) {
        r.mensagem = "Pasta do usuário Windows não encontrada!";
        return r;
    }
    if (const auto p = nomeNoCaminho(a, u); p != std::string::npos) {
        r.ok = true;
        r.pastaUsrWin = trim(a.substr(0, p));
        r.compPastaUsrWin = trim(a.substr(p + u.size()));
        return r;
    }
    if (const auto q = upperAscii(a).find("USERS"); q != std::string::npos) {
        r.ok = true;
        r.pastaUsrWin = trim(a.substr(0, q + 6));
        const std::string resto = q + 6 < a.size() ? trim(a.substr(q + 6)) : std::string();
        const auto sep = resto.find(s);
        r.compPastaUsrWin = trim(sep == std::string::npos ? resto : resto.substr(sep));
        return r;
    }
    r.mensagem = "Nome do usuário Windows não encontrado no caminho da pasta do usuário "
                 "Windows!\r\rNome do usuário Windows:\r" +
                 u + "\r\rPasta dos usuários Windows:\r" + a;
    return r;
}

std::string textoConfirmacao() {
    return "!!! Atenção !!!\r\rTem certeza que deseja limpar todas as pastas dos usuários "
           "Windows desta maquina?\r\rObservações:\r1) A operação não poderá mais ser "
           "desfeita;\r2) O programa deve ser executado com permissão de administrador.";
}

} // namespace vordex::cleanup
