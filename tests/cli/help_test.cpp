// The command line speaks the tool's language: the help of every command, the
// parser's own titles and texts, its errors of bad usage, and the exit codes
// each command returns, listed in its help.
#include "cli/commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vordex::cli {
namespace {

// Exit status and the two streams of one in-process run, kept apart so a test can check that help
// goes only to out and errors only to err.
struct Output {
    int status = 0;
    std::string out, err;
};

// Each call gets its own string streams, so a case sees only what its own run wrote and nothing
// reaches the real console.
Output runCli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = run(args, out, err);
    return {status, out.str(), err.str()};
}

// The parser's English texts, as whole words.
const char* const kEnglish[] = {
    "Usage",        "OPTIONS",      "SUBCOMMANDS?",    "REQUIRED", "Options:",
    "Subcommands:", "Positionals:", "Print this help", "TEXT\\b",  "INT\\b",
    "Run with",     "not expected", "is required",     "not in",   "Could not convert",
    "required but", "missing",
};

// Each entry is a regex fragment, prefixed here with a word boundary: "SUBCOMMANDS?" catches
// singular and plural, and the trailing \b of "TEXT" and "INT" lets the Portuguese "TEXTO" and
// "INTEIRO" pass while a bare TEXT or INT fails.
void expectNoEnglish(const std::string& text) {
    for (const char* word : kEnglish)
        EXPECT_FALSE(std::regex_search(text, std::regex(std::string("\\b") + word)))
            << word << " in:\n"
            << text;
}

