// The connection test of each base from a terminal: the window's run, shown
// on a console view instead of the result panel.
#pragma once

#include "cli/estacao.h"
#include "cli/json.h"
#include "conntest/conntest.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vordex::cli {

// "dados", "tabdef", "fotos"; "all" names the three in that order.
std::vector<conntest::Base> basesPedidas(const std::string& nome);
std::string nomeDaBase(conntest::Base base);

struct OpcoesCheck {
    std::vector<conntest::Base> bases;
    bool provisionar = false; // make sure of the system's account, as the Test button does
    bool gravar = false;      // record what the Test button records
};

struct ResultadoBase {
    conntest::Base base = conntest::Base::Dados;
    bool ok = false;
    std::string conexao;              // connection text
    std::string versaoServidor;       // server version text
    std::string codigoServidor;       // "FB30"
    std::string nomeOds;              // "FireBird 3.0"
    std::string ods;                  // "12.0", "" when unknown
    std::optional<std::string> aviso; // the version warning
    std::string erro;                 // what failed
    std::int64_t tempoMs = 0;
    std::vector<std::string> linhas;    // the result panel's lines
    std::vector<std::string> mensagens; // other boxes the run showed
};

struct ResultadoCheck {
    std::string efetivo; // effective settings file
    std::vector<ResultadoBase> bases;
    bool ok() const;
};

// Runs the test of each base asked for. Throws ErroUso (settings) before any
// base is tried.
ResultadoCheck executaCheck(const OpcoesCheck& opcoes);

// The ODS "major.minor" of a structure name ("FireBird 3.0" -> "12.0"); "" when
// the name is no known one.
std::string odsDoNome(const std::string& nome);

void escreveTexto(const ResultadoCheck& r, std::ostream& out);
Json paraJson(const ResultadoCheck& r);

} // namespace vordex::cli
