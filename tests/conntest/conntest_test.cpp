/*
 * Table tests for the pure helpers behind the connection test, with no server involved: the
 * connection text built from a base, its station fields and the OS separator, the rule for warning
 * about a version mismatch, the two-digit seconds field, the fixed Portuguese message texts, and
 * the check for a gds32 client library. Each table row goes through one call and is compared with
 * its expected value.
 */
#include "conntest/conntest.h"

#include <gtest/gtest.h>

using namespace vordex::conntest;
using std::chrono::milliseconds;

// The text is the server, a colon, then the path with each base's folder and file joined by the
// separator; the Dados row with year 2024 yields ARQ2024\ZOLT2024.FDB, and a server of only blanks
// drops both server and colon.
TEST(ConnTest, ConnectionTextPerBase) {
    struct Case {
        Base base;
        BaseFields fields;
        std::string os, expected;
    } cases[] = {
        {Base::Dados,
         {"10.0.0.5/3050", "C:\\Sys\\", "2024"},
         "WINDOWS",
         "10.0.0.5/3050:C:\\Sys\\ARQ2024\\ZOLT2024.FDB"},
        {Base::Tabdef,
         {"10.0.0.5/3050", "C:\\Sys\\", ""},
         "WINDOWS",
         "10.0.0.5/3050:C:\\Sys\\TABDEF\\TABDEF.FDB"},
        {Base::Fotos,
         {"10.0.0.5/3050", "C:\\Sys\\", ""},
         "WINDOWS",
         "10.0.0.5/3050:C:\\Sys\\FOTOS\\ZOLTFOTOS.FDB"},
        {Base::Dados, {"srv", "/opt/zolt/", "2025"}, "LINUX", "srv:/opt/zolt/ARQ2025/ZOLT2025.FDB"},
        // blank server: the local protocol, a bare path; fields are used as typed
        {Base::Dados, {"  ", "/db/", "2024"}, "LINUX", "/db/ARQ2024/ZOLT2024.FDB"},
        {Base::Tabdef, {"", "C:\\Sys\\", ""}, "WINDOWS", "C:\\Sys\\TABDEF\\TABDEF.FDB"},
        // a photos path naming the .FDB file itself, any letter case, blanks around the extension
        {Base::Fotos, {"h", "D:\\F\\fotos.fdb", ""}, "WINDOWS", "h:D:\\F\\fotos.fdb"},
        {Base::Fotos, {"h", "D:\\F\\X.Fdb  ", ""}, "WINDOWS", "h:D:\\F\\X.Fdb  "},
        // a dot in a folder name is no extension
        {Base::Fotos, {"", "D:\\v1.fdb\\", ""}, "WINDOWS", "D:\\v1.fdb\\FOTOS\\ZOLTFOTOS.FDB"},
        // any OS text other than WINDOWS gives "/"
        {Base::Tabdef, {"", "/x/", ""}, "windows", "/x/TABDEF/TABDEF.FDB"},
    };
    // serverSeparatorText turns the OS text into the separator first, so each row also exercises
    // that choice: only the exact "WINDOWS" gives a backslash, as the lower-case row shows.
    for (const auto& c : cases)
        EXPECT_EQ(connectionText(c.base, c.fields, serverSeparatorText(c.os)), c.expected);
}

TEST(ConnTest, VersionWarningRule) {
    struct Case {
        std::string r1, r2, database;
        bool warn;
    } cases[] = {
        {"LI-V3.0.11.33637 Firebird 3.0", "FireBird 3.0", "h:/d/ZOLT2024.FDB", false},
        {"WI-V2.5.9.27139 Firebird 2.5", "FireBird 3.0", "h:/d/ZOLT2024.FDB", true},
        {"WI-V2.5.9.27139 FIREBIRD 2.5", "firebird 2.5", "h:/d/ZOLT2024.FDB", false},
        {"WI-V2.5.9.27139 Firebird 2.5", "FireBird 3.0", "h:/d/TABDEF/tabdef.fdb", false},
        {"", "FireBird 3.0", "h:/d/ZOLT2024.FDB", false},
        {"WI-V2.5.9", "  ", "h:/d/ZOLT2024.FDB", false},
        {"WI-V2.5.9", "InterBase 6", "h:/d/ZOLT2024.FDB", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(needsVersionWarning(c.r1, c.r2, c.database), c.warn) << c.r1 << " / " << c.r2;
}

// The field is the seconds within the current minute, truncated and zero-padded: 75000 ms is 75 s,
// giving "15"; 3609000 ms gives "09"; 1500 ms gives "01"; a negative duration gives "00".
TEST(ConnTest, ElapsedSecondsField) {
    struct Case {
        long long ms;
        std::string field;
    } cases[] = {{0, "00"},     {999, "00"},   {1500, "01"},           {59999, "59"},
                 {60000, "00"}, {75000, "15"}, {3600000 + 9000, "09"}, {-5, "00"}};
    for (const auto& c : cases)
        EXPECT_EQ(elapsedSecondsField(milliseconds(c.ms)), c.field) << c.ms;
}

// Message boxes break lines with a bare carriage return; tabdefQuestionText trims the blanks
// around the version it quotes.
TEST(ConnTest, Texts) {
    EXPECT_EQ(successLine(Base::Tabdef, "03"), "Conexão BASE TABDEF estabelecida em 03 segundos.");
    EXPECT_EQ(failureLine(Base::Dados), "Conexão BASE ZOLT Falhou.");
    // The boxes name the file that DLL names, not an example.
    EXPECT_EQ(dllNotFoundText("D:\\ERP\\fb 3\\fbclient.dll"),
              "Arquivo DLL de Conexão não Encontrado!, (Selecione Manualmente a dll de Conexão "
              "[fbclient.dll]) !\r\rArquivo indicado em DLL:\r   D:\\ERP\\fb 3\\fbclient.dll");
    EXPECT_EQ(dllInvalidText("/opt/gds32.dll"),
              "Arquivo DLL de Conexão Inválido!, (Selecione Manualmente a dll de Conexão "
              "[fbclient.dll]) !\r\rArquivo indicado em DLL:\r   /opt/gds32.dll");
    EXPECT_EQ(versionWarningText("R1", "R2"),
              "Atenção, estrutura do banco de dados na versão do R2!\r\rO sistema detectou "
              "conexão com o R1\rdiferente da estrutura do banco de dados.\r\rPara resolver o "
              "problema reindexar a estrutura do banco de dados utilizando o backup do "
              "sistema.\r\rObservação:\r    Persistindo o problema entre em contato com seu "
              "representante ou suporte técnico.");
    EXPECT_EQ(tabdefQuestionText(" LI-V3 "),
              "!!! Atenção !!!\r\rConexão requer \rLI-V3\rDeseja salvar configuração?\r\r- "
              "Observação:\rCaso continue reinstalar arquivos: \r\rDRELMA.EXE \rSOPHEX.EXE "
              "\rKW.EXE \r\re clique em \"Testar Conexão\" novamente!");
    // isGds32 looks at the file name alone, in any letter case and with trailing blanks, so a
    // folder named gds32.dll holding fbclient.dll does not count.
    EXPECT_TRUE(isGds32("C:\\Windows\\System32\\GDS32.DLL "));
    EXPECT_TRUE(isGds32("/opt/gds32.dll"));
    EXPECT_FALSE(isGds32("C:\\x\\fbclient.dll"));
    EXPECT_FALSE(isGds32("C:\\gds32.dll\\fbclient.dll"));
}
