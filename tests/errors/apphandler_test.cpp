/*
 * Tests the application-wide exception handling of the interface layer: an exception thrown from a
 * queued event-loop callback reaches the handler set with setApplicationExceptionHandler, and the
 * loop keeps running. Each test queues its failure through runInEventLoop. The fixture's
 * MessageBoxCapture records the boxes that would have been shown, so their title, icon and text
 * can be checked. Further tests cover hand-over from a worker thread, the guarded wrapper for
 * slots, the translating handler that ativaAppException installs, a failing handler, the real
 * QMessageBox service, and loading of Qt's Portuguese translation.
 */
#include "errors/apperrors.h"
#include "errors/ui/apphandler.h"
#include "errors/ui/qttranslation.h"
#include "platform/platform.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace vordex;
using namespace std::string_literals;

namespace {

// Runs the event loop until `work` (queued into it) and everything after it ran.
// Returns true when the loop went on to a normal end after `work`.
bool runInEventLoop(std::function<void()> work) {
    // Only the second timer sets this. If work's exception ended the loop early with another exit
    // code, the result is false.
    bool after = false;
    // The zero-delay timer is queued before the 5 ms one, so work runs first. Any exception it
    // throws therefore surfaces inside the event loop rather than in the caller.
    QTimer::singleShot(0, &test::application(), [work] { work(); });
    QTimer::singleShot(5, &test::application(), [&after] {
        after = true;
        // Exit code 7 tells this normal end apart from any other way the loop could stop.
        QCoreApplication::exit(7);
    });
    return test::application().exec() == 7 && after;
}

// SetUp makes sure the shared application exists and clears any handler left by an earlier test,
// so every test starts with no handler. capture records boxes instead of showing them.
class AppHandler : public testing::Test {
protected:
    void SetUp() override {
        test::application();
        // nullptr removes the handler, which is the state
        // WithoutAHandlerTheMessageShowsUnderTheApplicationTitle relies on.
        ui::setApplicationExceptionHandler(nullptr);
    }
    test::MessageBoxCapture capture;
};

// The translating handler produces this for the conversion error in
// TranslatingHandlerReplacesThePlainOne. It is a fixed Portuguese prefix, with each line break
// written as \r, followed directly by the exception's own message.
const std::string kConversionText = "Data ou Número Inválido.\r Verifique se os dados digitados "
                                    "estão dentro da faixa permitida! O seguinte Erro "
                                    "Ocorreu:'x' is not a valid integer value";

// Two runs in a row prove the loop survives the first exception. The handler sees both messages in
// throw order, one derived from a vordex exception and one from std::runtime_error.
TEST_F(AppHandler, ExceptionInATimerSlotReachesTheHandlerAndTheLoopGoesOn) {
    std::vector<std::string> seen;
    ui::setApplicationExceptionHandler(
        [&](std::exception_ptr e) { seen.push_back(exceptionMessage(e)); });
    EXPECT_TRUE(runInEventLoop([] { throw EConvertError("first"); }));
    EXPECT_TRUE(runInEventLoop([] { throw std::runtime_error("second"); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(AppHandler, ExceptionOnAnotherThreadIsHandledOnTheInterfaceThread) {
    // Records the thread on which each handler call happens.
    std::vector<QThread*> threads;
    ui::setApplicationExceptionHandler(
        [&](std::exception_ptr) { threads.push_back(QThread::currentThread()); });
    QThread worker;
    worker.start();
    QObject onWorker;
    onWorker.moveToThread(&worker);
    // BlockingQueuedConnection makes the interface-thread callback wait until the lambda has run
    // and thrown on the worker. The exception has therefore been raised before this loop can end.
    EXPECT_TRUE(runInEventLoop([&] {
        QMetaObject::invokeMethod(
            &onWorker, [] { throw Exception("on worker"); }, Qt::BlockingQueuedConnection);
    }));
    // The hand-over to the interface thread is queued: on a busy machine it
    // may come after the loop above has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !threads.empty(); }, 10000));
    // The worker thread is stopped and joined before the comparison, so the QThread object is not
    // destroyed while still running.
    worker.quit();
    worker.wait();
    // Exactly one handler call, made on the application's own thread rather than the worker.
    EXPECT_EQ(threads, std::vector<QThread*>{test::application().thread()});
}

// A handler catches at its own boundary (guarded), so that nothing unwinds
// through Qt's event delivery; the box is the translated one.
TEST_F(AppHandler, ButtonClickFailureShowsTheTranslatedBox) {
    // Installs the translating handler, so the box checked below carries the translated
    // key-violation text.
    ui::ativaAppException();
    QPushButton button("Testar");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ui::guarded([&] {
            ++clicks;
            throw EFDException("Key violation");
        });
    });
    // Read before the clicks, so that only catches caused by them could change the count.
    const int netCatches = ui::VordexApplication::netCatches();
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);

    // guarded swallows the exception inside the slot, so the second click is still delivered and
    // counted.
    EXPECT_EQ(clicks, 2) << "the window keeps answering after a failure";
    EXPECT_EQ(ui::VordexApplication::netCatches(), netCatches) << "nothing reached the last net";
    // Each click shows its own box.
    ASSERT_EQ(capture.shown().size(), 2u);
    EXPECT_EQ(capture.shown()[0].title, "Atenção");
    EXPECT_EQ(capture.shown()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(capture.shown()[0].text,
              "Não foi possível inserir este Registro. Violação de Chave!!");
}

TEST_F(AppHandler, TranslatingHandlerReplacesThePlainOne) {
    // The plain handler shows the exception's text unchanged under Atenção with the error icon.
    ui::setApplicationExceptionHandler(ui::plainAppException);
    ASSERT_TRUE(runInEventLoop([] { throw EConvertError("'x' is not a valid integer value"); }));
    ASSERT_EQ(capture.shown().size(), 1u);
    EXPECT_EQ(capture.shown()[0].title, "Atenção");
    EXPECT_EQ(capture.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(capture.shown()[0].text, "'x' is not a valid integer value");

    // The first call creates the holder as a child of the application named frmAppException. The
    // second call returns the same object.
    ui::ativaAppException();
    ui::TfrmAppException* holder = ui::frmAppException();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->parent(), &test::application());
    EXPECT_EQ(holder->objectName(), "frmAppException");
    ui::ativaAppException();
    EXPECT_EQ(ui::frmAppException(), holder) << "created once";
    // findChildren confirms that no second holder was created.
    EXPECT_EQ(test::application().findChildren<ui::TfrmAppException*>().size(), 1);

    // With the translating handler, the same conversion error now gets the information icon and
    // the prefixed text.
    ASSERT_TRUE(runInEventLoop([] { throw EConvertError("'x' is not a valid integer value"); }));
    ASSERT_EQ(capture.shown().size(), 2u);
    EXPECT_EQ(capture.shown()[1].icon, MsgIcon::Information);
    EXPECT_EQ(capture.shown()[1].text, kConversionText);

    // An unlisted engine code passes without a box.
    ASSERT_TRUE(runInEventLoop([] { throw EIBInterBaseError("x", 1); }));
    // The count stays at two, so no box was added.
    EXPECT_EQ(capture.shown().size(), 2u);
}

// The support name and email are set in the environment before the handler is installed and the
// error thrown. They are cleared right after, so later tests see the default contact.
TEST_F(AppHandler, SupportContactComesFromTheToolConfiguration) {
    platform::setEnv("VORDEX_SUPPORT_NAME", "Central de Suporte");
    platform::setEnv("VORDEX_SUPPORT_EMAIL", "ajuda@example.org");
    ui::ativaAppException();
    ASSERT_TRUE(runInEventLoop([] { throw EIBInterBaseError("x", 335544404); }));
    platform::setEnv("VORDEX_SUPPORT_NAME", std::nullopt);
    platform::setEnv("VORDEX_SUPPORT_EMAIL", std::nullopt);
    ASSERT_EQ(capture.shown().size(), 1u);
    EXPECT_EQ(capture.shown()[0].text,
              "Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
              "contate Central de Suporte\rou email ajuda@example.org");
}

// With no handler installed, the fallback box uses the application display name as its title, with
// the error icon and the exception's text.
TEST_F(AppHandler, WithoutAHandlerTheMessageShowsUnderTheApplicationTitle) {
    QGuiApplication::setApplicationDisplayName("Vordex");
    ASSERT_TRUE(runInEventLoop([] { throw Exception("falhou"); }));
    ASSERT_EQ(capture.shown().size(), 1u);
    EXPECT_EQ(capture.shown()[0].title, "Vordex");
    EXPECT_EQ(capture.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(capture.shown()[0].text, "falhou");
}

// After the handler throws, it is called once more. Its second exception is also kept from leaving
// the event loop, which still reaches its normal end.
TEST_F(AppHandler, AFailingHandlerIsRetriedOnceAndNeverEscapes) {
    int calls = 0;
    ui::setApplicationExceptionHandler([&](std::exception_ptr) {
        ++calls;
        throw std::runtime_error("handler failed");
    });
    EXPECT_TRUE(runInEventLoop([] { throw Exception("x"); }));
    EXPECT_EQ(calls, 2);
}

// Drives a real QMessageBox through QtMessageBoxService and reads back the box's settings while it
// is open.
TEST_F(AppHandler, QtBoxShowsPlainTextWithLineBreaksAndDefaultButton) {
    ui::QtMessageBoxService service;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool noIsDefault = false;
    Qt::TextFormat format = Qt::AutoText;
    // The timer fires inside the modal loop started by service.show, which is why the box can be
    // found as the active modal widget.
    QTimer::singleShot(0, &test::application(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failing ASSERT only returns from this lambda. The 3 s timer then closes the box, so
        // show still returns.
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        format = box->textFormat();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        box->button(QMessageBox::Yes)->click();
    });
    // Never hang when the box was not found.
    QTimer::singleShot(3000, &test::application(), [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    // The text mixes a lone \r with \r\n, and holds characters that a rich-text box would
    // interpret.
    const MsgResult r = service.show(
        {"Atenção", "<150%>\rsegunda\r\n", MsgIcon::Warning, MsgButtons::YesNo, MsgResult::No});
    EXPECT_EQ(r, MsgResult::Yes);
    // Both \r and \r\n become \n. <150%> stays literal because the box is set to plain text.
    EXPECT_EQ(text, QString::fromUtf8("<150%>\nsegunda\n"));
    EXPECT_EQ(title, QString::fromUtf8("Atenção"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(format, Qt::PlainText);
    // The requested default MsgResult::No maps to the box's No button.
    EXPECT_TRUE(noIsDefault);
}

// Qt's Portuguese texts, installed as the program does at its start; each test
// takes them away again.
class QtTranslation : public AppHandler {
protected:
    // Clears the program-directory override. It also removes and deletes every QTranslator that is
    // a child of the application, so a translation installed by one test does not reach the next.
    void TearDown() override {
        platform::setProgramDirOverride("");
        for (QTranslator* t : test::application().findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    // Texts of the buttons of a real box, sorted, without the accelerator
    // mark, and the text of its default button.
    static std::pair<std::vector<std::string>, std::string> boxButtons(MsgButtons buttons,
                                                                       MsgResult defaultText) {
        // For example, a button text "&Sim" becomes "Sim".
        const auto text = [](const QAbstractButton* b) {
            return b->text().remove(QLatin1Char('&')).toStdString();
        };
        std::vector<std::string> texts;
        std::string defaultButtonText;
        QTimer::singleShot(0, &test::application(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (const QAbstractButton* b : box->buttons())
                texts.push_back(text(b));
            // Sorting makes the comparison independent of the order in which the platform lays out
            // the buttons.
            std::sort(texts.begin(), texts.end());
            if (box->defaultButton())
                defaultButtonText = text(box->defaultButton());
            // Clicking any button closes the box, which lets show return.
            box->buttons().front()->click();
        });
        QTimer::singleShot(3000, &test::application(), [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        // Blocks in the box's modal loop until the first timer clicks a button, or until the 3 s
        // timer closes the box.
        ui::QtMessageBoxService().show(
            {"Atenção", "texto", MsgIcon::Question, buttons, defaultText});
        return {texts, defaultButtonText};
    }
};

TEST_F(QtTranslation, BoxButtonsReadSimNaoAndOk) {
    // The returned path names the file that was loaded. It is empty when no translation was found.
    const QString file = ui::installQtTranslation();
    ASSERT_FALSE(file.isEmpty()) << "qtbase_pt_BR.qm (Debian package qt6-translations-l10n)";
    using Texts = std::vector<std::string>;
    EXPECT_EQ(boxButtons(MsgButtons::YesNo, MsgResult::No),
              std::make_pair(Texts{"Não", "Sim"}, "Não"s));
    EXPECT_EQ(boxButtons(MsgButtons::YesNo, MsgResult::Yes).second, "Sim");
    EXPECT_EQ(boxButtons(MsgButtons::Ok, MsgResult::Ok), std::make_pair(Texts{"OK"}, "OK"s));
}

TEST_F(QtTranslation, FoundInTheTranslationsFolderBesideTheProgram) {
    // As windeployqt lays a program out: translations/qt_pt_BR.qm beside it.
    test::TempDir program;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program.path() + "translations")));
    const QString copy = QString::fromStdString(program.path() + "translations/qt_pt_BR.qm");
    // The system's qtbase_pt_BR.qm is copied under the name qt_pt_BR.qm, so a match proves the
    // lookup beside the program accepts that name.
    ASSERT_TRUE(QFile::copy(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                QStringLiteral("/qtbase_pt_BR.qm"),
                            copy));
    // Makes the temporary folder act as the program's directory. TearDown resets this.
    platform::setProgramDirOverride(program.path());
    // Separators are normalised on both sides, so the comparison does not depend on which
    // separator style each path uses.
    EXPECT_EQ(QDir::fromNativeSeparators(ui::installQtTranslation()).toStdString(),
              QDir::fromNativeSeparators(copy).toStdString());
    EXPECT_EQ(boxButtons(MsgButtons::YesNo, MsgResult::No).first,
              (std::vector<std::string>{"Não", "Sim"}));
}

} // namespace
