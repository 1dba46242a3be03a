#include "cli/commands.h"

#include "cli/check.h"
#include "cli/diagnose.h"
#include "cli/estacao.h"
#include "cli/json.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/pathcodes.h"
#include "settings/toolconfig.h"
#include "station/fields.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace vordex::cli {

namespace {

// The program folder named by --dir is in force for one command only.
class PastaDoComando {
public:
    explicit PastaDoComando(const std::string& dir) {
        if (!dir.empty())
            usaPastaPrograma(dir), ativa_ = true;
    }
    ~PastaDoComando() {
        if (ativa_)
            platform::setProgramDirOverride("");
    }

private:
    bool ativa_ = false;
};

struct Comuns {
    std::string dir;
    bool json = false;
};

void opcoesComuns(CLI::App& cmd, Comuns& c) {
    cmd.add_option("--dir", c.dir, "Pasta do programa (onde estão ZOLT.INI e vordex.conf)");
    cmd.add_flag("--json", c.json, "Saída em JSON, para scripts");
}

int comandoPath(const Comuns& c, const std::string& codigo, std::ostream& out) {
    PastaDoComando pasta(c.dir);
    std::string erro;
    const std::string efetivo = localizaEfetivo(erro);
    if (efetivo.empty())
        throw ErroConfiguracao("Não foi possível localizar o arquivo de configuração: " + erro);
    if (const auto problema = problemaDoArquivo(efetivo))
        throw ErroConfiguracao(problema->erro);
    CaminhoSistema r;
    try {
        r = resolveCaminhoSistema(leParametrosCaminho(efetivo), codigo);
    } catch (const EConvertError& e) {
        // A value of the settings (the year) that the code needs is no number.
        throw ErroConfiguracao(std::string("O código ") + codigo +
                               " não pode ser resolvido: " + e.what());
    }
    if (c.json) {
        out << Json::object()
                   .set("command", "path")
                   .set("settings", efetivo)
                   .set("code", codigo)
                   .set("path", r.caminho)
                   .set("folder_made", r.pastaGarantida.empty() ? Json() : Json(r.pastaGarantida))
                   .dump()
            << "\n";
    } else {
        out << paraTerminal(r.caminho) << "\n";
    }
    return 0;
}

int comandoSettings(const Comuns& c, std::ostream& out) {
    PastaDoComando pasta(c.dir);
    const Estacao e = carregaEstacao(false);
    // The effective values, with the defaults of the window; [ZOLT_CIDADES]
    // repeats key names of [ZOLT], so its key is named with its section.
    std::vector<std::pair<std::string, std::string>> efetivos;
    for (const station::FieldDef& d : station::kFieldTable) {
        std::string nome = d.key;
        if (std::string_view(d.section) == station::kSectionCidades)
            nome = std::string(d.section) + "." + nome;
        efetivos.emplace_back(nome, station::valueText(d, e.campos));
    }
    // The sections of the effective file that hold fields, in the table's order.
    std::vector<std::string> secoes;
    for (const station::FieldDef& d : station::kFieldTable)
        if (d.file == station::SettingsFile::Effective &&
            std::find(secoes.begin(), secoes.end(), d.section) == secoes.end())
            secoes.emplace_back(d.section);
    const ToolConfig cfg = toolConfig();
    const IniFile ini(e.efetivo);
    auto valorDoArquivo = [&](const std::string& secao, const std::string& chave) {
        return chaveDeSenha(chave) ? std::string("********") : ini.readString(secao, chave, "");
    };

    if (c.json) {
        Json valores = Json::object();
        for (const auto& [k, v] : efetivos)
            valores.set(k, v);
        Json arquivo = Json::object();
        for (const std::string& s : secoes) {
            Json chaves = Json::object();
            for (const auto& k : ini.readSectionKeys(s))
                chaves.set(k, valorDoArquivo(s, k));
            arquivo.set(s, chaves);
        }
        out << Json::object()
                   .set("command", "settings")
                   .set("installation_file", e.instalacao)
                   .set("settings", e.efetivo)
                   .set("effective", valores)
                   .set("file", arquivo)
                   .set("app_password_configured", !cfg.appPassword.empty())
                   .set("admin_password_configured", !cfg.adminPassword.empty())
                   .dump()
            << "\n";
        return 0;
    }
    out << "Arquivo de instalação: " << paraTerminal(e.instalacao) << "\n";
    out << "Arquivo efetivo: " << paraTerminal(e.efetivo) << "\n";
    out << "\nValores efetivos (com os padrões do Vordex):\n";
    for (const auto& [k, v] : efetivos)
        out << "  " << k << " = " << paraTerminal(v) << "\n";
    for (const std::string& s : secoes) {
        const auto chaves = ini.readSectionKeys(s);
        if (chaves.empty())
            continue;
        out << "\n[" << s << "]\n";
        for (const auto& k : chaves)
            out << "  " << paraTerminal(k) << " = " << paraTerminal(valorDoArquivo(s, k)) << "\n";
    }
    out << "\nSenha da conta do sistema: "
        << (cfg.appPassword.empty() ? "não configurada" : "configurada") << "\n";
    out << "Senha do administrador: "
        << (cfg.adminPassword.empty() ? "não configurada" : "configurada") << "\n";
    return 0;
}

// With --json, standard output holds one JSON document whatever happens: an
// argument "--json" before any "--" asks for it, also when the arguments
// cannot be parsed.
bool pedeJson(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--")
            return false;
        if (a == "--json")
            return true;
    }
    return false;
}

