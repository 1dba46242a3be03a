/*
 * Shows a borderless "please wait" window on a money-green background, centred on the primary
 * screen. Showing it pushes the application-wide wait cursor and hides the progress bar, while
 * hiding or destroying it pops the cursor again. `busyCursor_` keeps the push and the pop paired.
 * Destruction also clears `frmAguardeVista` when it points at this window.
 */
#include "net/ui/waitwindow.h"

#include "controls/colors.h"
#include "controls/fonts.h"

#include "ui_waitwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace vordex::net {

TfrmAguardeVista* frmAguardeVista = nullptr;

namespace {

// "Aguarde..." in a 16-pixel font.
constexpr int kTitlePixels = 16;

} // namespace

TfrmAguardeVista::TfrmAguardeVista(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), ui_(new Ui::TfrmAguardeVista) {
    // Set before setupUi, so the form's controls inherit this font unless the form gives them
    // their own.
    setFont(controls::tahomaFont(controls::kWindowFontPixels));
    ui_->setupUi(this);
    // Pictures drawn by glyphs/make_glyphs.py.
    ui_->Img->setPixmap(QPixmap(QStringLiteral(":/net/glyphs/wait_background.png")));
    ui_->Image1->setPixmap(QPixmap(QStringLiteral(":/net/glyphs/hourglass.png")));
    ui_->lblCaption->setFont(controls::boldFont(kTitlePixels));
    QPalette p = palette();
    p.setColor(QPalette::Window, controls::kMoneyGreen);
    setPalette(p);
    // Centred using the size setupUi produced; with no primary screen the window keeps its
    // position.
    if (const QScreen* display = QGuiApplication::primaryScreen())
        move(display->availableGeometry().center() - rect().center());
}

TfrmAguardeVista::~TfrmAguardeVista() {
    // QWidget's own destructor hides the window without calling our hide
    // handler any more: give the cursor back here.
    busy(false);
    FormDestroy();
}

void TfrmAguardeVista::busy(bool yes) {
    // Qt stacks override cursors, so the flag keeps one push per pop. For example, show, show,
    // hide gives one set and one restore.
    if (yes == busyCursor_)
        return;
    busyCursor_ = yes;
    if (yes)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmAguardeVista::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TfrmAguardeVista::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FormHide();
}

void TfrmAguardeVista::closeEvent(QCloseEvent* event) {
    FormClose();
    // Closing is never refused.
    event->accept();
}

void TfrmAguardeVista::keyPressEvent(QKeyEvent*) {
    FormKeyDown();
}

void TfrmAguardeVista::FormShow() {
    busy(true);
    ui_->Progress->hide();
    // Drawn before the owner goes on working.
    QCoreApplication::processEvents();
}

void TfrmAguardeVista::FormHide() {
    busy(false);
}

void TfrmAguardeVista::FormClose() {}

void TfrmAguardeVista::FormDestroy() {
    // A different window being destroyed leaves the global pointer alone.
    if (frmAguardeVista == this)
        frmAguardeVista = nullptr;
}

void TfrmAguardeVista::FormKeyDown() {}

} // namespace vordex::net
