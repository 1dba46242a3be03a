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

// True only when an override cursor is set and its shape is the wait cursor; with no override the
// normal cursor is in use and this returns false.
bool busyCursor() {
    const QCursor* c = QApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

// The busy cursor follows the window's visibility: it is set on show, removed on hide, and removed
// again when the window is destroyed while showing.
TEST(WaitWindow, BusyCursorOnlyWhileVisible) {
    test::application();
    auto* w = new net::TfrmAguardeVista();
    // The global reference is set by hand so that the test can see the destructor clear it.
    net::frmAguardeVista = w;
    EXPECT_EQ(test::control<QLabel>(*w, "lblCaption")->text(), "Aguarde...");
    EXPECT_EQ(test::control<QLabel>(*w, "Lmens1")->text(), "...");
    EXPECT_EQ(w->size(), QSize(400, 100));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(busyCursor());

    w->show();
    EXPECT_TRUE(busyCursor());
    EXPECT_FALSE(test::control<QProgressBar>(*w, "Progress")->isVisible());
    w->hide();
    // The check is for a null override, not just another shape, so hiding must take the override
    // away entirely.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    w->show();
    // This is a second show while already visible. Because the override is null after the delete
    // below, repeated shows must not leave an extra override behind.
    w->show();
    EXPECT_TRUE(busyCursor());
    // Destroyed while visible: the cursor comes back, the reference is cleared.
    delete w;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
}

TEST(WaitWindow, BackgroundPictureAndBoldCentredTitle) {
    test::application();
    net::TfrmAguardeVista w;
    // The background covers the window; the picture sits at the left, left of
    // the texts, at its own size.
    ASSERT_FALSE(test::control<QLabel>(w, "Img")->pixmap().isNull());
    EXPECT_EQ(test::control<QLabel>(w, "Img")->pixmap().size(), QSize(400, 100));
    // The background label's geometry equals the window's rect, so the 400x100 picture spans the
    // whole window.
    EXPECT_EQ(test::control<QLabel>(w, "Img")->geometry(), w.rect());
    ASSERT_FALSE(test::control<QLabel>(w, "Image1")->pixmap().isNull());
    EXPECT_EQ(test::control<QLabel>(w, "Image1")->pixmap().size(), QSize(76, 77));
    EXPECT_EQ(test::control<QLabel>(w, "Image1")->size(), QSize(76, 77));
    // QRect::right() is left plus width minus one, so "less than" means the picture and the
    // caption do not overlap by even one pixel.
    EXPECT_LT(test::control<QLabel>(w, "Image1")->geometry().right(),
              test::control<QLabel>(w, "lblCaption")->geometry().left());
    EXPECT_LT(test::control<QLabel>(w, "Image1")->geometry().right(),
              test::control<QLabel>(w, "Lmens1")->geometry().left());
    // Both drawn: the picture's wood and glass, the background's frame, neither
    // the plain window colour.
    const QImage view = w.grab().toImage();
    const QColor green(192, 220, 192);
    EXPECT_NE(view.pixelColor(test::control<QLabel>(w, "Image1")->geometry().center()), green);
    EXPECT_NE(
        view.pixelColor(test::control<QLabel>(w, "Image1")->geometry().topLeft() + QPoint(38, 7)),
        green);
    // The corner pixel lies outside the picture and the texts, so only the background can colour
    // it.
    EXPECT_NE(view.pixelColor(0, 0), green);
    // "Aguarde..." bold, 16 pixels, centred over the space beside the picture.
    const QFontInfo title(test::control<QLabel>(w, "lblCaption")->font());
    EXPECT_EQ(title.pixelSize(), 16);
    // Families are compared as resolved by QFontInfo, so the title keeps the window's family and
    // changes only its size and weight.
    EXPECT_EQ(title.family().toStdString(), QFontInfo(w.font()).family().toStdString());
    EXPECT_TRUE(test::drawsBold(test::control<QLabel>(w, "lblCaption")->font()));
    EXPECT_EQ(test::control<QLabel>(w, "lblCaption")->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(test::control<QLabel>(w, "Lmens1")->font().bold());
}

TEST(CleanupWindow, Inventory) {
    test::application();
    cleanup::ui::TfrmLimpaUsrWin w;
    EXPECT_EQ(w.windowTitle(), "Limpar pasta dos usuários Windows");
    EXPECT_EQ(w.size(), QSize(445, 281));
    EXPECT_EQ(test::control<QLabel>(w, "Label1")->text(), "Pasta dos usuários Windows:");
    // PlainText keeps a folder path with characters such as "<" or "&" from being read as rich
    // text.
    EXPECT_EQ(test::control<QLabel>(w, "lbPastaUsrWin")->textFormat(), Qt::PlainText);
    EXPECT_EQ(test::control<QLabel>(w, "lbPastaUsrLimpar")->textFormat(), Qt::PlainText);
    for (const QLabel* folder : {test::control<QLabel>(w, "lbPastaUsrWin"),
                                 test::control<QLabel>(w, "lbPastaUsrLimpar")}) {
        EXPECT_TRUE(test::drawsBold(folder->font())) << folder->objectName().toStdString();
        EXPECT_EQ(QFontInfo(folder->font()).family().toStdString(),
                  QFontInfo(test::control<QLabel>(w, "Label1")->font()).family().toStdString());
    }
    // ASSERT, because the header and width checks below would read a column that does not exist.
    ASSERT_EQ(test::control<QTreeWidget>(w, "ListView1")->columnCount(), 2);
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->headerItem()->text(0),
              "Usuários Windows");
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->headerItem()->text(1), "Status");
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->columnWidth(0), 300);
    EXPECT_EQ(test::control<QTreeWidget>(w, "ListView1")->columnWidth(1), 100);
    // The timer is built stopped; the shown code starts it only through a clean-up run.
    EXPECT_FALSE(test::control<QTimer>(w, "Timer1")->isActive());
    // findChild searches all descendants by object name, so nested controls are found too.
    for (const char* name : {"Panel1", "Label1", "lbPastaUsrWin", "Panel2", "ListView1", "Panel3",
                             "lbPastaUsrLimpar", "PROGRESS", "Timer1"})
        EXPECT_NE(w.findChild<QObject*>(name), nullptr) << name;
}

