#include "app/testview.h"

#include "app/mainwindow.h"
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

JanelaTeste::JanelaTeste(TFRMVORDEX& janela, Ui::TFRMVORDEX& form, station::StationFields& campos)
    : janela_(janela), form_(form), campos_(campos), mostrados_(campos) {}

void JanelaTeste::showTab(conntest::Tab tab) {
    QWidget* aba = nullptr;
    switch (tab) {
    case conntest::Tab::TabSheet3:
        aba = form_.TabSheet3;
        break;
    case conntest::Tab::TabSheet4:
        aba = form_.TabSheet4;
        break;
    case conntest::Tab::TabSheet2:
        aba = form_.TabSheet2;
        break;
    case conntest::Tab::TabSheet1:
        aba = form_.TabSheet1;
        break;
    }
    form_.RzPageControl1->setCurrentWidget(aba);
}

void JanelaTeste::focusDllField() {
    form_.edCaminhoDLL->setFocus(Qt::OtherFocusReason);
}

void JanelaTeste::addLine(const std::string& line) {
    form_.Memo5->appendPlainText(q(line));
}

void JanelaTeste::clearLines() {
    form_.Memo5->clear();
}

void JanelaTeste::setPanel(conntest::Panel panel) {
    QPalette p = form_.Memo5->palette();
    p.setColor(QPalette::Base,
               panel == conntest::Panel::Success ? QColor(Qt::blue) : QColor(Qt::red));
    p.setColor(QPalette::Text, Qt::white);
    form_.Memo5->setPalette(p);
}

void JanelaTeste::setVersionLabels(const std::string& server, const std::string& database) {
    form_.lbVrsCon->setText(q(server));
    form_.lbVrsDB->setText(q(database));
}

void JanelaTeste::caretToStart() {
    form_.Memo5->moveCursor(QTextCursor::Start);
    form_.Memo5->ensureCursorVisible();
}

void JanelaTeste::enableOk() {
    form_.BitBtn1->setEnabled(true);
}

// Shows the fields that the run changed, and only those: what the user typed
// elsewhere meanwhile stays.
void JanelaTeste::fieldsChanged() {
    for (const station::FieldDef& d : station::kFieldTable) {
        if (station::valueText(d, campos_) == station::valueText(d, mostrados_))
            continue;
        janela_.mostraCampo(d.field, campos_);
        janela_.marcaConhecido(d.field);
    }
    mostrados_ = campos_;
}

void JanelaTeste::repaint() {
    janela_.repaint();
}

void JanelaTeste::pumpMessages() {
    QCoreApplication::processEvents();
}

void JanelaTeste::runBlocking(const std::function<void()>& work) {
    std::exception_ptr erro;
    QEventLoop espera;
    std::thread trabalho([&] {
        try {
            work();
        } catch (...) {
            erro = std::current_exception();
        }
        QMetaObject::invokeMethod(&espera, "quit", Qt::QueuedConnection);
    });
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    trabalho.join();
    if (erro)
        std::rethrow_exception(erro);
}

} // namespace vordex::app
