// Every text of the main window readable at the density the test process runs
// at (CTest runs this program at scale factors 1, 1.25 and 1.5): each help
// memo shows all its lines or has a scroll bar, and no caption is cut.
#include "app/mainwindow.h"
#include "settings/location.h"
#include "support/folders.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vordex::app {
namespace {

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        setAtivaAppExceptionHook({});
        window_ = std::make_unique<TFRMVORDEX>(QStringList{QStringLiteral("vordex")});
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override { window_.reset(); }

    // Brings `w` into view: every tab page that holds it becomes current.
    void reveal(QWidget* w) {
        for (QWidget* page = w; page && page != window_.get(); page = page->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    tabs->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }

    test::OwnFolders folders_;
    test::MessageBoxCapture boxes_;
    std::unique_ptr<TFRMVORDEX> window_;
};

std::string nameOf(const QWidget* w) {
    return w->objectName().toStdString();
}

// The help memos: read-only, without focus, laid out with the window. Also
// in a face wider than this machine's Tahoma (as Wine's GDI draws it, or a
// machine without it): the memo must then scroll.
TEST_F(LayoutTest, EveryHelpMemoShowsAllItsLinesOrScrolls) {
    const struct {
        const char* face;
        int pixels; // 0: the window's own font
    } faces[] = {{"the window font", 0}, {"a wider face", 14}};
    for (const auto& c : faces) {
        int memos = 0;
        for (QPlainTextEdit* memo : window_->findChildren<QPlainTextEdit*>()) {
            if (!memo->isReadOnly() || memo->focusPolicy() != Qt::NoFocus)
                continue; // the result panel, which always scrolls
            ++memos;
            if (c.pixels) {
                QFont wider = memo->font();
                wider.setPixelSize(c.pixels);
                memo->setFont(wider);
            }
            reveal(memo);
            ASSERT_TRUE(memo->isVisible()) << nameOf(memo);
            ASSERT_EQ(memo->verticalScrollBar()->value(), 0) << nameOf(memo) << " starts scrolled";
            // Where the last line ends, in the memo's own layout.
            QTextCursor end(memo->document());
            end.movePosition(QTextCursor::End);
            const QRect lastLine = memo->cursorRect(end);
            const bool allShown = lastLine.bottom() <= memo->viewport()->height();
            EXPECT_TRUE(allShown || memo->verticalScrollBar()->isVisible())
                << c.face << ": " << nameOf(memo) << ": its text ends at " << lastLine.bottom()
                << " px, the memo shows " << memo->viewport()->height() << " px, and no scroll bar";
        }
        EXPECT_EQ(memos, 11);
    }
}

// A caption is whole when the control is as wide as its text, by the font's
// metrics, needs (with its box, picture and margins: its size hint).
void expectWholeCaptions(QWidget& window, const char* state) {
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty() || qobject_cast<QTabBar*>(b->parentWidget()))
            continue;
        const int text = QFontMetrics(b->font()).horizontalAdvance(b->text().remove('&'));
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            // The caption and its picture inside the frame the style draws.
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            const QRect contents =
                push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            const int picture = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
            EXPECT_GE(contents.width(), text + picture)
                << state << ": " << nameOf(b) << " \"" << b->text().toStdString() << "\" is cut";
        } else { // the option boxes: box, gap and caption
            EXPECT_GE(b->width(), b->sizeHint().width())
                << state << ": " << nameOf(b) << " \"" << b->text().toStdString() << "\" (" << text
                << " px of text) is cut";
        }
    }
    for (QLabel* l : window.findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || l->wordWrap())
            continue;
        EXPECT_GE(l->contentsRect().width(), QFontMetrics(l->font()).horizontalAdvance(l->text()))
            << state << ": " << nameOf(l) << " \"" << l->text().toStdString() << "\" is cut";
    }
    for (QGroupBox* g : window.findChildren<QGroupBox*>()) {
        if (!g->isVisible() || g->title().isEmpty())
            continue;
        EXPECT_GE(g->width(), QFontMetrics(g->font()).horizontalAdvance(g->title()))
            << state << ": " << nameOf(g) << " \"" << g->title().toStdString() << "\" is cut";
    }
    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        if (!bar->isVisible())
            continue;
        const QFontMetrics fm(bar->font());
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            const QRect tab = bar->tabRect(i);
            EXPECT_TRUE(bar->rect().contains(tab) &&
                        tab.width() >= fm.horizontalAdvance(bar->tabText(i)))
                << state << ": tab \"" << bar->tabText(i).toStdString() << "\" of "
                << nameOf(bar->parentWidget()) << " is cut (" << tab.width() << " px at " << tab.x()
                << ", bar " << bar->width() << " px)";
        }
    }
}

TEST_F(LayoutTest, NoCaptionIsCut) {
    const struct {
        const char* state;
        bool diagnose; // after a failed test, "Diagnosticar" joins the buttons
    } cases[] = {{"as opened", false}, {"with Diagnosticar", true}};
    for (const auto& c : cases) {
        window_->findChild<QPushButton*>(QStringLiteral("btnDiagnosticar"))->setVisible(c.diagnose);
        QCoreApplication::processEvents();
        for (QTabWidget* tabs : window_->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                reveal(tabs->widget(i));
                expectWholeCaptions(*window_, c.state);
            }
    }
}

} // namespace
} // namespace vordex::app
