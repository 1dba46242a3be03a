// The clean-up run on a fake machine in a temporary folder: profiles, files,
// hostile names and planted links. The batch runs through the real /bin/sh
// (at once, so that nothing waits); the 5000 ms waits are only recorded.
#include "cleanup/limpeza.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/envguard.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <tuple>

namespace vordex::cleanup {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

struct Registro : Observador {
    std::vector<std::string> listados;
    std::vector<std::pair<int, int>> progressos;
    std::vector<std::string> examinadas;
    void listou(const std::vector<Entrada>& e) override {
        for (const auto& x : e)
            listados.push_back(x.nome);
    }
    void progresso(int p, int m) override { progressos.emplace_back(p, m); }
    void examinando(const std::string& pasta) override { examinadas.push_back(pasta); }
};

struct Inicio {
    std::string interpretador, lote, conteudo;
    bool abreNoShell = false;
    mode_t modoPasta = 0;
};

class Maquina : public ::testing::Test {
protected:
    void SetUp() override {
        perfis = tmp.path() + "perfis/";
        programa = tmp.path() + "programa/";
        fora = tmp.path() + "fora/";
        fs::create_directories(perfis);
        fs::create_directories(programa);
        fs::create_directories(fora + "canario");
        test::writeBytes(fora + "canario/f.txt", "x");
        ::chmod(programa.c_str(), 0755);
        platform::setProgramDirOverride(programa);
        env.set("USERDOMAIN", std::nullopt);
        env.set("VORDEX_MAKER_DOMAIN", std::nullopt);
    }

    RegraPasta regra() const { return {perfis, "/.config", false, programa, '/'}; }
    std::string sistema(const std::string& nome) const {
        return perfis + nome + "/.config/Tavrosel/ZOLT_8/";
    }
    // A profile with its system folder (files and a subfolder in it) and
    // files beside it that must stay.
    void criaPerfil(const std::string& nome, bool comSistema = true) {
        fs::create_directories(perfis + nome + "/.config/Tavrosel");
        test::writeBytes(perfis + nome + "/manter.txt", "m");
        test::writeBytes(perfis + nome + "/.config/Tavrosel/vizinho.txt", "v");
        if (comSistema) {
            fs::create_directories(sistema(nome) + "sub");
            test::writeBytes(sistema(nome) + "dados.ini", "d");
            test::writeBytes(sistema(nome) + "sub/x", "x");
        }
    }
    // Every path under the temporary folder, links not followed.
    std::set<std::string> arvore() const {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(tmp.path()); it != end(it); ++it)
            out.insert(it->path().string());
        return out;
    }
    // What must remain: everything but the named system folders.
    std::set<std::string> semSistemas(std::set<std::string> antes,
                                      const std::vector<std::string>& nomes) const {
        for (const auto& n : nomes) {
            std::string s = sistema(n);
            s.pop_back();
            for (auto it = antes.begin(); it != antes.end();)
                it = (*it == s || it->rfind(s + "/", 0) == 0) ? antes.erase(it) : std::next(it);
        }
        return antes;
    }

    // Hooks: waits recorded, the batch run by /bin/sh at once, the deletion
    // refused for the profiles in `recusar` (as a folder in use would be).
    Ganchos ganchos() {
        Ganchos g;
        g.espera = [this](int ms) { esperas.push_back(ms); };
        g.iniciaProcesso = [this](const std::string& i, const std::string& l, bool shell) {
            Inicio in{i, l, test::readBytes(l), shell, 0};
            struct stat st {};
            if (::stat(fs::path(l).parent_path().c_str(), &st) == 0)
                in.modoPasta = st.st_mode & 07777;
            inicios.push_back(in);
            return platform::runProcess(i, {l}) >= 0;
        };
        g.apagaAbaixo = [this](const std::string& base, const std::vector<std::string>& partes) {
            if (recusar.count(partes.front()))
                return false;
            return platform::removeFolderBelow(base, partes);
        };
        return g;
    }