// The subcommand named on the command line, as far as the parser came; null
// when none.
Json comandoDe(const CLI::App& app) {
    const auto comandos = app.get_subcommands();
    return comandos.empty() ? Json() : Json(comandos.front()->get_name());
}

// The error object that stands for the whole output of a command that could
// not start.
void escreveErroJson(const Json& comando, const char* codigo, const std::string& mensagem,
                     std::ostream& out) {
    out << Json::object()
               .set("command", comando)
               .set("ok", false)
               .set("error", Json::object().set("code", codigo).set("message", comLF(mensagem)))
               .dump()
        << "\n";
}

// A command that could not start: its message on standard error and, with
// --json, the error object on standard output. Exit status 2.
int falhaDoComando(const Json& comando, const char* codigo, const std::string& mensagem, bool json,
                   std::ostream& out, std::ostream& err) {
    err << "vordex-cli: " << paraTerminal(mensagem) << "\n";
    if (json)
        escreveErroJson(comando, codigo, mensagem, out);
    return 2;
}

} // namespace

int executa(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"vordex-cli: verifica e diagnostica a conexão de uma estação com as bases do "
                 "ZOLT.",
                 "vordex-cli"};
    app.require_subcommand(1);

    Comuns check;
    std::string baseCheck = "all";
    bool provisionar = false, gravar = false;
    auto* cmdCheck = app.add_subcommand(
        "check", "Testa a conexão de cada base, como o botão Testar Conexão (só lê, por padrão)");
    opcoesComuns(*cmdCheck, check);
    cmdCheck->add_option("--base", baseCheck, "Base a testar")
        ->check(CLI::IsMember({"dados", "tabdef", "fotos", "all"}))
        ->capture_default_str();
    cmdCheck->add_flag("--provision", provisionar,
                       "Cria a conta do sistema no servidor quando falta, como o botão");
    cmdCheck->add_flag("--save", gravar, "Grava o que o botão grava (fotos, versões da TABDEF)");

    Comuns diag;
    std::string baseDiag = "dados";
    // In whole seconds on the command line; the default is the diagnosis's own.
    int limiteRede = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(OpcoesDiagnose{}.limiteRede).count());
    auto* cmdDiag = app.add_subcommand(
        "diagnose", "Diagnostica a conexão passo a passo e para no primeiro que falha");
    opcoesComuns(*cmdDiag, diag);
    cmdDiag->add_option("--base", baseDiag, "Base a diagnosticar")
        ->check(CLI::IsMember({"dados", "tabdef", "fotos", "all"}))
        ->capture_default_str();
    cmdDiag
        ->add_option("--timeout", limiteRede,
                     "Limite, em segundos, dos passos de nome, eco e porta")
        ->check(CLI::Range(1, 120))
        ->capture_default_str();

    Comuns path;
    std::string codigo;
    auto* cmdPath =
        app.add_subcommand("path", "Mostra o caminho de um código de caminho (D, B, BK, TD...)");
    opcoesComuns(*cmdPath, path);
    cmdPath->add_option("CODE", codigo, "Código de caminho")->required();

    Comuns settings;
    auto* cmdSettings = app.add_subcommand(
        "settings", "Mostra o arquivo de configuração efetivo e seus valores (nunca senhas)");
    opcoesComuns(*cmdSettings, settings);

    const bool json = pedeJson(args);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (!json)
            return app.exit(e, out, err) == 0 ? 0 : 2;
        // The parser's own text (help, or the error and its hint) goes where
        // it would; standard output gets the document that stands for it.
        std::ostringstream texto;
        if (app.exit(e, texto, err) != 0) {
            escreveErroJson(comandoDe(app), "usage", e.what(), out);
            return 2;
        }
        out << Json::object().set("command", comandoDe(app)).set("help", texto.str()).dump()
            << "\n";
        return 0;
    }

    try {
        if (cmdCheck->parsed()) {
            PastaDoComando pasta(check.dir);
            const ResultadoCheck r = executaCheck({basesPedidas(baseCheck), provisionar, gravar});
            if (check.json)
                out << paraJson(r).dump() << "\n";
            else
                escreveTexto(r, out);
            return r.ok() ? 0 : 1;
        }
        if (cmdDiag->parsed()) {
            PastaDoComando pasta(diag.dir);
            OpcoesDiagnose o;
            o.bases = basesPedidas(baseDiag);
            o.limiteRede = std::chrono::seconds(limiteRede);
            const auto r = executaDiagnose(o);
            if (diag.json)
                out << paraJson(r).dump() << "\n";
            else
                escreveTexto(r, out);
            return std::any_of(r.begin(), r.end(), [](const Diagnostico& d) { return d.falhou(); })
                       ? 1
                       : 0;
        }
        if (cmdPath->parsed())
            return comandoPath(path, codigo, out);
        return comandoSettings(settings, out);
    } catch (const ErroUso& e) {
        return falhaDoComando(comandoDe(app), e.codigo(), e.what(), json, out, err);
    } catch (const std::exception& e) {
        return falhaDoComando(comandoDe(app), "error", e.what(), json, out, err);
    }
}

} // namespace vordex::cli
