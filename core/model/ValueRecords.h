#pragma once
// Values the main service stores: live records (one per device and read, stamped in epoch
// milliseconds) and aggregated records (one per device and time step, stamped with a packed
// time key such as 2025050509 for 09:00 on 5 May 2025 in hour mode).
//
// The two stamps are different units: never compare an aggregated record's `time` with epoch
// milliseconds. epochMillis() and dateTime() of each record give comparable times.

#include "core/model/Enums.h"
#include "core/model/JsonRead.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Parameter name → value, in the order the reply gave them.
template <typename V>
using ParamMap = QList<std::pair<QString, V>>;

// ---- Time keys ----

// The local date-time of a wall-clock date and time; a time that falls in a daylight-saving
// gap moves forward by the gap (02:30 on a spring-forward night → 03:30). Invalid for an
// invalid date or time.
QDateTime localDateTime(const QDate& date, const QTime& time);

// The decimal key of the mode's step holding t (local time): month yyyymm, day yyyymmdd, hour
// yyyymmddhh, and yyyymmddhhmi with the minute floored to 15 (quarter), 5 (fiveMin), 10
// (tenMin) or 30 (halfHour).
qint64 packTimeKey(const QDateTime& t, TimeMode mode);
// The local start of the step a key names; none for a key of 0 or below, or one that does not
// make a valid date and time.
std::optional<QDateTime> timeKeyToDateTime(qint64 key, TimeMode mode);
// The local date and time a key names, before timeKeyToDateTime converts them.
std::optional<std::pair<QDate, QTime>> timeKeyWallClock(qint64 key, TimeMode mode);
// A key of any mode widened to yyyymmddhhmi (a missing month or day is 1, a missing hour or
// minute 0): keys of every mode then order as the local times they name, without converting them.
qint64 minuteTimeKey(qint64 key, TimeMode mode);
// The local start of the step that holds t.
QDateTime startOfStep(const QDateTime& t, TimeMode mode);

// ---- Records ----

struct ValuePoint {
    qint64 time = 0;  // epoch milliseconds
    double value = 0;

    static ValuePoint fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const ValuePoint&) const = default;
};

struct ParamAggregate {
    ValuePoint beginData;  // first reading of the step
    ValuePoint endData;    // last reading of the step
    ValuePoint minData;
    ValuePoint maxData;
    double avg = 0;

    static ParamAggregate fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const ParamAggregate&) const = default;
};

struct LiveValueRecord {
    qint64 time = 0;  // epoch milliseconds
    qint64 deviceId = 0;
    ParamMap<double> data;

    static LiveValueRecord fromJson(const Json& j);
    Json toJson() const;
    std::optional<double> valueOf(const QString& param) const;
    // deviceId + "-" + time
    QString key() const;
    qint64 epochMillis() const { return time; }
    QDateTime dateTime() const;
    bool operator==(const LiveValueRecord&) const = default;
};

struct AggregatedValueRecord {
    qint64 time = 0;  // packed time key of `mode`
    qint64 deviceId = 0;
    TimeMode mode = TimeMode::hour;
    ParamMap<ParamAggregate> data;

    static AggregatedValueRecord fromJson(const Json& j);
    Json toJson() const;
    std::optional<double> avgOf(const QString& param) const;
    const ParamAggregate* aggregateOf(const QString& param) const;
    // deviceId + "-" + time
    QString key() const;
    // The local start of the record's step; throws std::invalid_argument when its key does not
    // unpack.
    QDateTime dateTime() const;
    qint64 epochMillis() const { return dateTime().toMSecsSinceEpoch(); }
    bool operator==(const AggregatedValueRecord&) const = default;
};

// Records are moved in memory as a whole when a list grows (their members are Qt's implicitly
// shared values): a history of hundreds of thousands of records grows without a move per record.
Q_DECLARE_TYPEINFO(LiveValueRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(AggregatedValueRecord, Q_RELOCATABLE_TYPE);
