/*
 * Sets the program folder from --dir, finds the effective settings file without writing anything,
 * and checks that it holds settings before any fields are read. loadStation then reads the
 * station's fields: with record it runs the window's own loading, otherwise it reads only the
 * located file. ConsoleBoxes answers the core's message boxes and keeps them, and isPasswordKey
 * picks out key names whose values must stay hidden.
 */
#include "cli/station.h"

#include "common/strutil.h"
#include "diagnosis/settings.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/load.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vordex::cli {

void useProgramFolder(const std::string& dir) {
    if (strutil::trim(dir).empty() || !platform::dirExists(dir))
        throw UsageError("Pasta do programa não encontrada: " + dir);
    // dir is non-empty here, so back() has a character; "/opt/zolt" gets the platform separator
    // appended, while a path already ending in '/' or the separator is left as is.
    std::string folder = dir;
    if (folder.back() != '/' && folder.back() != platform::pathSeparator())
        folder += platform::pathSeparator();
    platform::setProgramDirOverride(folder);
}

// Any exception from locating or opening the file becomes an empty result with its message in
// error; loadStation turns that into a SettingsError.
std::string locateEffective(std::string& error) {
    try {
        return IniFile(locateIniFolderWithoutCopy(kSettingsFileName) + kSettingsFileName)
            .fileName();
    } catch (const std::exception& e) {
        error = e.what();
        return {};
    }
}

std::optional<FileProblem> fileProblem(const std::string& file) {
    using Kind = IniFile::State::Kind;
    const IniFile::State state = IniFile(file).state();
    switch (state.kind) {
    case Kind::Missing:
        return FileProblem{"Arquivo de configuração não encontrado: " + file,
                           "Indique a pasta do programa com --dir, ou abra o Vordex nessa "
                           "pasta e confirme a configuração com OK."};
    case Kind::Unreadable:
        return FileProblem{"Não foi possível ler o arquivo de configuração " + file + ": " +
                               state.reason,
                           "Dê ao usuário que executa o vordex-cli o direito de ler o "
                           "arquivo, ou execute-o como o usuário do ZOLT."};
    case Kind::NoSettings:
        return FileProblem{"O arquivo de configuração " + file +
                               " não contém nenhuma configuração (nenhuma seção e nenhuma "
                               "chave): está danificado ou não é um arquivo INI",
                           "Restaure o arquivo de uma cópia, ou apague-o e confirme a "
                           "configuração no Vordex com OK."};
    // An empty file and one with settings both serve, so only the other three kinds yield a
    // problem.
    case Kind::Empty:
    case Kind::Settings:
        break;
    }
    return std::nullopt;
}

Station loadStation(bool record) {
    Station e;
    e.installation = IniFile(station::installationFile()).fileName();
    std::string error;
    e.effective = locateEffective(error);
    if (e.effective.empty())
        throw SettingsError("Não foi possível localizar o arquivo de configuração: " + error);
    if (const auto problem = fileProblem(e.effective))
        throw SettingsError(problem->error);
    station::FieldSet read;
    if (record) {
        station::loadFields(e.fields, read);
        // The file name is taken again after loading, so effective names the file the window's
        // loading ended with.
        e.effective = IniFile(station::effectiveFile()).fileName();
    } else {
        station::readFields(e.fields, read, e.effective);
    }
    return e;
}

MsgResult ConsoleBoxes::show(const MessageRequest& request) {
    // Every request is kept in order for the report.
    shown.push_back(request);
    return request.defaultButton;
}

bool isPasswordKey(const std::string& key) {
    // Lowercased once, then tested as a substring, so "SenhaBD" and "db_pwd" both match.
    const std::string k = strutil::lowerAscii(key);
    for (const char* s : {"senha", "password", "passwd", "pwd"})
        if (k.find(s) != std::string::npos)
            return true;
    return false;
}

} // namespace vordex::cli
