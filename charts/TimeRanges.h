#pragma once
// The time windows every chart and report asks for data over: the presets of AllFilterEnum,
// the period comparisons of CompareFilter, the user-picked CustomTimeRange of the report form
// with its check, and the range lists each report kind offers.
//
// All date-times are local wall-clock times. Windows are computed from the clock each time they
// are asked for; nothing is cached. Running windows ("last 24h", "last 7 days") subtract exact
// durations; windows that start on a day, a week, a month or a year are placed with calendar
// fields, so a daylight-saving change never moves "yesterday" or "this week" by a day or an hour.
// Weeks start on Monday. The resolution is the millisecond: a closed window ends at .999.

#include "core/app/Localization.h"
#include "core/model/Enums.h"
#include "core/model/ReportRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// ---- Clock ------------------------------------------------------------------------------------

// The present local date-time as the windows see it: the system clock unless a test installed
// another one.
QDateTime timeRangeNow();
// Installs the clock every window reads "now" from; an empty function restores the system clock.
void setTimeRangeClock(std::function<QDateTime()> clock);

// Installs a fixed or moving clock for the lifetime of the object, then restores the system clock.
class ScopedTimeRangeClock {
public:
    explicit ScopedTimeRangeClock(std::function<QDateTime()> clock) { setTimeRangeClock(std::move(clock)); }
    explicit ScopedTimeRangeClock(const QDateTime& fixed) : ScopedTimeRangeClock([fixed] { return fixed; }) {}
    ~ScopedTimeRangeClock() { setTimeRangeClock({}); }
    ScopedTimeRangeClock(const ScopedTimeRangeClock&) = delete;
    ScopedTimeRangeClock& operator=(const ScopedTimeRangeClock&) = delete;
};

// ---- Date helpers -----------------------------------------------------------------------------

// A local date-time built from calendar fields; out-of-range months and days roll over as in the
// Gregorian calendar (month 0 is December of the year before, day 0 the last day of the month
// before, 31 February is 2 or 3 March). A time inside a daylight-saving gap moves past the gap.
QDateTime calendarDateTime(int year, int month, int day, const QTime& time = QTime(0, 0));
// The same date at 23:59:59.999.
QDateTime endOfDay(const QDateTime& dateTime);
QDateTime endOfToday();
// The start of the mode's interval holding the date-time (hour: minutes and below cleared; day:
// start of day; month: the first; quarter, fiveMin, tenMin, halfHour: minute floored to 15, 5,
// 10, 30). Without a mode the date-time itself.
QDateTime truncateToTimeMode(const QDateTime& dateTime, std::optional<TimeMode> mode);

// ---- Presets ----------------------------------------------------------------------------------

// A window: no start means from the beginning, no end means up to the moment of the request.
struct TimeWindow {
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool operator==(const TimeWindow&) const = default;
};

// The window of a preset at the given moment, or at the clock's now.
TimeWindow presetWindow(AllFilterEnum preset, const QDateTime& now);
TimeWindow presetWindow(AllFilterEnum preset);
QString presetLabel(AllFilterEnum preset, const KVLocalizations& language);

// ---- Comparisons ------------------------------------------------------------------------------

QString compareLabel(CompareFilter comparison, const KVLocalizations& language);
AllFilterEnum compareCurrent(CompareFilter comparison);
AllFilterEnum comparePrevious(CompareFilter comparison);
// Moves a time of the previous period onto the current one: exact days for the day and week
// comparisons, one calendar month or year (other fields kept, rolling over) for the others.
QDateTime shiftForward(CompareFilter comparison, const QDateTime& dateTime);

// ---- Selectable ranges ------------------------------------------------------------------------

// One choice of a range list: a preset or a custom range.
class TimeRange {
public:
    virtual ~TimeRange() = default;
    virtual std::optional<QDateTime> start() const = 0;
    virtual std::optional<QDateTime> end() const = 0;
    virtual QString label(const KVLocalizations& language) const = 0;
    // The preset this range is, when it is one.
    virtual std::optional<AllFilterEnum> preset() const { return std::nullopt; }
};
using TimeRangeRef = std::shared_ptr<TimeRange>;

class PresetTimeRange final : public TimeRange {
public:
    explicit PresetTimeRange(AllFilterEnum preset) : m_preset(preset) {}
    std::optional<QDateTime> start() const override { return presetWindow(m_preset).start; }
    std::optional<QDateTime> end() const override { return presetWindow(m_preset).end; }
    QString label(const KVLocalizations& language) const override { return presetLabel(m_preset, language); }
    std::optional<AllFilterEnum> preset() const override { return m_preset; }

private:
    AllFilterEnum m_preset;
};


// ErrorTimeRange (core/model/Enums.h): none, invalid, maxRange, fromAfterMax, toAfterMax, fromAfterTo.
QString customRangeLabel(const KVLocalizations& language);

// First match wins: a missing bound → invalid; to before from → fromAfterTo; a span longer than
// maxSpanMs → maxRange (equal passes); from, then to, in a later accuracy step than maxEnd →
// fromAfterMax, toAfterMax; else none.
ErrorTimeRange checkTimeRange(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                              const QDateTime& maxEnd, qint64 maxSpanMs, TimeMode accuracy);

// A range the user picks at an accuracy (hour or day); the report form keeps the one selected
// and edits it in place.
class CustomTimeRange final : public TimeRange {
public:
    CustomTimeRange(TimeMode accuracy, qint64 maxSpanMs) : m_accuracy(accuracy), m_maxSpanMs(maxSpanMs) {}

    std::optional<QDateTime> start() const override { return m_from; }
    std::optional<QDateTime> end() const override { return m_to; }
    QString label(const KVLocalizations& language) const override { return customRangeLabel(language); }

    const std::optional<QDateTime>& from() const { return m_from; }
    const std::optional<QDateTime>& to() const { return m_to; }
    TimeMode accuracy() const { return m_accuracy; }
    qint64 maxSpanMs() const { return m_maxSpanMs; }

    // Store the picked value truncated to the accuracy, then run the change action.
    void setFrom(const QDateTime& dateTime);
    void setTo(const QDateTime& dateTime);
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    // Checked against the end of today at the moment of the call.
    ErrorTimeRange error() const;
    bool isValid() const { return error() == ErrorTimeRange::none; }
    // The message shown under the pickers; none while the range is valid or incomplete.
    std::optional<QString> errorText(const KVLocalizations& language) const;

private:
    std::optional<QDateTime> m_from;
    std::optional<QDateTime> m_to;
    TimeMode m_accuracy;
    qint64 m_maxSpanMs;
    std::function<void()> m_onChanged;
};

constexpr qint64 kOneDayMs = 86'400'000;

// The choices of the report form for a kind of report, a new CustomTimeRange last; empty for a
// monitoring report without a data type.
QList<TimeRangeRef> reportRangeChoices(ReportType type, std::optional<ReportDataType> dataType);
QList<TimeRangeRef> reportRangeChoices(const ReportConfig& config);
