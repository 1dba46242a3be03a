// TfrmAguardeVista: a small borderless window that asks the user to wait.
// While it is visible the whole application shows the busy cursor.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmAguardeVista;
}

namespace vordex::net {

class TfrmAguardeVista : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAguardeVista(QWidget* owner = nullptr);
    // A visible window gives the cursor back as it goes.
    ~TfrmAguardeVista() override;

public slots:
    void FormShow();
    void FormHide();
    void FormClose();
    void FormDestroy();
    void FormKeyDown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void busy(bool yes);

    std::unique_ptr<Ui::TfrmAguardeVista> ui_; // the form: controls named as the system names them
    bool busyCursor_ = false;
};

// The one wait window in use, or null.
extern TfrmAguardeVista* frmAguardeVista;

} // namespace vordex::net
