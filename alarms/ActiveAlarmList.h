#pragma once
// The list of active alarms the indicator's flyouts show: a header with the title and "Read
// all", then one row per alarm; an unread alarm's row ends with a small blue dot. Tapping a
// row or its dot marks that alarm read; "Read all" marks the alarms of this list only. The
// read state of each row is looked up in the local read status at every rebuild.

#include "core/app/Localization.h"
#include "core/model/AlarmRecords.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class AlarmRowCard;
class QVBoxLayout;

// The unread mark: a 10 × 10 dot in the info colour that acts as a button.
class UnreadDot : public QAbstractButton {
    Q_OBJECT
public:
    explicit UnreadDot(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ActiveAlarmList : public QWidget {
    Q_OBJECT
public:
    ActiveAlarmList(QList<ActiveAlarm> alarms, LocalText title, QWidget* parent = nullptr);
    ~ActiveAlarmList() override;

    QAbstractButton* readAllButton() const { return m_readAll; }
    // The rows shown now, in list order, and the dots of the unread ones.
    QList<AlarmRowCard*> rows() const;
    QList<UnreadDot*> unreadDots() const;
    static Tr3Text readAllText();

private:
    void rebuild();

    QList<ActiveAlarm> m_alarms;
    QAbstractButton* m_readAll;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
};
