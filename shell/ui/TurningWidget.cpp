/*
 * Drives turning widgets from one shared timer. A widget joins the tick when shown and leaves it
 * when hidden or destroyed, and the timer stops with the last one. Each step only requests a
 * repaint; the angle is read from a common clock while painting, so rings painted together stand
 * alike.
 */
#include "shell/ui/TurningWidget.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

// The one tick of every turning widget: runs while at least one turns.
class TurningTick {
public:
    static TurningTick& instance() {
        static TurningTick tick;
        return tick;
    }
    void add(TurningWidget* widget) {
        if (!m_turning.contains(widget)) m_turning.append(widget);
        if (!m_timer.isActive()) m_timer.start();
    }
    void remove(TurningWidget* widget) {
        m_turning.removeAll(widget);
        if (m_turning.isEmpty()) m_timer.stop();
    }
    // Taken from elapsed time and not from the steps, so late ticks do not slow the turn: 1250 ms
    // leaves 250, which is 90 degrees.
    qreal angle() const { return qreal(m_clock.elapsed() % 1000) * 360.0 / 1000.0; }
    quint64 steps() const { return m_steps; }

private:
    TurningTick() {
        m_clock.start();
        // Integer division gives 33 ms.
        m_timer.setInterval(1000 / TurningWidget::kStepsPerSecond);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_steps;
            for (TurningWidget* widget : std::as_const(m_turning)) widget->update(widget->turningRect());
        });
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<TurningWidget*> m_turning;
    quint64 m_steps = 0;
};

TurningWidget::TurningWidget(QWidget* parent) : QWidget(parent) {}

// The tick holds plain pointers, so a widget destroyed while shown must leave it here; ~QWidget
// can no longer reach the hideEvent override.
TurningWidget::~TurningWidget() { setTurning(false); }

quint64 TurningWidget::stepsTaken() { return TurningTick::instance().steps(); }

qreal TurningWidget::turnAngle() const { return TurningTick::instance().angle(); }

void TurningWidget::setTurning(bool on) {
    if (on == m_turning) return;
    m_turning = on;
    if (on) TurningTick::instance().add(this);
    else TurningTick::instance().remove(this);
}

void TurningWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setTurning(true);
}

void TurningWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setTurning(false);
}
