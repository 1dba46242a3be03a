// Offscreen: the wait window's busy cursor, the clean-up window's inventory,
// and the main window's "..." button from its checks to the end of a run on a
// fake machine in a temporary folder.
#include "app/mainwindow.h"
#include "cleanup/ui/limpausrwin.h"
#include "net/ui/waitwindow.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/envguard.h"
#include "settings/location.h"
#include "support/boldink.h"
#include "support/controls.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace vordex {
namespace {

namespace fs = std::filesystem;

bool cursorOcupado() {
    const QCursor* c = QApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

TEST(JanelaAguarde, CursorOcupadoSoEnquantoVisivel) {
    test::application();
    auto* w = new net::TfrmAguardeVista();
    net::frmAguardeVista = w;
    EXPECT_EQ(test::control<QLabel>(*w, "lblCaption")->text(), "Aguarde...");
    EXPECT_EQ(test::control<QLabel>(*w, "Lmens1")->text(), "...");
    EXPECT_EQ(w->size(), QSize(400, 100));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(cursorOcupado());

    w->show();
    EXPECT_TRUE(cursorOcupado());
    EXPECT_FALSE(test::control<QProgressBar>(*w, "Progress")->isVisible());
    w->hide();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    w->show();
    w->show();
    EXPECT_TRUE(cursorOcupado());
    // Destroyed while visible: the cursor comes back, the reference is cleared.
    delete w;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
}

TEST(JanelaAguarde, FundoFiguraETituloEmNegritoCentrado) {
    test::application();
    net::TfrmAguardeVista w;
    // The background covers the window; the picture sits at the left, left of
    // the texts, at its own size.
    ASSERT_FALSE(test::control<QLabel>(w, "Img")->pixmap().isNull());
    EXPECT_EQ(test::control<QLabel>(w, "Img")->pixmap().size(), QSize(400, 100));
    EXPECT_EQ(test::control<QLabel>(w, "Img")->geometry(), w.rect());
    ASSERT_FALSE(test::control<QLabel>(w, "Image1")->pixmap().isNull());
    EXPECT_EQ(test::control<QLabel>(w, "Image1")->pixmap().size(), QSize(76, 77));
    EXPECT_EQ(test::control<QLabel>(w, "Image1")->size(), QSize(76, 77));
    EXPECT_LT(test::control<QLabel>(w, "Image1")->geometry().right(),
              test::control<QLabel>(w, "lblCaption")->geometry().left());
    EXPECT_LT(test::control<QLabel>(w, "Image1")->geometry().right(),
              test::control<QLabel>(w, "Lmens1")->geometry().left());
    // Both drawn: the picture's wood and glass, the background's frame, neither
    // the plain window colour.
    const QImage tela = w.grab().toImage();
    const QColor verde(192, 220, 192);
    EXPECT_NE(tela.pixelColor(test::control<QLabel>(w, "Image1")->geometry().center()), verde);
    EXPECT_NE(
        tela.pixelColor(test::control<QLabel>(w, "Image1")->geometry().topLeft() + QPoint(38, 7)),
        verde);
    EXPECT_NE(tela.pixelColor(0, 0), verde);
    // "Aguarde..." bold, 16 pixels, centred over the space beside the picture.
    const QFontInfo titulo(test::control<QLabel>(w, "lblCaption")->font());
    EXPECT_EQ(titulo.pixelSize(), 16);
    EXPECT_EQ(titulo.family().toStdString(), QFontInfo(w.font()).family().toStdString());
    EXPECT_TRUE(test::drawsBold(test::control<QLabel>(w, "lblCaption")->font()));
    EXPECT_EQ(test::control<QLabel>(w, "lblCaption")->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(test::control<QLabel>(w, "Lmens1")->font().bold());
}

TEST(JanelaLimpeza, Inventario) {
    test::application();
    cleanup::ui::TfrmLimpaUsrWin w;
    EXPECT_EQ(w.windowTitle(), "Limpar pasta dos usuários Windows");
    EXPECT_EQ(w.size(), QSize(445, 281));
    EXPECT_EQ(test::control<QLabel>(w, "Label1")->text(), "Pasta dos usuários Windows:");
    EXPECT_EQ(test::control<QLabel>(w, "lbPastaUsrWin")->textFormat(), Qt::PlainText);
    EXPECT_EQ(test::control<QLabel>(w, "lbPastaUsrLimpar")->textFormat(), Qt::PlainText);
    for (const QLabel* pasta : {test::control<QLabel>(w, "lbPastaUsrWin"),
                                test::control<QLabel>(w, "lbPastaUsrLimpar")}) {
        EXPECT_TRUE(test::drawsBold(pasta->font())) << pasta->objectName().toStdString();
        EXPECT_EQ(QFontInfo(pasta->font()).family().toStdString(),
                  QFontInfo(test::control<QLabel>(w, "Label1")->font()).family().toStdString());
    }
    ASSERT_EQ(test::control<QTreeWidget>(w, "ListView1")->columnCount(), 2);
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->headerItem()->text(0),
              "Usuários Windows");
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->headerItem()->text(1), "Status");
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->columnWidth(0), 300);
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->columnWidth(1), 100);
    EXPECT_FALSE(test::control<QTimer>(w, "Timer1")->isActive());
    for (const char* nome : {"Panel1", "Label1", "lbPastaUsrWin", "Panel2", "ListView1", "Panel3",
                             "lbPastaUsrLimpar", "PROGRESS", "Timer1"})
        EXPECT_NE(w.findChild<QObject*>(nome), nullptr) << nome;
}

