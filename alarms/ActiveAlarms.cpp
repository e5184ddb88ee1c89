#include "alarms/ActiveAlarms.h"

#include "core/app/AppGlobals.h"
#include "core/app/JsonValue.h"
#include "core/app/LocalSettingsStore.h"
#include "core/app/Log.h"
#include "core/model/ConfigFailure.h"
#include "core/model/RecordBounds.h"

#include <QMap>

#include <vector>

namespace {
QCoro::Task<> saveMarks(QMap<QString, qint64> marks) {
    try {
        co_await localSettingsStore->markAlarmsRead(std::move(marks));
    } catch (...) {
        writeLog(QStringLiteral("markAlarmsRead error: ") + failureText(std::current_exception()));
    }
}

int rankOf(AlarmType type) { return static_cast<int>(type); }  // declared connection..high
}  // namespace

void markAlarmRead(const ActiveAlarm& alarm) { markAllAlarmsRead({alarm}); }

void markAllAlarmsRead(const QList<ActiveAlarm>& alarms) {
    QMap<QString, qint64> marks;
    for (const ActiveAlarm& alarm : alarms) marks.insert(activeAlarmKey(alarm), activeAlarmTime(alarm));
    saveMarks(std::move(marks));  // runs on by itself
}

namespace {
bool inBounds(const ActiveAlarm& alarm) {
    if (const auto* usage = std::get_if<UsageAlarm>(&alarm))
        return isRecordTimeInBounds(usage->from) && isRecordTimeInBounds(usage->to) && isPlottableValue(usage->valueFrom) &&
               isPlottableValue(usage->valueTo);
    if (const auto* range = std::get_if<RangeAlarm>(&alarm))
        return isRecordTimeInBounds(range->time) && isPlottableValue(range->value);
    return isRecordTimeInBounds(std::get<ConnectionAlarm>(alarm).time);
}
}  // namespace

QList<ActiveAlarm> activeAlarmsInBounds(QList<ActiveAlarm> fetched) {
    const qsizetype dropped = fetched.removeIf([](const ActiveAlarm& alarm) { return !inBounds(alarm); });
    if (dropped > 0)
        writeLog(QStringLiteral("Skipped %1 active alarms dated outside 1970-9999 or holding a value that is not finite")
                     .arg(dropped));
    return fetched;
}

QList<ActiveAlarm> newActiveAlarms(const QList<ActiveAlarm>& fetched, const QList<ActiveAlarm>& previous) {
    QSet<QString> seen;
    seen.reserve(previous.size());
    for (const ActiveAlarm& alarm : previous) seen.insert(activeAlarmKey(alarm));
    QList<ActiveAlarm> fresh;
    for (const ActiveAlarm& alarm : fetched)
        if (!seen.contains(activeAlarmKey(alarm))) fresh.push_back(alarm);
    return fresh;
}

std::optional<AlarmType> alarmTypeOf(const ActiveAlarm& alarm, const AlarmLevels& levels) {
    if (std::holds_alternative<ConnectionAlarm>(alarm)) return AlarmType::connection;
    const auto level = levels.of(alarm);
    if (!level) return std::nullopt;
    return alarmTypeOfLevel(*level);
}

std::optional<AlarmType> highestAlarmType(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels) {
    std::optional<AlarmType> highest;
    for (const ActiveAlarm& alarm : alarms) {
        const auto type = alarmTypeOf(alarm, levels);
        if (type && (!highest || rankOf(*type) > rankOf(*highest))) highest = type;
    }
    return highest;
}

QList<ActiveAlarm> alarmsOfLevel(const QList<ActiveAlarm>& alarms, AlarmLevel level, const AlarmLevels& levels) {
    QList<ActiveAlarm> out;
    for (const ActiveAlarm& alarm : alarms)
        if (levels.of(alarm) == level) out.push_back(alarm);
    return out;
}

namespace {
// Sorts the alarms into N lists by a slot of each (or none): the chosen first, then lists of
// the right size, so a long list is copied once without growing.
template <std::size_t N, typename SlotOf>
std::array<QList<ActiveAlarm>, N> sortIntoSlots(const QList<ActiveAlarm>& alarms, SlotOf slotOf) {
    std::vector<int> chosen(static_cast<std::size_t>(alarms.size()));
    std::array<qsizetype, N> sizes{};
    for (qsizetype i = 0; i < alarms.size(); ++i) {
        const int slot = slotOf(alarms[i]);
        chosen[static_cast<std::size_t>(i)] = slot;
        if (slot >= 0) ++sizes[static_cast<std::size_t>(slot)];
    }
    std::array<QList<ActiveAlarm>, N> out;
    for (std::size_t n = 0; n < N; ++n) out[n].reserve(sizes[n]);
    for (qsizetype i = 0; i < alarms.size(); ++i)
        if (const int slot = chosen[static_cast<std::size_t>(i)]; slot >= 0) out[static_cast<std::size_t>(slot)].push_back(alarms[i]);
    return out;
}

// The level slot of an alarm (its level's declared order), -1 for none.
int levelSlot(const ActiveAlarm& alarm, const AlarmLevels& levels) {
    const auto level = levels.of(alarm);
    return level ? static_cast<int>(*level) : -1;
}

// The unread slot of an alarm (its type's rank), -1 when it has no type or is read; key is
// the caller's scratch text, so a long list builds no text per alarm.
int unreadSlot(const ActiveAlarm& alarm, const AlarmLevels& levels, const QSet<QString>& readKeys, QString& key) {
    const auto type = alarmTypeOf(alarm, levels);
    if (!type) return -1;
    writeActiveAlarmKey(alarm, key);
    return readKeys.contains(key) ? -1 : rankOf(*type);
}

template <std::size_t N, typename SlotOf>
std::array<qsizetype, N> countSlots(const QList<ActiveAlarm>& alarms, SlotOf slotOf) {
    std::array<qsizetype, N> counts{};
    for (const ActiveAlarm& alarm : alarms)
        if (const int slot = slotOf(alarm); slot >= 0) ++counts[static_cast<std::size_t>(slot)];
    return counts;
}
}  // namespace

std::array<QList<ActiveAlarm>, 4> alarmsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels) {
    return sortIntoSlots<4>(alarms, [&levels](const ActiveAlarm& alarm) { return levelSlot(alarm, levels); });
}

std::array<qsizetype, 4> alarmCountsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels) {
    return countSlots<4>(alarms, [&levels](const ActiveAlarm& alarm) { return levelSlot(alarm, levels); });
}

QSet<QString> readAlarmKeys() {
    QSet<QString> keys;
    const Json map = localSettingsStore->readStatus().valueOrDefault();
    keys.reserve(qsizetype(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it->is_number_integer()) keys.insert(QString::fromStdString(it.key()));
    return keys;
}

AlarmsByType unreadAlarmsByType(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys) {
    QString key;
    return sortIntoSlots<5>(alarms, [&](const ActiveAlarm& alarm) { return unreadSlot(alarm, levels, readKeys, key); });
}

std::array<qsizetype, 5> unreadAlarmCounts(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys) {
    QString key;
    return countSlots<5>(alarms, [&](const ActiveAlarm& alarm) { return unreadSlot(alarm, levels, readKeys, key); });
}
