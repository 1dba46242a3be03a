// TfrmDiagnostico: the diagnosis of a failed connection test. It runs the
// diagnosis's steps on a worker thread, shows the report as each step ends
// and copies the whole report as plain text.
#pragma once

#include "conntest/conntest.h"
#include "diagnosis/diagnosis.h"
#include "worker/worker.h"

#include <QDialog>

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfrmDiagnostico;
}

namespace vordex::app {

class TfrmDiagnostico : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDiagnostico(QWidget* owner = nullptr);
    // Cancels a diagnosis under way and waits for its thread (the cancel ends
    // its waits).
    ~TfrmDiagnostico() override;

    // Starts the diagnosis of `bases` over `settings`; nothing when one runs.
    void diagnosticar(diagnosis::Settings settings, std::vector<conntest::Base> bases);
    bool running() const { return worker_.running(); }
    // The diagnosis last finished, and its report as the command line writes it.
    const std::vector<diagnosis::Diagnosis>& result() const { return result_; }
    const std::string& report() const { return report_; }

public slots:
    void btnCopiarClick();
    // Closing the window cancels a diagnosis under way; its report is dropped.
    void done(int result) override;

signals:
    // A diagnosis ended; its report is shown.
    void diagnosed();

private:
    void stepEnded(const diagnosis::Diagnosis& current);
    void ended(std::vector<diagnosis::Diagnosis> result, std::exception_ptr error);
    void showText(const std::string& text);

    std::unique_ptr<::Ui::TfrmDiagnostico> ui_; // the form: its controls stay private
    std::vector<diagnosis::Diagnosis> pending_; // the worker's, read once it ended
    // While the diagnosis runs: the bases finished, and the one under way.
    std::vector<diagnosis::Diagnosis> done_;
    diagnosis::Diagnosis progress_;
    std::vector<diagnosis::Diagnosis> result_;
    std::string report_;
    worker::Worker worker_{this}; // last: stopped before the rest goes
};

} // namespace vordex::app
