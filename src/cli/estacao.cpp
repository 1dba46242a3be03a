/*
 * Works out where the station's settings live and whether the effective file can be used, then
 * loads the window's fields from it; it also formats text for terminals and JSON, answers message
 * boxes on a console and spots password keys. carregaEstacao drives the loading: localizaEfetivo
 * finds the file, then problemaDoArquivo rejects it or lets it through. After that, either
 * station::loadFields, which can write, or station::leCampos, which only reads, fills the fields.
 * Each failure to locate the file or to use it becomes an ErroConfiguracao.
 */
#include "cli/estacao.h"

#include "common/strutil.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/load.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vordex::cli {

void usaPastaPrograma(const std::string& dir) {
    // Blank or whitespace-only names are rejected before the folder test. This also keeps pasta
    // non-empty, so pasta.back() below always has a character to read.
    if (strutil::trim(dir).empty() || !platform::dirExists(dir))
        throw ErroUso("Pasta do programa não encontrada: " + dir);
    std::string pasta = dir;
    // Ensures a trailing separator. For example, "/opt/prog" becomes "/opt/prog/", and a name
    // already ending in '/' is left as it is.
    if (pasta.back() != '/' && pasta.back() != platform::pathSeparator())
        pasta += platform::pathSeparator();
    platform::setProgramDirOverride(pasta);
}

std::string localizaEfetivo(std::string& erro) {
    try {
        // The folder is located without making the per-user copy. IniFile's fileName gives the
        // path as it exists on disk, and any exception becomes an empty result with the message in
        // erro.
        return IniFile(localizaPastaIniSemCopia(kSettingsFileName) + kSettingsFileName).fileName();
    } catch (const std::exception& e) {
        erro = e.what();
        return {};
    }
}

std::optional<ProblemaArquivo> problemaDoArquivo(const std::string& arquivo) {
    using Kind = IniFile::State::Kind;
    const IniFile::State estado = IniFile(arquivo).state();
    switch (estado.kind) {
    case Kind::Missing:
        return ProblemaArquivo{"Arquivo de configuração não encontrado: " + arquivo,
                               "Indique a pasta do programa com --dir, ou abra o Vordex nessa "
                               "pasta e confirme a configuração com OK."};
    case Kind::Unreadable:
        return ProblemaArquivo{"Não foi possível ler o arquivo de configuração " + arquivo + ": " +
                                   estado.reason,
                               "Dê ao usuário que executa o vordex-cli o direito de ler o "
                               "arquivo, ou execute-o como o usuário do ZOLT."};
    case Kind::NoSettings:
        return ProblemaArquivo{"O arquivo de configuração " + arquivo +
                                   " não contém nenhuma configuração (nenhuma seção e nenhuma "
                                   "chave): está danificado ou não é um arquivo INI",
                               "Restaure o arquivo de uma cópia, ou apague-o e confirme a "
                               "configuração no Vordex com OK."};
    // An empty file still counts as usable, like a file that holds settings, so both give nullopt.
    case Kind::Empty:
    case Kind::Settings:
        break;
    }
    return std::nullopt;
}

Estacao carregaEstacao(bool gravar) {
    Estacao e;
    // The installation file's name is only recorded; nothing in this function reads it.
    e.instalacao = IniFile(station::arquivoInstalacao()).fileName();
    std::string erro;
    e.efetivo = localizaEfetivo(erro);
    if (e.efetivo.empty())
        throw ErroConfiguracao("Não foi possível localizar o arquivo de configuração: " + erro);
    if (const auto problema = problemaDoArquivo(e.efetivo))
        throw ErroConfiguracao(problema->erro);
    station::FieldSet lidos;
    if (gravar) {
        station::loadFields(e.campos, lidos);
        // After the window's own loading, efetivo is taken again from station::arquivoEfetivo. The
        // file that loading settled on then replaces the one located without writing.
        e.efetivo = IniFile(station::arquivoEfetivo()).fileName();
    } else {
        station::leCampos(e.campos, lidos, e.efetivo);
    }
    return e;
}

std::string senhaNaoConfigurada() {
    return "A senha da conta do sistema não está configurada (AppPassword em vordex.conf ou "
           "VORDEX_APP_PASSWORD).";
}

std::string paraTerminal(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // CR and LF each become one line feed, so a CRLF pair yields two line feeds.
        if (c == '\r' || c == '\n') {
            out += '\n';
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string comLF(std::string text) {
    // Each CR becomes an LF, so "a\r\nb" turns into "a\n\nb".
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// Every request is kept in the order it arrives, and none waits for input.
MsgResult CaixasConsole::show(const MessageRequest& request) {
    mostradas.push_back(request);
    return request.defaultButton;
}

bool chaveDeSenha(const std::string& key) {
    // The match is a lower-cased substring test, so "AppPassword", "SenhaAdmin" and "dbpwd" all
    // count as password keys.
    const std::string k = strutil::lowerAscii(key);
    for (const char* s : {"senha", "password", "passwd", "pwd"})
        if (k.find(s) != std::string::npos)
            return true;
    return false;
}

} // namespace vordex::cli
