#pragma once
// The level of an alarm. Alarm records carry no level: it is derived, whenever an alarm is
// shown, counted, sorted, sounded or exported, from the record and the rule it names as the
// configuration holds it now. A changed rule changes the level of alarms recorded before the
// change; an alarm whose rule is gone has no level. Connection alarms have none either.
//
// Range rules: the bands are tried in the order high, mid, low, info; a band matches a value
// below its min or above its max (a value on a bound is inside). Usage-limit rules: the
// consumption between the two readings is projected over the length of the rule's period as
// it stands now, and the first threshold (high, mid, low, info) strictly below the projection
// gives the level.

#include "core/model/AlarmRecords.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Enums.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

// The level's label ("Emergency", "Critical", "Warning", "Information") is alarmLevelLabel of
// core/model/Options.h.
// high #C62828, mid #FFC107, low #FF8F00, info #0288D1.
QColor alarmLevelColor(AlarmLevel level);
// The alarm type named like the level (the kind of its sound setting).
AlarmType alarmTypeOfLevel(AlarmLevel level);

// The band of a level in a range rule, or the threshold of a level in a usage-limit rule (also
// of the editors' forms, which hold the same four slots); writable through a rule that is.
template <typename Rule>
auto& levelSetting(Rule& rule, AlarmLevel level) {
    switch (level) {
    case AlarmLevel::high: return rule.high;
    case AlarmLevel::mid: return rule.mid;
    case AlarmLevel::low: return rule.low;
    case AlarmLevel::info: break;
    }
    return rule.info;
}

// The band rule alone: the first band of the rule that the value lies outside of.
std::optional<AlarmLevel> rangeLevelOf(const RangeAlarmConfig& rule, double value);
// The threshold rule alone, over a period of that length in milliseconds; none without a
// length (a period "None" or a text that does not read).
std::optional<AlarmLevel> usageLevelOf(const UsageAlarmConfig& rule, const UsageAlarm& alarm,
                                       std::optional<qint64> periodLengthMs);

// The levels of alarms under one configuration at one moment. The rule of an alarm is found
// through the repository's index by id; the length of each period text is computed once per
// object, so a long list costs one hash lookup per alarm.
class AlarmLevels {
public:
    explicit AlarmLevels(const ConfigRepository& repo, QDateTime now = QDateTime::currentDateTime());

    std::optional<AlarmLevel> of(const RangeAlarm& alarm) const;
    std::optional<AlarmLevel> of(const UsageAlarm& alarm) const;
    // None for a connection alarm.
    std::optional<AlarmLevel> of(const ActiveAlarm& alarm) const;

private:
    std::optional<qint64> periodLength(const IndexedUsageRule& rule) const;

    const AlarmConfigIndex& m_index;
    QDateTime m_now;
    // By period text: rules of the same period share its length, and the length of a period
    // reads the local time zone (a file look-up on every reading).
    mutable QHash<QString, std::optional<qint64>> m_lengths;
};

// One alarm against the configuration repository of the application, now.
std::optional<AlarmLevel> rangeAlarmLevel(const RangeAlarm& alarm);
std::optional<AlarmLevel> usageAlarmLevel(const UsageAlarm& alarm);