    std::map<std::string, std::string> roda(Registro& reg, RegraPasta r) {
        Limpeza limpeza(std::move(r), reg, ganchos());
        limpeza.limpar();
        std::map<std::string, std::string> status;
        for (const auto& e : limpeza.entradas())
            status[e.nome] = e.status;
        return status;
    }
    std::map<std::string, std::string> roda(Registro& reg) { return roda(reg, regra()); }

    test::TempDir tmp;
    test::EnvGuard env;
    std::string perfis, programa, fora;
    std::vector<int> esperas;
    std::vector<Inicio> inicios;
    std::set<std::string> recusar;
};

std::string semBarra(std::string s) {
    s.pop_back();
    return s;
}

TEST_F(Maquina, PerfisComESemPastaArquivoOcultoEUmaPastaPresa) {
    criaPerfil("alice");
    criaPerfil("bob", false);
    criaPerfil("preso");
    criaPerfil(".oculto");
    test::writeBytes(perfis + "arquivo.txt", "a");
    recusar = {"preso"};
    const auto antes = arvore();

    Registro reg;
    const auto status = roda(reg);

    EXPECT_EQ(status, (std::map<std::string, std::string>{{"alice", "Limpo"},
                                                          {"arquivo.txt", "Não encontrado"},
                                                          {"bob", "Não encontrado"},
                                                          {"preso", "Limpo"}}));
    EXPECT_EQ(arvore(), semSistemas(antes, {"alice", "preso"}));
    // One batch line for the folder the first pass left, run by /bin/sh as a
    // new process; the batch is gone afterwards.
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].interpretador, "/bin/sh");
    EXPECT_FALSE(inicios[0].abreNoShell);
    EXPECT_EQ(inicios[0].lote, programa + "LimpaUsrWin.sh");
    EXPECT_EQ(inicios[0].conteudo, "rm -rf -- '" + semBarra(sistema("preso")) + "'\n");
    EXPECT_FALSE(fs::exists(programa + "LimpaUsrWin.sh"));
    EXPECT_EQ(esperas, (std::vector<int>{5000, 5000}));
    // The progress runs 1..n twice.
    std::vector<std::pair<int, int>> duas;
    for (int vez = 0; vez < 2; ++vez)
        for (int i = 0; i <= 4; ++i)
            duas.emplace_back(i, 4);
    EXPECT_EQ(reg.progressos, duas);
    EXPECT_EQ(reg.examinadas.size(), 8u);
}

TEST_F(Maquina, QuandoTudoSaiNaoHaLoteNemEspera) {
    criaPerfil("alice");
    criaPerfil("bob");
    Registro reg;
    const auto status = roda(reg);
    EXPECT_EQ(status.at("alice"), "Limpo");
    EXPECT_EQ(status.at("bob"), "Limpo");
    EXPECT_TRUE(inicios.empty());
    EXPECT_TRUE(esperas.empty());
    EXPECT_THAT(reg.progressos, ElementsAre(std::pair(0, 2), std::pair(1, 2), std::pair(2, 2)));
}

TEST_F(Maquina, PastaDosPerfisAusenteTerminaSemNada) {
    Registro reg;
    RegraPasta r = regra();
    r.pastaUsrWin = tmp.path() + "nao-existe/";
    EXPECT_TRUE(roda(reg, r).empty());
    EXPECT_TRUE(reg.listados.empty());
    EXPECT_TRUE(reg.progressos.empty());
}

