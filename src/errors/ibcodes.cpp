// Fixed texts for the server's numeric error codes of the legacy client.
#include "errors/apperrors.h"
#include "errors/isccodes.h"

namespace vordex {

// Gives the fixed Portuguese text for an engine code, or nullopt when the code has no case.
// Entries that use `m` append it directly after their fixed text, so any spacing comes from the
// literal.
std::optional<std::string> ibErrorText(std::int32_t code, const std::string& m,
                                       const std::string& supportName,
                                       const std::string& supportEmail) {
    // Cases are literal codes except one named constant. Several literals equal names in
    // isccodes.h, e.g. 335544375 is isc::unavailable and 335544741 is isc::lost_db_connection.
    switch (code) {
    case 335544321:
        return "Expressão numérica inválida ou string truncada. Contate Suporte";
    case 335544324:
        return "Endereço inválido para o Banco de dados. Conexão não está Ativa" + m;
    case 335544346:
        return "Tabelas de Sistema Corrompidas";
    case 335544363:
        return "Operação inválida. Transação inválida ou Nula. Reinicie o Computador ";
    case 335544375:
        return "O Serviço do Interbase está desligado.\r"
               "Causas prováveis:\r"
               "(*) O Interbase Server não foi instalado\r"
               "(*) O Interbase Server foi desinstalado do Servidor\r"
               "(*) O Serviço do Interbase Server não está sendo ativado na inicalização do "
               "Windows\r"
               "digite CTRL+ALT+DEL Verifique se o serviço INTERBASE SERVER está ativo";
    // Both codes share one text. For message "x" the result is "Internal ERROR. x".
    case 335544402:
    case 335544415:
        return "Internal ERROR. " + m;
    case 335544404:
        // Only this entry uses the support name and email from the context. The '\r' characters
        // are line breaks that the display layer turns into new lines.
        return "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
               "contate " +
               supportName + "\rou email " + supportEmail;
    case 335544451:
        return "A atualização atual conflita com outro processo na rede\r"
               "O Registro pode estar sendo atualizado por outro Usuário";
    case 335544466:
        return "Este registro não pode ser excluído porque\r"
               "Existem outros que dependem dele e que não foram excluídos";
    // isc::login is 335544472; it is the only case written by name.
    case isc::login:
        return "Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador" + m;
    case 335544517:
        return "Exceção encontrata no banco de dados. " + m;
    case 335544531:
        return "Voce não pode entrar com um Registro NULO.";
    case 335544665:
        return "Chave Primária já existente. Regitro não pode ser duplicado";
    case 335544676:
        return "Falta de Memória no Servidor Interbase";
    case 335544706:
        return "O Nome do Servidor não foi Encontrado " + m;
    case 335544721:
        return "O servidor de rede selecionado no Kestramon não foi encontrado " + m;
    case 335544722:
        return "Erro na Conexão de Rede Local " + m;
    case 335544726:
        return "Erro Lendo dados da Conexão. Contate o Adminstrador da Rede";
    case 335544741:
        return "Base de Dados está fora do ar. Favor entrar\r"
               "em contato com o responsável pela rede na \r"
               "localidade selecionada ou tente mais tarde.";
    case 335544751:
        return "O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido";
    case 335544753:
        return "Usuário Já Existente no Interbase";
    case 335544754:
        return "Erro Adicionando Usuário";
    case 335544755:
        return "Erro Modificando dados do Usuário";
    case 335544756:
        return "Erro deletando Usuário do Servidor Interbase";
    // An unlisted code gives no text, so trataErroIB produces no box for it.
    default:
        return std::nullopt;
    }
}

// The exception's what() is the `m` that some entries append.
std::optional<MessageRequest> trataErroIB(const EIBInterBaseError& e, const ErrorContext& ctx) {
    auto text = ibErrorText(e.iscCode(), e.what(), ctx.supportName, ctx.supportEmail);
    // No text means no box; what happens then is left to the caller.
    if (!text)
        return std::nullopt;
    // Every listed code gets the same box: title "Atenção", information icon, a single OK button,
    // even for the corruption and shutdown texts.
    return MessageRequest{kAttentionTitle, *text, MsgIcon::Information, MsgButtons::Ok,
                          MsgResult::Ok};
}

} // namespace vordex
