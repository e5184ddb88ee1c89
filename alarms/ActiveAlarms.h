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

// The range and usage alarms of the list whose level is that level, in list order.
QList<ActiveAlarm> alarmsOfLevel(const QList<ActiveAlarm>& alarms, AlarmLevel level, const AlarmLevels& levels);
// The same for every level at once, indexed by the level's declared order (high, mid, low,
// info), one level computation per alarm.
std::array<QList<ActiveAlarm>, 4> alarmsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels);
// Only how many of each level, without copying the alarms.
std::array<qsizetype, 4> alarmCountsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels);

// The keys of the alarms marked read in the local settings store.
QSet<QString> readAlarmKeys();

// The unread alarms of a list by type (indexed by AlarmType's declared order: connection,
// info, low, mid, high), in list order. Alarms without a type are in none.
using AlarmsByType = std::array<QList<ActiveAlarm>, 5>;
AlarmsByType unreadAlarmsByType(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys);
// Only how many of each type, without copying the alarms (the indicator's counters).
std::array<qsizetype, 5> unreadAlarmCounts(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys);
