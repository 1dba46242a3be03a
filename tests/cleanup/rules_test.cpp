// The clean-up's rules: the opener's derivation of the profiles folder, the
// system folder of a profile, the batch lines.
#include "cleanup/opener.h"
#include "cleanup/rule.h"
#include "settings/envguard.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace vordex::cleanup {
namespace {

// Each case gives the user name, the AppData path, and the two parts the derivation must produce
// from them.
struct OpeningCase {
    const char* user;
    const char* appData;
    const char* pastaUsrWin;
    const char* compPastaUsrWin;
};

TEST(Opening, DerivesTheProfilesFolderAndTheRest) {
    const OpeningCase cases[] = {
        // By the user name.
        {"joao", "C:\\Users\\joao\\AppData\\Roaming", "C:\\Users\\", "\\AppData\\Roaming"},
        {"joao", "C:\\Users\\joao.EMPRESA\\AppData\\Roaming", "C:\\Users\\",
         ".EMPRESA\\AppData\\Roaming"},
        {" joao ", "  C:\\Users\\joao\\AppData\\Roaming  ", "C:\\Users\\", "\\AppData\\Roaming"},
        {"joao", "/home/joao/.config", "/home/", "/.config"},
        // By "users" in any case.
        {"maria", "C:\\Users\\joao\\AppData\\Roaming", "C:\\Users\\", "\\AppData\\Roaming"},
        {"maria", "C:\\USERS\\joao\\AppData\\Roaming", "C:\\USERS\\", "\\AppData\\Roaming"},
        {"maria", "D:\\perfis\\uSeRs\\joao.X\\AppData", "D:\\perfis\\uSeRs\\", "\\AppData"},
        {"maria", "C:\\Users\\joao", "C:\\Users\\", "joao"},
        // A name that also occurs inside another folder name is found where it
        // begins a part, not inside "Users".
        {"s", "C:\\Users\\s\\AppData\\Roaming", "C:\\Users\\", "\\AppData\\Roaming"},
        {"er", "C:\\Users\\joao\\AppData\\Roaming", "C:\\Users\\", "\\AppData\\Roaming"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " | " + c.appData);
        const auto r = deriveProfileFolders(c.user, c.appData);
        // Every case here succeeds with an empty message.
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.pastaUsrWin, c.pastaUsrWin);
        EXPECT_EQ(r.compPastaUsrWin, c.compPastaUsrWin);
        EXPECT_EQ(r.message, "");
    }
}

// The messages separate lines with a bare "\r". An empty or blank user name and a blank folder
// each get their own message.
TEST(Opening, MessagesWhenSomethingIsMissing) {
    EXPECT_EQ(deriveProfileFolders("", "C:\\Users\\x").message,
              "Nome do usuário Windows não encontrado!");
    EXPECT_EQ(deriveProfileFolders("  ", "C:\\Users\\x").message,
              "Nome do usuário Windows não encontrado!");
    EXPECT_EQ(deriveProfileFolders("joao", " ").message,
              "Pasta do usuário Windows não encontrada!");
    // Neither "joao" nor a "users" part appears in the path, so the message quotes both inputs.
    const auto r = deriveProfileFolders("joao", "D:\\Perfis\\maria\\Dados");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Nome do usuário Windows não encontrado no caminho da pasta do usuário "
                         "Windows!\r\rNome do usuário Windows:\rjoao\r\rPasta dos usuários "
                         "Windows:\rD:\\Perfis\\maria\\Dados");
}

TEST(Opening, ConfirmationText) {
    EXPECT_EQ(confirmationText(),
              "!!! Atenção !!!\r\rTem certeza que deseja limpar todas as pastas dos usuários "
              "Windows desta maquina?\r\rObservações:\r1) A operação não poderá mais ser "
              "desfeita;\r2) O programa deve ser executado com permissão de administrador.");
}

// Each case gives the domain flag, the program folder, that folder's separator, the profile name
// and the expected system folder.
struct FolderCase {
    bool domain;
    const char* program;
    char sep;
    const char* name;
    const char* expectedValue;
};

