/*
 * Derives alarm levels by finding an alarm's rule by id and testing its four slots in a fixed
 * order. The overloads for range and usage alarms end in rangeLevelOf and usageLevelOf, which hold
 * the comparisons and know nothing of the repository. A missing rule, period or slot gives no
 * level instead of an error. An AlarmLevels object refers to the repository's index and must not
 * outlive it.
 */
#include "alarms/AlarmLevels.h"

#include "core/app/AppGlobals.h"
#include "shell/ui/AppTheme.h"

#include <array>
#include <cmath>

// Reads the light palette whatever theme the caller's widget has.
QColor alarmLevelColor(AlarmLevel level) {
    const AppPalette& palette = AppTheme::light().palette();
    switch (level) {
    case AlarmLevel::high: return palette.danger();  // 198, 40, 40
    case AlarmLevel::mid: return palette.amber();    // 255, 193, 7
    case AlarmLevel::low: return palette.orange();   // 255, 143, 0
    case AlarmLevel::info: return palette.blue();    // 2, 136, 209
    }
    return palette.blue();
}

AlarmType alarmTypeOfLevel(AlarmLevel level) {
    switch (level) {
    case AlarmLevel::high: return AlarmType::high;
    case AlarmLevel::mid: return AlarmType::mid;
    case AlarmLevel::low: return AlarmType::low;
    case AlarmLevel::info: return AlarmType::info;
    }
    return AlarmType::info;
}

namespace {
// The first match wins, so this order decides when several slots match.
constexpr std::array<AlarmLevel, 4> kPrecedence{AlarmLevel::high, AlarmLevel::mid, AlarmLevel::low, AlarmLevel::info};

}  // namespace

std::optional<AlarmLevel> rangeLevelOf(const RangeAlarmConfig& rule, double value) {
    // Comparisons with not-a-number are false, so such a value matches no band.
    for (const AlarmLevel level : kPrecedence) {
        const auto& band = levelSetting(rule, level);
        if (!band) continue;
        // An absent bound is open on that side. With a high max of 80 and a mid max of 60, 85
        // gives high, 70 gives mid and 60 gives neither.
        if ((band->min && value < *band->min) || (band->max && value > *band->max)) return level;
    }
    return std::nullopt;
}

std::optional<AlarmLevel> usageLevelOf(const UsageAlarmConfig& rule, const UsageAlarm& alarm,
                                       std::optional<qint64> periodLengthMs) {
    if (!periodLengthMs) return std::nullopt;
    // The span is an integer difference first; a zero span gives an infinite rate (or NaN).
    const double span = static_cast<double>(alarm.to - alarm.from);
    const double rate = (alarm.valueTo - alarm.valueFrom) / span;
    // A rise of 10 in 30 minutes (1,800,000 ms) over a day of 86,400,000 ms projects to 480: a
    // threshold of 400 matches, one of 500 does not. An infinite projection exceeds every finite
    // threshold; NaN exceeds none.
    const double projected = rate * static_cast<double>(*periodLengthMs);
    for (const AlarmLevel level : kPrecedence) {
        const auto& threshold = levelSetting(rule, level);
        if (threshold && *threshold < projected) return level;
    }
    return std::nullopt;
}

AlarmLevels::AlarmLevels(const ConfigRepository& repo, QDateTime now)
    : m_index(repo.alarmConfigIndex()), m_now(std::move(now)) {}

std::optional<AlarmLevel> AlarmLevels::of(const RangeAlarm& alarm) const {
    const RangeAlarmConfig* rule = m_index.rangeRule(alarm.configId);
    return rule ? rangeLevelOf(*rule, alarm.value) : std::nullopt;
}

std::optional<AlarmLevel> AlarmLevels::of(const UsageAlarm& alarm) const {
    const IndexedUsageRule* rule = m_index.usageRule(alarm.configId);
    return rule ? usageLevelOf(rule->config, alarm, periodLength(*rule)) : std::nullopt;
}

std::optional<AlarmLevel> AlarmLevels::of(const ActiveAlarm& alarm) const {
    if (const auto* range = std::get_if<RangeAlarm>(&alarm)) return of(*range);
    if (const auto* usage = std::get_if<UsageAlarm>(&alarm)) return of(*usage);
    return std::nullopt;
}

std::optional<qint64> AlarmLevels::periodLength(const IndexedUsageRule& rule) const {
    if (!rule.period) return std::nullopt;
    const auto it = m_lengths.constFind(rule.config.expression);
    // Tests for the entry and not its value, so a period without a length is remembered too and
    // not worked out again.
    if (it != m_lengths.cend()) return *it;
    const std::optional<qint64> length = rule.period->currentLength(m_now);
    m_lengths.insert(rule.config.expression, length);
    return length;
}

// Each call starts with an empty length cache; for many alarms, share one AlarmLevels object.
std::optional<AlarmLevel> rangeAlarmLevel(const RangeAlarm& alarm) { return AlarmLevels(*configRepository).of(alarm); }

std::optional<AlarmLevel> usageAlarmLevel(const UsageAlarm& alarm) { return AlarmLevels(*configRepository).of(alarm); }
