#pragma once
// The forms behind the alarm rule editors: a range rule (device, parameter, fraction digits and
// one band per level), a band of one level, and a usage-limit rule (device, parameter, fraction
// digits, the period and one threshold per level). They hold what the user entered so far and
// say whether it makes a rule; they read and write nothing else.

#include "boards/ItemForms.h"
#include "core/app/Localization.h"
#include "core/model/AlarmRecords.h"
#include "core/model/DeviceRecords.h"
#include "core/model/Enums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Each present value strictly below the previous present one; absent values are left out. No
// present value at all, an equal, a larger or a not-a-number value gives false.
bool isStrictlyDescending(const QList<std::optional<double>>& values);

// Every band's min below its max, each set band strictly inside the next higher set band, bound
// by bound: high.max, mid.max, low.max, info.max, info.min, low.min, mid.min, high.min strictly
// descending over the bounds that are set.
bool rangeLevelsInOrder(const std::optional<LevelRange>& high, const std::optional<LevelRange>& info,
                        const std::optional<LevelRange>& low, const std::optional<LevelRange>& mid);
// Emergency > Critical > Warning > Information over the thresholds that are set.
bool usageThresholdsInOrder(std::optional<double> high, std::optional<double> info, std::optional<double> low,
                            std::optional<double> mid);

// Under the level fields of a failed save: "Please fill in at least one alarm level" when no
// level is set, otherwise "Alarm level conflict".
LocalText alarmLevelsErrorText(bool anyLevelSet);
// Under the bounds of a band that was refused.
LocalText levelRangeErrorText();

// The level slots of a form or rule: levelSetting of alarms/AlarmLevels.h.

// A typed decimal: none for the empty text and for a text that does not read as a number (a
// lone "-" or ".").
std::optional<double> readTypedDecimal(const QString& text);

// The device and parameter of a rule. The parameters offered are sorted in plain code-unit
// order ("B" before "a"), whichever devices were searched.
struct AlarmChoiceForm : ItemChoiceForm {
    QStringList paramChoices() const;
    bool deviceValid() const { return hasDevice(); }
    bool paramValid() const { return hasValidParam(); }
};

struct RangeAlarmForm : AlarmChoiceForm {
    QString id;
    std::optional<LevelRange> high, mid, low, info;
    std::optional<qint64> fractionDigits;

    // A copy of the rule's fields, or a fresh id and nothing else for a new rule.
    static RangeAlarmForm init(const std::optional<RangeAlarmConfig>& config, QList<Device> devices);
    bool anyLevelSet() const { return high || mid || low || info; }
    bool levelsInOrder() const { return rangeLevelsInOrder(high, info, low, mid); }
    // None unless the device, the parameter and the band order hold (tested in that order).
    std::optional<RangeAlarmConfig> toConfig() const;
};

struct LevelRangeForm {
    std::optional<double> min, max;

    static LevelRangeForm init(const std::optional<LevelRange>& band);
    // None without a bound, or with both set and min not strictly below max.
    std::optional<LevelRange> toLevelRange() const;
};

struct UsageAlarmForm : AlarmChoiceForm {
    QString id;
    std::optional<double> high, mid, low, info;
    std::optional<AlarmUsageMode> mode;
    std::optional<QDateTime> from, to;  // only the weekday and time of day count
    std::optional<qint64> fractionDigits;

    // A copy of the rule's fields with its period read back (kind, and the current period's
    // start and end at `now`), or a fresh id and nothing else for a new rule.
    static UsageAlarmForm init(const std::optional<UsageAlarmConfig>& config, QList<Device> devices,
                               const QDateTime& now = QDateTime::currentDateTime());
    bool anyLevelSet() const { return high || mid || low || info; }
    bool thresholdsInOrder() const { return usageThresholdsInOrder(high, info, low, mid); }
    bool fromValid() const { return !mode || *mode == AlarmUsageMode::hourly || from.has_value(); }
    bool toValid() const { return !mode || *mode == AlarmUsageMode::hourly || to.has_value(); }
    // "Hourly", "Daily HH:mm-HH:mm" or "Weekly Ddd|HH:mm-Ddd|HH:mm"; none without a mode.
    std::optional<QString> periodText() const;
    // None unless device, parameter, mode, from, to and the thresholds' order hold.
    std::optional<UsageAlarmConfig> toConfig() const;
};
