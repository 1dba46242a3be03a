// The clean-up's rules: the opener's derivation of the profiles folder, the
// system folder of a profile, the batch lines.
#include "cleanup/opener.h"
#include "cleanup/rule.h"
#include "settings/envguard.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace vordex::cleanup {
namespace {

struct CasoAbertura {
    const char* usuario;
    const char* appData;
    const char* pastaUsrWin;
    const char* compPastaUsrWin;
};

TEST(Abertura, DerivaPastaDosPerfisEResto) {
    const CasoAbertura casos[] = {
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
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " | " + c.appData);
        const auto r = derivaPastasPerfis(c.usuario, c.appData);
        ASSERT_TRUE(r.ok) << r.mensagem;
        EXPECT_EQ(r.pastaUsrWin, c.pastaUsrWin);
        EXPECT_EQ(r.compPastaUsrWin, c.compPastaUsrWin);
        EXPECT_EQ(r.mensagem, "");
    }
}

TEST(Abertura, MensagensQuandoFaltaAlgo) {
    EXPECT_EQ(derivaPastasPerfis("", "C:\\Users\\x").mensagem,
              "Nome do usuário Windows não encontrado!");
    EXPECT_EQ(derivaPastasPerfis("  ", "C:\\Users\\x").mensagem,
              "Nome do usuário Windows não encontrado!");
    EXPECT_EQ(derivaPastasPerfis("joao", " ").mensagem, "Pasta do usuário Windows não encontrada!");
    const auto r = derivaPastasPerfis("joao", "D:\\Perfis\\maria\\Dados");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.mensagem, "Nome do usuário Windows não encontrado no caminho da pasta do usuário "
                          "Windows!\r\rNome do usuário Windows:\rjoao\r\rPasta dos usuários "
                          "Windows:\rD:\\Perfis\\maria\\Dados");
}

TEST(Abertura, TextoDaConfirmacao) {
    EXPECT_EQ(textoConfirmacao(),
              "!!! Atenção !!!\r\rTem certeza que deseja limpar todas as pastas dos usuários "
              "Windows desta maquina?\r\rObservações:\r1) A operação não poderá mais ser "
              "desfeita;\r2) O programa deve ser executado com permissão de administrador.");
}

struct CasoPasta {
    bool dominio;
    const char* programa;
    char sep;
    const char* nome;
    const char* esperado;
};

TEST(PastaSistema, RegraDoFabricanteComSeparadoresDoWindows) {
    const CasoPasta casos[] = {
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
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.programa) + " " + c.nome);
        RegraPasta r{"C:\\Users\\", "\\AppData\\Roaming", c.dominio, c.programa, c.sep};
        EXPECT_EQ(pastaSistemaUsuario(r, c.nome), c.esperado);
    }
    RegraPasta posix{"/home/", "/.config", false, "/opt/z/ZOLT_8/", '/'};
    EXPECT_EQ(pastaSistemaUsuario(posix, "maria"), "/home/maria/.config/Tavrosel/ZOLT_8/");
    RegraPasta vazia{"", "", false, "/opt/z/ZOLT_8/", '/'};
    EXPECT_EQ(pastaSistemaUsuario(vazia, "  "), "");
}

TEST(PastaSistema, DominioDoProcessoContraODoFabricante) {
    test::TempDir dir;
    test::EnvGuard env;
    platform::setProgramDirOverride(dir.file("Cidade Z/ZOLT_8/"));
    env.set("VORDEX_MAKER_DOMAIN", "tavrosel");
    env.set("USERDOMAIN", " Tavrosel ");
    EXPECT_TRUE(regraDoProcesso("/p/", "/c").dominioFabricante);
    EXPECT_EQ(pastaSistemaUsuario(regraDoProcesso("/p/", "/c"), "u"),
              "/p/u/c/Tavrosel/Cidade_Z/ZOLT_8/");
    env.set("USERDOMAIN", "OUTRO");
    EXPECT_FALSE(regraDoProcesso("/p/", "/c").dominioFabricante);
    env.set("VORDEX_MAKER_DOMAIN", std::nullopt);
    env.set("USERDOMAIN", "");
    EXPECT_FALSE(regraDoProcesso("/p/", "/c").dominioFabricante);
    platform::setProgramDirOverride("");
}

TEST(PastaSistema, PartesAbaixoDaPastaDosPerfis) {
    using V = std::vector<std::string>;
    EXPECT_EQ(partesAbaixo("/home/", "/home/ana/.config/Tavrosel/ZOLT_8/", "/"),
              (V{"ana", ".config", "Tavrosel", "ZOLT_8"}));
    EXPECT_EQ(partesAbaixo("C:\\Users\\", "C:\\Users\\ana.E\\AppData/x\\", "\\/"),
              (V{"ana.E", "AppData", "x"}));
    // "\\" is a plain character in a POSIX name.
    EXPECT_EQ(partesAbaixo("/home/", "/home/a\\b/c/", "/"), (V{"a\\b", "c"}));
    EXPECT_EQ(partesAbaixo("/home", "/homeana/x/", "/"), std::nullopt);
    EXPECT_EQ(partesAbaixo("/home/", "/var/ana/", "/"), std::nullopt);
    EXPECT_EQ(partesAbaixo("/home/", "/home/", "/"), std::nullopt);
    // ".." stays a part: the walk refuses it.
    EXPECT_EQ(partesAbaixo("/home/", "/home/a/../../etc/", "/"), (V{"a", "..", "..", "etc"}));
}

TEST(Lote, LinhasQueNenhumNomeMuda) {
    struct Caso {
        std::string pasta, cmd, sh;
    };
    const Caso casos[] = {
        {"C:\\Users\\ana maria\\Z\\", "RD \"C:\\Users\\ana maria\\Z\" /s /q",
         "rm -rf -- 'C:\\Users\\ana maria\\Z'"},
        {"/h/a'b/Z/", "RD \"/h/a'b/Z\" /s /q", "rm -rf -- '/h/a'\\''b/Z'"},
        {"/h/100%PATH%/Z/", "RD \"/h/100%%PATH%%/Z\" /s /q", "rm -rf -- '/h/100%PATH%/Z'"},
        {"/h/$(x)`y`;&|<>!^/Z", "RD \"/h/$(x)`y`;&|<>!^/Z\" /s /q",
         "rm -rf -- '/h/$(x)`y`;&|<>!^/Z'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pasta);
        EXPECT_EQ(linhaLoteCmd(c.pasta), c.cmd);
        EXPECT_EQ(linhaLoteSh(c.pasta), c.sh);
    }
    EXPECT_EQ(linhaLoteCmd("/h/a\"b/"), std::nullopt);
    EXPECT_EQ(linhaLoteCmd("/h/a\nb/"), std::nullopt);
    EXPECT_EQ(linhaLoteSh("/h/a\nb/"), std::nullopt);
    EXPECT_EQ(linhaLoteSh("/h/a\rb/"), std::nullopt);
}

TEST(Lote, InterpretadorDoDiscoDoPrograma) {
    auto so = [](std::string existe) {
        return [existe](const std::string& p) { return p == existe; };
    };
    EXPECT_EQ(interpretadorCmd("D:\\Z\\", so("D:\\Windows\\System32")),
              "D:\\Windows\\System32\\cmd.exe");
    EXPECT_EQ(interpretadorCmd("D:\\Z\\", so("")), "C:\\Windows\\System32\\cmd.exe");
    EXPECT_EQ(interpretadorCmd(" E:\\Z\\", so("E\\Windows\\System32")),
              "E\\Windows\\System32\\cmd.exe");
}

} // namespace
} // namespace vordex::cleanup
