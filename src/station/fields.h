// The values of the main window's fields, as plain text and flags, so that
// loading and saving are decided here without any window.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace vordex::station {

// Folder default of a fresh installation for the data, share, executables'
// and photos paths.
inline constexpr const char* kPastaPadrao = "C:\\Tavrosel\\ZOLT_8\\";

// One member per field of TFRMVORDEX, initialised with the window's design-time
// contents (year "2010", lists on their first item, other fields empty).
struct StationFields {
    std::string edAno = "2010";
    std::string edSO = "WINDOWS";    // "WINDOWS" or "LINUX"
    std::string cbTipo = "SERVIDOR"; // "SERVIDOR" or "TERMINAL"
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

// Names the fields, to say which of them hold a known value.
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
