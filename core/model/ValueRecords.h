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
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <string_view>
#include <utility>

// ---- Parameter names ----

// A parameter name, interned: every distinct name is kept once for the life of the process and
// a ParamName is a pointer to it, so records copy and compare names without touching text.
// Names come from outside, so the table is bounded (kMaxNames); a name beyond it fails with
// std::length_error. The table is shared by every thread.
class ParamName {
public:
    static constexpr qsizetype kMaxNames = 100'000;

    ParamName();  // the empty name
    ParamName(const QString& text);  // NOLINT: a name is written as its text
    ParamName(QStringView text);     // NOLINT
    static ParamName fromUtf8(std::string_view utf8);

    const QString& text() const { return *m_text; }
    bool operator==(const ParamName& other) const { return m_text == other.m_text; }
    friend bool operator==(const ParamName& name, const QString& text) { return *name.m_text == text; }
    friend size_t qHash(const ParamName& name, size_t seed = 0) noexcept { return qHash(quintptr(name.m_text), seed); }

private:
    const QString* m_text;
};

// One parameter's entry in a record: its name and its value.
template <typename V>
struct ParamEntry {
    ParamName first;
    V second{};
    bool operator==(const ParamEntry&) const = default;
};

// Parameter name → value, in the order the reply gave them. Histories mostly hold one or two
// parameters a record: up to Inline entries live inside the record, so reading a record
// allocates nothing.
template <typename V, qsizetype Inline>
using ParamValues = QVarLengthArray<ParamEntry<V>, Inline>;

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

// Entries are plain values: the arrays move them as bytes. (The records themselves are not
// relocatable: an inline array points into its own record.)
Q_DECLARE_TYPEINFO(ParamEntry<double>, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ParamEntry<ParamAggregate>, Q_RELOCATABLE_TYPE);

struct LiveValueRecord {
    qint64 time = 0;  // epoch milliseconds
    qint64 deviceId = 0;
    ParamValues<double, 2> data;

    static LiveValueRecord fromJson(const Json& j);
    Json toJson() const;
    std::optional<double> valueOf(const QString& param) const;
    std::optional<double> valueOf(const ParamName& param) const;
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
    ParamValues<ParamAggregate, 1> data;

    static AggregatedValueRecord fromJson(const Json& j);
    Json toJson() const;
    std::optional<double> avgOf(const QString& param) const;
    const ParamAggregate* aggregateOf(const QString& param) const;
    const ParamAggregate* aggregateOf(const ParamName& param) const;
    // deviceId + "-" + time
    QString key() const;
    // The local start of the record's step; throws std::invalid_argument when its key does not
    // unpack.
    QDateTime dateTime() const;
    qint64 epochMillis() const { return dateTime().toMSecsSinceEpoch(); }
    bool operator==(const AggregatedValueRecord&) const = default;
};
