#pragma once
// Values the main service stores: live records (one per device and read, stamped in epoch
// milliseconds) and aggregated records (one per device and time step, stamped with a packed
// time key such as 2025050509 for 09:00 on 5 May 2025 in hour mode).
//
// The two stamps are different units: never compare an aggregated record's `time` with epoch
// milliseconds. epochMillis() and dateTime() of each record give comparable times.

#include "core/app/LocalTimeCache.h"
#include "core/model/Enums.h"
#include "core/model/JsonRead.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>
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

// The parameter names of a record in their order, interned like the names themselves: records
// that name the same parameters in the same order share one list, so a record holds one
// pointer for all its names. A list is reached by extending a shorter one by a name; lists never
// leave. Names come from outside, so the lists are bounded (kMaxLists); a list beyond it fails
// with std::length_error. Shared by every thread.
class ParamNameList {
public:
    static constexpr qsizetype kMaxLists = 100'000;

    qsizetype size() const { return qsizetype(m_names.size()); }
    const ParamName& operator[](qsizetype i) const { return m_names[std::size_t(i)]; }
    // The list of `list`'s names followed by `name` (null: the empty list).
    static const ParamNameList* extended(const ParamNameList* list, const ParamName& name);

    explicit ParamNameList(std::vector<ParamName> names) : m_names(std::move(names)) {}
    ParamNameList(const ParamNameList&) = delete;
    ParamNameList& operator=(const ParamNameList&) = delete;

private:
    std::vector<ParamName> m_names;
    // The extension asked last: records of one reply extend the same lists by the same names,
    // and find them here without taking the table's lock.
    mutable std::atomic<const ParamNameList*> m_lastExtension{nullptr};
};

// A live record's parameter values: the names as one interned list, the values as plain doubles
// (one inside the object, more in one block of exactly their number). Entries are read as
// (name, value) pairs, in the order they were added.
class ParamDoubles {
public:
    using Entry = ParamEntry<double>;

    ParamDoubles() = default;
    ParamDoubles(std::initializer_list<Entry> entries) { assign(entries.begin(), qsizetype(entries.size())); }
    ParamDoubles(const ParamDoubles& other);
    ParamDoubles(ParamDoubles&& other) noexcept : m_names(other.m_names), m_values(other.m_values) { other.m_names = nullptr; }
    ParamDoubles& operator=(const ParamDoubles& other);
    ParamDoubles& operator=(ParamDoubles&& other) noexcept {
        std::swap(m_names, other.m_names);
        std::swap(m_values, other.m_values);
        return *this;
    }
    ~ParamDoubles() { release(); }

    qsizetype size() const { return m_names ? m_names->size() : 0; }
    bool isEmpty() const { return size() == 0; }
    const ParamName& nameAt(qsizetype i) const { return (*m_names)[i]; }
    double valueAt(qsizetype i) const { return size() == 1 ? m_values.one : m_values.many[i]; }
    void setValue(qsizetype i, double value) { (size() == 1 ? m_values.one : m_values.many[i]) = value; }
    Entry operator[](qsizetype i) const { return {nameAt(i), valueAt(i)}; }

    void append(const Entry& entry);
    // Replaces the entries by `count` entries from `entries`.
    void assign(const Entry* entries, qsizetype count);
    void clear();

    class const_iterator {
    public:
        using value_type = Entry;
        using difference_type = qsizetype;
        using iterator_category = std::forward_iterator_tag;
        const_iterator() = default;
        const_iterator(const ParamDoubles* values, qsizetype i) : m_of(values), m_i(i) {}
        Entry operator*() const { return (*m_of)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++m_i;
            return was;
        }
        bool operator==(const const_iterator& other) const { return m_i == other.m_i; }

    private:
        const ParamDoubles* m_of = nullptr;
        qsizetype m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool operator==(const ParamDoubles& other) const;

private:
    void release() {
        if (size() > 1) std::free(m_values.many);
    }

    const ParamNameList* m_names = nullptr;  // null: no entries
    union Values {
        double one;  // one entry
        double* many = nullptr;  // more: a block of size() values
    } m_values;
};

// ---- Time keys ----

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

// Entries are plain values: the arrays move them as bytes. (An aggregated record is not
// relocatable: its inline array points into the record itself.)
Q_DECLARE_TYPEINFO(ParamEntry<double>, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ParamEntry<ParamAggregate>, Q_RELOCATABLE_TYPE);

struct LiveValueRecord {
    qint64 time = 0;  // epoch milliseconds
    qint64 deviceId = 0;
    ParamDoubles data;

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
// A live record points at nothing inside itself: lists move it as bytes.
Q_DECLARE_TYPEINFO(ParamDoubles, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(LiveValueRecord, Q_RELOCATABLE_TYPE);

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
