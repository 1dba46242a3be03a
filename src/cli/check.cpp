#include "cli/check.h"

#include "common/strutil.h"
#include "conntest/run.h"
#include "db/connection.h"
#include "db/versions.h"
#include "settings/toolconfig.h"

#include <chrono>
#include <exception>
#include <memory>

namespace vordex::cli {

namespace {

using conntest::Base;

// The result panel, as lines in memory.
class VistaConsole : public conntest::RunView {
public:
    void showTab(conntest::Tab) override {}
    void focusDllField() override {}
    void addLine(const std::string& line) override { linhas.push_back(line); }
    void clearLines() override { linhas.clear(); }
    void setPanel(conntest::Panel) override {}
    void setVersionLabels(const std::string& server, const std::string& database) override {
        servidor = server;
        base = database;
    }
    void caretToStart() override {}
    void enableOk() override {}
    void fieldsChanged() override {}
    void repaint() override {}
    void pumpMessages() override {}

    std::vector<std::string> linhas;
    std::string servidor, base;
};

// " Conectado: X " -> "X".
std::string semRotulo(const std::string& label, const std::string& prefix) {
    std::string t = label;
    if (t.rfind(prefix, 0) == 0)
        t.erase(0, prefix.size());
    return strutil::trim(t);
}

conntest::Tab abaDa(Base base) {
    switch (base) {
    case Base::Tabdef:
        return conntest::Tab::TabSheet4;
    case Base::Fotos:
        return conntest::Tab::TabSheet2;
    case Base::Dados:
        break;
    }
    return conntest::Tab::TabSheet3;
}

// Installs the console boxes for one command and puts the default back.
class CaixasDoComando {
public:
    CaixasDoComando() : caixas_(std::make_shared<CaixasConsole>()) {
        setMessageBoxService(caixas_);
    }
    ~CaixasDoComando() { setMessageBoxService(nullptr); }
    CaixasConsole& caixas() { return *caixas_; }

private:
    std::shared_ptr<CaixasConsole> caixas_;
};

} // namespace

std::vector<Base> basesPedidas(const std::string& nome) {
    if (nome == "dados")
        return {Base::Dados};
    if (nome == "tabdef")
        return {Base::Tabdef};
    if (nome == "fotos")
        return {Base::Fotos};
    if (nome == "all")
        return {Base::Dados, Base::Tabdef, Base::Fotos};
    throw ErroUso("Base desconhecida: " + nome + " (use dados, tabdef, fotos ou all)");
}

std::string nomeDaBase(Base base) {
    switch (base) {
    case Base::Tabdef:
        return "tabdef";
    case Base::Fotos:
        return "fotos";
    case Base::Dados:
        break;
    }
    return "dados";
}

std::string odsDoNome(const std::string& nome) {
    const std::string outro = "FireBird OSD ";
    if (nome.rfind(outro, 0) == 0)
        return nome.substr(outro.size());
    for (int major = 8; major <= 20; ++major)
        for (int minor = 0; minor <= 9; ++minor) {
            const std::string ods = std::to_string(major) + "." + std::to_string(minor);
            if (odsVersionName(ods).desc == nome)
                return ods;
        }
    return {};
}

bool ResultadoCheck::ok() const {
    for (const auto& b : bases)
        if (!b.ok)
            return false;
    return !bases.empty();
}

ResultadoCheck executaCheck(const OpcoesCheck& opcoes) {
    Estacao estacao = carregaEstacao(opcoes.gravar);
    if (toolConfig().appPassword.empty())
        throw ErroConfiguracao(senhaNaoConfigurada());
    ResultadoCheck r;
    r.efetivo = estacao.efetivo;

    TFDConnection conexao;
    conexao.setParams(conntest::conexaoParams(toolConfig().appPassword));
    conntest::RunState estado;
    const conntest::RunOptions opcoesRun{opcoes.provisionar, opcoes.gravar};

    for (const Base base : opcoes.bases) {
        CaixasDoComando caixas;
        VistaConsole vista;
        ResultadoBase b;
        b.base = base;
        conntest::ConnectionTestRun run(estacao.campos, conexao, vista, estado, opcoesRun);
        const auto inicio = std::chrono::steady_clock::now();
        try {
            b.ok = run.run(abaDa(base));
            if (!b.ok)
                b.erro = caixas.caixas().mostradas.empty() ? "Biblioteca cliente recusada."
                                                           : caixas.caixas().mostradas[0].text;
        } catch (const std::exception& e) {
            b.erro = e.what();
        }
        b.tempoMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - inicio)
                        .count();
        conexao.close();
        b.conexao = run.database();
        b.versaoServidor = semRotulo(vista.servidor, " Conectado: ");
        b.nomeOds = semRotulo(vista.base, " Base de dados: ");
        b.ods = odsDoNome(b.nomeOds);
        b.codigoServidor = estado.FsiglaCnxFireBird;
        b.linhas = vista.linhas;
        for (const auto& m : caixas.caixas().mostradas) {
            if (b.ok && m.title == kAttentionTitle && m.icon == MsgIcon::Warning)
                b.aviso = m.text;
            else if (!(!b.ok && m.text == b.erro))
                b.mensagens.push_back(m.text);
        }
        r.bases.push_back(std::move(b));
    }
    return r;
}

void escreveTexto(const ResultadoCheck& r, std::ostream& out) {
    out << "Configuração: " << paraTerminal(r.efetivo) << "\n";
    for (const auto& b : r.bases) {
        out << "\n" << conntest::baseLabel(b.base) << ": " << (b.ok ? "OK" : "FALHOU") << "\n";
        if (!b.conexao.empty())
            out << "  Conexão: " << paraTerminal(b.conexao) << "\n";
        if (!b.versaoServidor.empty())
            out << "  Servidor: " << paraTerminal(b.versaoServidor) << "\n";
        if (!b.nomeOds.empty())
            out << "  Base de dados: " << paraTerminal(b.nomeOds)
                << (b.ods.empty() ? "" : " (ODS " + b.ods + ")") << "\n";
        out << "  Tempo: " << b.tempoMs << " ms\n";
        if (b.aviso)
            out << "  Aviso:\n" << paraTerminal(*b.aviso) << "\n";
        for (const auto& m : b.mensagens)
            out << "  Mensagem:\n" << paraTerminal(m) << "\n";
        if (!b.ok)
            out << "  Erro:\n" << paraTerminal(b.erro) << "\n";
    }
}

Json paraJson(const ResultadoCheck& r) {
    Json bases = Json::array();
    for (const auto& b : r.bases) {
        Json linhas = Json::array();
        for (const auto& l : b.linhas)
            linhas.push(l);
        Json mensagens = Json::array();
        for (const auto& m : b.mensagens)
            mensagens.push(comLF(m));
        bases.push(Json::object()
                       .set("base", nomeDaBase(b.base))
                       .set("label", conntest::baseLabel(b.base))
                       .set("ok", b.ok)
                       .set("connection", b.conexao)
                       .set("server_version", b.versaoServidor)
                       .set("server_code", b.codigoServidor)
                       .set("ods", b.ods)
                       .set("ods_name", b.nomeOds)
                       .set("warning", b.aviso ? Json(comLF(*b.aviso)) : Json())
                       .set("elapsed_ms", b.tempoMs)
                       .set("error", b.ok ? Json() : Json(comLF(b.erro)))
                       .set("lines", linhas)
                       .set("messages", mensagens));
    }
    return Json::object()
        .set("command", "check")
        .set("settings", r.efetivo)
        .set("ok", r.ok())
        .set("bases", bases);
}

} // namespace vordex::cli
