// The clean-up run without a window: lists the profiles, deletes each
// profile's system folder, runs a batch for those that survived, and keeps a
// status per profile. What the window shows arrives through the observer.
#pragma once

#include "cleanup/rule.h"

#include <functional>
#include <string>
#include <vector>

namespace vordex::cleanup {

inline constexpr const char* kStatusNaoExaminado = "...";
inline constexpr const char* kStatusNaoEncontrado = "Não encontrado";
inline constexpr const char* kStatusLimpo = "Limpo";
inline constexpr const char* kStatusErro = "Erro";

inline constexpr int kEsperaLoteMs = 5000;

// One entry of the profiles folder.
struct Entrada {
    std::string nome;   // the entry's name, blanks trimmed
    std::string status; // one of the kStatus texts
};

// What the window shows as the run goes.
struct Observador {
    virtual ~Observador() = default;
    virtual void listou(const std::vector<Entrada>& /*entradas*/) {}
    virtual void progresso(int /*posicao*/, int /*maximo*/) {}
    virtual void examinando(const std::string& /*pasta*/) {}
    virtual void statusMudou(std::size_t /*indice*/, const std::string& /*status*/) {}
};

// The parts of the run that tests replace.
struct Ganchos {
    // Waits `ms` milliseconds (the two waits after the batch is started).
    std::function<void(int ms)> espera;
    // Starts the interpreter on the batch without waiting; true when started.
    std::function<bool(const std::string& interpretador, const std::string& lote, bool abreNoShell)>
        iniciaProcesso;
    // Deletes the folder of `partes` below `base` (never through a link).
    std::function<bool(const std::string& base, const std::vector<std::string>& partes)>
        apagaAbaixo;
};

// The platform's calls and a real sleep.
Ganchos ganchosReais();

class Limpeza {
public:
    Limpeza(RegraPasta regra, Observador& observador, Ganchos ganchos = ganchosReais());

    // The whole run.
    void limpar();

    // The entries of `pasta`, neither hidden nor system, names trimmed, "."
    // ".." and blank names left out; every status "...".
    void listaUsuarios(const std::string& pasta);
    std::string pastaSistemaUsuario(const std::string& nome) const;
    // Deletes one system folder, only below the profiles folder and never
    // through a link. True when the system reports success.
    bool apagaPasta(const std::string& pasta);
    // Checks the interpreter and the batch, then starts it as SHELL_MODULO
    // asks (only "WIN2000" opens it through the shell).
    void executaModulo(const std::string& interpretador, const std::string& lote);
    bool criaProcesso(const std::string& interpretador, const std::string& lote);

    static bool existePasta(const std::string& pasta);
    static std::string caminhoCurto(const std::string& caminho);

    const std::vector<Entrada>& entradas() const { return entradas_; }
    const RegraPasta& regra() const { return regra_; }

private:
    void primeiraPassada(std::vector<std::string>& lote);
    void executaLote(const std::vector<std::string>& lote);
    void segundaPassada();
    void mudaStatus(std::size_t i, const std::string& status);
    // The folder's parts below the profiles folder when it is reached there
    // without a link; empty otherwise.
    std::vector<std::string> partesSeguras(const std::string& pasta) const;

    RegraPasta regra_;
    Observador& obs_;
    Ganchos ganchos_;
    std::vector<Entrada> entradas_;
};

// Names of the batch: "LimpaUsrWin.BAT" on Windows, "LimpaUsrWin.sh" elsewhere.
std::string nomeLote();

} // namespace vordex::cleanup
