#pragma once
// The busy overlay: while busy, a dimmed backdrop with a progress ring covers the child and
// takes every pointer and key event meant for it, so nothing is pressed or submitted twice.
// The application-wide one is the gate's (its busy flag is switched by showBusyOverlay and
// hideBusyOverlay); lists use their own.

#include "shell/ui/TurningWidget.h"

#include <QPointer>
#include <QWidget>

class AppTheme;
class QPainter;

// The turning progress ring (40 px, stroke 4.5 px, accent arc over a light track) at a centre.
void paintProgressRing(QPainter& p, QPointF centre, qreal angle, const AppTheme& theme);

// A progress ring that turns while it is shown.
class ProgressRing : public TurningWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class BusyOverlay : public QWidget {
    Q_OBJECT
public:
    // Boolean widget properties. A widget marked kUncovered is left out of the backdrop (the
    // window title bar: the window can be moved, minimised and closed while a call hangs); a
    // widget marked kUsable, and what it holds, keeps its input (the window buttons, the drag
    // area). Anything else under an uncovered widget is still refused its input.
    static constexpr const char* kUncovered = "busyOverlayUncovered";
    static constexpr const char* kUsable = "busyOverlayUsable";

    explicit BusyOverlay(QWidget* child, bool busy = false, QWidget* parent = nullptr);
    ~BusyOverlay() override;

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QWidget* child() const { return m_child; }
    QWidget* backdrop() const { return m_backdrop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool blocks(QObject* receiver) const;
    // Cuts the uncovered widgets out of the backdrop.
    void updateHoles();

    QWidget* m_child;
    QWidget* m_backdrop;
    QPointer<QWidget> m_focusBefore;
    bool m_busy = false;
};