class Abridor : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        setAtivaAppExceptionHook({});
        perfis = tmp.path() + "perfis/";
        fs::create_directories(perfis);
        fs::create_directories(tmp.path() + "programa");
        platform::setProgramDirOverride(tmp.path() + "programa/");
        env.set("USERNAME", "joao");
        env.set("APPDATA", perfis + "joao/.config");
        env.set("USERDOMAIN", std::nullopt);
        env.set("VORDEX_MAKER_DOMAIN", std::nullopt);
        ganchosAntes = cleanup::ui::TfrmLimpaUsrWin::ganchosPadrao();
        auto& g = cleanup::ui::TfrmLimpaUsrWin::ganchosPadrao();
        g.espera = [this](int ms) {
            esperas.push_back(ms);
            cursorNaEspera = cursorOcupado();
            aguardeNaEspera = net::frmAguardeVista && net::frmAguardeVista->isVisible();
        };
        g.iniciaProcesso = [](const std::string& i, const std::string& l, bool) {
            return platform::runProcess(i, {l}) == 0;
        };
        g.apagaAbaixo = [](const std::string& base, const std::vector<std::string>& partes) {
            return partes.front() != "preso" && platform::removeFolderBelow(base, partes);
        };
        cleanup::ui::TfrmLimpaUsrWin::intervaloTimer() = 0;
        janela = std::make_unique<app::TFRMVORDEX>(QStringList{QStringLiteral("vordex")});
    }
    void TearDown() override {
        janela.reset();
        cleanup::ui::TfrmLimpaUsrWin::ganchosPadrao() = ganchosAntes;
        cleanup::ui::TfrmLimpaUsrWin::intervaloTimer() = 100;
    }
    std::string sistema(const std::string& nome) const {
        return perfis + nome + "/.config/Tavrosel/ZOLT_8/";
    }
    void criaPerfil(const std::string& nome) {
        fs::create_directories(sistema(nome));
        test::writeBytes(sistema(nome) + "dados.ini", "d");
        test::writeBytes(perfis + nome + "/manter.txt", "m");
    }
    // Clicks "..." and, once the run has shown its end box, reads the window
    // and closes it as the user would.
    void clicaEEsperaOFim() {
        QElapsedTimer relogio;
        relogio.start();
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* w = cleanup::ui::frmLimpaUsrWin;
            if (!w)
                return;
            const bool fim =
                !caixas.shown().empty() && caixas.shown().back().text == "Limpeza terminada!";
            if (!(fim && !w->executando()) && relogio.elapsed() < 20000)
                return;
            for (int i = 0; i < test::control<QTreeWidget>(*w, "ListView1")->topLevelItemCount();
                 ++i) {
                auto* item = test::control<QTreeWidget>(*w, "ListView1")->topLevelItem(i);
                status[item->text(0).toStdString()] = item->text(1).toStdString();
                alturas[item->text(0).toStdString()] =
                    test::control<QTreeWidget>(*w, "ListView1")->visualItemRect(item).height();
            }
            pastaMostrada = test::control<QLabel>(*w, "lbPastaUsrWin")->text().toStdString();
            progresso = {test::control<QProgressBar>(*w, "PROGRESS")->value(),
                         test::control<QProgressBar>(*w, "PROGRESS")->maximum()};
            w->close();
        });
        vigia.start(5);
        test::control<QToolButton>(*janela, "sbLimpaUsrWin")->click();
    }

    test::TempDir tmp;
    test::EnvGuard env;
    test::MessageBoxCapture caixas;
    std::string perfis;
    cleanup::Ganchos ganchosAntes;
    std::unique_ptr<app::TFRMVORDEX> janela;
    std::vector<int> esperas;
    bool cursorNaEspera = false;
    bool aguardeNaEspera = false;
    std::map<std::string, std::string> status;
    std::map<std::string, int> alturas; // of the rows, by the text shown
    std::string pastaMostrada;
    std::pair<int, int> progresso;
};

