// The system's own database account, made sure of before each connection test.
#pragma once

#include "errors/exceptions.h"

#include <optional>
#include <string>

namespace vordex {

// The server refused the administrator's own login (SYSDBA with the tool's
// administrator password) while the account was made sure of: the server's
// error as it came, told apart by its type from a refusal of the system's account.
class AdminLoginRefused : public EFDException {
public:
    explicit AdminLoginRefused(const EFDException& e)
        : EFDException(e.what(), e.iscCodes(), e.sqlCode(), e.sqlState()) {}
};

// Provisioning step of the connection test: on the server of `mainConnectionText`
// (the main data base's connection text), makes sure the account IZHXKEZ3 exists,
// creating it with the tool's application password when missing, through the
// user-management service logged in as SYSDBA with the tool's administrator
// password. An existing account is never altered. `edCaminhoDLL` is the
// client-library field (used when not empty and the file exists).
// Errors: EArgumentException "Falha ao criar usuário, IP do servidor ou usuário
// não pode ser vazio." when the user list is empty; EArgumentException when a
// password of the tool's configuration is missing; AdminLoginRefused when the
// server refuses SYSDBA's login; EFDException from the server.
// Returns the server's version text, asked in the same request as the account
// list, with the service manager that answered it.
struct ProvisionedServer {
    std::string serviceManager;               // as serviceManagerOf() names it
    std::optional<std::string> serverVersion; // nullopt when the answer did not hold it
};
ProvisionedServer provisionAppAccount(const std::string& mainConnectionText,
                                      const std::string& edCaminhoDLL);

} // namespace vordex
