/*
 * Runs a diagnosis of failed connection tests on a worker thread and shows it in a dialog.
 * diagnosticar resets the progress state, clears the text and starts the worker. Each finished
 * step is posted back to the window's thread, where stepEnded folds it into done_ and progress_
 * and redraws the progress text. When the worker ends, ended takes pending_, builds and shows the
 * report, enables copying and emits diagnosed. done and the destructor stop the worker before
 * anything else.
 */
#include "app/diagnosticwindow.h"

#include "db/fb/fb.h"
#include "diagnosis/settings.h"
#include "errors/ui/apphandler.h"
#include "ui_diagnosticwindow.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>
#include <utility>

namespace vordex::app {

namespace {
const char* const kRunningText = "Diagnosticando... cada passo aparece quando termina.";
const char* const kEndedText = "Diagnóstico concluído.";
} // namespace

TfrmDiagnostico::TfrmDiagnostico(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<::Ui::TfrmDiagnostico>()) {
    ui_->setupUi(this);
    // The report lines up in columns; outside text shows as plain text.
    ui_->mmDiagnostico->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(ui_->btnCopiar, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { btnCopiarClick(); }); });
    connect(ui_->btnFechar, &QPushButton::clicked, this, &QDialog::close);
}

TfrmDiagnostico::~TfrmDiagnostico() {
    worker_.stop();
}

void TfrmDiagnostico::diagnosticar(diagnosis::Settings settings,
                                   std::vector<conntest::Base> bases) {
    // A second request while one runs is ignored, so the running diagnosis keeps its own settings
    // and bases.
    if (running())
        return;
    done_.clear();
    progress_ = {};
    ui_->btnCopiar->setEnabled(false);
    ui_->lbSituacao->setText(QString::fromUtf8(kRunningText));
    showText({});
    worker_.start(
        [this, settings = std::move(settings),
         bases = std::move(bases)](const worker::Cancel& cancel) {
            const fb::CancelScope scope(cancel);
            diagnosis::Options options;
            options.bases = bases;
            options.cancel = cancel.get();
            // Each step is shown on the window's thread as it ends.
            options.onStep = [this](const diagnosis::Diagnosis& current) {
                // current is captured by value, so the window's thread works on its own copy of
                // the step, not on the worker's.
                worker_.post([this, current] { ui::guarded([&] { stepEnded(current); }); });
            };
            // Only the worker writes pending_; the window's thread reads it once, in the end
            // callback, where std::exchange also empties it for the next run.
            pending_ = diagnosis::run(settings, options);
        },
        [this](std::exception_ptr error) {
            ui::guarded([&] { ended(std::exchange(pending_, {}), error); });
        });
}

void TfrmDiagnostico::done(int result) {
    worker_.stop();
    // result_ and report_ are left alone: the last finished diagnosis stays readable after the
    // window closes.
    pending_.clear();
    progress_ = {};
    done_.clear();
    QDialog::done(result);
}

void TfrmDiagnostico::stepEnded(const diagnosis::Diagnosis& current) {
    // The first step of another base: the one before it is done.
    if (current.steps.size() == 1 && !progress_.steps.empty())
        done_.push_back(progress_);
    progress_ = current;
    showText(diagnosis::progressText(done_, progress_));
}

void TfrmDiagnostico::ended(std::vector<diagnosis::Diagnosis> result, std::exception_ptr error) {
    progress_ = {};
    done_.clear();
    result_ = std::move(result);
    report_ = diagnosis::reportText(result_);
    showText(report_);
    ui_->lbSituacao->setText(QString::fromUtf8(kEndedText));
    ui_->btnCopiar->setEnabled(!report_.empty());
    emit diagnosed();
    // The report is on screen and diagnosed emitted before the error box appears.
    if (error)
        ui::handleException(error);
}

void TfrmDiagnostico::showText(const std::string& text) {
    ui_->mmDiagnostico->setPlainText(QString::fromStdString(text));
}

void TfrmDiagnostico::btnCopiarClick() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(report_));
}

} // namespace vordex::app
