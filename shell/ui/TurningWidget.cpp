#include "shell/ui/TurningWidget.h"

TurningWidget::TurningWidget(QWidget* parent) : QWidget(parent) {
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(turningRect()); });
}

void TurningWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_turn.start();
}

void TurningWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_turn.stop();
}
