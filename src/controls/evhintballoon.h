// TEvHintBalloon: while it exists, every hint (tooltip) of the application
// shows as a speech balloon, TEvHintBalloonWindow, with rounded corners and a
// tail pointing at the mouse, in the component's colour and font, on several
// lines where the hint holds the line separator. The component also sets the
// application's hint timing. The most recently created component is the one
// in effect; when it goes, the one before it (or the platform's tooltips)
// comes back.
#pragma once

#include "controls/geometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace vordex::controls {

// The application's hint timing, in milliseconds: how long the mouse rests on
// a control before its hint shows, and how long the hint then stays.
int applicationHintPause();
void setApplicationHintPause(int ms);
int applicationHintHidePause();
void setApplicationHintHidePause(int ms);

// The hint text split into lines: every separator starts a new line, and so
// does every line break; a break at the very end adds no empty line.
QStringList hintLines(const QString& hint, QChar separator);

class TEvHintBalloonWindow;

class TEvHintBalloon : public QObject {
    Q_OBJECT
public:
    explicit TEvHintBalloon(QObject* owner = nullptr);
    ~TEvHintBalloon() override;

    QColor Color() const { return FColor; }
    void setColor(const QColor& color) { FColor = color; }
    QFont Font() const { return FFont; }
    void setFont(const QFont& font) { FFont = font; }
    // Milliseconds a hint stays visible; writing a new value sets the
    // application's hide pause.
    quint16 HintPause() const { return FHintPause; }
    void setHintPause(quint16 ms);
    // Milliseconds the mouse must rest before a hint shows; writing a new
    // value sets the application's hint pause.
    quint16 HintTime() const { return FHintTime; }
    void setHintTime(quint16 ms);
    QChar LineSeparator() const { return FLineSeparator; }
    void setLineSeparator(QChar separator) { FLineSeparator = separator; }

    // The component in effect, or null.
    static TEvHintBalloon* current();
    // The balloon window, once a hint has been shown.
    TEvHintBalloonWindow* hintWindow() const { return window_; }
    // Shows `hint` as a balloon for the mouse at `globalPos` (what the timer
    // does when the mouse has rested on a control with a hint).
    void showHint(const QPoint& globalPos, const QString& hint);
    void cancelHint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mouseMovedOver(QWidget* widget, const QPoint& globalPos);
    void wakeUp();

    QColor FColor;
    QFont FFont;
    quint16 FHintPause = 5000;
    quint16 FHintTime = 500;
    QChar FLineSeparator = QLatin1Char('&');
    QPointer<TEvHintBalloon> FOldHintWindow; // the component in effect before this one

    QPointer<TEvHintBalloonWindow> window_;
    QPointer<QWidget> hintControl_; // control under the mouse whose hint is pending or shown
    bool hintDone_ = false;         // shown or cancelled for that control
    QPoint mousePos_;
    QTimer wakeUp_;
    QTimer hide_;
};

class TEvHintBalloonWindow : public QWidget {
    Q_OBJECT
public:
    explicit TEvHintBalloonWindow(QWidget* owner = nullptr);

    // Builds and shows the balloon for the hint rectangle `rect` (its top-left
    // corner lies below the mouse position) and the text `hint`.
    void ActivateHint(const QRect& rect, const QString& hint);

    const QStringList& lines() const { return FLines; }
    int dh() const { return FDH; }
    int dv() const { return FDV; }
    bool showing() const { return FShowing; }
    // The balloon as drawn; outside its outline it holds the key colour.
    const QImage& image() const { return image_; }

    static QColor keyColor() { return {128, 0, 128}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Rect CalcBalloonRect(const Rect& hint);
    void DrawBalloon();
    void CreateBalloonRegion();

    int FDV = 1;
    int FDH = 1;
    QStringList FLines;
    bool FShowing = false;
    QImage image_;
    QFont font_;
    QColor color_;
};

} // namespace vordex::controls
