// The station the program looks at: its program folder, where its settings
// files are, and the window's fields as the window would load them.
#pragma once

#include "errors/messagebox.h"
#include "station/fields.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vordex::cli {

// A usage or settings error: the command cannot start (exit status 2).
class ErroUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
// import); with it the window's own loading runs. Throws ErroUso when the
// effective settings file does not exist, or cannot be located.
Estacao carregaEstacao(bool gravar);

// The effective settings file that the window would use, without writing
// anything; "" with `erro` filled when it cannot be located.
std::string localizaEfetivo(std::string& erro);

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
