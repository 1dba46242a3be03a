// The values of the main window's fields, as plain text and flags, so that
// loading and saving are decided here without any window.
#pragma once

#include "common/erp.h"
#include "common/strutil.h"
#include "common/zoltini.h"

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace vordex::station {

// Folder default of a fresh installation for the data, share, executables'
// and photos paths.
inline constexpr const char* kDefaultFolder = "C:\\Tavrosel\\ZOLT_8\\";

// One member per field of TFRMVORDEX, initialised with the window's design-time
// contents (year "2010", lists on their first item, other fields empty).
struct StationFields {
    std::string edAno = "2010";
    std::string edSO = kOsWindows;       // or kOsLinux
    std::string cbTipo = kStationServer; // or kStationTerminal
    std::string edServidor;
    std::string edServidorTABDEF;
    std::string edServidorFOTOS;
    std::string edCaminho;
    std::string edCaminhoTABDEF;
    std::string edCaminhoFOTOS;
    std::string edDiretorio;
    std::string edDiretorioTABDEF;
    std::string edDiretorioFOTOS;
    std::string edEXE;
    std::string edCaminhoDLL;
    bool EvTerminalService = false;
    bool EvSemCompartilhamento = false;
    bool EvCidades = false;

    bool operator==(const StationFields&) const = default;
};

// Names the fields: the rows of kFieldTable, in order.
enum class Field : std::size_t {
    Ano,
    SO,
    Tipo,
    Servidor,
    ServidorTABDEF,
    ServidorFOTOS,
    Caminho,
    CaminhoTABDEF,
    CaminhoFOTOS,
    Diretorio,
    DiretorioTABDEF,
    DiretorioFOTOS,
    EXE,
    DLL,
    TerminalService,
    SemCompartilhamento,
    Cidades,
    Count
};

// The settings file that holds a field's key: the installation file in the
// program's folder, or the effective file that getPastaIni locates.
enum class SettingsFile { Installation, Effective };

// One field of the window: its member in StationFields, its key in the
// settings, and the object name of its control. Loading, saving, the window
// and the command line all go by this table.
struct FieldDef {
    Field field;
    // The value: a text (an edit's, or the choice of a list) or a switch.
    std::string StationFields::*text = nullptr;
    bool StationFields::*ticked = nullptr; // a switch is ticked by the value "S"
    SettingsFile file = SettingsFile::Effective;
    const char* section = kSectionZolt;
    const char* key = nullptr;
    const char* widget = nullptr;
    // Loading: a missing or empty key gives `fallback`, or the loaded value of
    // `fallbackFrom` (a field of an earlier row) when that is set.
    const char* fallback = "";
    std::string StationFields::*fallbackFrom = nullptr;
    // A list of two choices: a stored value other than `fallback` gives this.
    const char* otherChoice = nullptr;
    // Saving. The exit save writes every field but those that only "OK"
    // writes (`savedOnOk`, the switches); a switch stores "S" ticked and
    // `unticked` otherwise; a list `savedAsChoice` stores `otherChoice` when it
    // holds that (blanks trimmed), else `fallback`, after the other fields.
    bool savedOnOk = false;
    const char* unticked = "N";
    bool savedAsChoice = false;
};

inline constexpr FieldDef kFieldTable[] = {
    {.field = Field::Ano,
     .text = &StationFields::edAno,
     .key = kKeyAno,
     .widget = "edAno",
     .fallback = "2010"},
    {.field = Field::SO,
     .text = &StationFields::edSO,
     .key = kKeyServerOs,
     .widget = "edSO",
     .fallback = kOsWindows,
     .otherChoice = kOsLinux},
    {.field = Field::Tipo,
     .text = &StationFields::cbTipo,
     .key = kKeyStationType,
     .widget = "cbTipo",
     .fallback = kStationTerminal,
     .otherChoice = kStationServer,
     .savedAsChoice = true},
    {.field = Field::Servidor,
     .text = &StationFields::edServidor,
     .key = kKeyServidor,
     .widget = "edServidor",
     .fallback = kDefaultServer.data()},
    {.field = Field::ServidorTABDEF,
     .text = &StationFields::edServidorTABDEF,
     .key = kKeyServidorTabdef,
     .widget = "edServidorTABDEF",
     .fallbackFrom = &StationFields::edServidor},
    {.field = Field::ServidorFOTOS,
     .text = &StationFields::edServidorFOTOS,
     .key = kKeyServidorFotos,
     .widget = "edServidorFOTOS",
     .fallbackFrom = &StationFields::edServidor},
    {.field = Field::Caminho,
     .text = &StationFields::edCaminho,
     .key = kKeyCaminho,
     .widget = "edCaminho",
     .fallback = kDefaultFolder},
    {.field = Field::CaminhoTABDEF,
     .text = &StationFields::edCaminhoTABDEF,
     .key = kKeyCaminhoTabdef,
     .widget = "edCaminhoTABDEF",
     .fallbackFrom = &StationFields::edCaminho},
    {.field = Field::CaminhoFOTOS,
     .text = &StationFields::edCaminhoFOTOS,
     .key = kKeyCaminhoFotos,
     .widget = "edCaminhoFOTOS",
     .fallback = kDefaultFolder},
    {.field = Field::Diretorio,
     .text = &StationFields::edDiretorio,
     .key = kKeyDiretorio,
     .widget = "edDiretorio",
     .fallback = kDefaultFolder},
    {.field = Field::DiretorioTABDEF,
     .text = &StationFields::edDiretorioTABDEF,
     .key = kKeyDiretorioTabdef,
     .widget = "edDiretorioTABDEF",
     .fallbackFrom = &StationFields::edDiretorio},
    {.field = Field::DiretorioFOTOS,
     .text = &StationFields::edDiretorioFOTOS,
     .key = kKeyDiretorioFotos,
     .widget = "edDiretorioFOTOS",
     .fallbackFrom = &StationFields::edDiretorio},
    {.field = Field::EXE,
     .text = &StationFields::edEXE,
     .section = kSectionCofig,
     .key = kKeyExe,
     .widget = "edEXE",
     .fallback = kDefaultFolder},
    {.field = Field::DLL,
     .text = &StationFields::edCaminhoDLL,
     .key = kKeyDll,
     .widget = "edCaminhoDLL"},
    {.field = Field::TerminalService,
     .ticked = &StationFields::EvTerminalService,
     .file = SettingsFile::Installation,
     .key = kKeyTerminalServices,
     .widget = "EvTerminalService",
     .savedOnOk = true},
    {.field = Field::SemCompartilhamento,
     .ticked = &StationFields::EvSemCompartilhamento,
     .key = kKeySemCompartilhamento,
     .widget = "EvSemCompartilhamento",
     .savedOnOk = true,
     .unticked = ""},
    {.field = Field::Cidades,
     .ticked = &StationFields::EvCidades,
     .section = kSectionCidades,
     .key = kKeyCidadesUsa,
     .widget = "EvCidades",
     .savedOnOk = true},
};

// The row of a field.
constexpr const FieldDef& fieldDef(Field f) {
    return kFieldTable[static_cast<std::size_t>(f)];
}

// A field's value as text: a switch gives "S" or "N".
inline std::string valueText(const FieldDef& d, const StationFields& f) {
    if (d.text)
        return f.*d.text;
    return f.*d.ticked ? "S" : "N";
}

// The text that saving stores for a field.
inline std::string storedText(const FieldDef& d, const StationFields& f) {
    if (d.ticked)
        return f.*d.ticked ? "S" : d.unticked;
    if (!d.savedAsChoice)
        return f.*d.text;
    return strutil::trim(f.*d.text) == d.otherChoice ? d.otherChoice : d.fallback;
}

namespace detail {
// Every field has its row, in the order of Field, holding one member (a text
// or a switch), a key and a control of its own; a fallback field is an
// earlier row's.
constexpr bool tableIsWhole() {
    if (std::size(kFieldTable) != static_cast<std::size_t>(Field::Count))
        return false;
    for (std::size_t i = 0; i < std::size(kFieldTable); ++i) {
        const FieldDef& d = kFieldTable[i];
        if (static_cast<std::size_t>(d.field) != i || !d.text == !d.ticked || !d.key || !d.widget)
            return false;
        if (d.savedAsChoice && (!d.text || !d.otherChoice))
            return false;
        if (d.fallbackFrom) {
            bool earlier = false;
            for (std::size_t j = 0; j < i; ++j)
                earlier = earlier || kFieldTable[j].text == d.fallbackFrom;
            if (!earlier)
                return false;
        }
        for (std::size_t j = 0; j < i; ++j)
            if ((d.text && kFieldTable[j].text == d.text) ||
                (d.ticked && kFieldTable[j].ticked == d.ticked) ||
                std::string_view(kFieldTable[j].widget) == d.widget)
                return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::tableIsWhole(), "kFieldTable: one row per Field, in its order");

// The fields whose value is known: read from the settings by loading, or set
// by the user or by the tool afterwards. A field outside the set still holds
// its design-time text, which must never be saved over a stored value.
class FieldSet {
public:
    static FieldSet all() {
        FieldSet s;
        s.bits_.set();
        return s;
    }
    bool has(Field f) const { return bits_.test(index(f)); }
    bool hasAll(std::initializer_list<Field> fields) const {
        for (Field f : fields)
            if (!has(f))
                return false;
        return true;
    }
    void add(Field f) { bits_.set(index(f)); }
    void remove(Field f) { bits_.reset(index(f)); }
    bool complete() const { return bits_.all(); }
    bool empty() const { return bits_.none(); }
    FieldSet& operator|=(const FieldSet& other) {
        bits_ |= other.bits_;
        return *this;
    }
    bool operator==(const FieldSet&) const = default;

private:
    static std::size_t index(Field f) { return static_cast<std::size_t>(f); }
    std::bitset<static_cast<std::size_t>(Field::Count)> bits_;
};

} // namespace vordex::station