// Each hostile name removes its own system folder and nothing else, by the
// direct deletion and by the batch; a name the batch cannot carry gets no
// line and stays "Erro".
TEST_F(Maquina, NomesHostisApagamSoASuaPasta) {
    const std::vector<std::string> nomes = {
        "ana maria",     "aspas\"duplas",
        "aspa'simples",  "a' ; echo -- 'x",
        "dolar$HOME",    "$(echo x)",
        "crase`echo x`", "ponto;e;virgula",
        "e&comercial",   "por%cento%",
        "%PATH%",        "quebra\nlinha",
        "tab\tdentro",   "*",
    };
    for (bool pelaBatch : {false, true}) {
        SCOPED_TRACE(pelaBatch ? "batch" : "direct");
        fs::remove_all(perfis);
        fs::create_directories(perfis);
        criaPerfil("ana"); // what "ana maria" split at the blank would name
        recusar.clear();
        inicios.clear();
        for (const auto& n : nomes) {
            criaPerfil(n);
            if (pelaBatch)
                recusar.insert(n);
        }
        recusar.insert("ana");
        const auto antes = arvore();

        Registro reg;
        const auto status = roda(reg);
        std::vector<std::string> apagadas;
        for (const auto& n : nomes) {
            SCOPED_TRACE(n);
            const bool semLinha = pelaBatch && n.find('\n') != std::string::npos;
            EXPECT_EQ(status.at(n), semLinha ? "Erro" : "Limpo");
            EXPECT_EQ(fs::exists(sistema(n)), semLinha);
            if (!semLinha)
                apagadas.push_back(n);
        }
        // "ana" is always refused: its line must run alone in the batch.
        apagadas.push_back("ana");
        EXPECT_EQ(status.at("ana"), "Limpo");
        EXPECT_EQ(arvore(), semSistemas(antes, apagadas));
        ASSERT_EQ(inicios.size(), 1u);
        EXPECT_EQ(inicios[0].conteudo.find("quebra"), std::string::npos);
    }
}

// Links: on the way to the system folder (the profile's own entry, a folder
// on the way, the system folder itself) nothing is followed or deleted; inside
// the system folder a link goes as a link.
TEST_F(Maquina, LigacoesNoCaminhoENoInterior) {
    auto criaAlvo = [&](const std::string& pasta) {
        fs::create_directories(pasta);
        test::writeBytes(pasta + "/alvo.txt", "t");
    };
    criaAlvo(fora + "cfg/Tavrosel/ZOLT_8");
    fs::create_directories(perfis + "caminho");
    fs::create_directory_symlink(fora + "cfg", perfis + "caminho/.config");

    criaAlvo(fora + "z8");
    criaPerfil("final", false);
    fs::create_directory_symlink(fora + "z8", perfis + "final/.config/Tavrosel/ZOLT_8");

    criaAlvo(fora + "perfil/.config/Tavrosel/ZOLT_8");
    fs::create_directory_symlink(fora + "perfil", perfis + "perfil");

    criaAlvo(fora + "dentro");
    test::writeBytes(fora + "arquivo.txt", "a");
    criaPerfil("dentro");
    fs::create_directory_symlink(fora + "dentro", sistema("dentro") + "l");
    fs::create_symlink(fora + "arquivo.txt", sistema("dentro") + "sub/lf");
    const auto antes = arvore();

    Registro reg;
    const auto status = roda(reg);
    EXPECT_EQ(
        status,
        (std::map<std::string, std::string>{
            {"caminho", "Erro"}, {"dentro", "Limpo"}, {"final", "Erro"}, {"perfil", "Erro"}}));
    EXPECT_EQ(arvore(), semSistemas(antes, {"dentro"}));
    // A folder reached through a link gets no batch line.
    EXPECT_TRUE(inicios.empty());
}

TEST_F(Maquina, RestoComPontoPontoNaoSaiDaPastaDosPerfis) {
    criaPerfil("ana");
    fs::create_directories(tmp.path() + "Tavrosel/ZOLT_8");
    const auto antes = arvore();
    RegraPasta r = regra();
    r.compPastaUsrWin = "/../..";
    Registro reg;
    EXPECT_EQ(roda(reg, r).at("ana"), "Erro");
    EXPECT_EQ(arvore(), antes);
    EXPECT_TRUE(inicios.empty());
}

