#pragma once
// How one alarm record and one alarm rule are shown. The three row views show a connection,
// range or usage alarm (the histories list them plainly, the indicator's lists add an unread
// mark and a tap action); the two cards show a range or usage-limit rule (with edit and delete
// actions on an alarm page in edit mode, without them in a history's rule dialog). Views are
// built from their inputs and hold no state.

#include "core/app/Localization.h"
#include "core/model/AlarmRecords.h"
#include "core/model/Enums.h"

#include <QDateTime>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QAbstractButton;
class QVBoxLayout;

// ---- Texts of records and rules ----------------------------------------------------------

// The local date-time an alarm stands at (a usage alarm's end of window).
QDateTime activeAlarmDateTime(const ActiveAlarm& alarm);
// A date-time in the configuration file's "shortTimeFormat" / "shortWeekFormat" pattern.
QString formatShortTime(const QDateTime& dateTime);
QString formatShortWeekTime(const QDateTime& dateTime);
// "Not set" for no band; else "Min Value = min" and "Max Value = max" for the bounds set,
// joined by " | " (empty for a band without bounds).
QString levelRangeSummary(const std::optional<LevelRange>& band, const KVLocalizations& language);
// A threshold in its shortest text with ".0" on whole numbers, or "Not set".
QString thresholdText(const std::optional<double>& threshold, const KVLocalizations& language);
// The period kind of a stored usage-limit rule: weekly, daily, or hourly for "Hourly" and
// "None"; none for a text that does not read.
std::optional<AlarmUsageMode> usageModeOf(const UsageAlarmConfig& rule);
// Start and end of the rule's period holding the reference moment; none when the text does
// not read (or reads "None").
std::optional<QDateTime> usagePeriodStart(const UsageAlarmConfig& rule, const QDateTime& now = QDateTime::currentDateTime());
std::optional<QDateTime> usagePeriodEnd(const UsageAlarmConfig& rule, const QDateTime& now = QDateTime::currentDateTime());
// The type line's period of a usage card: "Daily 08:00-17:00", "Weekly Mon 08:00 - Fri 18:00",
// or the label alone for hourly; none when the period does not read.
std::optional<QString> usagePeriodText(const UsageAlarmConfig& rule, const KVLocalizations& language,
                                       const QDateTime& now = QDateTime::currentDateTime());

// ---- Row views ----------------------------------------------------------------------------

// The lines below a card's title, worked out for a language (as many in every language).
using CardLines = std::function<QStringList(const KVLocalizations&)>;

// A card: a title line, the lines below it, the trailing view at the end when given; a press
// anywhere on it runs onTap when given.
class AlarmRowCard : public QFrame {
    Q_OBJECT
public:
    QLabel* title() const { return m_title; }
    QStringList lines() const;
    QWidget* trailing() const { return m_trailing; }

protected:
    AlarmRowCard(QWidget* trailing, std::function<void()> onTap, QWidget* parent);
    void setContent(const LocalText& title, const QColor& titleColor, const CardLines& lines);
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QWidget* m_trailing;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_lines = nullptr;
};

class ConnectionAlarmView : public AlarmRowCard {
    Q_OBJECT
public:
    ConnectionAlarmView(const ConnectionAlarm& alarm, QWidget* trailing = nullptr, std::function<void()> onTap = {},
                        QWidget* parent = nullptr);
};

// Without a level the view is empty and hidden, and the alarm is logged ("_AlarmRangeView " +
// its JSON + " level is null") once per alarm id for the run.
class AlarmRangeView : public AlarmRowCard {
    Q_OBJECT
public:
    AlarmRangeView(const RangeAlarm& alarm, QWidget* trailing = nullptr, std::function<void()> onTap = {},
                   QWidget* parent = nullptr);
    bool isShown() const { return m_shown; }

private:
    bool m_shown = false;
};

class AlarmUsageView : public AlarmRowCard {
    Q_OBJECT
public:
    AlarmUsageView(const UsageAlarm& alarm, QWidget* trailing = nullptr, std::function<void()> onTap = {},
                   QWidget* parent = nullptr);
    bool isShown() const { return m_shown; }

private:
    bool m_shown = false;
};

// The row view of any active alarm.
AlarmRowCard* alarmRowView(const ActiveAlarm& alarm, QWidget* trailing, std::function<void()> onTap,
                           QWidget* parent = nullptr);

// ---- Rule cards ---------------------------------------------------------------------------

// A title button (runs onEdit when given; red when the rule's device or parameter is gone),
// lines below, and a red delete button running onDelete when given.
class AlarmConfigCard : public QFrame {
    Q_OBJECT
public:
    QAbstractButton* titleButton() const { return m_titleButton; }
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    QStringList lines() const;
    bool titleShowsInvalid() const { return m_invalid; }

protected:
    AlarmConfigCard(const LocalText& title, bool valid, const CardLines& lines, std::function<void()> onEdit,
                    std::function<void()> onDelete, QWidget* parent);

private:
    QAbstractButton* m_titleButton;
    QAbstractButton* m_deleteButton = nullptr;
    QList<QLabel*> m_lines;
    bool m_invalid;
};

class RangeAlarmConfigCard : public AlarmConfigCard {
    Q_OBJECT
public:
    RangeAlarmConfigCard(const RangeAlarmConfig& rule, std::function<void()> onEdit = {}, std::function<void()> onDelete = {},
                         QWidget* parent = nullptr);
};

class UsageAlarmConfigCard : public AlarmConfigCard {
    Q_OBJECT
public:
    UsageAlarmConfigCard(const UsageAlarmConfig& rule, std::function<void()> onEdit = {}, std::function<void()> onDelete = {},
                         QWidget* parent = nullptr);
};