TEST_F(Abridor, MensagensDasVerificacoes) {
    env.set("APPDATA", "");
    env.set("XDG_CONFIG_HOME", "");
    env.set("HOME", "");
    test::control<QToolButton>(*janela, "sbLimpaUsrWin")->click();
    env.set("APPDATA", "/srv/dados/perfil");
    test::control<QToolButton>(*janela, "sbLimpaUsrWin")->click();
    ASSERT_EQ(caixas.shown().size(), 2u);
    EXPECT_EQ(caixas.shown()[0].title, "Atenção");
    EXPECT_EQ(caixas.shown()[0].text, "Pasta do usuário Windows não encontrada!");
    EXPECT_EQ(caixas.shown()[1].text,
              "Nome do usuário Windows não encontrado no caminho da pasta do usuário "
              "Windows!\r\rNome do usuário Windows:\rjoao\r\rPasta dos usuários "
              "Windows:\r/srv/dados/perfil");
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
}

TEST_F(Abridor, NaoNaoFazNada) {
    criaPerfil("maria");
    caixas.boxes().answers = {MsgResult::No};
    test::control<QToolButton>(*janela, "sbLimpaUsrWin")->click();
    ASSERT_EQ(caixas.shown().size(), 1u);
    const auto& pergunta = caixas.shown()[0];
    EXPECT_EQ(pergunta.title, "Atenção");
    EXPECT_EQ(pergunta.buttons, MsgButtons::YesNo);
    EXPECT_EQ(pergunta.defaultButton, MsgResult::No);
    EXPECT_EQ(pergunta.icon, MsgIcon::Question);
    EXPECT_EQ(pergunta.text.rfind("!!! Atenção !!!\r\rTem certeza", 0), 0u);
    EXPECT_TRUE(fs::exists(sistema("maria")));
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
}

TEST_F(Abridor, SimLimpaMostraStatusETermina) {
    criaPerfil("joao");
    criaPerfil("maria");
    criaPerfil("preso");
    fs::create_directories(perfis + "sem sistema");
    caixas.boxes().answers = {MsgResult::Yes};

    clicaEEsperaOFim();

    EXPECT_EQ(status, (std::map<std::string, std::string>{{"joao", "Limpo"},
                                                          {"maria", "Limpo"},
                                                          {"preso", "Limpo"},
                                                          {"sem sistema", "Não encontrado"}}));
    EXPECT_EQ(pastaMostrada, perfis);
    EXPECT_EQ(progresso, std::make_pair(4, 4));
    for (const char* n : {"joao", "maria", "preso"}) {
        EXPECT_FALSE(fs::exists(sistema(n))) << n;
        EXPECT_TRUE(fs::exists(perfis + n + "/manter.txt")) << n;
    }
    // The batch ran for "preso" while the wait window showed the busy cursor.
    EXPECT_EQ(esperas, (std::vector<int>{5000, 5000}));
    EXPECT_TRUE(cursorNaEspera);
    EXPECT_TRUE(aguardeNaEspera);
    ASSERT_EQ(caixas.shown().size(), 2u);
    EXPECT_EQ(caixas.shown()[1].title, "Atenção");
    EXPECT_EQ(caixas.shown()[1].text, "Limpeza terminada!");
    // Afterwards: the normal cursor, no wait window, no clean-up window.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<net::TfrmAguardeVista*>(w), nullptr);
}

