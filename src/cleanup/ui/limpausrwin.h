// TfrmLimpaUsrWin: the clean-up window. It starts the run by itself shortly
// after it is shown, shows a status per profile, and stays open until the
// user closes it.
#pragma once

#include "cleanup/run.h"
#include "worker/worker.h"

#include <QDialog>
#include <QString>

#include <memory>

class QTimer;

namespace Ui {
class TfrmLimpaUsrWin;
}

namespace vordex::cleanup::ui {

class TfrmLimpaUsrWin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLimpaUsrWin(QWidget* owner = nullptr);
    ~TfrmLimpaUsrWin() override;

    // The folder that holds the profiles, and the application-data remainder.
    QString pastaUsrWin;
    QString compPastaUsrWin;

    // True while the run lasts (the window cannot be closed then).
    bool running() const { return running_; }
    // True once terminate() was called.
    bool terminating() const { return terminating_; }

    // What new windows use for the waits, the process start and the deletion,
    // and the timer's interval; tests replace them. An empty wait is the
    // window's own, which keeps the window drawn.
    static Hooks& defaultHooks();
    static int& timerInterval();

public slots:
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void limpar();
    // The program's end: the window closes, also during a run, which stops
    // at its next step (a wait ends at once); the end message is not shown.
    void terminate();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void waitDrawing(int ms);

    std::unique_ptr<::Ui::TfrmLimpaUsrWin> ui_; // the form: controls named as the system names them
    QTimer* Timer1 = nullptr;                   // starts the run shortly after the window shows
    Hooks hooks_;
    bool running_ = false;
    bool terminating_ = false;
    worker::Worker worker_{this}; // the run's waits; terminate() cancels them
};

// The window in use, or null.
extern TfrmLimpaUsrWin* frmLimpaUsrWin;

} // namespace vordex::cleanup::ui