// Help is a success: every command's help, asked with --help or -h, must exit 0, write nothing to
// err and put all its texts on out.
TEST(CliHelp, EveryCommandInPortugueseWithItsExitCodes) {
    // Exit code 2 belongs to the parser itself, so every help, top-level or per command, must list
    // it.
    const std::string usage = "  2  uso incorreto";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> texts; // each in the help
    } cases[] = {
        {{"--help"},
         {"Uso: vordex-cli [OPÇÕES] COMANDO", "Opções:", "Comandos:", "check", "diagnose",
          "Códigos de saída:", "  0  o comando terminou bem", "  1  check: uma base não conectou",
          usage}},
        {{"check", "--help"},
         {"Uso: vordex-cli check [OPÇÕES]", "Opções:", "--base TEXTO:{dados,tabdef,fotos,all}",
          "--provision", "Códigos de saída:", "  0  todas as bases conectaram",
          "  1  uma base não conectou", "PARAMPATRI", usage}},
        {{"diagnose", "--help"},
         {"Uso: vordex-cli diagnose [OPÇÕES]", "--timeout INTEIRO:de 1 a 120",
          "Códigos de saída:", "  0  todos os passos passaram", "  1  um passo falhou", usage}},
        {{"path", "--help"},
         {"Uso: vordex-cli path [OPÇÕES] CODIGO", "Argumentos:", "CODIGO TEXTO OBRIGATÓRIO",
          "Códigos de saída:", "  0  o caminho foi mostrado", usage}},
        {{"settings", "-h"},
         {"Uso: vordex-cli settings [OPÇÕES]",
          "Códigos de saída:", "  0  a configuração foi mostrada", usage}},
        {{"backup", "--help"},
         {"Uso: vordex-cli backup [OPÇÕES] ARQUIVO", "--base TEXTO:{dados,tabdef,fotos}",
          "VORDEX_ADMIN_PASSWORD", "nunca como argumento", "caminho no servidor",
          "  0  a operação terminou bem", "  1  a operação falhou", usage}},
        {{"restore", "--help"},
         {"Uso: vordex-cli restore [OPÇÕES] ARQUIVO", "--force", "outra máquina", "fica ao acaso",
          "  0  a operação terminou bem", "  1  a operação falhou",
          "  3  a base está em uso por outras conexões", usage}},
        {{"sweep", "--help"}, {"Uso: vordex-cli sweep [OPÇÕES]", "  1  a operação falhou", usage}},
        {{"analyze", "--help"},
         {"Uso: vordex-cli analyze [OPÇÕES]", "  1  a operação falhou", usage}},
        {{"script", "--help"},
         {"Uso: vordex-cli script [OPÇÕES] ARQUIVO", "--transaction",
          "  0  todos os comandos foram executados", "  1  um comando ou a conexão falhou", usage}},
        {{"processes", "--help"},
         {"Uso: vordex-cli processes [OPÇÕES]", "  0  a lista foi mostrada", usage}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Output r = runCli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // The help flag and its Portuguese description must appear in every case, whatever the
        // command.
        EXPECT_NE(r.out.find("-h,--help"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Mostra esta ajuda e sai"), std::string::npos) << r.out;
        for (const auto& text : c.texts)
            EXPECT_NE(r.out.find(text), std::string::npos) << text << " in:\n" << r.out;
        expectNoEnglish(r.out);
        // Only path and settings never report a failed base or step.
        const bool listsOne = r.out.find("\n  1  ") != std::string::npos;
        // The leading newline and two blanks anchor the match to an exit-code row, so a " 1 "
        // inside other text does not count; path and settings must lack code 1 and every other
        // command must list it.
        EXPECT_EQ(listsOne, c.args[0] != "path" && c.args[0] != "settings") << r.out;
    }
}

// Every misuse exits 2, explains itself on err, points to --help, and stays free of English, with
// or without --json.
TEST(CliHelp, BadUsageIsExplainedInPortuguese) {
    // No command and an unknown one share this text, which lists every command.
    const std::string kAnyCommand = "Indique um comando: check, diagnose, path, settings, backup, "
                                    "restore, sweep, analyze, script ou processes";
    struct Case {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{}, kAnyCommand},
        {{"nada"}, kAnyCommand},
        {{"check", "--nada"}, "Argumento não esperado: --nada"},
        {{"check", "--nada", "x"}, "Argumentos não esperados: "},
        {{"check", "--base", "todas"}, "--base: todas não está em {dados,tabdef,fotos,all}"},
        {{"check", "--base"}, "--base: 1 valor obrigatório ausente"},
        {{"diagnose", "--timeout", "0"}, "--timeout: Valor 0 fora do intervalo de 1 a 120"},
        {{"diagnose", "--timeout", "dez"}, "--timeout: Valor dez fora do intervalo de 1 a 120"},
        {{"path"}, "CODIGO é obrigatório"},
        {{"restore"}, "ARQUIVO é obrigatório"},
        {{"sweep", "--base", "all"}, "--base: all não está em {dados,tabdef,fotos}"},
        {{"check", "--nada", "x", "y"}, "Argumentos não esperados: y x --nada\n"},
        {{"path", "D", "E"}, "Argumento não esperado: E\n"},
        {{"check", "--dir", "/tmp", "--json=talvez"}, "Valor inválido: --json = talvez\n"},
        {{"diagnose", "--dir", "/tmp", "--timeout=x"},
         "--timeout: Valor x fora do intervalo de 1 a 120\n"},
    };
    // As the cases show, several stray arguments are listed last first ("y x --nada"), a
    // non-number for --timeout gets the same range message as 0, and "--json=talvez" is reported
    // with blanks around the equals sign.
    for (const auto& c : cases) {
        // An empty argument list has no args[0], so the trace names it "(none)" instead of
        // indexing past the end.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + c.text);
        const Output r = runCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Execute com --help para mais informações."), std::string::npos)
            << r.err;
        expectNoEnglish(r.err);
        // With --json the document's message is the same Portuguese text.
        std::vector<std::string> json = c.args;
        json.push_back("--json");
        const Output j = runCli(json);
        EXPECT_EQ(j.status, 2);
        expectNoEnglish(j.out);
    }
}

} // namespace
} // namespace vordex::cli
