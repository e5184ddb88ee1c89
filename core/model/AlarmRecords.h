#pragma once
// Alarm rules held by alarm pages (range rules with a band per level, usage-limit rules over a
// period) and the active alarms the main service reports (connection, range and usage alarms).

#include "core/model/JsonRead.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The band of one alarm level; both bounds optional.
struct LevelRange {
    std::optional<double> min;
    std::optional<double> max;

    static LevelRange fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const LevelRange&) const = default;
};
size_t qHash(const LevelRange& range, size_t seed = 0);

struct RangeAlarmConfig {
    QString id;
    qint64 deviceId = 0;
    QString param;
    std::optional<qint64> fractionDigits;
    std::optional<LevelRange> high;
    std::optional<LevelRange> mid;
    std::optional<LevelRange> low;
    std::optional<LevelRange> info;

    static RangeAlarmConfig fromJson(const Json& j);
    Json toJson() const;
    // "R\n" + deviceId + "\n" + param
    QString key() const;
    // A copy, under newId when given.
    RangeAlarmConfig copy(const std::optional<QString>& newId = std::nullopt) const;
    bool operator==(const RangeAlarmConfig&) const = default;
};

struct UsageAlarmConfig {
    QString id;
    qint64 deviceId = 0;
    QString param;
    std::optional<qint64> fractionDigits;
    std::optional<double> high;
    std::optional<double> mid;
    std::optional<double> low;
    std::optional<double> info;
    QString expression;  // period expression: hourly, daily or weekly

    static UsageAlarmConfig fromJson(const Json& j);
    Json toJson() const;
    // "U\n" + deviceId + "\n" + param + "\n" + expression
    QString key() const;
    UsageAlarmConfig copy(const std::optional<QString>& newId = std::nullopt) const;
    bool operator==(const UsageAlarmConfig&) const = default;
};

using AlarmConfig = std::variant<RangeAlarmConfig, UsageAlarmConfig>;

// A usage rule when the object has a non-null "expression", else a range rule.
AlarmConfig alarmConfigFromJson(const Json& j);
Json alarmConfigToJson(const AlarmConfig& config);
QString alarmConfigKey(const AlarmConfig& config);
QString alarmConfigId(const AlarmConfig& config);
qint64 alarmConfigDeviceId(const AlarmConfig& config);
QString alarmConfigParam(const AlarmConfig& config);

struct AlarmContent {
    QList<AlarmConfig> configs;

    static AlarmContent fromJson(const Json& j);
    Json toJson() const;
    QStringList configKeys() const;
    AlarmContent copyWith(const std::optional<QList<AlarmConfig>>& newConfigs = std::nullopt) const;
    bool operator==(const AlarmContent&) const = default;
};

// Active alarms. Every kind carries the device it concerns.
struct ConnectionAlarm {
    qint64 id = 0;
    qint64 time = 0;  // epoch milliseconds
    qint64 deviceId = 0;
    QString message;

    static ConnectionAlarm fromJson(const Json& j);
    Json toJson() const;
    QString key() const;  // "C\n" + id
    bool operator==(const ConnectionAlarm&) const = default;
};

struct RangeAlarm {
    QString configId;
    QString id;
    qint64 time = 0;  // epoch milliseconds
    qint64 deviceId = 0;
    QString param;
    double value = 0;

    static RangeAlarm fromJson(const Json& j);
    Json toJson() const;
    QString key() const;  // "R\n" + id
    bool operator==(const RangeAlarm&) const = default;
};

struct UsageAlarm {
    QString configId;
    QString id;
    qint64 deviceId = 0;
    QString param;
    qint64 to = 0;  // epoch milliseconds, end of the counted window
    double valueTo = 0;
    qint64 from = 0;  // epoch milliseconds, start of the counted window
    double valueFrom = 0;

    static UsageAlarm fromJson(const Json& j);
    Json toJson() const;
    QString key() const;  // "U\n" + id
    bool operator==(const UsageAlarm&) const = default;
};

// Moved in memory as a whole when a list grows (their members are Qt's implicitly shared values).
Q_DECLARE_TYPEINFO(ConnectionAlarm, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(RangeAlarm, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(UsageAlarm, Q_RELOCATABLE_TYPE);

using ActiveAlarm = std::variant<ConnectionAlarm, RangeAlarm, UsageAlarm>;

// No "configId" → connection alarm; "configId" with a non-null "value" → range alarm; else usage.
ActiveAlarm activeAlarmFromJson(const Json& j);
Json activeAlarmToJson(const ActiveAlarm& alarm);
QString activeAlarmKey(const ActiveAlarm& alarm);
// The same key written into out (its buffer kept), for lookups of many alarms in a row.
void writeActiveAlarmKey(const ActiveAlarm& alarm, QString& out);
qint64 activeAlarmDeviceId(const ActiveAlarm& alarm);
// The time an alarm stands at (epoch milliseconds): its time, or for a usage alarm the end of
// its window.
qint64 activeAlarmTime(const ActiveAlarm& alarm);
