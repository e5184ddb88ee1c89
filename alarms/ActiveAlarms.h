#pragma once
// Active alarms as the alarm indicator holds them: which are new since the last fetch, which
// is the highest, which are unread, and their read marks. A read mark lives only on this
// workstation (the read status of the local settings store): alarm key ("C\n", "R\n" or
// "U\n" and the alarm's id, activeAlarmKey) → the alarm's time.

#include "alarms/AlarmLevels.h"
#include "core/model/AlarmRecords.h"
#include "core/model/Enums.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// Marks one alarm, or every alarm of a list, read in the local settings store, which posts
// "AppData.activeAlarmDidChangeNotification" once the marks are saved. Started without being
// awaited: a refused save is logged and shows nothing.
void markAlarmRead(const ActiveAlarm& alarm);
void markAllAlarmsRead(const QList<ActiveAlarm>& alarms);

// The alarms of a fetched list that can be active: dated inside 1970-9999 (a usage alarm's
// window at both ends) with finite values, in list order. What it leaves out is logged in one
// line per call.
QList<ActiveAlarm> activeAlarmsInBounds(QList<ActiveAlarm> fetched);

// The fetched alarms whose key no alarm of the previous list has, in the fetched order. Read
// marks play no part.
QList<ActiveAlarm> newActiveAlarms(const QList<ActiveAlarm>& fetched, const QList<ActiveAlarm>& previous);

// The type an alarm counts and sounds as: connection for a connection alarm, else the type
// of its level; none for an alarm without a level.
std::optional<AlarmType> alarmTypeOf(const ActiveAlarm& alarm, const AlarmLevels& levels);
// The highest type of the list (connection < info < low < mid < high); none for an empty list
// or when no alarm has a type.
std::optional<AlarmType> highestAlarmType(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels);

// The level of every alarm of a list, computed once, for sorting and counting one list several
// ways (its level lists, its unread lists, their counts) without computing a level twice. The
// list must outlive this object and stay as it is while it is used.
class AlarmListLevels {
public:
    AlarmListLevels(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels);
    const QList<ActiveAlarm>& alarms() const { return m_alarms; }
    // The level of the alarm at i; none for a connection alarm or one whose rule is gone.
    std::optional<AlarmLevel> levelAt(qsizetype i) const;
    // The type the alarm at i counts as (alarmTypeOf).
    std::optional<AlarmType> typeAt(qsizetype i) const;

private:
    static constexpr qint8 kNoLevel = -1;
    static constexpr qint8 kConnection = -2;
    const QList<ActiveAlarm>& m_alarms;
    std::vector<qint8> m_levels;  // AlarmLevel's declared order, kNoLevel or kConnection
};

// The range and usage alarms of the list whose level is that level, in list order.
QList<ActiveAlarm> alarmsOfLevel(const QList<ActiveAlarm>& alarms, AlarmLevel level, const AlarmLevels& levels);
// The same for every level at once, indexed by the level's declared order (high, mid, low,
// info), one level computation per alarm.
std::array<QList<ActiveAlarm>, 4> alarmsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels);
std::array<QList<ActiveAlarm>, 4> alarmsByLevel(const AlarmListLevels& levels);
// Only how many of each level, without copying the alarms.
std::array<qsizetype, 4> alarmCountsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels);

// The keys of the alarms marked read in the local settings store.
QSet<QString> readAlarmKeys();

// The unread alarms of a list by type (indexed by AlarmType's declared order: connection,
// info, low, mid, high), in list order. Alarms without a type are in none.
using AlarmsByType = std::array<QList<ActiveAlarm>, 5>;
AlarmsByType unreadAlarmsByType(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys);
AlarmsByType unreadAlarmsByType(const AlarmListLevels& levels, const QSet<QString>& readKeys);
// Only how many of each type, without copying the alarms (the indicator's counters).
std::array<qsizetype, 5> unreadAlarmCounts(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys);
