// The system's own database account, made sure of before each connection test.
#pragma once

#include <string>

namespace vordex {

// Provisioning step of the connection test: on the server of `mainConnectionText`
// (the main data base's connection text), makes sure the account IZHXKEZ3 exists,
// creating it with the tool's application password when missing, through the
// user-management service logged in as SYSDBA with the tool's administrator
// password. An existing account is never altered. `edCaminhoDLL` is the
// client-library field (used when not empty and the file exists).
// Errors: EArgumentException "Falha ao criar usuário, IP do servidor ou usuário
// não pode ser vazio." when the user list is empty; EArgumentException when a
// password of the tool's configuration is missing; EFDException from the server.
void provisionAppAccount(const std::string& mainConnectionText, const std::string& edCaminhoDLL);

} // namespace vordex
