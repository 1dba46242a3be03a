#include "station/save.h"

#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/load.h"
#include "station/text.h"

#include <exception>
#include <utility>

namespace vordex::station {

namespace {

// One save: every key is tried, a key that cannot be written never stops the
// others, and the first failure is raised once, after all were tried. A file
// that cannot be written is named in the user's language, with what to do.
class SaveRun {
public:
    // True when the key was stored.
    bool write(IniFile& ini, const char* section, const char* key, const std::string& value) {
        try {
            ini.writeString(section, key, value);
            return true;
        } catch (const EIniFileException&) {
            fail(std::make_exception_ptr(EIniFileException(unwritableFileText(ini.fileName()))));
        } catch (...) {
            fail(std::current_exception());
        }
        return false;
    }
    void finish() {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    void fail(std::exception_ptr error) {
        if (!error_)
            error_ = std::move(error);
    }
    std::exception_ptr error_;
};

void fillShare(std::string& share, Field shareField, const std::string& physical,
               Field physicalField, FieldSet& known) {
    if (!trim(share).empty())
        return;
    share = physical;
    if (known.has(physicalField))
        known.add(shareField);
}

const char* key(Field f) {
    return fieldDef(f).key;
}

// Writes the rows of `file` that "OK" writes (`onOk`) or that the exit save
// writes, each whose value is known, in the table's order, with the lists
// saved as a choice last. Returns the fields whose keys were stored.
FieldSet writeRows(SaveRun& g, IniFile& ini, SettingsFile file, bool onOk, const StationFields& f,
                   const FieldSet& known) {
    FieldSet stored;
    for (bool choices : {false, true})
        for (const FieldDef& d : kFieldTable)
            if (d.file == file && d.savedOnOk == onOk && d.savedAsChoice == choices &&
                known.has(d.field) && g.write(ini, d.section, d.key, storedText(d, f)))
                stored.add(d.field);
    return stored;
}

// [ZOLT_CIDADES] with the option ticked (its own key is the switch's row): the
// fields under their own key names, the folders one level up.
void writeCities(SaveRun& g, IniFile& ini, const StationFields& f, const FieldSet& known,
                 char serverSep, char dataSep, char photoSep) {
    using F = Field;
    auto write = [&](std::initializer_list<Field> from, const char* k, const std::string& v) {
        if (known.hasAll(from))
            g.write(ini, kSectionCidades, k, v);
    };
    write({F::Ano}, key(F::Ano), f.edAno);
    write({F::Servidor}, key(F::Servidor), f.edServidor);
    write({F::ServidorFOTOS}, key(F::ServidorFOTOS), f.edServidorFOTOS);
    write({F::SO}, key(F::SO), f.edSO);
    write({F::Caminho, F::SO}, key(F::Caminho), getPastaPai(f.edCaminho, serverSep));
    write({F::Diretorio, F::SemCompartilhamento}, key(F::Diretorio),
          f.EvSemCompartilhamento ? trim(f.edDiretorio) : getPastaPai(f.edDiretorio, dataSep));
    // A database file name is kept whole; a folder goes one level up.
    const std::string photos = trim(f.edCaminhoFOTOS);
    write({F::CaminhoFOTOS, F::SO}, key(F::CaminhoFOTOS),
          upperAscii(extractFileExt(photos)) == ".FDB" ? photos
                                                       : getPastaPai(f.edCaminhoFOTOS, serverSep));
    write({F::DiretorioFOTOS, F::SemCompartilhamento}, key(F::DiretorioFOTOS),
          f.EvSemCompartilhamento ? trim(f.edDiretorioFOTOS)
                                  : getPastaPai(f.edDiretorioFOTOS, photoSep));
}

void clearCities(SaveRun& g, IniFile& ini) {
    using F = Field;
    for (Field f : {F::Ano, F::Servidor, F::ServidorFOTOS, F::SO, F::Caminho, F::Diretorio,
                    F::CaminhoFOTOS, F::DiretorioFOTOS})
        g.write(ini, kSectionCidades, key(f), "");
}

} // namespace

std::string unwritableFileText(const std::string& file) {
    return "Não foi possível gravar o arquivo de configuração\r" + file +
           "\r\rAs alterações não foram salvas. Confira se o arquivo não está marcado como "
           "somente leitura e se este usuário tem permissão para alterá-lo; depois tente "
           "novamente.";
}

void fillSharePaths(StationFields& f, FieldSet& known) {
    fillShare(f.edDiretorio, Field::Diretorio, f.edCaminho, Field::Caminho, known);
    fillShare(f.edDiretorioTABDEF, Field::DiretorioTABDEF, f.edCaminhoTABDEF, Field::CaminhoTABDEF,
              known);
    fillShare(f.edDiretorioFOTOS, Field::DiretorioFOTOS, f.edCaminhoFOTOS, Field::CaminhoFOTOS,
              known);
}

void saveOnOk(StationFields& f, FieldSet& known) {
    using F = Field;
    fillSharePaths(f, known);

    const char serverSep = serverSeparator(f.edSO);
    const char dataSep = pathSeparatorOf(f.edDiretorio);
    const char photoSep = pathSeparatorOf(f.edDiretorioFOTOS);

    SaveRun g;
    {
        IniFile installation(installationFile());
        writeRows(g, installation, SettingsFile::Installation, true, f, known);
        if (installation.readString(kSectionZolt, kKeyCidadeExes, "N") == "N")
            g.write(installation, kSectionZolt, kKeyCidadeExes, "N");
    }

    IniFile ini(effectiveFile());
    writeRows(g, ini, SettingsFile::Effective, true, f, known);

    // No network share: the executables' and share folders follow the switch.
    if (known.has(F::SemCompartilhamento) && f.EvSemCompartilhamento) {
        const std::string folder = platform::programDir();
        f.edEXE = folder;
        known.add(F::EXE);
        if (upperAscii(trim(f.cbTipo)) == kStationServer) {
            f.edDiretorio = getPastaPai(f.edCaminho, serverSep);
            if (known.hasAll({F::Tipo, F::Caminho, F::SO}))
                known.add(F::Diretorio);
        } else {
            f.edDiretorio = folder;
            if (known.has(F::Tipo))
                known.add(F::Diretorio);
        }
        f.edDiretorioTABDEF = folder;
        f.edDiretorioFOTOS = folder;
        known.add(F::DiretorioTABDEF);
        known.add(F::DiretorioFOTOS);
    }

    if (known.has(F::Cidades)) {
        if (f.EvCidades)
            writeCities(g, ini, f, known, serverSep, dataSep, photoSep);
        else
            clearCities(g, ini);
    }
    g.finish();
}

void saveOnExit(StationFields& f, const FieldSet& knownAtExit) {
    using F = Field;
    if (knownAtExit.empty())
        return; // nothing was loaded or entered: there is nothing to save
    FieldSet known = knownAtExit;
    fillSharePaths(f, known);

    const std::string folder = getPastaIni(kSettingsFileName);
    SaveRun g;
    // The fields whose keys ZOLT.INI now holds: system.ini repeats only those,
    // so that it is never ahead of the file the system reads first.
    FieldSet stored;
    {
        IniFile ini(folder + kSettingsFileName);
        stored = writeRows(g, ini, SettingsFile::Effective, false, f, known);
    }
    // No field of the exit save lives in the installation file today; one
    // that does is written there by its row.
    for (const FieldDef& d : kFieldTable)
        if (!d.savedOnOk && d.file == SettingsFile::Installation) {
            IniFile installation(installationFile());
            writeRows(g, installation, SettingsFile::Installation, false, f, known);
            break;
        }

    IniFile system(folder + "system.ini");
    if (stored.has(F::Servidor))
        g.write(system, "SYSTEM", "Servidor", f.edServidor);
    // The data path as ZOLT.INI gives it back: trimmed.
    if (stored.hasAll({F::Caminho, F::Ano, F::SO}))
        g.write(system, "SYSTEM", "Caminho", yearFolder(trim(f.edCaminho), trim(f.edAno), f.edSO));
    if (stored.has(F::DLL))
        g.write(system, "SYSTEM", "DLL", f.edCaminhoDLL);
    g.finish();
}

} // namespace vordex::station
