// Sections and keys of the ERP's settings file (ZOLT.INI) that the tool reads
// or writes, and the values of its two lists.
#pragma once

namespace vordex {

inline constexpr const char* kSectionZolt = "ZOLT";
inline constexpr const char* kSectionCofig = "COFIG";
inline constexpr const char* kSectionCidades = "ZOLT_CIDADES";

// The station's fields ([ZOLT] unless said).
inline constexpr const char* kKeyAno = "Ano";
inline constexpr const char* kKeyServerOs = "SO_Servidor";
inline constexpr const char* kKeyStationType = "Tipo";
inline constexpr const char* kKeyServidor = "Servidor";
inline constexpr const char* kKeyServidorTabdef = "ServidorTABDEF";
inline constexpr const char* kKeyServidorFotos = "ServidorFOTOS";
inline constexpr const char* kKeyCaminho = "Caminho_Base_Dados";
inline constexpr const char* kKeyCaminhoTabdef = "Caminho_Base_Dados_TABDEF";
inline constexpr const char* kKeyCaminhoFotos = "Caminho_Base_Fotos";
inline constexpr const char* kKeyDiretorio = "Diretorio_Servidor";
inline constexpr const char* kKeyDiretorioTabdef = "Diretorio_Servidor_TABDEF";
inline constexpr const char* kKeyDiretorioFotos = "Diretorio_Servidor_FOTOS";
inline constexpr const char* kKeyExe = "CAMEXE"; // [COFIG]
inline constexpr const char* kKeyDll = "DLL";
inline constexpr const char* kKeyTerminalServices = "TERMINAL_SERVICES"; // installation file
inline constexpr const char* kKeySemCompartilhamento = "SEM_COMPARTILHAMENTO_REDE";
inline constexpr const char* kKeyCidadesUsa = "Usa"; // [ZOLT_CIDADES]

// A key of the installation file's [ZOLT] written beside the Terminal Services
// switch: it always exists afterwards, and a value "S" is left alone. "S" puts
// a Terminal Services user's settings in the city's folder.
inline constexpr const char* kKeyCidadeExes = "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES";

// The choices of the two lists: the server's operating system and what this
// station is.
inline constexpr const char* kOsWindows = "WINDOWS";
inline constexpr const char* kOsLinux = "LINUX";
inline constexpr const char* kStationServer = "SERVIDOR";
inline constexpr const char* kStationTerminal = "TERMINAL";

} // namespace vordex