// Each test gets a temporary program folder and profiles folder, with the user's APPDATA inside
// profiles/joao. The clean-up window's default hooks are replaced so that waits are recorded and
// not slept. The main window is built last, on top of all of this.
class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        setAtivaAppExceptionHook({});
        profiles = tmp.path() + "perfis/";
        fs::create_directories(profiles);
        fs::create_directories(tmp.path() + "programa");
        platform::setProgramDirOverride(tmp.path() + "programa/");
        env.set("USERNAME", "joao");
        // The path holds the user name "joao", so the checks pass and take the profiles folder as
        // the users' folder. MessagesOfTheChecks refuses a path without the name.
        env.set("APPDATA", profiles + "joao/.config");
        env.set("USERDOMAIN", std::nullopt);
        env.set("VORDEX_MAKER_DOMAIN", std::nullopt);
        // defaultHooks() returns a reference that is changed below, so a copy is kept for TearDown
        // to write back for later tests.
        hooksBefore = cleanup::ui::TfrmLimpaUsrWin::defaultHooks();
        auto& g = cleanup::ui::TfrmLimpaUsrWin::defaultHooks();
        // Each requested length is recorded, along with whether the busy cursor and the wait
        // window were up at that moment; nothing sleeps.
        g.wait = [this](int ms) {
            waits.push_back(ms);
            cursorDuringWait = busyCursor();
            waitWindowDuringWait = net::frmAguardeVista && net::frmAguardeVista->isVisible();
        };
        // The batch runs through the given interpreter, with "/c" on Windows as cmd.exe expects,
        // and success is an exit code of 0. The bool argument is ignored.
        g.startProcess = [](const std::string& i, const std::string& l, bool) {
#ifdef _WIN32
            return platform::runProcess(i, {"/c", l}) == 0; // cmd.exe
#else
            return platform::runProcess(i, {l}) == 0;
#endif
        };
        // Removal is refused for any path starting with "preso", so that profile can only be
        // cleaned by the batch path, which the waits record.
        g.removeBelow = [](const std::string& base, const std::vector<std::string>& parts) {
            return parts.front() != "preso" && platform::removeFolderBelow(base, parts);
        };
        // With a 0 interval the clean-up timer fires on the next pass of the event loop; TearDown
        // sets 100 again.
        cleanup::ui::TfrmLimpaUsrWin::timerInterval() = 0;
        window = std::make_unique<app::TFRMVORDEX>(QStringList{QStringLiteral("vordex")});
    }
    void TearDown() override {
        // The window goes first, while the test's hooks are still installed.
        window.reset();
        cleanup::ui::TfrmLimpaUsrWin::defaultHooks() = hooksBefore;
        cleanup::ui::TfrmLimpaUsrWin::timerInterval() = 100;
    }
    // This is the folder the clean-up deletes. For example, system("maria") is profiles +
    // "maria/.config/Tavrosel/ZOLT_8/".
    std::string system(const std::string& name) const {
        return profiles + name + "/.config/Tavrosel/ZOLT_8/";
    }
    // The profile gets one file inside the folder that must go and manter.txt at its top, which
    // must stay. A targeted delete can then be told from removing the whole profile.
    void makeProfile(const std::string& name) {
        fs::create_directories(system(name));
        test::writeBytes(system(name) + "dados.ini", "d");
        test::writeBytes(profiles + name + "/manter.txt", "m");
    }
    // Clicks "..." and, once the run has shown its end box, reads the window
    // and closes it as the user would.
    void clickAndWaitForTheEnd() {
        QElapsedTimer clock;
        clock.start();
        QTimer watcher;
        // The watcher polls every 5 ms inside the event loops that click() runs. It waits until
        // the end box was the last shown and the run has stopped, or until 20 s have passed.
        // Either way it then reads the window, so a stuck run gives partial results rather than a
        // hung test.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* w = cleanup::ui::frmLimpaUsrWin;
            if (!w)
                return;
            const bool end =
                !boxes.shown().empty() && boxes.shown().back().text == "Limpeza terminada!";
            if (!(end && !w->running()) && clock.elapsed() < 20000)
                return;
            for (int i = 0; i < test::control<QTreeWidget>(*w, "ListView1")->topLevelItemCount();
                 ++i) {
                auto* item = test::control<QTreeWidget>(*w, "ListView1")->topLevelItem(i);
                // Rows are keyed by their shown text, so two rows showing the same text would keep
                // only the last.
                status[item->text(0).toStdString()] = item->text(1).toStdString();
                heights[item->text(0).toStdString()] =
                    test::control<QTreeWidget>(*w, "ListView1")->visualItemRect(item).height();
            }
            shownFolder = test::control<QLabel>(*w, "lbPastaUsrWin")->text().toStdString();
            progress = {test::control<QProgressBar>(*w, "PROGRESS")->value(),
                        test::control<QProgressBar>(*w, "PROGRESS")->maximum()};
            // Tests later expect frmLimpaUsrWin to be null, so closing must also clear that
            // reference.
            w->close();
        });
        watcher.start(5);
        // The results are read only after click() returns, by which point the watcher has closed
        // the window.
        test::control<QToolButton>(*window, "sbLimpaUsrWin")->click();
    }

    test::TempDir tmp;
    test::EnvGuard env;
    test::MessageBoxCapture boxes;
    std::string profiles;
    cleanup::Hooks hooksBefore;
    std::unique_ptr<app::TFRMVORDEX> window;
    std::vector<int> waits;
    bool cursorDuringWait = false;
    bool waitWindowDuringWait = false;
    std::map<std::string, std::string> status;
    std::map<std::string, int> heights; // of the rows, by the text shown
    std::string shownFolder;
    // This holds the value and the maximum. For example, four listed folders give 4 of 4.
    std::pair<int, int> progress;
};

