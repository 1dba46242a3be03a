/*
 * Builds the lines of the form's help memos, one list entry per shown line. Callers join the
 * entries with line breaks and size each memo by their count, so a new entry adds a line of
 * height. Path examples are raw literals, so their backslashes and quotes show as written.
 */
#include "app/helptexts.h"

namespace vordex::app {

QStringList serverHelpText() {
    return {
        QStringLiteral(
            R"(Se não estiver utilizando o sistema em rede preencha com "localhost/3055".)"),
        QStringLiteral(
            R"(Se rede, coloque o IP (Ex: 192.168.0.1/3055) ou o nome do Servidor (Ex: Server/3055).)"),
    };
}

// The x delimiter lets a literal hold )" , which would end a plain R"( literal early. Two adjacent
// literals on one entry are joined by the compiler into a single line.
QStringList pathHelpText() {
    return {
        QStringLiteral(
            "Especificar o caminho que se encontra a base de dados no servidor ou local, "
            "sem especificar o ano e de acordo com sistema "),
        QStringLiteral("operacional do servidor. "),
        QStringLiteral(R"(Ex:   WINDOWS (local)  - "C:\Tavrosel\ZOLT_8\")"),
        QStringLiteral(
            R"x(        WINDOWS (rede)  - "C:\Tavrosel\ZOLT_8\" (diretório local no servidor.))x"),
        QStringLiteral(R"x(        LINUX (rede)          - "/home/samba/Tavrosel/ZOLT_8/")x"
                       R"x(         (o Linux diferencia letras maiúsculas e minúsculas.) )x"),
    };
}

// The 72 spaces indent the close of the parenthesis, on a line of its own, under the text above
// it.
QStringList shareHelpText() {
    return {
        QStringLiteral("Especificar o caminho da Rede que se encontra a base de dados do servidor, "
                       "sem especificar o ano e de acordo com sistema "),
        QStringLiteral("operacional do servidor. "),
        QStringLiteral(R"(Ex:   WINDOWS(local) - "C:\Tavrosel\ZOLT_8\")"),
        QStringLiteral(R"x(        WINDOWS(rede) - "F:\Tavrosel\ZOLT_8\" (onde "F:" é um )x"
                       R"x(mapeamento do compartilhamento"))x"),
        QStringLiteral(R"x(        LINUX (rede)        - "F:\Tavrosel\ZOLT_8\" (onde "F:" é o )x"
                       R"x(compartilhamento do "/home/samba" acima. )x"),
        QString(72, QLatin1Char(' ')) + QStringLiteral("Diferencia maiúscula e minúsculas.) "),
    };
}

// The empty QString is a blank line between the two paragraphs and still counts toward the memo's
// height.
QStringList dllHelpText() {
    return {
        QStringLiteral("Selecione a biblioteca de conexão arquivo dll usado para conectar ao "
                       "Servidor de Banco "),
        QStringLiteral("de Dados."),
        QString(),
        QStringLiteral("Essa dll deve se encontrar na mesma pastas onde estão os arquivos "
                       "executáveis do "),
        QStringLiteral("Programa."),
        QStringLiteral("Ex:"),
        QStringLiteral(R"(    "C:\Tavrosel\ZOLT_8\fbclient.DLL")"),
    };
}

// Here the continuation is indented by 70 spaces, matching this memo's own shorter example lines.
QStringList executablesHelpText() {
    return {
        QStringLiteral("Especificar o diretório local ou na rede, que se encontra os arquivos do "
                       "sistema, sem especificar o ano e de acordo com sistema "),
        QStringLiteral("operacional do servidor. "),
        QStringLiteral(R"(Ex: WINDOWS(local) - "C:\Tavrosel\ZOLT_8\")"),
        QStringLiteral(R"x(      WINDOWS(rede) - "F:\Tavrosel\ZOLT_8\" (onde "F:" é um )x"
                       R"x(mapeamento do compartilhamento"))x"),
        QStringLiteral(R"x(      LINUX (rede)        - "F:\Tavrosel\ZOLT_8\" (onde "F:" é o )x"
                       R"x(compartilhamento do "/home/samba" acima. Diferencia maiúscula e )x"),
        QString(70, QLatin1Char(' ')) + QStringLiteral("minúsculas.) "),
    };
}

} // namespace vordex::app
