#include "station/save.h"

#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/load.h"
#include "station/text.h"

#include <exception>

namespace vordex::station {

namespace {

const char* const kZolt = "ZOLT";
const char* const kCidades = "ZOLT_CIDADES";

// One save: every key is tried, a key that cannot be written never stops the
// others, and the first failure is raised once, after all were tried.
class Gravacao {
public:
    void escreve(IniFile& ini, const char* section, const char* key, const std::string& value) {
        try {
            ini.writeString(section, key, value);
        } catch (...) {
            if (!erro_)
                erro_ = std::current_exception();
        }
    }
    void termina() {
        if (erro_)
            std::rethrow_exception(erro_);
    }

private:
    std::exception_ptr erro_;
};

void preenche(std::string& share, Field shareField, const std::string& fisico, Field fisicoField,
              FieldSet& known) {
    if (!trim(share).empty())
        return;
    share = fisico;
    if (known.has(fisicoField))
        known.add(shareField);
}

// [ZOLT_CIDADES] with the option ticked: the folders one level up.
void escreveCidades(Gravacao& g, IniFile& ini, const StationFields& f, const FieldSet& known,
                    char sepServidor, char sepDados, char sepFotos) {
    auto escreve = [&](std::initializer_list<Field> from, const char* key, const std::string& v) {
        if (known.hasAll(from))
            g.escreve(ini, kCidades, key, v);
    };
    using F = Field;
    escreve({}, "Usa", "S");
    escreve({F::Ano}, "Ano", f.edAno);
    escreve({F::Servidor}, "Servidor", f.edServidor);
    escreve({F::ServidorFOTOS}, "ServidorFOTOS", f.edServidorFOTOS);
    escreve({F::SO}, "SO_Servidor", f.edSO);
    escreve({F::Caminho, F::SO}, "Caminho_Base_Dados", getPastaPai(f.edCaminho, sepServidor));
    escreve({F::Diretorio, F::SemCompartilhamento}, "Diretorio_Servidor",
            f.EvSemCompartilhamento ? trim(f.edDiretorio) : getPastaPai(f.edDiretorio, sepDados));
    // A database file name is kept whole; a folder goes one level up.
    const std::string fotos = trim(f.edCaminhoFOTOS);
    escreve({F::CaminhoFOTOS, F::SO}, "Caminho_Base_Fotos",
            upperAscii(extractFileExt(fotos)) == ".FDB"
                ? fotos
                : getPastaPai(f.edCaminhoFOTOS, sepServidor));
    escreve({F::DiretorioFOTOS, F::SemCompartilhamento}, "Diretorio_Servidor_FOTOS",
            f.EvSemCompartilhamento ? trim(f.edDiretorioFOTOS)
                                    : getPastaPai(f.edDiretorioFOTOS, sepFotos));
}

void limpaCidades(Gravacao& g, IniFile& ini) {
    g.escreve(ini, kCidades, "Usa", "N");
    for (const char* key : {"Ano", "Servidor", "ServidorFOTOS", "SO_Servidor", "Caminho_Base_Dados",
                            "Diretorio_Servidor", "Caminho_Base_Fotos", "Diretorio_Servidor_FOTOS"})
        g.escreve(ini, kCidades, key, "");
}

} // namespace

void preencheCompartilhamentos(StationFields& f, FieldSet& known) {
    preenche(f.edDiretorio, Field::Diretorio, f.edCaminho, Field::Caminho, known);
    preenche(f.edDiretorioTABDEF, Field::DiretorioTABDEF, f.edCaminhoTABDEF, Field::CaminhoTABDEF,
             known);
    preenche(f.edDiretorioFOTOS, Field::DiretorioFOTOS, f.edCaminhoFOTOS, Field::CaminhoFOTOS,
             known);
}

void saveOnOk(StationFields& f, FieldSet& known) {
    using F = Field;
    preencheCompartilhamentos(f, known);

    const char sepServidor = separadorServidor(f.edSO);
    const char sepDados = separadorDoCaminho(f.edDiretorio);
    const char sepFotos = separadorDoCaminho(f.edDiretorioFOTOS);

    Gravacao g;
    {
        IniFile instalacao(arquivoInstalacao());
        if (known.has(F::TerminalService))
            g.escreve(instalacao, kZolt, "TERMINAL_SERVICES", f.EvTerminalService ? "S" : "N");
        // The key always exists afterwards; a value "S" is left alone.
        const char* const cidadeExes = "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES";
        if (instalacao.readString(kZolt, cidadeExes, "N") == "N")
            g.escreve(instalacao, kZolt, cidadeExes, "N");
    }

    IniFile ini(arquivoEfetivo());

    if (known.has(F::SemCompartilhamento)) {
        if (f.EvSemCompartilhamento) {
            g.escreve(ini, kZolt, "SEM_COMPARTILHAMENTO_REDE", "S");
            const std::string pasta = platform::programDir();
            f.edEXE = pasta;
            known.add(F::EXE);
            if (upperAscii(trim(f.cbTipo)) == "SERVIDOR") {
                f.edDiretorio = getPastaPai(f.edCaminho, sepServidor);
                if (known.hasAll({F::Tipo, F::Caminho, F::SO}))
                    known.add(F::Diretorio);
            } else {
                f.edDiretorio = pasta;
                if (known.has(F::Tipo))
                    known.add(F::Diretorio);
            }
            f.edDiretorioTABDEF = pasta;
            f.edDiretorioFOTOS = pasta;
            known.add(F::DiretorioTABDEF);
            known.add(F::DiretorioFOTOS);
        } else {
            g.escreve(ini, kZolt, "SEM_COMPARTILHAMENTO_REDE", "");
        }
    }

    if (known.has(F::Cidades)) {
        if (f.EvCidades)
            escreveCidades(g, ini, f, known, sepServidor, sepDados, sepFotos);
        else
            limpaCidades(g, ini);
    }
    g.termina();
}

void saveOnExit(StationFields& f, const FieldSet& knownAtExit) {
    using F = Field;
    if (knownAtExit.empty())
        return; // nothing was loaded or entered: there is nothing to save
    FieldSet known = knownAtExit;
    preencheCompartilhamentos(f, known);

    const std::string pasta = getPastaIni("ZOLT.INI");
    Gravacao g;
    {
        IniFile ini(pasta + "Zolt.ini");
        auto escreve = [&](Field from, const char* section, const char* key, const std::string& v) {
            if (known.has(from))
                g.escreve(ini, section, key, v);
        };
        escreve(F::Ano, kZolt, "Ano", f.edAno);
        escreve(F::SO, kZolt, "SO_Servidor", f.edSO);
        escreve(F::Servidor, kZolt, "Servidor", f.edServidor);
        escreve(F::ServidorTABDEF, kZolt, "ServidorTABDEF", f.edServidorTABDEF);
        escreve(F::ServidorFOTOS, kZolt, "ServidorFOTOS", f.edServidorFOTOS);
        escreve(F::Caminho, kZolt, "Caminho_Base_Dados", f.edCaminho);
        escreve(F::CaminhoTABDEF, kZolt, "Caminho_Base_Dados_TABDEF", f.edCaminhoTABDEF);
        escreve(F::CaminhoFOTOS, kZolt, "Caminho_Base_Fotos", f.edCaminhoFOTOS);
        escreve(F::Diretorio, kZolt, "Diretorio_Servidor", f.edDiretorio);
        escreve(F::DiretorioTABDEF, kZolt, "Diretorio_Servidor_TABDEF", f.edDiretorioTABDEF);
        escreve(F::DiretorioFOTOS, kZolt, "Diretorio_Servidor_FOTOS", f.edDiretorioFOTOS);
        escreve(F::EXE, "COFIG", "CAMEXE", f.edEXE);
        escreve(F::DLL, kZolt, "DLL", f.edCaminhoDLL);
        escreve(F::Tipo, kZolt, "Tipo", trim(f.cbTipo) == "SERVIDOR" ? "SERVIDOR" : "TERMINAL");
    }

    IniFile system(pasta + "system.ini");
    if (known.has(F::Servidor))
        g.escreve(system, "SYSTEM", "Servidor", f.edServidor);
    // The data path as ZOLT.INI gives it back: trimmed.
    if (known.hasAll({F::Caminho, F::Ano, F::SO}))
        g.escreve(system, "SYSTEM", "Caminho",
                  pastaDoAno(trim(f.edCaminho), trim(f.edAno), f.edSO));
    if (known.has(F::DLL))
        g.escreve(system, "SYSTEM", "DLL", f.edCaminhoDLL);
    g.termina();
}

} // namespace vordex::station
