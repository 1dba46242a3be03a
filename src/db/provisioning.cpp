/*
 * Makes sure the system's account exists on the main connection's server and reports which service
 * manager answered and the server's version. It first checks the tool's application password, then
 * sets up TFDScripts with the connection text, the account name, that password and a client
 * library, and runs its check-and-add step. A login refusal in that step becomes
 * AdminLoginRefused; an empty user list becomes an argument error.
 */
#include "db/provisioning.h"

#include "common/erp.h"

#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"

#include <algorithm>

namespace vordex {

ProvisionedServer provisionAppAccount(const std::string& mainConnectionText,
                                      const std::string& edCaminhoDLL) {
    const ToolConfig cfg = toolConfig();
    if (cfg.appPassword.empty())
        throw EArgumentException("A senha da conta do sistema não está configurada (AppPassword "
                                 "em vordex.conf ou VORDEX_APP_PASSWORD).");
    // Longer passwords would fail at login only after the account exists, so they are refused
    // before any server call.
    if (cfg.appPassword.size() > fb::kMaxCredentialBytes)
        throw EArgumentException("A senha da conta do sistema (AppPassword em vordex.conf ou "
                                 "VORDEX_APP_PASSWORD) tem mais de " +
                                 std::to_string(fb::kMaxCredentialBytes) +
                                 " bytes, mais do que o Firebird aceita num login. A conta não "
                                 "foi criada.");
    TFDScripts s;
    // The client-library field wins only when it is set and names an existing file; otherwise the
    // default client library in the program's directory is used.
    s.setConnectionParams(mainConnectionText, kAppAccountName, cfg.appPassword,
                          !edCaminhoDLL.empty() && platform::fileExists(edCaminhoDLL)
                              ? edCaminhoDLL
                              : platform::programDir() + defaultClientLibName());
    // The service manager is named before the call, so it is filled whether or not a version comes
    // back.
    ProvisionedServer server{s.securityService().serviceName(), std::nullopt};
    bool listed = false;
    try {
        listed = s.verifFD_addUsrDB(&server.serverVersion);
    } catch (const EFDException& e) {
        // Every login of that step is the administrator's.
        const auto& codes = e.iscCodes();
        // Only a login error code maps to AdminLoginRefused; other server errors are rethrown
        // unchanged.
        if (std::find(codes.begin(), codes.end(), isc_login) != codes.end())
            throw AdminLoginRefused(e);
        throw;
    }
    // A false result means the user list came back empty.
    if (!listed)
        throw EArgumentException(
            "Falha ao criar usuário, IP do servidor ou usuário não pode ser vazio.");
    return server;
}

} // namespace vordex
