#pragma once
// A widget drawing something that turns once a second, over and over (progress rings). It turns
// only while shown: a hidden one would still wake the UI thread. Every turning widget steps on
// one shared tick of 30 a second, so the rings of a page are painted again together, each only
// over its own turning part.

#include <QWidget>

class TurningWidget : public QWidget {
public:
    static constexpr int kStepsPerSecond = 30;

    explicit TurningWidget(QWidget* parent = nullptr);
    ~TurningWidget() override;

    bool isTurning() const { return m_turning; }
    // How many times the shared tick stepped turning widgets since the process started.
    static quint64 stepsTaken();

protected:
    // The current angle in degrees, 0 to 360.
    qreal turnAngle() const;
    // What a turn step paints again: the whole widget unless the turning part is smaller (a
    // translucent widget repaints what lies under the area too, every step).
    virtual QRect turningRect() const { return rect(); }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TurningTick;
    void setTurning(bool on);
    bool m_turning = false;
};