// A folder that neither the deletion nor the batch can remove ends "Erro"
// after both passes.
TEST_F(Maquina, PastaQueNaoSePodeApagar) {
    criaPerfil("ana");
    std::string travado;
    if (::geteuid() == 0) {
        travado = sistema("ana") + "sub/x";
        const int rc = platform::runProcess("/usr/bin/chattr", {"+i", travado});
        if (rc != 0)
            GTEST_SKIP() << "this file system refuses chattr +i (rc " << rc
                         << "); root ignores folder rights, so there is no undeletable folder";
    } else {
        ::chmod((perfis + "ana/.config/Tavrosel").c_str(), 0555);
    }
    struct Destrava {
        std::string f;
        ~Destrava() {
            if (!f.empty())
                platform::runProcess("/usr/bin/chattr", {"-i", f});
        }
    } destrava{travado};

    Registro reg;
    EXPECT_EQ(roda(reg).at("ana"), "Erro");
    EXPECT_TRUE(fs::exists(sistema("ana")));
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].conteudo, "rm -rf -- '" + semBarra(sistema("ana")) + "'\n");
    EXPECT_EQ(reg.progressos.size(), 4u);
}

// The batch goes to the program's folder only when no other user can write
// there; otherwise to a private folder of the run, removed afterwards. It is
// always created new.
TEST_F(Maquina, LugarDoLote) {
    criaPerfil("ana");
    recusar = {"ana"};
    const std::string temporaria = tmp.path() + "tmp/";
    fs::create_directories(temporaria);
    env.set("TMPDIR", temporaria);

    ::chmod(programa.c_str(), 0777);
    Registro reg;
    EXPECT_EQ(roda(reg).at("ana"), "Limpo");
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].lote.rfind(temporaria, 0), 0u) << inicios[0].lote;
    EXPECT_EQ(inicios[0].modoPasta, 0700u);
    EXPECT_TRUE(fs::is_empty(temporaria));
    EXPECT_TRUE(fs::is_empty(programa));

    // A link planted where the batch goes is replaced, its target untouched.
    ::chmod(programa.c_str(), 0755);
    test::writeBytes(fora + "alvo.sh", "exit 0\n");
    fs::create_symlink(fora + "alvo.sh", programa + "LimpaUsrWin.sh");
    criaPerfil("ana");
    inicios.clear();
    Registro reg2;
    EXPECT_EQ(roda(reg2).at("ana"), "Limpo");
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].lote, programa + "LimpaUsrWin.sh");
    EXPECT_EQ(test::readBytes(fora + "alvo.sh"), "exit 0\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(programa + "LimpaUsrWin.sh")));
}

TEST_F(Maquina, ExecutaModuloConfereArquivosEShellModulo) {
    test::MessageBoxCapture caixas;
    Registro reg;
    Limpeza limpeza(regra(), reg, ganchos());
    inicios.clear();
    const std::string lote = programa + "LimpaUsrWin.sh";
    test::writeBytes(lote, "exit 0\n");

    limpeza.executaModulo(programa + "nao.sh", lote);
    limpeza.executaModulo("/bin/sh", programa + "falta.sh");
    ASSERT_EQ(caixas.shown().size(), 2u);
    EXPECT_EQ(caixas.shown()[0].title, "ATENÇÃO");
    EXPECT_EQ(caixas.shown()[0].text,
              "A aplicativo \"" + programa + "nao.sh\" não foi encontrado!");
    EXPECT_EQ(caixas.shown()[1].text, "O arquivo \"" + programa + "falta.sh\" não foi encontrado!");
    EXPECT_TRUE(inicios.empty());

    for (const auto& [valor, shell] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"WIN2000", true}, {"win2000", false}, {"WINXP", false}}) {
        test::writeBytes(programa + "ZOLT.INI", "[ZOLT]\r\nSHELL_MODULO=" + valor + "\r\n");
        inicios.clear();
        limpeza.executaModulo("/bin/sh", lote);
        ASSERT_EQ(inicios.size(), 1u) << valor;
        EXPECT_EQ(inicios[0].abreNoShell, shell) << valor;
    }
}

} // namespace
} // namespace vordex::cleanup
