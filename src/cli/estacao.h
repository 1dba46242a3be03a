// The station the program looks at: its program folder, where its settings
// files are, and the window's fields as the window would load them.
#pragma once

#include "errors/messagebox.h"
#include "station/fields.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vordex::cli {

// A usage or settings error: the command cannot start (exit status 2).
class ErroUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Its code in the --json output.
    virtual const char* codigo() const { return "usage"; }
};

// The settings error among them: ZOLT.INI missing, unreadable, without any
// setting or with a value that the command cannot use; the tool's
// configuration without the password the command needs.
class ErroConfiguracao : public ErroUso {
public:
    using ErroUso::ErroUso;
    const char* codigo() const override { return "settings"; }
};

// Takes `dir` as the program folder (as if the program ran from there).
// Throws ErroUso when it is no folder.
void usaPastaPrograma(const std::string& dir);

struct Estacao {
    std::string instalacao; // installation settings file, as found on disk
    std::string efetivo;    // effective settings file, as found on disk
    station::StationFields campos;
};

// Locates the effective settings file by the window's rules and reads the
// fields from it. With `gravar` false nothing is written (no per-user copy, no
// import); with it the window's own loading runs. Throws ErroConfiguracao when
// the effective settings file cannot be located or does not serve
// (problemaDoArquivo).
Estacao carregaEstacao(bool gravar);

// The effective settings file that the window would use, without writing
// anything; "" with `erro` filled when it cannot be located.
std::string localizaEfetivo(std::string& erro);

// Why a command cannot take its settings from `arquivo`, and what to do.
struct ProblemaArquivo {
    std::string erro, oQueFazer;
};
// The file is missing, cannot be read (the system's reason is told) or holds
// no section and no key (garbage, another kind of file). The window takes such
// a file as one without values; a command would test the defaults instead of
// the station's settings. nullopt when the file serves (an empty one too).
std::optional<ProblemaArquivo> problemaDoArquivo(const std::string& arquivo);

// What to say when the system account's password is not configured.
std::string senhaNaoConfigurada();

// A text for a terminal: CR line breaks become line feeds, and every other
// control character is written as \xNN, so that nothing from a settings file
// or a server can steer the terminal.
std::string paraTerminal(const std::string& text);

// The core's CR line breaks as line feeds (for JSON output).
std::string comLF(std::string text);

// Boxes the core would show, kept for the report; each is answered with its
// default button (No for a question), as nobody is there to answer.
class CaixasConsole : public MessageBoxService {
public:
    MsgResult show(const MessageRequest& request) override;
    std::vector<MessageRequest> mostradas;
};

// True for a key name that holds a password ("senha", "password", "pwd",
// any letter case): its value is never shown.
bool chaveDeSenha(const std::string& key);

} // namespace vordex::cli