// The program's end during a run: the window goes at once, the run stops at
// its next step (no further folder deleted, no batch left), and the end box
// never shows.
TEST_F(Abridor, EncerraDuranteAPrimeiraPassada) {
    criaPerfil("maria");
    criaPerfil("preso");
    caixas.boxes().answers = {MsgResult::Yes};
    std::vector<std::string> apagadas;
    cleanup::ui::TfrmLimpaUsrWin::ganchosPadrao().apagaAbaixo =
        [&apagadas](const std::string&, const std::vector<std::string>& partes) {
            apagadas.push_back(partes.front());
            cleanup::ui::frmLimpaUsrWin->encerra();
            return false;
        };
    test::control<QToolButton>(*janela, "sbLimpaUsrWin")->click();

    ASSERT_EQ(apagadas.size(), 1u);
    for (const char* n : {"maria", "preso"})
        EXPECT_TRUE(fs::exists(sistema(n))) << n;
    EXPECT_TRUE(esperas.empty());
    ASSERT_EQ(caixas.shown().size(), 1u); // the question alone
    EXPECT_FALSE(fs::exists(tmp.path() + "programa/" + cleanup::nomeLote()));
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Abridor, EncerraDuranteAEsperaDoLote) {
    criaPerfil("preso");
    caixas.boxes().answers = {MsgResult::Yes};
    bool visivelDepois = true;
    cleanup::ui::TfrmLimpaUsrWin::ganchosPadrao().espera = [&](int ms) {
        esperas.push_back(ms);
        cleanup::ui::frmLimpaUsrWin->encerra();
        visivelDepois = cleanup::ui::frmLimpaUsrWin->isVisible();
    };
    test::control<QToolButton>(*janela, "sbLimpaUsrWin")->click();

    EXPECT_FALSE(visivelDepois);
    ASSERT_EQ(caixas.shown().size(), 1u); // the question alone
    EXPECT_FALSE(fs::exists(tmp.path() + "programa/" + cleanup::nomeLote()));
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
}

// The window's own wait keeps the window drawn and ends at once at the
// program's end, however long it was to last.
TEST_F(Abridor, EsperaPropriaTerminaNoEncerramento) {
    criaPerfil("preso");
    caixas.boxes().answers = {MsgResult::Yes};
    cleanup::ui::TfrmLimpaUsrWin::ganchosPadrao().espera = nullptr;
    QTimer encerra;
    QObject::connect(&encerra, &QTimer::timeout, [] {
        if (auto* w = cleanup::ui::frmLimpaUsrWin; w && w->executando())
            w->encerra();
    });
    encerra.start(20);
    QElapsedTimer relogio;
    relogio.start();
    test::control<QToolButton>(*janela, "sbLimpaUsrWin")->click();
    // Two waits of 5 s each had the run gone on.
    EXPECT_LT(relogio.elapsed(), cleanup::kEsperaLoteMs);
    EXPECT_EQ(caixas.shown().size(), 1u);
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
}

TEST_F(Abridor, NomeComQuebraDeLinhaFicaNumaLinhaEApagaPeloNomeReal) {
    // Profile names made by other programs, with line breaks of each kind:
    // each shown on one row with its breaks as "¶", and cleaned by its real name.
    const struct {
        std::string nome;
        std::string mostrado;
    } casos[] = {
        {"ana\nlinha", "ana¶linha"},
        {"bia\r\nduas", "bia¶duas"},
        {"caio\rfim\n\nmais", "caio¶fim¶¶mais"},
    };
    for (const auto& c : casos)
        criaPerfil(c.nome);
    criaPerfil("maria");
    caixas.boxes().answers = {MsgResult::Yes};

    clicaEEsperaOFim();

    ASSERT_EQ(status.size(), 4u);
    for (const auto& c : casos) {
        EXPECT_EQ(status[c.mostrado], "Limpo") << c.mostrado;
        EXPECT_EQ(alturas[c.mostrado], alturas["maria"]) << c.mostrado;
        EXPECT_FALSE(fs::exists(sistema(c.nome))) << c.mostrado;
        EXPECT_TRUE(fs::exists(perfis + c.nome + "/manter.txt")) << c.mostrado;
    }
    EXPECT_GT(alturas["maria"], 0);
}

} // namespace
} // namespace vordex
