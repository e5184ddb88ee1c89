/*
 * Compares, filters, ranks and groups active alarms, and saves their read marks. Grouping and
 * counting share one path: AlarmListLevels works out a level per alarm, levelSlots or unreadSlots
 * turns each into an array index or -1, and sortIntoSlots or countSlots gathers the result. Lists
 * and counts therefore follow the same choice of slots. Read marks come from and go to the local
 * settings store under the alarm's key.
 */
#include "alarms/ActiveAlarms.h"

#include "core/app/AppGlobals.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/LocalSettingsStore.h"
#include "core/model/RecordBounds.h"

#include <QMap>

#include <vector>

namespace {
// The map is taken by value so that it lives in the coroutine's own frame after the caller has
// returned. Nobody awaits the task, so an exception has to be caught and logged here; no caller
// would see it.
QCoro::Task<> saveMarks(QMap<QString, qint64> marks) {
    try {
        co_await localSettingsStore->markAlarmsRead(std::move(marks));
    } catch (...) {
        writeLog(QStringLiteral("markAlarmsRead error: ") + failureText(std::current_exception()));
    }
}

// The enum's declared order is the ranking, connection 0, info 1, low 2, mid 3, high 4, and also
// the index in the arrays by type. Reordering AlarmType would change both.
int rankOf(AlarmType type) { return static_cast<int>(type); }  // declared connection..high
}  // namespace

void markAlarmRead(const ActiveAlarm& alarm) { markAllAlarmsRead({alarm}); }

void markAllAlarmsRead(const QList<ActiveAlarm>& alarms) {
    QMap<QString, qint64> marks;
    // Alarms sharing a key collapse into one mark, and the last one's time is kept.
    for (const ActiveAlarm& alarm : alarms) marks.insert(activeAlarmKey(alarm), activeAlarmTime(alarm));
    saveMarks(std::move(marks));  // runs on by itself
}

namespace {
// Tests the alternatives in turn, so std::get is reached only when the alarm is neither a usage
// nor a range alarm. A connection alarm has just its time tested.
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
    // The list was taken by value, so it is filtered in place and the caller's copy stays whole.
    // removeIf keeps the order of the rest and returns how many went.
    const qsizetype dropped = fetched.removeIf([](const ActiveAlarm& alarm) { return !inBounds(alarm); });
    if (dropped > 0)
        writeLog(QStringLiteral("Skipped %1 active alarms dated outside 1970-9999 or holding a value that is not finite")
                     .arg(dropped));
    return fetched;
}

// Collects the previous keys in a set, so each fetched alarm costs one lookup. The set is not
// extended along the way: with A before and A, B, B fetched, both B entries come back.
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
    // A connection alarm has its type without a level, so it is settled before the rules are
    // asked.
    if (std::holds_alternative<ConnectionAlarm>(alarm)) return AlarmType::connection;
    const auto level = levels.of(alarm);
    if (!level) return std::nullopt;
    return alarmTypeOfLevel(*level);
}

