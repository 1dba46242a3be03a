#include "app/testview.h"

#include "app/mainwindow.h"
#include "app/runtrace.h"
#include "diagnosis/causes.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <exception>
#include <thread>

namespace vordex::app {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

TestView::TestView(TFRMVORDEX& window, Ui::TFRMVORDEX& form, station::StationFields& fields)
    : window_(window), form_(form), fields_(fields), shown_(fields) {}

void TestView::showTab(conntest::Tab tab) {
    QWidget* page = nullptr;
    switch (tab) {
    case conntest::Tab::TabSheet3:
        page = form_.TabSheet3;
        break;
    case conntest::Tab::TabSheet4:
        page = form_.TabSheet4;
        break;
    case conntest::Tab::TabSheet2:
        page = form_.TabSheet2;
        break;
    case conntest::Tab::TabSheet1:
        page = form_.TabSheet1;
        break;
    }
    form_.RzPageControl1->setCurrentWidget(page);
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
    p.setColor(QPalette::Base,
               panel == conntest::Panel::Success ? QColor(Qt::blue) : QColor(Qt::red));
    p.setColor(QPalette::Text, Qt::white);
    form_.Memo5->setPalette(p);
}

void TestView::setVersionLabels(const std::string& server, const std::string& database) {
    form_.lbVrsCon->setText(q(server));
    form_.lbVrsDB->setText(q(database));
}

void TestView::caretToStart() {
    form_.Memo5->moveCursor(QTextCursor::Start);
    form_.Memo5->ensureCursorVisible();
}

void TestView::enableOk() {
    form_.BitBtn1->setEnabled(true);
}

// Shows the fields that the run changed, and only those: what the user typed
// elsewhere meanwhile stays.
void TestView::fieldsChanged() {
    for (const station::FieldDef& d : station::kFieldTable) {
        if (station::valueText(d, fields_) == station::valueText(d, shown_))
            continue;
        window_.showField(d.field, fields_);
        window_.markKnownField(d.field);
    }
    shown_ = fields_;
}

void TestView::repaint() {
    window_.repaint();
}

void TestView::pumpMessages() {
    QCoreApplication::processEvents();
}

void TestView::runBlocking(const std::function<void()>& work) {
    std::exception_ptr error;
    QEventLoop wait;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&wait, "quit", Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

std::string TestView::causeOf(std::exception_ptr failure, const std::string& database) {
    std::optional<diagnosis::NamedCause> cause;
    // Telling a refused login apart asks the server again: the window keeps drawing.
    runBlocking(
        [&] { cause = diagnosis::causeOfFailure(failure, database, fields_.edCaminhoDLL); });
    return cause ? diagnosis::causeText(*cause) : std::string();
}

} // namespace vordex::app
