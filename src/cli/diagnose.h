// A connection failure taken apart step by step: settings, client library,
// name, echo, port, services manager, account, base, client against server.
// Each step has its own bound; the first that fails ends the diagnosis with
// its cause and what to do.
#pragma once

#include "cli/json.h"
#include "conntest/conntest.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vordex::cli {

struct Passo {
    enum class Estado { Ok, Falhou, NaoTentado, Aviso };
    std::string id;     // "configuracao", "biblioteca", "nome", "eco", "porta", "servico",
                        // "conta", "base", "cliente"
    std::string titulo; // what the step checks
    Estado estado = Estado::Ok;
    std::string resultado; // one line
    std::string alvo;      // "host/port" (the echo: the address) the step addressed; "" for none
    std::string causa;     // on failure
    std::string oQueFazer; // on failure
    std::int64_t limiteMs = 0;
    std::int64_t tempoMs = 0;
};

struct Diagnostico {
    conntest::Base base = conntest::Base::Dados;
    std::string conexao; // connection text, once the settings are read
    std::vector<Passo> passos;
    bool falhou() const;
};

struct OpcoesDiagnose {
    std::vector<conntest::Base> bases;
    // Bound of the name, echo and port steps.
    std::chrono::milliseconds limiteRede{5000};
};

std::vector<Diagnostico> executaDiagnose(const OpcoesDiagnose& opcoes);

// "LI-V3.0.11.33637 Firebird 3.0" -> {3, 0}; nullopt when no version is there.
std::optional<std::pair<int, int>> versaoNumerica(const std::string& texto);

// When a server refusal is explained by a client library older than what the
// server asks for (wire encryption, or a login an old client cannot make),
// that cause; nullopt otherwise. `codigos` are the ISC codes of the error.
std::optional<std::string> causaDoCliente(const std::string& versaoCliente,
                                          const std::vector<std::intptr_t>& codigos);

// The last step's rule: does the client library fit the server? Empty when it
// does, else the cause.
std::string clienteNaoServe(const std::string& versaoCliente, const std::string& versaoServidor,
                            const std::string& clienteExigido);

// Version text of a client library ("LI-V3.0.11.33637 Firebird 3.0"), or "" when
// the library does not say.
std::string versaoDaBiblioteca(const std::string& caminho);

const char* textoEstado(Passo::Estado estado);
void escreveTexto(const std::vector<Diagnostico>& r, std::ostream& out);
Json paraJson(const std::vector<Diagnostico>& r);

} // namespace vordex::cli
