/*
 * Cleans the users' system folders under regra_.pastaUsrWin. It lists the entries, tries to delete
 * each folder directly, and writes the folders that survive into a batch that an external
 * interpreter runs. A second pass then records which folders are gone. The Observador sees the
 * listing, each status change, the folder being examined and the progress. Any Ganchos hook left
 * empty takes the real one, and deletions go through partesSeguras.
 */
#include "cleanup/limpeza.h"

#include "common/strutil.h"
#include "errors/messagebox.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"

#include <chrono>
#include <thread>

namespace vordex::cleanup {

using strutil::trim;

namespace {

bool noWindows() {
    // True when the path separator is a backslash; the batch then holds cmd lines with CRLF
    // endings, and both slashes count as separators.
    return platform::pathSeparator() == '\\';
}

std::string separadores() {
    return noWindows() ? "\\/" : "/";
}

// Removes the batch and the private folder of the run when the run leaves,
// also through an exception.
struct LimpaLote {
    std::string lote;
    std::string pastaPrivada;
    // Each part is removed only if it was set: lote once the batch file is written, and
    // pastaPrivada only when a private folder was made.
    ~LimpaLote() {
        if (!lote.empty() && platform::fileExists(lote))
            platform::removeFile(lote);
        if (!pastaPrivada.empty())
            platform::removeEmptyDir(pastaPrivada);
    }
};

} // namespace

std::string nomeLote() {
    return noWindows() ? "LimpaUsrWin.BAT" : "LimpaUsrWin.sh";
}

Ganchos ganchosReais() {
    Ganchos g;
    g.espera = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    g.iniciaProcesso = &platform::startBatch;
    g.apagaAbaixo = &platform::removeFolderBelow;
    return g;
}

Limpeza::Limpeza(RegraPasta regra, Observador& observador, Ganchos ganchos)
    : regra_(std::move(regra)), obs_(observador), ganchos_(std::move(ganchos)) {
    // Hooks are filled one by one, so a caller may replace just one of them.
    const Ganchos reais = ganchosReais();
    if (!ganchos_.espera)
        ganchos_.espera = reais.espera;
    if (!ganchos_.iniciaProcesso)
        ganchos_.iniciaProcesso = reais.iniciaProcesso;
    if (!ganchos_.apagaAbaixo)
        ganchos_.apagaAbaixo = reais.apagaAbaixo;
}

void Limpeza::limpar() {
    listaUsuarios(regra_.pastaUsrWin);
    if (entradas_.empty())
        return;
    std::vector<std::string> lote;
    primeiraPassada(lote);
    // No folder survived the first pass, so no batch is written and no second pass runs.
    if (lote.empty())
        return;
    executaLote(lote);
    segundaPassada();
}

void Limpeza::listaUsuarios(const std::string& pasta) {
    entradas_.clear();
    // A failed listing leaves the entries empty, but the observer is still told.
    if (const auto lista = platform::listFolderEntries(pasta)) {
        for (const auto& e : *lista) {
            const std::string nome = trim(e.name);
            // Names are trimmed first, so a blank name drops out along with hidden, system and dot
            // entries.
            if (e.hidden || e.system || nome.empty() || nome == "." || nome == "..")
                continue;
            entradas_.push_back({nome, kStatusNaoExaminado});
        }
    }
    obs_.listou(entradas_);
}

std::string Limpeza::pastaSistemaUsuario(const std::string& nome) const {
    return cleanup::pastaSistemaUsuario(regra_, nome);
}

std::vector<std::string> Limpeza::partesSeguras(const std::string& pasta) const {
    auto partes = partesAbaixo(regra_.pastaUsrWin, pasta, separadores());
    // An empty result means refusal: the path is not below the profiles folder, or walking its
    // parts does not end at a plain folder.
    if (!partes || platform::reachBelow(regra_.pastaUsrWin, *partes) != platform::Reach::Folder)
        return {};
    return *partes;
}

bool Limpeza::apagaPasta(const std::string& pasta) {
    if (!existePasta(pasta))
        return false;
    const auto partes = partesSeguras(pasta);
    if (partes.empty())
        return false; // outside the profiles folder, or reached through a link
    return ganchos_.apagaAbaixo(regra_.pastaUsrWin, partes);
}

void Limpeza::mudaStatus(std::size_t i, const std::string& status) {
    entradas_[i].status = status;
    obs_.statusMudou(i, status);
}

void Limpeza::primeiraPassada(std::vector<std::string>& lote) {
    const int n = static_cast<int>(entradas_.size());
    obs_.progresso(0, n);
    for (int i = 0; i < n; ++i) {
        obs_.progresso(i + 1, n);
        // Every entry starts as not found; only a folder that exists goes on to become clean or
        // error.
        mudaStatus(i, kStatusNaoEncontrado);
        const std::string f = pastaSistemaUsuario(entradas_[i].nome);
        obs_.examinando(f);
        if (!existePasta(f))
            continue;
        apagaPasta(f);
        if (!existePasta(f)) {
            mudaStatus(i, kStatusLimpo);
            continue;
        }
        mudaStatus(i, kStatusErro);
        // A folder reached through a link, or one the batch cannot name
        // exactly, stays as it is.
        if (partesSeguras(f).empty() || !platform::batchCanCarry(f))
            continue;
        // When no line can be made, the folder stays marked as error and is left out of the batch.
        if (const auto linha = noWindows() ? linhaLoteCmd(f) : linhaLoteSh(f))
            lote.push_back(*linha);
    }
}

void Limpeza::executaLote(const std::vector<std::string>& linhas) {
    const std::string pastaPrograma = platform::programDir();
    LimpaLote limpa;
    std::string pasta = pastaPrograma;
    // The batch runs with the rights of whoever runs the tool: it goes where
    // no other user can change it before it runs.
    if (!platform::onlyOwnerCanWrite(pasta)) {
        limpa.pastaPrivada = platform::makePrivateTempDir();
        pasta = limpa.pastaPrivada;
        if (pasta.empty())
            return;
    }
    const std::string b = pasta + nomeLote();
    if (platform::fileExists(b))
        platform::removeFile(b);
    std::string texto;
    for (const auto& linha : linhas)
        texto += linha + (noWindows() ? "\r\n" : "\n");
    const auto bytes = platform::batchBytes(texto);
    // If the text cannot be encoded or the file cannot be created, nothing runs, and the guard
    // removes only the private folder.
    if (!bytes || !platform::createNewFile(b, *bytes))
        return;
    limpa.lote = b;

    const std::string interpretador =
        noWindows() ? interpretadorCmd(pastaPrograma, &platform::dirExists) : "/bin/sh";
    std::string argumento = caminhoCurto(b);
    // When no short path is available, the bare batch name is passed instead.
    if (argumento.empty())
        argumento = nomeLote();
    executaModulo(interpretador, argumento);
    ganchos_.espera(kEsperaLoteMs);
    // The batch is removed after the first pause, and the guard's own removal later finds nothing
    // left.
    platform::removeFile(b);
    ganchos_.espera(kEsperaLoteMs);
}

void Limpeza::segundaPassada() {
    const int n = static_cast<int>(entradas_.size());
    obs_.progresso(0, n);
    for (int i = 0; i < n; ++i) {
        obs_.progresso(i + 1, n);
        const std::string f = pastaSistemaUsuario(entradas_[i].nome);
        obs_.examinando(f);
        // Entries never found keep their status; any other entry becomes clean or error by whether
        // its folder now exists, so a first-pass error can turn clean.
        if (trim(entradas_[i].status) != kStatusNaoEncontrado)
            mudaStatus(i, existePasta(f) ? kStatusErro : kStatusLimpo);
    }
}

void Limpeza::executaModulo(const std::string& interpretador, const std::string& lote) {
    const std::string shellModulo = IniFile(getPastaIni(kSettingsFileName) + kSettingsFileName)
                                        .readString("ZOLT", "SHELL_MODULO", "");
    // A missing interpreter or batch shows a message and starts nothing.
    if (!platform::fileExists(interpretador)) {
        showMessage("ATENÇÃO", "A aplicativo \"" + interpretador + "\" não foi encontrado!");
        return;
    }
    if (!platform::fileExists(lote)) {
        showMessage("ATENÇÃO", "O arquivo \"" + lote + "\" não foi encontrado!");
        return;
    }
    // The third argument of iniciaProcesso is true only when ZOLT/SHELL_MODULO reads WIN2000; any
    // other value, empty included, goes through criaProcesso with false.
    if (shellModulo != "WIN2000")
        criaProcesso(interpretador, lote);
    else
        ganchos_.iniciaProcesso(interpretador, lote, true);
}

bool Limpeza::criaProcesso(const std::string& interpretador, const std::string& lote) {
    return ganchos_.iniciaProcesso(interpretador, lote, false);
}

bool Limpeza::existePasta(const std::string& pasta) {
    return platform::dirExists(pasta);
}

std::string Limpeza::caminhoCurto(const std::string& caminho) {
    return platform::shortPath(caminho);
}

} // namespace vordex::cleanup
