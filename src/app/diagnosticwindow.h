// TfrmDiagnostico: the diagnosis of a failed connection test. It runs the
// diagnosis's steps on a worker thread, shows the report as each step ends
// and copies the whole report as plain text.
#pragma once

#include "conntest/conntest.h"
#include "diagnosis/diagnosis.h"

#include <QDialog>

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Ui {
class TfrmDiagnostico;
}

namespace vordex::app {

class TfrmDiagnostico : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDiagnostico(QWidget* owner = nullptr);
    // Waits for a diagnosis under way (each of its steps is bounded).
    ~TfrmDiagnostico() override;

    // Starts the diagnosis of `bases` over `settings`; nothing when one runs.
    void diagnosticar(diagnosis::Settings settings, std::vector<conntest::Base> bases);
    bool running() const { return running_; }
    // The diagnosis last finished, and its report as the command line writes it.
    const std::vector<diagnosis::Diagnosis>& result() const { return result_; }
    const std::string& report() const { return report_; }

public slots:
    void btnCopiarClick();

signals:
    // A diagnosis ended; its report is shown.
    void diagnosed();

private:
    void stepEnded(const diagnosis::Diagnosis& current);
    void ended(std::vector<diagnosis::Diagnosis> result, std::exception_ptr error);
    void showText(const std::string& text);

    std::unique_ptr<::Ui::TfrmDiagnostico> ui_; // the form: its controls stay private
    std::thread worker_;
    bool running_ = false;
    // While the diagnosis runs: the bases finished, and the one under way.
    std::vector<diagnosis::Diagnosis> done_;
    diagnosis::Diagnosis progress_;
    std::vector<diagnosis::Diagnosis> result_;
    std::string report_;
};

} // namespace vordex::app