TEST_F(Opener, MessagesOfTheChecks) {
    // With all three variables empty, no user folder can be found, which gives the first box.
    env.set("APPDATA", "");
    env.set("XDG_CONFIG_HOME", "");
    env.set("HOME", "");
    test::control<QToolButton>(*window, "sbLimpaUsrWin")->click();
    // This path lacks "joao", which gives the second box; its text uses "\r" for line breaks.
    env.set("APPDATA", "/srv/dados/perfil");
    test::control<QToolButton>(*window, "sbLimpaUsrWin")->click();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].title, "Atenção");
    EXPECT_EQ(boxes.shown()[0].text, "Pasta do usuário Windows não encontrada!");
    EXPECT_EQ(boxes.shown()[1].text,
              "Nome do usuário Windows não encontrado no caminho da pasta do usuário "
              "Windows!\r\rNome do usuário Windows:\rjoao\r\rPasta dos usuários "
              "Windows:\r/srv/dados/perfil");
    // When a check fails, no clean-up window is opened.
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
}

TEST_F(Opener, NoDoesNothing) {
    makeProfile("maria");
    // Answers are taken in order, one for each box; the first box, the question, gets No.
    boxes.boxes().answers = {MsgResult::No};
    test::control<QToolButton>(*window, "sbLimpaUsrWin")->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    const auto& question = boxes.shown()[0];
    EXPECT_EQ(question.title, "Atenção");
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_EQ(question.defaultButton, MsgResult::No);
    EXPECT_EQ(question.icon, MsgIcon::Question);
    // rfind with position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(question.text.rfind("!!! Atenção !!!\r\rTem certeza", 0), 0u);
    EXPECT_TRUE(fs::exists(system("maria")));
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
}

