#include "db/provisioning.h"

#include "db/fdscripts.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"

namespace vordex {

void provisionAppAccount(const std::string& mainConnectionText, const std::string& edCaminhoDLL) {
    const ToolConfig cfg = toolConfig();
    if (cfg.appPassword.empty())
        throw EArgumentException("A senha da conta do sistema não está configurada (AppPassword "
                                 "em vordex.conf ou VORDEX_APP_PASSWORD).");
    TFDScripts s;
    s._paramsConfig.Server_Port_Database = mainConnectionText;
    s._paramsConfig.User_Name = kAppUserName;
    s._paramsConfig.Password = cfg.appPassword;
    s._paramsConfig.ClientLib = !edCaminhoDLL.empty() && platform::fileExists(edCaminhoDLL)
                                    ? edCaminhoDLL
                                    : platform::programDir() + defaultClientLibName();
    s.setParamsConfig();
    if (!s.verifFD_addUsrDB())
        throw EArgumentException(
            "Falha ao criar usuário, IP do servidor ou usuário não pode ser vazio.");
}

} // namespace vordex
