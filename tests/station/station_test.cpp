// Loading and saving of the station's fields, with real files in a temporary
// program folder.
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/load.h"
#include "station/save.h"
#include "station/text.h"
#include "support/folders.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>

namespace vordex::station {
namespace {

using test::readBytes;
using test::writeBytes;

// Each test gets its own program and per-user folders from OwnFolders; USERDOMAIN is set aside for
// the test and its earlier value is put back in TearDown.
class StationTest : public ::testing::Test {
protected:
    // The old value is saved before the change so that TearDown can restore it; the exception hook
    // is reset to an empty one for each test.
    void SetUp() override {
        oldDomain_ = platform::getEnv("USERDOMAIN");
        platform::setEnv("USERDOMAIN", std::nullopt);
        setAtivaAppExceptionHook({});
    }
    void TearDown() override { platform::setEnv("USERDOMAIN", oldDomain_); }

    std::string progIni() const { return prog_.file("ZOLT.INI"); }
    // A new IniFile for each call, so the value is the one on disk now; "<missing>" tells an
    // absent key from one stored empty.
    std::string read(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& def = "<missing>") const {
        return IniFile(file).readString(section, key, def);
    }
    // Every load is expected to report every field as loaded; EXPECT rather than ASSERT, so the
    // test goes on with the fields it has.
    StationFields load() {
        StationFields f;
        FieldSet loaded;
        loadFields(f, loaded);
        EXPECT_TRUE(loaded.complete());
        return f;
    }
    // A complete, loaded record as a user would have it before saving.
    static StationFields typical() {
        StationFields f;
        f.edAno = "2024";
        f.edSO = "WINDOWS";
        f.cbTipo = "SERVIDOR";
        f.edServidor = "srv/3050";
        f.edServidorTABDEF = "srv/3050";
        f.edServidorFOTOS = "srv/3050";
        f.edCaminho = "C:\\Tavrosel\\ZOLT_8\\";
        f.edCaminhoTABDEF = "C:\\Tavrosel\\ZOLT_8\\";
        f.edCaminhoFOTOS = "C:\\Tavrosel\\ZOLT_8\\";
        f.edDiretorio = "F:\\Tavrosel\\ZOLT_8\\";
        f.edDiretorioTABDEF = "F:\\Tavrosel\\ZOLT_8\\";
        f.edDiretorioFOTOS = "F:\\Tavrosel\\ZOLT_8\\";
        f.edEXE = "F:\\Tavrosel\\ZOLT_8\\";
        f.edCaminhoDLL = "C:\\Tavrosel\\ZOLT_8\\fbclient.dll";
        return f;
    }