// Three profiles have the system folder, and "sem sistema" has none, so it is reported as not
// found. "preso" can only be cleaned by the batch, because the hook refuses it.
TEST_F(Opener, YesCleansShowsStatusAndEnds) {
    makeProfile("joao");
    makeProfile("maria");
    makeProfile("preso");
    fs::create_directories(profiles + "sem sistema");
    boxes.boxes().answers = {MsgResult::Yes};

    clickAndWaitForTheEnd();

    EXPECT_EQ(status, (std::map<std::string, std::string>{{"joao", "Limpo"},
                                                          {"maria", "Limpo"},
                                                          {"preso", "Limpo"},
                                                          {"sem sistema", "Não encontrado"}}));
    EXPECT_EQ(shownFolder, profiles);
    EXPECT_EQ(progress, std::make_pair(4, 4));
    for (const char* n : {"joao", "maria", "preso"}) {
        EXPECT_FALSE(fs::exists(system(n))) << n;
        EXPECT_TRUE(fs::exists(profiles + n + "/manter.txt")) << n;
    }
    // The batch ran for "preso" while the wait window showed the busy cursor.
    EXPECT_EQ(waits, (std::vector<int>{5000, 5000}));
    EXPECT_TRUE(cursorDuringWait);
    EXPECT_TRUE(waitWindowDuringWait);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].title, "Atenção");
    EXPECT_EQ(boxes.shown()[1].text, "Limpeza terminada!");
    // Afterwards: the normal cursor, no wait window, no clean-up window.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
    // No wait window is left hidden among the top-level widgets either.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<net::TfrmAguardeVista*>(w), nullptr);
}

