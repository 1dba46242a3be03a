#include "station/load.h"

#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/save.h"

namespace vordex::station {

namespace {

const char* const kZolt = "ZOLT";
const char* const kCidades = "ZOLT_CIDADES";

// The value read with the empty default, or `fallback` when that is empty
// (a missing key and a present empty key alike).
std::string lerOu(const IniFile& ini, const char* section, const char* key,
                  const std::string& fallback) {
    std::string v = ini.readString(section, key, "");
    return v.empty() ? fallback : v;
}

} // namespace

std::string arquivoInstalacao() {
    return platform::programDir() + "Zolt.ini";
}

std::string arquivoEfetivo() {
    return getPastaIni("ZOLT.INI") + "Zolt.ini";
}

void importaParametrosCidades() {
    const std::string pasta = platform::programDir();
    auto dat = platform::findNoCase(pasta, "Zolt.dat");
    if (!dat)
        return;

    const char* const keys[] = {"Ano", "Servidor", "SO_Servidor", "Caminho_Base_Dados",
                                "Diretorio_Servidor"};
    std::string values[std::size(keys)];
    {
        IniFile origem(*dat);
        for (std::size_t i = 0; i < std::size(keys); ++i)
            values[i] = origem.readString(kZolt, keys[i], "");
    }

    IniFile destino(arquivoEfetivo());
    destino.writeString(kCidades, "Usa", "S");
    for (std::size_t i = 0; i < std::size(keys); ++i)
        destino.writeString(kCidades, keys[i], values[i]);

    platform::renameFile(*dat, pasta + "Zolt_naoUsa.dat");
}

namespace {

void leTerminalService(StationFields& f, FieldSet& loaded) {
    IniFile instalacao(arquivoInstalacao());
    f.EvTerminalService = instalacao.readString(kZolt, "TERMINAL_SERVICES", "") == "S";
    loaded.add(Field::TerminalService);
}

// Every field but the Terminal Services switch, from the effective file.
void leEfetivo(StationFields& f, FieldSet& loaded, const std::string& efetivo);

} // namespace

void loadFields(StationFields& f, FieldSet& loaded) {
    importaParametrosCidades();
    leTerminalService(f, loaded);
    leEfetivo(f, loaded, arquivoEfetivo());
}

void leCampos(StationFields& f, FieldSet& loaded, const std::string& efetivo) {
    leTerminalService(f, loaded);
    leEfetivo(f, loaded, efetivo);
}

namespace {

void leEfetivo(StationFields& f, FieldSet& loaded, const std::string& efetivo) {
    IniFile ini(efetivo);

    f.EvSemCompartilhamento = ini.readString(kZolt, "SEM_COMPARTILHAMENTO_REDE", "") == "S";
    loaded.add(Field::SemCompartilhamento);

    f.edAno = lerOu(ini, kZolt, "Ano", "2010");
    loaded.add(Field::Ano);

    if (ini.readString(kZolt, "SO_Servidor", "").empty())
        f.edSO = "WINDOWS";
    else
        f.edSO = ini.readString(kZolt, "SO_Servidor", "WINDOWS") == "WINDOWS" ? "WINDOWS" : "LINUX";
    loaded.add(Field::SO);

    if (ini.readString(kZolt, "Tipo", "").empty())
        f.cbTipo = "TERMINAL";
    else
        f.cbTipo =
            ini.readString(kZolt, "Tipo", "TERMINAL") == "TERMINAL" ? "TERMINAL" : "SERVIDOR";
    loaded.add(Field::Tipo);

    // The station list's change handler runs here once; the path fields are
    // not loaded yet, so on the first show it finds nothing to copy.
    preencheCompartilhamentos(f, loaded);

    f.edServidor = lerOu(ini, kZolt, "Servidor", "localhost/3050");
    loaded.add(Field::Servidor);
    // Missing or empty: the data server, which is also what the path codes
    // take for an empty value.
    f.edServidorTABDEF = lerOu(ini, kZolt, "ServidorTABDEF", f.edServidor);
    loaded.add(Field::ServidorTABDEF);
    f.edServidorFOTOS = lerOu(ini, kZolt, "ServidorFOTOS", f.edServidor);
    loaded.add(Field::ServidorFOTOS);

    f.edCaminho = lerOu(ini, kZolt, "Caminho_Base_Dados", kPastaPadrao);
    loaded.add(Field::Caminho);
    f.edCaminhoTABDEF = lerOu(ini, kZolt, "Caminho_Base_Dados_TABDEF", f.edCaminho);
    loaded.add(Field::CaminhoTABDEF);

    f.edDiretorio = lerOu(ini, kZolt, "Diretorio_Servidor", kPastaPadrao);
    loaded.add(Field::Diretorio);
    f.edDiretorioTABDEF = lerOu(ini, kZolt, "Diretorio_Servidor_TABDEF", f.edDiretorio);
    loaded.add(Field::DiretorioTABDEF);
    f.edDiretorioFOTOS = lerOu(ini, kZolt, "Diretorio_Servidor_FOTOS", f.edDiretorio);
    loaded.add(Field::DiretorioFOTOS);

    f.edEXE = lerOu(ini, "COFIG", "CAMEXE", kPastaPadrao);
    loaded.add(Field::EXE);

    f.EvCidades = ini.readString(kCidades, "Usa", "") == "S";
    loaded.add(Field::Cidades);

    f.edCaminhoFOTOS = lerOu(ini, kZolt, "Caminho_Base_Fotos", kPastaPadrao);
    loaded.add(Field::CaminhoFOTOS);

    f.edCaminhoDLL = ini.readString(kZolt, "DLL", "");
    loaded.add(Field::DLL);
}

} // namespace

} // namespace vordex::station