std::optional<AlarmType> highestAlarmType(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels) {
    std::optional<AlarmType> highest;
    for (const ActiveAlarm& alarm : alarms) {
        const auto type = alarmTypeOf(alarm, levels);
        // Only a strictly higher rank replaces the highest so far, and alarms without a type are
        // passed over. For low, connection, mid the ranks are 2, 0, 3, so highest goes from low to
        // mid.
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

// Stores one entry per alarm, the ones without a level included, so that index i means the same
// alarm in m_levels and m_alarms. Only a reference to the list is kept.
AlarmListLevels::AlarmListLevels(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels) : m_alarms(alarms) {
    m_levels.reserve(std::size_t(alarms.size()));
    for (const ActiveAlarm& alarm : alarms) {
        if (std::holds_alternative<ConnectionAlarm>(alarm)) {
            m_levels.push_back(kConnection);
        } else {
            const std::optional<AlarmLevel> level = levels.of(alarm);
            m_levels.push_back(level ? qint8(*level) : kNoLevel);
        }
    }
}

std::optional<AlarmLevel> AlarmListLevels::levelAt(qsizetype i) const {
    // The index is not checked, so i must be below the list's size. Both special marks are
    // negative, which lets one test against 0 tell a real level from either.
    const qint8 level = m_levels[std::size_t(i)];
    return level >= 0 ? std::optional(AlarmLevel(level)) : std::nullopt;
}

std::optional<AlarmType> AlarmListLevels::typeAt(qsizetype i) const {
    const qint8 level = m_levels[std::size_t(i)];
    // The connection mark has to be tested first, since the test below would turn it into none
    // like any other negative value.
    if (level == kConnection) return AlarmType::connection;
    // The number can't be used as a type's rank directly: the two enums run in opposite
    // directions, high being level 0 but type 4.
    return level >= 0 ? std::optional(alarmTypeOfLevel(AlarmLevel(level))) : std::nullopt;
}

namespace {
// The alarms of a list by the slot chosen for each (or none, -1): lists of the right
// size, so a long list is copied once without growing; or only how many in each slot.
template <std::size_t N>
std::array<QList<ActiveAlarm>, N> sortIntoSlots(const QList<ActiveAlarm>& alarms, const std::vector<int>& chosen) {
    // The first pass counts and the second copies. With chosen {0, -1, 3, 0} and N = 4 the sizes
    // are {2, 0, 0, 1}, and slot 0 receives the first and last alarm in that order. chosen must
    // hold one entry per alarm, each below N.
    std::array<qsizetype, N> sizes{};
    for (const int slot : chosen)
        if (slot >= 0) ++sizes[static_cast<std::size_t>(slot)];
    std::array<QList<ActiveAlarm>, N> out;
    for (std::size_t n = 0; n < N; ++n) out[n].reserve(sizes[n]);
    for (qsizetype i = 0; i < alarms.size(); ++i)
        if (const int slot = chosen[static_cast<std::size_t>(i)]; slot >= 0) out[static_cast<std::size_t>(slot)].push_back(alarms[i]);
    return out;
}
template <std::size_t N>
std::array<qsizetype, N> countSlots(const std::vector<int>& chosen) {
    // Needs only the chosen slots, so the alarms themselves are not touched.
    std::array<qsizetype, N> counts{};
    for (const int slot : chosen)
        if (slot >= 0) ++counts[static_cast<std::size_t>(slot)];
    return counts;
}

// The level slot of each alarm (its level's declared order), -1 for none.
std::vector<int> levelSlots(const AlarmListLevels& levels) {
    std::vector<int> chosen(std::size_t(levels.alarms().size()));
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const std::optional<AlarmLevel> level = levels.levelAt(qsizetype(i));
        chosen[i] = level ? static_cast<int>(*level) : -1;
    }
    return chosen;
}

// The unread slot of each alarm (its type's rank), -1 when it has no type or is read; one
// scratch text holds each key in turn, so a long list builds no text per alarm.
std::vector<int> unreadSlots(const AlarmListLevels& levels, const QSet<QString>& readKeys) {
    std::vector<int> chosen(std::size_t(levels.alarms().size()));
    QString key;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const std::optional<AlarmType> type = levels.typeAt(qsizetype(i));
        chosen[i] = -1;
        // An alarm without a type stays at -1 before any key is written for it.
        if (!type) continue;
        writeActiveAlarmKey(levels.alarms()[qsizetype(i)], key);
        if (!readKeys.contains(key)) chosen[i] = rankOf(*type);
    }
    return chosen;
}
}  // namespace

std::array<QList<ActiveAlarm>, 4> alarmsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels) {
    // The temporary holds a reference to alarms and lasts until the call has returned its lists,
    // so nothing outlives what it refers to.
    return alarmsByLevel(AlarmListLevels(alarms, levels));
}

std::array<QList<ActiveAlarm>, 4> alarmsByLevel(const AlarmListLevels& levels) {
    return sortIntoSlots<4>(levels.alarms(), levelSlots(levels));
}

std::array<qsizetype, 4> alarmCountsByLevel(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels) {
    return countSlots<4>(levelSlots(AlarmListLevels(alarms, levels)));
}

QSet<QString> readAlarmKeys() { return localSettingsStore->readStatus().readKeys(); }

AlarmsByType unreadAlarmsByType(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys) {
    return unreadAlarmsByType(AlarmListLevels(alarms, levels), readKeys);
}

AlarmsByType unreadAlarmsByType(const AlarmListLevels& levels, const QSet<QString>& readKeys) {
    // Five slots here against four by level, because connection alarms have a type, and so a slot,
    // but no level.
    return sortIntoSlots<5>(levels.alarms(), unreadSlots(levels, readKeys));
}

std::array<qsizetype, 5> unreadAlarmCounts(const QList<ActiveAlarm>& alarms, const AlarmLevels& levels, const QSet<QString>& readKeys) {
    return countSlots<5>(unreadSlots(AlarmListLevels(alarms, levels), readKeys));
}
