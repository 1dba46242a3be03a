#include "station/save.h"

#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/load.h"
#include "station/text.h"

#include <exception>

namespace vordex::station {

namespace {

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

const char* key(Field f) {
    return fieldDef(f).key;
}

// [ZOLT_CIDADES] with the option ticked: the fields under their own key names,
// the folders one level up.
void escreveCidades(Gravacao& g, IniFile& ini, const StationFields& f, const FieldSet& known,
                    char sepServidor, char sepDados, char sepFotos) {
    using F = Field;
    auto escreve = [&](std::initializer_list<Field> from, const char* k, const std::string& v) {
        if (known.hasAll(from))
            g.escreve(ini, kSectionCidades, k, v);
    };
    escreve({}, key(F::Cidades), "S");
    escreve({F::Ano}, key(F::Ano), f.edAno);
    escreve({F::Servidor}, key(F::Servidor), f.edServidor);
    escreve({F::ServidorFOTOS}, key(F::ServidorFOTOS), f.edServidorFOTOS);
    escreve({F::SO}, key(F::SO), f.edSO);
    escreve({F::Caminho, F::SO}, key(F::Caminho), getPastaPai(f.edCaminho, sepServidor));
    escreve({F::Diretorio, F::SemCompartilhamento}, key(F::Diretorio),
            f.EvSemCompartilhamento ? trim(f.edDiretorio) : getPastaPai(f.edDiretorio, sepDados));
    // A database file name is kept whole; a folder goes one level up.
    const std::string fotos = trim(f.edCaminhoFOTOS);
    escreve({F::CaminhoFOTOS, F::SO}, key(F::CaminhoFOTOS),
            upperAscii(extractFileExt(fotos)) == ".FDB"
                ? fotos
                : getPastaPai(f.edCaminhoFOTOS, sepServidor));
    escreve({F::DiretorioFOTOS, F::SemCompartilhamento}, key(F::DiretorioFOTOS),
            f.EvSemCompartilhamento ? trim(f.edDiretorioFOTOS)
                                    : getPastaPai(f.edDiretorioFOTOS, sepFotos));
}

void limpaCidades(Gravacao& g, IniFile& ini) {
    using F = Field;
    g.escreve(ini, kSectionCidades, key(F::Cidades), "N");
    for (Field f : {F::Ano, F::Servidor, F::ServidorFOTOS, F::SO, F::Caminho, F::Diretorio,
                    F::CaminhoFOTOS, F::DiretorioFOTOS})
        g.escreve(ini, kSectionCidades, key(f), "");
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
        const FieldDef& ts = fieldDef(F::TerminalService);
        if (known.has(F::TerminalService))
            g.escreve(instalacao, ts.section, ts.key, valueText(ts, f));
        if (instalacao.readString(kSectionZolt, kKeyCidadeExes, "N") == "N")
            g.escreve(instalacao, kSectionZolt, kKeyCidadeExes, "N");
    }

    IniFile ini(arquivoEfetivo());

    const FieldDef& semRede = fieldDef(F::SemCompartilhamento);
    if (known.has(F::SemCompartilhamento)) {
        if (f.EvSemCompartilhamento) {
            g.escreve(ini, semRede.section, semRede.key, "S");
            const std::string pasta = platform::programDir();
            f.edEXE = pasta;
            known.add(F::EXE);
            if (upperAscii(trim(f.cbTipo)) == kStationServer) {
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
            g.escreve(ini, semRede.section, semRede.key, "");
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

    const std::string pasta = getPastaIni(kSettingsFileName);
    Gravacao g;
    {
        IniFile ini(pasta + kSettingsFileName);
        // Every text of the effective file as it is, the station type last as
        // one of its two choices.
        const FieldDef& tipo = fieldDef(F::Tipo);
        for (const FieldDef& d : kFieldTable)
            if (d.text && d.file == SettingsFile::Effective && &d != &tipo && known.has(d.field))
                g.escreve(ini, d.section, d.key, f.*d.text);
        if (known.has(F::Tipo))
            g.escreve(ini, tipo.section, tipo.key,
                      trim(f.cbTipo) == kStationServer ? kStationServer : kStationTerminal);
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