    test::OwnFolders folders_;
    // References into folders_, which is declared first and so is built before they are bound.
    const test::TempDir& prog_ = folders_.prog;
    const test::TempDir& appData_ = folders_.appData;
    std::optional<std::string> oldDomain_;
};

// The separator passed in decides what counts as a folder break, yet a final separator of either
// kind is dropped first; blanks around the path are trimmed; a path with no break (or empty) gives
// "".
TEST(GetPastaPai, GivesTheParentFolderWithItsSeparator) {
    struct Case {
        const char* path;
        char sep;
        const char* expected;
    } cases[] = {
        {"C:\\Tavrosel\\ZOLT_8\\", '\\', "C:\\Tavrosel\\"},
        {"/home/samba/Tavrosel/ZOLT_8/", '/', "/home/samba/Tavrosel/"},
        {"C:\\Tavrosel\\ZOLT_8\\", '/', ""},
        {"  C:\\Tavrosel\\ZOLT_8\\  ", '\\', "C:\\Tavrosel\\"},
        {"C:\\Tavrosel\\ZOLT_8/", '\\', "C:\\Tavrosel\\"},
        // Without a final separator the whole path is searched: its parent.
        {"C:\\Sys", '\\', "C:\\"},
        {"/srv/zolt/dados", '/', "/srv/zolt/"},
        {"ZOLT_8\\", '\\', ""},
        {"", '\\', ""},
        {"   ", '/', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getPastaPai(c.path, c.sep), c.expected) << '"' << c.path << "\" " << c.sep;
}

// The year folder is "ARQ" plus the year, with the separator set by the server's system: "\\" for
// WINDOWS, "/" for LINUX; an empty data path gives an empty result.
TEST(YearFolder, NamesTheYearFolderUnderTheDataPath) {
    struct Case {
        const char* path;
        const char* so;
        const char* expected;
    } cases[] = {
        {"C:\\Tavrosel\\ZOLT_8\\", "WINDOWS", "C:\\Tavrosel\\ZOLT_8\\ARQ2024\\"},
        {"/home/samba/ZOLT_8/", "LINUX", "/home/samba/ZOLT_8/ARQ2024/"},
        // No final separator: the server's separator, never the last letter.
        {"C:\\Sys", "WINDOWS", "C:\\Sys\\ARQ2024\\"},
        {"/srv/zolt", "LINUX", "/srv/zolt/ARQ2024/"},
        {"", "WINDOWS", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yearFolder(c.path, "2024", c.so), c.expected) << c.path;
}

// With no settings file in the program folder, every field comes from the loading defaults.
TEST_F(StationTest, FreshInstallationLoadsTheDefaultsAndExitWritesThem) {
    StationFields f = load();
    const std::string folder = kDefaultFolder;
    StationFields expected;
    expected.edAno = "2010";
    expected.edSO = "WINDOWS";
    expected.cbTipo = "TERMINAL";
    expected.edServidor = expected.edServidorTABDEF = expected.edServidorFOTOS = "localhost/3050";
    expected.edCaminho = expected.edCaminhoTABDEF = expected.edCaminhoFOTOS = folder;
    expected.edDiretorio = expected.edDiretorioTABDEF = expected.edDiretorioFOTOS = folder;
    expected.edEXE = folder;
    expected.edCaminhoDLL = "";
    EXPECT_EQ(f, expected);
    // Loading alone must create no file; only the save below does.
    EXPECT_FALSE(platform::fileExists(progIni())) << "loading alone writes nothing";

    // The exit save writes the main section, CAMEXE and system.ini; TERMINAL_SERVICES stays absent
    // because only the OK save writes the switches.
    saveOnExit(f);
    const std::string ini = progIni();
    EXPECT_EQ(read(ini, "ZOLT", "Ano"), "2010");
    EXPECT_EQ(read(ini, "ZOLT", "SO_Servidor"), "WINDOWS");
    EXPECT_EQ(read(ini, "ZOLT", "Tipo"), "TERMINAL");
    EXPECT_EQ(read(ini, "ZOLT", "Servidor"), "localhost/3050");
    EXPECT_EQ(read(ini, "ZOLT", "ServidorTABDEF"), "localhost/3050");
    EXPECT_EQ(read(ini, "ZOLT", "Caminho_Base_Fotos"), folder);
    EXPECT_EQ(read(ini, "ZOLT", "Diretorio_Servidor_FOTOS"), folder);
    EXPECT_EQ(read(ini, "COFIG", "CAMEXE"), folder);
    EXPECT_EQ(read(ini, "ZOLT", "DLL"), "");
    EXPECT_EQ(read(ini, "ZOLT", "TERMINAL_SERVICES"), "<missing>") << "only OK writes switches";
    const std::string sys = prog_.file("system.ini");
    EXPECT_EQ(read(sys, "SYSTEM", "Servidor"), "localhost/3050");
    // The default folder plus the year folder of Ano 2010 under WINDOWS: folder + "ARQ2010\\".
    EXPECT_EQ(read(sys, "SYSTEM", "Caminho"), folder + "ARQ2010\\");
    EXPECT_EQ(read(sys, "SYSTEM", "DLL"), "");
    // A new file gets its keys in the order the ERP's own files have them.
    EXPECT_EQ(IniFile(ini).readSectionKeys("ZOLT"),
              (std::vector<std::string>{"Ano", "SO_Servidor", "Servidor", "ServidorTABDEF",
                                        "ServidorFOTOS", "Caminho_Base_Dados",
                                        "Caminho_Base_Dados_TABDEF", "Caminho_Base_Fotos",
                                        "Diretorio_Servidor", "Diretorio_Servidor_TABDEF",
                                        "Diretorio_Servidor_FOTOS", "DLL", "Tipo"}));
    // system.ini gets its three keys in this order.
    EXPECT_EQ(IniFile(sys).readSectionKeys("SYSTEM"),
              (std::vector<std::string>{"Servidor", "Caminho", "DLL"}));

    // What was written loads back unchanged.
    EXPECT_EQ(load(), expected);
}

// Every row of the table, whatever its kind (text, list, switch) and file, is
// stored by "OK" or by the exit save and loads back as it was saved.
TEST_F(StationTest, EveryFieldOfTheTableIsSavedAndLoadsBack) {
    // Loaded from the empty folder, before anything is written, so it holds the defaults that
    // every saved value must differ from.
    const StationFields fresh = load();
    StationFields f = typical();
    // Every text row without otherChoice gets a value built from its own key, "/srv/<key>/", so
    // two rows saved under each other's keys cannot pass; the rows left out keep typical's values
    // or get one below.
    for (const FieldDef& d : kFieldTable)
        if (d.text && !d.otherChoice)
            f.*d.text = std::string("/srv/") + d.key + "/";
    // The server's system is set to the LINUX constant, so it differs from the default WINDOWS.
    f.edSO = kOsLinux;
    // All three switches are turned on; the loop below checks that every row, switches included,
    // now differs from fresh.
    f.EvTerminalService = f.EvSemCompartilhamento = f.EvCidades = true;
    for (const FieldDef& d : kFieldTable)
        EXPECT_NE(valueText(d, f), valueText(d, fresh)) << d.key << ": not told from a default";

    // Both saves are needed: some rows are written only by OK (the switches) and others only by
    // the exit save.
    saveOnOk(f);
    saveOnExit(f);
    const StationFields back = load();
    for (const FieldDef& d : kFieldTable)
        EXPECT_EQ(valueText(d, back), valueText(d, f)) << d.key;
}

// ZOLT.INI as a link to a share: the exit save writes through it, also when
// the file is not there yet, and never puts a file in the link's place; with
// the share's folder missing (not mounted) it fails and the link stays.
TEST_F(StationTest, ExitSaveKeepsALinkToTheShare) {
#ifdef _WIN32
    GTEST_SKIP() << "the C++ runtime of the Windows build makes no symbolic links";
#else
    namespace fs = std::filesystem;
    // A relative link target is resolved against the link's own folder; the file it names does not
    // exist yet.
    ASSERT_TRUE(platform::createDir(prog_.file("share")));
    fs::create_symlink("share/ZOLT.INI", progIni());
    StationFields f = typical();
    // The save has to write through the link and create the share's file, and the link must still
    // be a link afterwards.
    saveOnExit(f);
    EXPECT_TRUE(fs::is_symlink(progIni()));
    EXPECT_EQ(read(prog_.file("share/ZOLT.INI"), "ZOLT", "Servidor"), "srv/3050");
    EXPECT_EQ(load().edServidor, "srv/3050");

    // The link now points into a folder that does not exist, as with a share that is not mounted.
    fs::remove(progIni());
    fs::create_symlink(prog_.file("unmounted/ZOLT.INI"), progIni());
    // The save fails instead of creating the missing folder or replacing the link with a file.
    EXPECT_THROW(saveOnExit(f), EIniFileException);
    EXPECT_TRUE(fs::is_symlink(progIni()));
    EXPECT_FALSE(platform::dirExists(prog_.file("unmounted")));
#endif
}

// Each case writes one [ZOLT] body and checks one field; SO_Servidor and Tipo match only the exact
// upper-case word ("windows" loads as LINUX, "terminal" as SERVIDOR), an empty value takes the
// default, and each TABDEF and FOTOS key falls back to its main key, except the photos path, which
// falls back to the default folder.
TEST_F(StationTest, EachKeyFallsBackAsLoadingRules) {
    using M = std::string StationFields::*;
    struct Case {
        const char* body; // [ZOLT] lines
        M member;
        const char* expected;
    } cases[] = {
        {"Ano=", &StationFields::edAno, "2010"},
        {"Ano=2031", &StationFields::edAno, "2031"},
        {"SO_Servidor=", &StationFields::edSO, "WINDOWS"},
        {"SO_Servidor=WINDOWS", &StationFields::edSO, "WINDOWS"},
        {"SO_Servidor=windows", &StationFields::edSO, "LINUX"},
        {"SO_Servidor=LINUX", &StationFields::edSO, "LINUX"},
        {"Tipo=", &StationFields::cbTipo, "TERMINAL"},
        {"Tipo=TERMINAL", &StationFields::cbTipo, "TERMINAL"},
        {"Tipo=terminal", &StationFields::cbTipo, "SERVIDOR"},
        {"Tipo=SERVIDOR", &StationFields::cbTipo, "SERVIDOR"},
        {"Servidor=", &StationFields::edServidor, "localhost/3050"},
        {"Servidor=db/3051", &StationFields::edServidorTABDEF, "db/3051"},
        {"Servidor=db/3051\r\nServidorTABDEF=", &StationFields::edServidorTABDEF, "db/3051"},
        {"Servidor=db/3051\r\nServidorTABDEF=tab/3050", &StationFields::edServidorTABDEF,
         "tab/3050"},
        {"Servidor=db/3051", &StationFields::edServidorFOTOS, "db/3051"},
        {"Servidor=db/3051\r\nServidorFOTOS=fot", &StationFields::edServidorFOTOS, "fot"},
        {"Caminho_Base_Dados=D:\\B\\", &StationFields::edCaminhoTABDEF, "D:\\B\\"},
        {"Caminho_Base_Dados=D:\\B\\\r\nCaminho_Base_Dados_TABDEF=E:\\T\\",
         &StationFields::edCaminhoTABDEF, "E:\\T\\"},
        // The photos path falls back to the default, not to the data path.
        {"Caminho_Base_Dados=D:\\B\\", &StationFields::edCaminhoFOTOS, kDefaultFolder},
        {"Caminho_Base_Fotos=D:\\F\\FOTOS.FDB", &StationFields::edCaminhoFOTOS, "D:\\F\\FOTOS.FDB"},
        {"Diretorio_Servidor=F:\\Z\\", &StationFields::edDiretorio, "F:\\Z\\"},
        {"Diretorio_Servidor=F:\\Z\\", &StationFields::edDiretorioTABDEF, "F:\\Z\\"},
        {"Diretorio_Servidor=F:\\Z\\", &StationFields::edDiretorioFOTOS, "F:\\Z\\"},
        {"Diretorio_Servidor=F:\\Z\\\r\nDiretorio_Servidor_FOTOS=G:\\",
         &StationFields::edDiretorioFOTOS, "G:\\"},
        {"Diretorio_Servidor=F:\\Z\\\r\nDiretorio_Servidor_TABDEF=H:\\",
         &StationFields::edDiretorioTABDEF, "H:\\"},
        {"DLL=", &StationFields::edCaminhoDLL, ""},
        {"DLL=C:\\x\\fbclient.dll", &StationFields::edCaminhoDLL, "C:\\x\\fbclient.dll"},
    };
    for (const auto& c : cases) {
        // Each case replaces the whole file, so nothing is carried over from the previous case.
        writeBytes(progIni(), std::string("[ZOLT]\r\n") + c.body + "\r\n");
        EXPECT_EQ(load().*c.member, c.expected) << c.body;
    }

    // Only an exact "S" turns a switch on; a lower-case "s" loads as off, and a file without
    // [ZOLT_CIDADES] loads EvCidades as off.
    struct Switch {
        const char* text;
        bool StationFields::*member;
        bool expected;
    } switches[] = {
        {"[ZOLT]\r\nSEM_COMPARTILHAMENTO_REDE=S", &StationFields::EvSemCompartilhamento, true},
        {"[ZOLT]\r\nSEM_COMPARTILHAMENTO_REDE=s", &StationFields::EvSemCompartilhamento, false},
        {"[ZOLT]\r\nSEM_COMPARTILHAMENTO_REDE=N", &StationFields::EvSemCompartilhamento, false},
        {"[ZOLT]\r\nTERMINAL_SERVICES=N", &StationFields::EvTerminalService, false},
        {"[ZOLT_CIDADES]\r\nUsa=S", &StationFields::EvCidades, true},
        {"[ZOLT_CIDADES]\r\nUsa=N", &StationFields::EvCidades, false},
        {"[COFIG]\r\nCAMEXE=", &StationFields::EvCidades, false},
    };
    for (const auto& c : switches) {
        writeBytes(progIni(), std::string(c.text) + "\r\n");
        EXPECT_EQ(load().*c.member, c.expected) << c.text;
    }

    // CAMEXE of [COFIG] loads into edEXE as stored.
    writeBytes(progIni(), "[COFIG]\r\nCAMEXE=X:\\exe\\\r\n");
    EXPECT_EQ(load().edEXE, "X:\\exe\\");
}

// Zolt.dat's [ZOLT] keys are copied into [ZOLT_CIDADES] of the settings file with Usa=S; a key it
// lacks is written empty, and the file is then renamed so it is read only once.
TEST_F(StationTest, ZoltDatIsImportedOnceAndRenamed) {
    writeBytes(prog_.file("Zolt.dat"), "[ZOLT]\r\nAno=2023\r\nServidor=cid/3050\r\n"
                                       "SO_Servidor=LINUX\r\nCaminho_Base_Dados=/dados/\r\n");
    StationFields f = load();
    EXPECT_TRUE(f.EvCidades);
    const std::string ini = progIni();
    EXPECT_EQ(read(ini, "ZOLT_CIDADES", "Usa"), "S");
    EXPECT_EQ(read(ini, "ZOLT_CIDADES", "Ano"), "2023");
    EXPECT_EQ(read(ini, "ZOLT_CIDADES", "Servidor"), "cid/3050");
    EXPECT_EQ(read(ini, "ZOLT_CIDADES", "SO_Servidor"), "LINUX");
    EXPECT_EQ(read(ini, "ZOLT_CIDADES", "Caminho_Base_Dados"), "/dados/");
    EXPECT_EQ(read(ini, "ZOLT_CIDADES", "Diretorio_Servidor"), "") << "written empty";
    EXPECT_FALSE(platform::fileExists(prog_.file("Zolt.dat")));
    EXPECT_TRUE(platform::fileExists(prog_.file("Zolt_naoUsa.dat")));
    // The main keys are not touched by the import.
    EXPECT_EQ(f.edServidor, "localhost/3050");

    // Consumed: a later start does not import it again.
    IniFile(ini).writeString("ZOLT_CIDADES", "Ano", "2025");
    // The value changed by hand survives this load, which shows Zolt.dat was not imported again.
    load();
    EXPECT_EQ(read(ini, "ZOLT_CIDADES", "Ano"), "2025");
}

// The rename target already exists, so the rename fails: Zolt.dat stays, the old file is
// untouched, and the next load imports it again, turning Usa back on over the "N" written by hand.
TEST_F(StationTest, ZoltDatThatCannotBeRenamedIsImportedAgain) {
    writeBytes(prog_.file("Zolt_naoUsa.dat"), "old");
    writeBytes(prog_.file("Zolt.dat"), "[ZOLT]\r\nAno=2023\r\n");
    load();
    EXPECT_TRUE(platform::fileExists(prog_.file("Zolt.dat")));
    EXPECT_EQ(readBytes(prog_.file("Zolt_naoUsa.dat")), "old");
    IniFile(progIni()).writeString("ZOLT_CIDADES", "Usa", "N");
    EXPECT_TRUE(load().EvCidades);
}

// With TERMINAL_SERVICES=S in the installation file, loading copies that file to the per-user
// folder, and later loads and saves use the copy.
TEST_F(StationTest, TerminalServicesStationUsesThePerUserCopyAndKeepsSwitchesInTheInstallation) {
    writeBytes(progIni(), "[ZOLT]\r\nTERMINAL_SERVICES=S\r\nServidor=inst/3050\r\n");
    const std::string copy = appData_.path() + "/Tavrosel/ZOLT_8/ZOLT.INI";

    StationFields f = load();
    EXPECT_TRUE(f.EvTerminalService);
    EXPECT_EQ(f.edServidor, "inst/3050") << "copied from the installation file";
    ASSERT_TRUE(platform::fileExists(copy));

    // A change made only in the copy shows up at the next load, so the copy is the file being
    // read.
    IniFile(copy).writeString("ZOLT", "Servidor", "user/3050");
    f = load();
    EXPECT_EQ(f.edServidor, "user/3050");

    f.EvCidades = true;
    f.edServidor = "novo/3050";
    saveOnOk(f);
    saveOnExit(f);
    // Both saves go to the per-user copy and to a system.ini beside it; the switch left off is
    // stored empty, not "N".
    EXPECT_EQ(read(copy, "ZOLT", "Servidor"), "novo/3050");
    EXPECT_EQ(read(copy, "ZOLT_CIDADES", "Usa"), "S");
    EXPECT_EQ(read(copy, "ZOLT", "SEM_COMPARTILHAMENTO_REDE"), "");
    EXPECT_EQ(read(appData_.path() + "/Tavrosel/ZOLT_8/system.ini", "SYSTEM", "Servidor"),
              "novo/3050");

    // The installation file keeps its own Servidor and gains only the Terminal Services switches;
    // it gets no [ZOLT_CIDADES] and the program folder gets no system.ini.
    const std::string inst = progIni();
    EXPECT_EQ(read(inst, "ZOLT", "Servidor"), "inst/3050");
    EXPECT_EQ(read(inst, "ZOLT", "TERMINAL_SERVICES"), "S");
    EXPECT_EQ(read(inst, "ZOLT", "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES"), "N");
    EXPECT_EQ(read(inst, "ZOLT_CIDADES", "Usa"), "<missing>");
    EXPECT_FALSE(platform::fileExists(prog_.file("system.ini")));
}

// Turning Terminal Services on writes both switches, the second one as "N".
TEST_F(StationTest, OkWritesTheTerminalServicesSwitches) {
    StationFields f = typical();
    f.EvTerminalService = true;
    saveOnOk(f);
    EXPECT_EQ(read(progIni(), "ZOLT", "TERMINAL_SERVICES"), "S");
    EXPECT_EQ(read(progIni(), "ZOLT", "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES"), "N");

    IniFile(progIni()).writeString("ZOLT", "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES",
                                   "S");
    // Turning it off writes "N" to the first switch and leaves the second one as it was (here
    // "S").
    f.EvTerminalService = false;
    saveOnOk(f);
    EXPECT_EQ(read(progIni(), "ZOLT", "TERMINAL_SERVICES"), "N");
    EXPECT_EQ(read(progIni(), "ZOLT", "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES"), "S");
}

TEST_F(StationTest, OkWithoutNetworkShareAdjustsTheShareFolders) {
    const std::string folder = prog_.path();
    struct Case {
        const char* stationType;
        std::string share;
    } cases[] = {
        {"SERVIDOR", "C:\\Tavrosel\\"},
        {" servidor ", "C:\\Tavrosel\\"},
        {"TERMINAL", folder},
    };
    for (const auto& c : cases) {
        StationFields f = typical();
        f.cbTipo = c.stationType;
        f.EvSemCompartilhamento = true;
        saveOnOk(f);
        EXPECT_EQ(f.edDiretorio, c.share) << c.stationType;
        EXPECT_EQ(f.edDiretorioTABDEF, folder);
        EXPECT_EQ(f.edDiretorioFOTOS, folder);
        EXPECT_EQ(f.edEXE, folder);
        // The exit save then writes the adjusted fields, and the switch is stored as "S".
        saveOnExit(f);
        const std::string ini = progIni();
        EXPECT_EQ(read(ini, "ZOLT", "SEM_COMPARTILHAMENTO_REDE"), "S");
        EXPECT_EQ(read(ini, "ZOLT", "Diretorio_Servidor"), c.share) << c.stationType;
        EXPECT_EQ(read(ini, "ZOLT", "Diretorio_Servidor_TABDEF"), folder);
        EXPECT_EQ(read(ini, "ZOLT", "Diretorio_Servidor_FOTOS"), folder);
        EXPECT_EQ(read(ini, "COFIG", "CAMEXE"), folder);
    }

    // Without the switch, OK changes no field and the switch is stored empty.
    StationFields f = typical();
    saveOnOk(f);
    EXPECT_EQ(f, typical()) << "with a network share the fields stay";
    EXPECT_EQ(read(progIni(), "ZOLT", "SEM_COMPARTILHAMENTO_REDE"), "");
}

// With Cidades on, OK writes [ZOLT_CIDADES] with the paths taken one folder up, split by the
// server's separator; a WINDOWS path under a LINUX server gives "", while a share written with "/"
// is split even under WINDOWS.
TEST_F(StationTest, OkWritesTheCidadesSectionOneLevelUp) {
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas below capture nothing, so they convert to it.
        void (*edit)(StationFields&);
        const char* key;
        std::string expected;
    } cases[] = {
        {"windows", [](StationFields&) {}, "Caminho_Base_Dados", "C:\\Tavrosel\\"},
        {"windows", [](StationFields&) {}, "Diretorio_Servidor", "F:\\Tavrosel\\"},
        {"windows", [](StationFields&) {}, "Caminho_Base_Fotos", "C:\\Tavrosel\\"},
        {"windows", [](StationFields&) {}, "Diretorio_Servidor_FOTOS", "F:\\Tavrosel\\"},
        {"windows", [](StationFields&) {}, "Ano", "2024"},
        {"windows", [](StationFields&) {}, "SO_Servidor", "WINDOWS"},
        {"linux separator not in a windows path", [](StationFields& f) { f.edSO = "LINUX"; },
         "Caminho_Base_Dados", ""},
        {"linux paths",
         [](StationFields& f) {
             f.edSO = "LINUX";
             f.edCaminho = "/home/samba/Tavrosel/ZOLT_8/";
             f.edDiretorio = "Z:/Tavrosel/ZOLT_8/";
         },
         "Caminho_Base_Dados", "/home/samba/Tavrosel/"},
        {"share with /", [](StationFields& f) { f.edDiretorio = "Z:/Tavrosel/ZOLT_8/"; },
         "Diretorio_Servidor", "Z:/Tavrosel/"},
        {"photos database file kept whole",
         [](StationFields& f) { f.edCaminhoFOTOS = " C:\\Fotos\\FOTOS.fdb "; },
         "Caminho_Base_Fotos", "C:\\Fotos\\FOTOS.fdb"},
        {"no network share: share trimmed, not one level up",
         [](StationFields& f) {
             f.EvSemCompartilhamento = true;
             f.cbTipo = "TERMINAL";
         },
         "Diretorio_Servidor_FOTOS", prog_.path()},
    };
    // Each case starts from typical with Cidades on, so only its own edit differs.
    for (const auto& c : cases) {
        StationFields f = typical();
        f.EvCidades = true;
        c.edit(f);
        saveOnOk(f);
        EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", "Usa"), "S");
        EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", c.key), c.expected) << c.what;
    }
    // The section is created by the first OK save, and its keys keep that order; only nine keys,
    // with no TABDEF ones.
    EXPECT_EQ(IniFile(progIni()).readSectionKeys("ZOLT_CIDADES"),
              (std::vector<std::string>{"Usa", "Ano", "Servidor", "ServidorFOTOS", "SO_Servidor",
                                        "Caminho_Base_Dados", "Diretorio_Servidor",
                                        "Caminho_Base_Fotos", "Diretorio_Servidor_FOTOS"}));

    // Turning Cidades off keeps all nine keys: Usa becomes "N" and every other key is written
    // empty.
    StationFields f = typical();
    f.EvCidades = false;
    saveOnOk(f);
    const auto keys = IniFile(progIni()).readSectionKeys("ZOLT_CIDADES");
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", "Usa"), "N");
    for (const auto& k : keys) {
        if (k != "Usa") {
            EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", k), "") << k;
        }
    }
}

// A share path that is empty or only blanks is replaced in f by the matching data path during the
// save.
TEST_F(StationTest, BlankSharePathsAreSavedAsTheDataPaths) {
    StationFields f = typical();
    f.edDiretorio = "  ";
    f.edDiretorioFOTOS = "";
    f.edCaminhoFOTOS = "D:\\Fotos\\";
    saveOnOk(f);
    EXPECT_EQ(f.edDiretorio, f.edCaminho);
    EXPECT_EQ(f.edDiretorioFOTOS, "D:\\Fotos\\");

    // The exit save does the same for the TABDEF share it writes.
    f = typical();
    f.edDiretorioTABDEF = "";
    saveOnExit(f);
    EXPECT_EQ(read(progIni(), "ZOLT", "Diretorio_Servidor_TABDEF"), f.edCaminhoTABDEF);
}

// A data path with no final separator still names the year folder, with a "\\" added before it.
TEST_F(StationTest, SystemIniNamesTheYearFolder) {
    StationFields f = typical();
    f.edCaminho = "C:\\Sys";
    saveOnExit(f);
    EXPECT_EQ(read(prog_.file("system.ini"), "SYSTEM", "Caminho"), "C:\\Sys\\ARQ2024\\");
    EXPECT_EQ(read(prog_.file("system.ini"), "SYSTEM", "DLL"), f.edCaminhoDLL);
}

// The data path is trimmed before the year folder is added, and it is written trimmed to the
// settings file too.
TEST_F(StationTest, SystemIniYearFolderFromTheTrimmedDataPath) {
    StationFields f = typical();
    f.edCaminho = "  C:\\Sys\\ ";
    saveOnExit(f);
    EXPECT_EQ(read(prog_.file("system.ini"), "SYSTEM", "Caminho"), "C:\\Sys\\ARQ2024\\");
    EXPECT_EQ(read(progIni(), "ZOLT", "Caminho_Base_Dados"), "C:\\Sys\\");
}

// A value that cannot be written (a line break pasted into a field) stops no
// other key: every other one and system.ini are still written, and the
// failure is raised once at the end.
TEST_F(StationTest, OneKeyThatCannotBeWrittenStopsNoOther) {
    StationFields f = typical();
    f.edServidor = "srv/3050\r\n[EVIL]";
    f.edCaminhoTABDEF = "D:\\Tabdef\n";
    EXPECT_THROW(saveOnExit(f), EArgumentException);
    EXPECT_EQ(read(progIni(), "ZOLT", "Servidor"), "<missing>");
    EXPECT_EQ(read(progIni(), "ZOLT", "Caminho_Base_Dados_TABDEF"), "<missing>");
    EXPECT_EQ(read(progIni(), "ZOLT", "Ano"), "2024");
    EXPECT_EQ(read(progIni(), "ZOLT", "Tipo"), "SERVIDOR") << "written after the failing keys";
    EXPECT_EQ(read(progIni(), "COFIG", "CAMEXE"), f.edEXE);
    EXPECT_EQ(read(prog_.file("system.ini"), "SYSTEM", "Caminho"),
              "C:\\Tavrosel\\ZOLT_8\\ARQ2024\\");
    EXPECT_EQ(read(prog_.file("system.ini"), "SYSTEM", "DLL"), f.edCaminhoDLL);
    // No part of the refused value reaches the file, not even as a section header.
    EXPECT_EQ(readBytes(progIni()).find("EVIL"), std::string::npos);

    // On OK the refused server still lets [ZOLT_CIDADES] be written.
    f = typical();
    f.EvCidades = true;
    f.edServidor = "srv\n";
    EXPECT_THROW(saveOnOk(f), EArgumentException);
    EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", "Usa"), "S");
    EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", "Diretorio_Servidor_FOTOS"), "F:\\Tavrosel\\");
}

// A ZOLT.INI that refuses writes (marked read-only): the save names the file
// in Portuguese, says what to check, and system.ini is left as it was, never
// ahead of the file the system reads first. The exit save and OK alike.
TEST_F(StationTest, ReadOnlySettingsFileIsNamedAndSystemIniWaitsForIt) {
    // Skipped where a file marked read-only can still be written, since the save would then
    // succeed.
    if (test::readOnlyFilesWritable())
        GTEST_SKIP() << "a read-only file can be written here (Wine run as root)";
    const std::string stored = "[ZOLT]\r\nAno=2020\r\nServidor=velho/3050\r\n";
    const std::string system = "[SYSTEM]\r\nServidor=velho/3050\r\n";
    const struct {
        const char* name;
        void (*save)(StationFields&);
    } saves[] = {
        {"exit", [](StationFields& f) { saveOnExit(f); }},
        {"OK", [](StationFields& f) { saveOnOk(f); }},
    };
    // The files are rewritten for each save, so the second save starts from the same bytes as the
    // first.
    for (const auto& c : saves) {
        SCOPED_TRACE(c.name);
        writeBytes(progIni(), stored);
        writeBytes(prog_.file("system.ini"), system);
        // Mode 0444 makes the settings file read-only for the save below.
        ASSERT_EQ(::chmod(progIni().c_str(), 0444), 0);
        StationFields f = typical();
        f.EvCidades = true;
        // A different exception type is not caught here and fails the test on its own; returning
        // normally is marked as a failure.
        try {
            c.save(f);
            ADD_FAILURE() << "the save reported success";
        } catch (const EIniFileException& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("Não foi possível gravar o arquivo"), std::string::npos) << text;
            EXPECT_NE(text.find(progIni()), std::string::npos) << text;
            EXPECT_NE(text.find("somente leitura"), std::string::npos) << text;
        }
        ::chmod(progIni().c_str(), 0644);
        EXPECT_EQ(readBytes(progIni()), stored);
        // system.ini is left as it was, so it is written only after the settings file has been
        // stored.
        EXPECT_EQ(readBytes(prog_.file("system.ini")), system);
    }
}

// The ERP owns the rest of the file: comments, foreign keys and sections, and
// their order stay byte for byte.
TEST_F(StationTest, SavingKeepsWhatTheToolDoesNotOwn) {
    // The owned keys hold exactly typical's values, in the order the saves write them, so saving
    // typical must leave every byte of the file as it was.
    const std::string owned =
        "Ano=2024\r\nSO_Servidor=WINDOWS\r\nServidor=srv/3050\r\nServidorTABDEF=srv/3050\r\n"
        "ServidorFOTOS=srv/3050\r\nCaminho_Base_Dados=C:\\Tavrosel\\ZOLT_8\\\r\n"
        "Caminho_Base_Dados_TABDEF=C:\\Tavrosel\\ZOLT_8\\\r\n"
        "Caminho_Base_Fotos=C:\\Tavrosel\\ZOLT_8\\\r\n"
        "Diretorio_Servidor=F:\\Tavrosel\\ZOLT_8\\\r\n"
        "Diretorio_Servidor_TABDEF=F:\\Tavrosel\\ZOLT_8\\\r\n"
        "Diretorio_Servidor_FOTOS=F:\\Tavrosel\\ZOLT_8\\\r\n"
        "DLL=C:\\Tavrosel\\ZOLT_8\\fbclient.dll\r\nTipo=SERVIDOR\r\n"
        "TERMINAL_SERVICES=N\r\nTERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES=N\r\n"
        "SEM_COMPARTILHAMENTO_REDE=\r\n";
    const std::string original =
        "; configura\xe7\xe3o da esta\xe7\xe3o\r\n"
        "[ERP]\r\nModulo=Folha\r\n; coment\xe1rio\r\n\r\n"
        "[ZOLT]\r\nSHELL_MODULO=WIN2000\r\nFotosDB=OK\r\n" +
        owned +
        "TABDEF_VERSAO=FB25\r\n"
        "[COFIG]\r\nCAMEXE=F:\\Tavrosel\\ZOLT_8\\\r\nOutro=1\r\n"
        "[ZOLT_CIDADES]\r\nUsa=N\r\nAno=\r\nServidor=\r\nServidorFOTOS=\r\nSO_Servidor=\r\n"
        "Caminho_Base_Dados=\r\nDiretorio_Servidor=\r\nCaminho_Base_Fotos=\r\n"
        "Diretorio_Servidor_FOTOS=\r\n"
        "[Relatorios]\r\nPasta=R:\\\r\n";
    writeBytes(progIni(), original);

    // Loading the file gives typical, so the saves below write back what is already stored.
    StationFields f = load();
    EXPECT_EQ(f, typical());
    saveOnOk(f);
    saveOnExit(f);
    // The skip comes after both saves have run, so they must still not fail under Wine.
    if (test::underWine())
        GTEST_SKIP() << "Wine's private-profile functions rewrite the whole file (blank lines "
                        "dropped); Windows and the POSIX engine keep every other byte";
    EXPECT_EQ(readBytes(progIni()), original);

    // Changing one field must change only its own line.
    f.edServidor = "outro/3051";
    saveOnExit(f);
    std::string expected = original;
    // The first match is the main Servidor line: "SO_Servidor=WINDOWS" does not hold
    // "Servidor=srv/3050", and "ServidorTABDEF=" has no "=" right after "Servidor"; 17 is the
    // length of "Servidor=srv/3050".
    expected.replace(expected.find("Servidor=srv/3050"), 17, "Servidor=outro/3051");
    EXPECT_EQ(readBytes(progIni()), expected);
}

// Fields that were never loaded hold design-time texts: saving leaves the
// stored values of their keys alone.
TEST_F(StationTest, UnknownFieldsAreNeverSaved) {
    // Every stored value here differs from the design-time texts, so any key the save should not
    // write would show.
    const std::string original = "[ZOLT]\r\nAno=2024\r\nServidor=srv/3050\r\nTipo=TERMINAL\r\n"
                                 "SEM_COMPARTILHAMENTO_REDE=S\r\n"
                                 "[ZOLT_CIDADES]\r\nUsa=S\r\nAno=2024\r\n";
    writeBytes(progIni(), original);

    // Never loaded: the fields hold their design-time texts, and known is empty.
    StationFields f; // design-time texts
    FieldSet known;
    // With no field known, the exit save changes nothing and creates no system.ini.
    saveOnExit(f, known);
    EXPECT_EQ(readBytes(progIni()), original);
    EXPECT_FALSE(platform::fileExists(prog_.file("system.ini")));

    // The user clicked Terminal Services (left off) and pressed OK: only that switch.
    known.add(Field::TerminalService);
    // Only TERMINAL_SERVICES is written; the other switch and [ZOLT_CIDADES] keep their stored
    // values.
    saveOnOk(f, known);
    EXPECT_EQ(read(progIni(), "ZOLT", "TERMINAL_SERVICES"), "N");
    EXPECT_EQ(read(progIni(), "ZOLT", "SEM_COMPARTILHAMENTO_REDE"), "S");
    EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", "Usa"), "S");
    EXPECT_EQ(read(progIni(), "ZOLT_CIDADES", "Ano"), "2024");

    // ... and typed a server: only Servidor changes.
    f.edServidor = "novo/3050";
    known.add(Field::Servidor);
    // Only Servidor is written, in the settings file and in system.ini; keys never known stay as
    // stored or absent.
    saveOnExit(f, known);
    EXPECT_EQ(read(progIni(), "ZOLT", "Servidor"), "novo/3050");
    EXPECT_EQ(read(progIni(), "ZOLT", "Ano"), "2024");
    EXPECT_EQ(read(progIni(), "ZOLT", "Tipo"), "TERMINAL");
    EXPECT_EQ(read(progIni(), "ZOLT", "Caminho_Base_Dados"), "<missing>");
    EXPECT_EQ(read(prog_.file("system.ini"), "SYSTEM", "Servidor"), "novo/3050");
    EXPECT_EQ(read(prog_.file("system.ini"), "SYSTEM", "Caminho"), "<missing>");
}

// The error comes after the Terminal Services switch is read but before the server is, so the
// FieldSet must show exactly what was loaded.
TEST_F(StationTest, LoadingStoppedByAnErrorKeepsWhatItLoaded) {
    // Terminal Services on and a blank APPDATA: the per-user folder is the
    // empty path, which cannot be created, and the settings lookup fails.
    writeBytes(progIni(), "[ZOLT]\r\nTERMINAL_SERVICES=S\r\nServidor=srv/3050\r\n");
    // Only blanks, so the per-user folder is the empty path.
    platform::setEnv("APPDATA", "  ");

    StationFields f;
    FieldSet loaded;
    bool failed = false;
    // Any Exception counts as the expected failure; the test checks only that one was thrown.
    try {
        loadFields(f, loaded);
    } catch (const Exception&) {
        failed = true;
    }
    ASSERT_TRUE(failed) << "the lookup with no per-user folder must fail";
    // The switch read before the failure is kept and marked as loaded; the server was never
    // reached, so it is neither marked nor changed.
    EXPECT_TRUE(loaded.has(Field::TerminalService));
    EXPECT_FALSE(loaded.has(Field::Servidor));
    EXPECT_TRUE(f.EvTerminalService);
    EXPECT_EQ(f.edServidor, "") << "design-time text kept";
}

} // namespace
} // namespace vordex::station
