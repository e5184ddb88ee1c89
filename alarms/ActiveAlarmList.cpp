/*
 * Builds a titled list of alarms in which a click saves read marks. The constructor makes the
 * header and an empty row area once, and rebuild fills that area from m_alarms and the stored read
 * keys. The row and dot clicks, the "Read all" button and the change notification all end in
 * rebuild, so the alarms themselves stay fixed while their dots come and go.
 */
#include "alarms/ActiveAlarmList.h"

#include "alarms/ActiveAlarms.h"
#include "alarms/AlarmLevels.h"
#include "alarms/AlarmRecordViews.h"
#include "core/app/Localization.h"
#include "shell/ui/LocalTexts.h"
#include "core/app/NotificationCenter.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

UnreadDot::UnreadDot(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(10, 10);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("unreadDot"));
}

void UnreadDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(alarmLevelColor(AlarmLevel::info));
    painter.drawEllipse(rect());
}

Tr3Text ActiveAlarmList::readAllText() { return tr3(QStringLiteral("讀取全部"), QStringLiteral("Đọc tất cả"), QStringLiteral("Read all")); }

ActiveAlarmList::ActiveAlarmList(QList<ActiveAlarm> alarms, LocalText title, QWidget* parent)
    : QWidget(parent), m_alarms(std::move(alarms)) {
    const AppTheme& theme = appThemeOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* titleLabel = new QLabel(this);
    setLocalText(titleLabel, title);
    titleLabel->setObjectName(QStringLiteral("alarmListTitle"));
    applyTextStyle(titleLabel, theme.darkSubtitleStyle());
    header->addWidget(titleLabel, 1);
    m_readAll = new AppButton(
        readAllText(),
        [this] {
            markAllAlarmsRead(m_alarms);
            rebuild();
        },
        AppButton::Options{.style = theme.accentLabelStyle()}, this);
    m_readAll->setObjectName(QStringLiteral("readAll"));
    header->addWidget(m_readAll);
    column->addLayout(header);
    m_rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    column->addWidget(m_rowsHost);
    column->addStretch(1);
    // The first fill needs m_rowsHost and m_rows, so it comes after both are made.
    rebuild();
    // Marks saved elsewhere (another flyout, the settings) show at once.
    NotificationCenter::instance().addObserver(notifications::kActiveAlarmDidChange, this, "rebuild",
                                               [this](QVariant) { rebuild(); });
}

// The observer's callback holds this object's plain pointer, so it has to be removed before the
// object is gone.
ActiveAlarmList::~ActiveAlarmList() { NotificationCenter::instance().removeObservers(this); }

void ActiveAlarmList::rebuild() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // rebuild can be running inside a click of the very row or dot it replaces, so the widget
        // is deleted later; the layout item has no signals and goes at once.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const QSet<QString> read = readAlarmKeys();
    for (const ActiveAlarm& alarm : m_alarms) {
        UnreadDot* dot = nullptr;
        // The alarm is copied into the closure because the click comes long after the loop
        // variable has ended.
        auto mark = [this, alarm] {
            markAlarmRead(alarm);
            rebuild();
        };
        // A read alarm keeps a null dot but still gets the mark action.
        if (!read.contains(activeAlarmKey(alarm))) {
            dot = new UnreadDot;
            connect(dot, &QAbstractButton::clicked, this, mark);
        }
        AlarmRowCard* row = alarmRowView(alarm, dot, mark, m_rowsHost);
        m_rows->addWidget(row);
    }
}

QList<AlarmRowCard*> ActiveAlarmList::rows() const {
    QList<AlarmRowCard*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<AlarmRowCard*>(m_rows->itemAt(i)->widget())) out << row;
    return out;
}

QList<UnreadDot*> ActiveAlarmList::unreadDots() const {
    QList<UnreadDot*> out;
    // A read alarm's row has no UnreadDot as its trailing widget, so the cast skips it and this
    // list can be shorter than rows().
    for (AlarmRowCard* row : rows())
        if (auto* dot = qobject_cast<UnreadDot*>(row->trailing())) out << dot;
    return out;
}
