#pragma once
// A widget drawing something that turns once a second, over and over (progress rings). It turns
// only while shown: a hidden one would still wake the UI thread sixty times a second.

#include <QVariantAnimation>
#include <QWidget>

class TurningWidget : public QWidget {
public:
    explicit TurningWidget(QWidget* parent = nullptr);

    bool isTurning() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    // The current angle in degrees, 0 to 360.
    qreal turnAngle() const { return m_turn.currentValue().toReal(); }
    // What a turn step paints again: the whole widget unless the turning part is smaller (a
    // translucent widget repaints what lies under the area too, every step).
    virtual QRect turningRect() const { return rect(); }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation m_turn;
};
