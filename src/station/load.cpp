#include "station/load.h"

#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"

namespace vordex::station {

std::string installationFile() {
    return platform::programDir() + kSettingsFileName;
}

std::string effectiveFile() {
    return getPastaIni(kSettingsFileName) + kSettingsFileName;
}

void importaParametrosCidades() {
    const std::string folder = platform::programDir();
    auto dat = platform::findNoCase(folder, "Zolt.dat");
    if (!dat)
        return;

    // The keys of [ZOLT] that Zolt.dat holds, under the same names in [ZOLT_CIDADES].
    const Field fields[] = {Field::Ano, Field::Servidor, Field::SO, Field::Caminho,
                            Field::Diretorio};
    std::string values[std::size(fields)];
    {
        IniFile source(*dat);
        for (std::size_t i = 0; i < std::size(fields); ++i)
            values[i] = source.readString(kSectionZolt, fieldDef(fields[i]).key, "");
    }

    IniFile target(effectiveFile());
    target.writeString(kSectionCidades, fieldDef(Field::Cidades).key, "S");
    for (std::size_t i = 0; i < std::size(fields); ++i)
        target.writeString(kSectionCidades, fieldDef(fields[i]).key, values[i]);

    platform::renameFile(*dat, folder + "Zolt_naoUsa.dat");
}

namespace {

// One field's stored value, or its fallback when the key is missing or empty;
// a list takes one of its two choices, a switch is ticked by "S".
void loadField(const FieldDef& d, const IniFile& ini, StationFields& f) {
    const std::string stored = ini.readString(d.section, d.key, "");
    if (d.ticked) {
        f.*d.ticked = stored == "S";
        return;
    }
    std::string& value = f.*d.text;
    if (stored.empty())
        value = d.fallbackFrom ? f.*d.fallbackFrom : d.fallback;
    else if (d.otherChoice)
        value = stored == d.fallback ? d.fallback : d.otherChoice;
    else
        value = stored;
}

// The fields whose keys `file` holds, in the order of the table; each is added
// to `loaded` as soon as it holds its stored value.
void loadFrom(SettingsFile file, const std::string& path, StationFields& f, FieldSet& loaded) {
    const IniFile ini(path);
    for (const FieldDef& d : kFieldTable) {
        if (d.file != file)
            continue;
        loadField(d, ini, f);
        loaded.add(d.field);
    }
}

} // namespace

void loadFields(StationFields& f, FieldSet& loaded) {
    // Each settings file parsed once for all the fields.
    const IniReadScope reads;
    importaParametrosCidades();
    loadFrom(SettingsFile::Installation, installationFile(), f, loaded);
    loadFrom(SettingsFile::Effective, effectiveFile(), f, loaded);
}

void readFields(StationFields& f, FieldSet& loaded, const std::string& effective) {
    const IniReadScope reads;
    loadFrom(SettingsFile::Installation, installationFile(), f, loaded);
    loadFrom(SettingsFile::Effective, effective, f, loaded);
}

} // namespace vordex::station
