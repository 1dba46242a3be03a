/*
 * Implements the connection test's RunView over the window's form. Each report from the run
 * becomes a change to Memo5, the version labels, the page control or the OK button, and panel
 * lines are also traced. fieldsChanged compares against a copy of the fields last shown, so only
 * values the run altered reach their controls. runBlocking sends database work to the window's
 * test worker, and pumpMessages turns a closing window into worker::Cancelled.
 */
#include "app/testview.h"

#include "app/mainwindow.h"
#include "app/runtrace.h"
#include "db/fb/fb.h"
#include "diagnosis/causes.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <exception>
#include <iterator>
#include <utility>

namespace vordex::app {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The page of each base, in the order of conntest::kBaseTable.
constexpr std::pair<conntest::Base, QWidget * Ui::TFRMVORDEX::*> kBasePages[] = {
    {conntest::Base::Dados, &Ui::TFRMVORDEX::TabSheet3},
    {conntest::Base::Tabdef, &Ui::TFRMVORDEX::TabSheet4},
    {conntest::Base::Fotos, &Ui::TFRMVORDEX::TabSheet2},
};
static_assert(std::size(kBasePages) == std::size(conntest::kBaseTable),
              "kBasePages: one page per base");
} // namespace

QWidget* basePage(Ui::TFRMVORDEX& form, conntest::Base base) {
    for (const auto& [b, page] : kBasePages)
        if (b == base)
            return form.*page;
    // A base missing from the table falls back to the data page.
    return form.TabSheet3;
}

conntest::Base baseInView(const Ui::TFRMVORDEX& form) {
    const QWidget* current = form.RzPageControl1->currentWidget();
    for (const auto& [b, page] : kBasePages)
        if (form.*page == current)
            return b;
    // Any other page in view, such as the client-library page, counts as the data base.
    return conntest::Base::Dados;
}

TestView::TestView(TFRMVORDEX& window, Ui::TFRMVORDEX& form, station::StationFields& fields)
    : window_(window), form_(form), fields_(fields), shown_(fields) {}

void TestView::showBase(conntest::Base base) {
    form_.RzPageControl1->setCurrentWidget(basePage(form_, base));
}

void TestView::showClientLibrary() {
    form_.RzPageControl1->setCurrentWidget(form_.TabSheet1);
}

void TestView::focusDllField() {
    form_.edCaminhoDLL->setFocus(Qt::OtherFocusReason);
}

void TestView::addLine(const std::string& line) {
    form_.Memo5->appendPlainText(q(line));
    traceRun(QStringLiteral("line ") + q(line));
}

void TestView::clearLines() {
    form_.Memo5->clear();
}

void TestView::setPanel(conntest::Panel panel) {
    QPalette p = form_.Memo5->palette();
    // Blue background for success, red for any other panel, with white text either way.
    p.setColor(QPalette::Base,
               panel == conntest::Panel::Success ? QColor(Qt::blue) : QColor(Qt::red));
    p.setColor(QPalette::Text, Qt::white);
    form_.Memo5->setPalette(p);
}

void TestView::clearVersions() {
    form_.lbVrsCon->clear();
    form_.lbVrsDB->clear();
}

void TestView::showVersions(const conntest::RunVersions& v) {
    form_.lbVrsCon->setText(q(" Conectado: " + v.server + " "));
    form_.lbVrsDB->setText(q(" Base de dados: " + v.structure + " "));
}

void TestView::caretToStart() {
    form_.Memo5->moveCursor(QTextCursor::Start);
    form_.Memo5->ensureCursorVisible();
}

void TestView::enableOk() {
    form_.BitBtn1->setEnabled(true);
    traceButton(*form_.BitBtn1);
}

// Shows the fields that the run changed, and only those: what the user typed
// elsewhere meanwhile stays.
void TestView::fieldsChanged() {
    for (const station::FieldDef& d : station::kFieldTable) {
        // Compared as text, so a change that leaves the shown text the same does not touch the
        // control.
        if (station::valueText(d, fields_) == station::valueText(d, shown_))
            continue;
        window_.showField(d.field, fields_);
        window_.markKnownField(d.field);
    }
    // The snapshot is refreshed after the loop, so the next call compares against what this call
    // showed.
    shown_ = fields_;
}

void TestView::repaint() {
    window_.repaint();
}

void TestView::pumpMessages() {
    QCoreApplication::processEvents();
    // Checked after the queued events have run, so a close handled among them stops the run at
    // once.
    if (window_.testWorker().cancelled())
        throw worker::Cancelled(); // the window is closing
}

void TestView::runBlocking(const std::function<void()>& work) {
    window_.testWorker().wait([&](const worker::Cancel& cancel) {
        const fb::CancelScope scope(cancel);
        work();
    });
}

std::string TestView::causeOf(std::exception_ptr failure, const std::string& database) {
    std::optional<diagnosis::NamedCause> cause;
    // Telling a refused login apart asks the server again: the window keeps drawing.
    runBlocking(
        [&] { cause = diagnosis::causeOfFailure(failure, database, fields_.edCaminhoDLL); });
    // When no cause is named, the result is an empty string.
    return cause ? diagnosis::causeText(*cause) : std::string();
}

} // namespace vordex::app