// The program's end during a run: the window goes at once, the run stops at
// its next step (no further folder deleted, no batch left), and the end box
// never shows.
TEST_F(Opener, TerminatesDuringTheFirstPass) {
    makeProfile("maria");
    makeProfile("preso");
    boxes.boxes().answers = {MsgResult::Yes};
    std::vector<std::string> deleted;
    // The hook ends the program on the first removal and reports failure. A run that ignored the
    // end would reach the second profile or write the batch.
    cleanup::ui::TfrmLimpaUsrWin::defaultHooks().removeBelow =
        [&deleted](const std::string&, const std::vector<std::string>& parts) {
            deleted.push_back(parts.front());
            cleanup::ui::frmLimpaUsrWin->terminate();
            return false;
        };
    test::control<QToolButton>(*window, "sbLimpaUsrWin")->click();

    // There is exactly one removal attempt; which profile came first is not checked.
    ASSERT_EQ(deleted.size(), 1u);
    for (const char* n : {"maria", "preso"})
        EXPECT_TRUE(fs::exists(system(n))) << n;
    EXPECT_TRUE(waits.empty());
    ASSERT_EQ(boxes.shown().size(), 1u); // the question alone
    // The batch would be written in the overridden program folder, so its absence shows the run
    // stopped before that step.
    EXPECT_FALSE(fs::exists(tmp.path() + "programa/" + cleanup::batchName()));
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Opener, TerminatesDuringTheBatchWait) {
    makeProfile("preso");
    boxes.boxes().answers = {MsgResult::Yes};
    bool visibleAfter = true;
    cleanup::ui::TfrmLimpaUsrWin::defaultHooks().wait = [&](int ms) {
        waits.push_back(ms);
        cleanup::ui::frmLimpaUsrWin->terminate();
        // Read right after terminate(), so the window must hide at once and not when the wait
        // returns.
        visibleAfter = cleanup::ui::frmLimpaUsrWin->isVisible();
    };
    test::control<QToolButton>(*window, "sbLimpaUsrWin")->click();

    EXPECT_FALSE(visibleAfter);
    ASSERT_EQ(boxes.shown().size(), 1u); // the question alone
    EXPECT_FALSE(fs::exists(tmp.path() + "programa/" + cleanup::batchName()));
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
    EXPECT_EQ(net::frmAguardeVista, nullptr);
}

// The window's own wait keeps the window drawn and ends at once at the
// program's end, however long it was to last.
TEST_F(Opener, OwnWaitEndsOnTermination) {
    makeProfile("preso");
    boxes.boxes().answers = {MsgResult::Yes};
    // With no wait hook, the window's own wait runs, and the timer below must be able to end it.
    cleanup::ui::TfrmLimpaUsrWin::defaultHooks().wait = nullptr;
    QTimer terminate;
    QObject::connect(&terminate, &QTimer::timeout, [] {
        // The timer fires every 20 ms but acts only while a run is in progress, so it has no
        // effect before the question is answered.
        if (auto* w = cleanup::ui::frmLimpaUsrWin; w && w->running())
            w->terminate();
    });
    terminate.start(20);
    QElapsedTimer clock;
    clock.start();
    test::control<QToolButton>(*window, "sbLimpaUsrWin")->click();
    // Two waits of 5 s each had the run gone on.
    EXPECT_LT(clock.elapsed(), cleanup::kBatchWaitMs);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(cleanup::ui::frmLimpaUsrWin, nullptr);
}

TEST_F(Opener, NameWithLineBreakStaysOnOneLineAndDeletesByItsRealName) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names hold no line breaks";
#endif
    // Profile names made by other programs, with line breaks of each kind:
    // each shown on one row with its breaks as "¶", and cleaned by its real name.
    const struct {
        std::string name;
        std::string shownText;
    } cases[] = {
        {"ana\nlinha", "ana¶linha"},
        {"bia\r\nduas", "bia¶duas"},
        {"caio\rfim\n\nmais", "caio¶fim¶¶mais"},
    };
    // Each name with breaks is a real folder name, which is possible outside Windows.
    for (const auto& c : cases)
        makeProfile(c.name);
    makeProfile("maria");
    boxes.boxes().answers = {MsgResult::Yes};

    clickAndWaitForTheEnd();

    ASSERT_EQ(status.size(), 4u);
    for (const auto& c : cases) {
        EXPECT_EQ(status[c.shownText], "Limpo") << c.shownText;
        // An equal height to "maria", a one-line name, shows the breaks were replaced and not
        // drawn as extra lines.
        EXPECT_EQ(heights[c.shownText], heights["maria"]) << c.shownText;
        EXPECT_FALSE(fs::exists(system(c.name))) << c.shownText;
        EXPECT_TRUE(fs::exists(profiles + c.name + "/manter.txt")) << c.shownText;
    }
    // This guards the comparison above, since all-zero heights would also compare equal.
    EXPECT_GT(heights["maria"], 0);
}

} // namespace
} // namespace vordex