// The path is built from the profiles folder, the trimmed name, the rest, "Tavrosel", then, only
// under the domain flag, the part above the program's last folder with blanks turned into
// underscores, as "Cidade X" becomes "Cidade_X". For "C:\ZOLT_8\" that part is "C:" and is kept;
// for "/ZOLT_8/" it is empty and is dropped.
TEST(SystemFolder, MakersRuleWithWindowsSeparators) {
    const FolderCase cases[] = {
        {false, "C:\\Tavrosel\\Cidade X\\ZOLT_8\\", '\\', "maria",
         "C:\\Users\\maria\\AppData\\Roaming\\Tavrosel\\ZOLT_8\\"},
        {true, "C:\\Tavrosel\\Cidade X\\ZOLT_8\\", '\\', "maria",
         "C:\\Users\\maria\\AppData\\Roaming\\Tavrosel\\Cidade_X\\ZOLT_8\\"},
        {true, "C:\\", '\\', "maria", "C:\\Users\\maria\\AppData\\Roaming\\Tavrosel\\ZOLT_8\\"},
        {true, "C:\\ZOLT_8\\", '\\', "maria",
         "C:\\Users\\maria\\AppData\\Roaming\\Tavrosel\\C:\\ZOLT_8\\"},
        {true, "C:\\Tavrosel\\Cidade X\\ZOLT_8\\", '\\', "  ana  ",
         "C:\\Users\\ana\\AppData\\Roaming\\Tavrosel\\Cidade_X\\ZOLT_8\\"},
        // The native separator of a POSIX program folder.
        {true, "/opt/Cidade Y/ZOLT_8/", '/', "maria",
         "C:\\Users\\maria\\AppData\\Roaming\\Tavrosel\\Cidade_Y\\ZOLT_8\\"},
        {true, "/ZOLT_8/", '/', "maria", "C:\\Users\\maria\\AppData\\Roaming\\Tavrosel\\ZOLT_8\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.name);
        FolderRule r{"C:\\Users\\", "\\AppData\\Roaming", c.domain, c.program, c.sep};
        EXPECT_EQ(pastaSistemaUsuario(r, c.name), c.expectedValue);
    }
    FolderRule posix{"/home/", "/.config", false, "/opt/z/ZOLT_8/", '/'};
    // POSIX profile and rest folders give a path joined with "/".
    EXPECT_EQ(pastaSistemaUsuario(posix, "maria"), "/home/maria/.config/Tavrosel/ZOLT_8/");
    FolderRule empty{"", "", false, "/opt/z/ZOLT_8/", '/'};
    // An empty profiles folder and a blank name give "".
    EXPECT_EQ(pastaSistemaUsuario(empty, "  "), "");
}

// processRule sets makerDomain when USERDOMAIN, trimmed, equals VORDEX_MAKER_DOMAIN regardless of
// case. Another domain, or no maker domain at all, clears it.
TEST(SystemFolder, ProcessDomainAgainstTheMakers) {
    test::TempDir dir;
    test::EnvGuard env;
    platform::setProgramDirOverride(dir.file("Cidade Z/ZOLT_8/"));
    env.set("VORDEX_MAKER_DOMAIN", "tavrosel");
    env.set("USERDOMAIN", " Tavrosel ");
    EXPECT_TRUE(processRule("/p/", "/c").makerDomain);
    // Under the domain, "Cidade Z" from the overridden program folder appears as "Cidade_Z".
    EXPECT_EQ(pastaSistemaUsuario(processRule("/p/", "/c"), "u"),
              "/p/u/c/Tavrosel/Cidade_Z/ZOLT_8/");
    env.set("USERDOMAIN", "OUTRO");
    EXPECT_FALSE(processRule("/p/", "/c").makerDomain);
    env.set("VORDEX_MAKER_DOMAIN", std::nullopt);
    env.set("USERDOMAIN", "");
    EXPECT_FALSE(processRule("/p/", "/c").makerDomain);
    // Clears the override so later tests see the real program folder.
    platform::setProgramDirOverride("");
}

// The path must start with the base. The rest is split on any character in the separator set, and
// empty parts at the end are dropped.
TEST(SystemFolder, PartsBelowTheProfilesFolder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(partsBelow("/home/", "/home/ana/.config/Tavrosel/ZOLT_8/", "/"),
              (V{"ana", ".config", "Tavrosel", "ZOLT_8"}));
    EXPECT_EQ(partsBelow("C:\\Users\\", "C:\\Users\\ana.E\\AppData/x\\", "\\/"),
              (V{"ana.E", "AppData", "x"}));
    // "\\" is a plain character in a POSIX name.
    EXPECT_EQ(partsBelow("/home/", "/home/a\\b/c/", "/"), (V{"a\\b", "c"}));
    // "/home" is a text prefix of "/homeana" but does not end at a separator, so nothing is below
    // it.
    EXPECT_EQ(partsBelow("/home", "/homeana/x/", "/"), std::nullopt);
    EXPECT_EQ(partsBelow("/home/", "/var/ana/", "/"), std::nullopt);
    // The base itself has no parts below it.
    EXPECT_EQ(partsBelow("/home/", "/home/", "/"), std::nullopt);
    // ".." stays a part: the walk refuses it.
    EXPECT_EQ(partsBelow("/home/", "/home/a/../../etc/", "/"), (V{"a", "..", "..", "etc"}));
}

// The cmd line quotes the folder without its trailing separator and doubles each "%". The sh line
// single-quotes it and writes each "'" as '\'' so the shell never reads the name.
TEST(Batch, LinesThatNoNameChanges) {
    struct Case {
        std::string folder, cmd, sh;
    };
    const Case cases[] = {
        {"C:\\Users\\ana maria\\Z\\", "RD \"C:\\Users\\ana maria\\Z\" /s /q",
         "rm -rf -- 'C:\\Users\\ana maria\\Z'"},
        {"/h/a'b/Z/", "RD \"/h/a'b/Z\" /s /q", "rm -rf -- '/h/a'\\''b/Z'"},
        {"/h/100%PATH%/Z/", "RD \"/h/100%%PATH%%/Z\" /s /q", "rm -rf -- '/h/100%PATH%/Z'"},
        {"/h/$(x)`y`;&|<>!^/Z", "RD \"/h/$(x)`y`;&|<>!^/Z\" /s /q",
         "rm -rf -- '/h/$(x)`y`;&|<>!^/Z'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(cmdBatchLine(c.folder), c.cmd);
        EXPECT_EQ(shBatchLine(c.folder), c.sh);
    }
    // A double quote or a line break cannot be carried by cmd.exe, so no line is made.
    EXPECT_EQ(cmdBatchLine("/h/a\"b/"), std::nullopt);
    EXPECT_EQ(cmdBatchLine("/h/a\nb/"), std::nullopt);
    // sh also gets no line for a line feed or a carriage return.
    EXPECT_EQ(shBatchLine("/h/a\nb/"), std::nullopt);
    EXPECT_EQ(shBatchLine("/h/a\rb/"), std::nullopt);
}

// The first case checks the System32 folder on the program's drive, D:. When that is missing, the
// second case falls back to C:.
TEST(Batch, InterpreterOfTheProgramsDrive) {
    auto so = [](std::string exists) {
        return [exists](const std::string& p) { return p == exists; };
    };
    EXPECT_EQ(cmdInterpreter("D:\\Z\\", so("D:\\Windows\\System32")),
              "D:\\Windows\\System32\\cmd.exe");
    EXPECT_EQ(cmdInterpreter("D:\\Z\\", so("")), "C:\\Windows\\System32\\cmd.exe");
    EXPECT_EQ(cmdInterpreter(" E:\\Z\\", so("E\\Windows\\System32")),
              "E\\Windows\\System32\\cmd.exe");
}

} // namespace
} // namespace vordex::cleanup
