/*
 * Computes the time windows behind preset, comparison and custom ranges, with their labels, and
 * lists the ranges a report offers. Presets are resolved against timeRangeNow, which a clock set
 * through setTimeRangeClock can replace, and their calendar steps go through calendarDateTime,
 * which accepts months and days out of range. A comparison pairs a current with a previous preset,
 * and shiftForward carries a time from the previous window into the current one. A custom range
 * stores its bounds even when they do not fit together; checkTimeRange judges them when asked.
 */
#include "charts/TimeRanges.h"

#include "core/model/AppConfig.h"
#include "core/model/ValueRecords.h"

#include <QDate>
#include <QTime>

#include <cmath>

// ---- Clock ------------------------------------------------------------------------------------

namespace {
// The static local is created on first use, so it is ready even if another static initializer asks
// for the time. While it is empty, timeRangeNow reads the system clock.
std::function<QDateTime()>& installedClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

constexpr qint64 kOneWeekMs = 7 * kOneDayMs;
// Ends of closed ranges are inclusive, so a day ends at its last millisecond rather than at the
// next midnight.
const QTime kLastMillisecond(23, 59, 59, 999);
}  // namespace

QDateTime timeRangeNow() {
    const auto& clock = installedClock();
    return clock ? clock().toLocalTime() : QDateTime::currentDateTime();
}

// An empty function brings the system clock back.
void setTimeRangeClock(std::function<QDateTime()> clock) { installedClock() = std::move(clock); }

// ---- Date helpers -----------------------------------------------------------------------------

QDateTime calendarDateTime(int year, int month, int day, const QTime& time) {
    // Counts on from 1 January, so values out of range roll over: month 13 of 2023 is January
    // 2024, month 0 is December of the year before, and day 0 of March 2024 is 29 February. The
    // month is added while the day is still 1, so addMonths has no day to shorten.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    return localDateTime(date, time);
}

namespace {
// The same date-time in another year, other fields kept (29 February rolls to 1 March).
QDateTime withYearOffset(const QDateTime& t, int years) {
    const QDate d = t.date();
    return calendarDateTime(d.year() + years, d.month(), d.day(), t.time());
}

QDateTime startOfDate(const QDate& date) { return localDateTime(date, QTime(0, 0)); }

// dayOfWeek runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 2 days, a Sunday 6.
QDate mondayOf(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }
}  // namespace

// Converted to local time before the date is taken, since the same instant can fall on another
// date in UTC.
QDateTime endOfDay(const QDateTime& dateTime) { return localDateTime(dateTime.toLocalTime().date(), kLastMillisecond); }

QDateTime endOfToday() { return endOfDay(timeRangeNow()); }

QDateTime truncateToTimeMode(const QDateTime& dateTime, std::optional<TimeMode> mode) {
    // Without a mode the time stays exact, to the millisecond.
    if (!mode) return dateTime;
    return startOfStep(dateTime, *mode);
}

// ---- Presets ----------------------------------------------------------------------------------

TimeWindow presetWindow(AllFilterEnum preset, const QDateTime& nowArg) {
    // Day, week, month and year presets are cut at local dates, so now must be local before its
    // date is read. In the returned window, a bound left empty is open.
    const QDateTime now = nowArg.toLocalTime();
    const QDate today = now.date();
    switch (preset) {
    case AllFilterEnum::latest:
        return {};
    case AllFilterEnum::lastHour:
        // Presets counted back from now subtract a fixed number of milliseconds and keep the time
        // of day in play, whereas today, thisWeek and the like begin at a midnight.
        return {now.addMSecs(-3'600'000), std::nullopt};
    case AllFilterEnum::today:
        return {startOfDate(today), std::nullopt};
    case AllFilterEnum::last24h:
        return {now.addMSecs(-kOneDayMs), std::nullopt};
    case AllFilterEnum::last3d:
        return {now.addMSecs(-3 * kOneDayMs), std::nullopt};
    case AllFilterEnum::thisWeek:
        return {startOfDate(mondayOf(today)), std::nullopt};
    case AllFilterEnum::last7d:
        return {now.addMSecs(-kOneWeekMs), std::nullopt};
    case AllFilterEnum::thisMonth:
        return {calendarDateTime(today.year(), today.month(), 1), std::nullopt};
    case AllFilterEnum::last30d:
        return {now.addMSecs(-30 * kOneDayMs), std::nullopt};
    case AllFilterEnum::last90d:
        return {now.addMSecs(-90 * kOneDayMs), std::nullopt};
    case AllFilterEnum::thisYear:
        return {calendarDateTime(today.year(), 1, 1), std::nullopt};
    case AllFilterEnum::last12m:
        // Goes back by the calendar and not by 365 days: 15 March 2024 10:00 gives 15 March 2023
        // 10:00, 366 days earlier.
        return {withYearOffset(now, -1), std::nullopt};
    case AllFilterEnum::yesterday: {
        const QDate day = today.addDays(-1);
        return {startOfDate(day), localDateTime(day, kLastMillisecond)};
    }
    case AllFilterEnum::lastWeek: {
        // On Wednesday 15 May 2024, seven days back is 8 May, whose Monday is 6 May. The window
        // ends 1 ms before Monday 13 May, so it does not overlap thisWeek.
        const QDate monday = mondayOf(today.addDays(-7));
        return {startOfDate(monday), startOfDate(monday.addDays(7)).addMSecs(-1)};
    }
    case AllFilterEnum::lastMonth: {
        // In January the month becomes 0, which calendarDateTime turns into December of the year
        // before.
        const QDateTime start = calendarDateTime(today.year(), today.month() - 1, 1);
        const QDate first = start.date();
        // Day 0 of the following month is the last day of this one, whatever its length. For a
        // start of 1 December 2023 that is day 0 of month 13: 31 December 2023. Year and month
        // come from the start, as it may lie in another year than today.
        return {start, calendarDateTime(first.year(), first.month() + 1, 0, kLastMillisecond)};
    }
    case AllFilterEnum::lastYear:
        return {calendarDateTime(today.year() - 1, 1, 1), calendarDateTime(today.year() - 1, 12, 31, kLastMillisecond)};
    case AllFilterEnum::sameDayLastWeek: {
        const QDate day = today.addDays(-7);
        return {startOfDate(day), localDateTime(day, kLastMillisecond)};
    }
    case AllFilterEnum::previous24h: {
        // Spans 48 to 24 hours before now, so its end is the very start of last24h for the same
        // now. previous7d meets last7d in the same way.
        const QDateTime start = now.addMSecs(-2 * kOneDayMs);
        return {start, start.addMSecs(kOneDayMs)};
    }
    case AllFilterEnum::previous7d: {
        const QDateTime start = now.addMSecs(-2 * kOneWeekMs);
        return {start, start.addMSecs(kOneWeekMs)};
    }
    case AllFilterEnum::previous12m: {
        const QDateTime start = withYearOffset(withYearOffset(now, -1), -1);
        // The end is counted from the start, so it meets the start of last12m: for 29 February
        // 2024 the window goes from 1 March 2022 to 1 March 2023, and last12m also begins on 1
        // March 2023.
        return {start, withYearOffset(start, 1)};
    }
    }
    // A value without a case gets a window open on both sides, the same as latest.
    return {};
}

// Reads the clock once, so both bounds of a window come from the same moment. Windows of two
// separate calls can differ by the time between them; pass now explicitly where they must meet
// exactly.
TimeWindow presetWindow(AllFilterEnum preset) { return presetWindow(preset, timeRangeNow()); }

QString presetLabel(AllFilterEnum preset, const KVLocalizations& language) {
    // The argument order is Chinese, Vietnamese, English, here and in the table of comparisons;
    // localText picks one by language.
    const auto t = [&](const char16_t* zh, const char16_t* vi, const char16_t* en) {
        return localText(language, QString::fromUtf16(zh), QString::fromUtf16(vi), QString::fromUtf16(en));
    };
    switch (preset) {
    case AllFilterEnum::latest: return t(u"最新", u"Mới nhất", u"Latest");
    case AllFilterEnum::lastHour: return t(u"過去1小時", u"Giờ trước", u"Last hour");
    case AllFilterEnum::today: return t(u"今天", u"Hôm nay", u"Today");
    case AllFilterEnum::last24h: return t(u"過去24小時", u"24 giờ qua", u"Last 24h");
    case AllFilterEnum::last3d: return t(u"過去3天", u"3 ngày qua", u"Last 3 days");
    case AllFilterEnum::thisWeek: return t(u"本週", u"Tuần này", u"This week");
    case AllFilterEnum::last7d: return t(u"過去7天", u"7 ngày qua", u"Last 7 days");
    case AllFilterEnum::thisMonth: return t(u"本月", u"Tháng này", u"This month");
    case AllFilterEnum::last30d: return t(u"過去30天", u"30 ngày qua", u"Last 30 days");
    case AllFilterEnum::last90d: return t(u"過去90天", u"90 ngày qua", u"Last 90 days");
    case AllFilterEnum::thisYear: return t(u"今年", u"Năm nay", u"This year");
    case AllFilterEnum::last12m: return t(u"過去12個月", u"12 tháng qua", u"Last 12 months");
    case AllFilterEnum::yesterday: return t(u"昨天", u"Hôm qua", u"Yesterday");
    case AllFilterEnum::lastWeek: return t(u"上週", u"Tuần trước", u"Last week");
    case AllFilterEnum::lastMonth: return t(u"上個月", u"Tháng trước", u"Last month");
    case AllFilterEnum::lastYear: return t(u"去年", u"Năm trước", u"Last year");
    case AllFilterEnum::sameDayLastWeek: return t(u"上週同一天", u"Cùng ngày tuần trước", u"Same day last week");
    case AllFilterEnum::previous24h: return t(u"前24小時", u"24 giờ trước", u"Previous 24 hours");
    case AllFilterEnum::previous7d: return t(u"前7天", u"7 ngày trước", u"Previous 7 days");
    case AllFilterEnum::previous12m: return t(u"前12個月", u"12 tháng trước", u"Previous 12 months");
    }
    return {};
}

// ---- Comparisons ------------------------------------------------------------------------------

namespace {
// One row per comparison: the two presets whose windows are compared and the label in three
// languages.
struct Comparison {
    AllFilterEnum current;
    AllFilterEnum previous;
    const char16_t* zh;
    const char16_t* vi;
    const char16_t* en;
};

const Comparison& comparisonOf(CompareFilter c) {
    // The numeric value of a CompareFilter is the row index, so the rows must stand in the order
    // of the enum. A new enumerator needs its row at the same position, or later comparisons would
    // take the presets and labels of their neighbours.
    static const Comparison table[] = {
        {AllFilterEnum::today, AllFilterEnum::yesterday, u"今天與昨天相比", u"Hôm nay so với hôm qua", u"Today over yesterday"},
        {AllFilterEnum::today, AllFilterEnum::sameDayLastWeek, u"今天與上週同一天相比", u"Hôm nay so với cùng ngày tuần trước",
         u"Today over same day last week"},
        {AllFilterEnum::last24h, AllFilterEnum::previous24h, u"過去24小時與前24小時相比", u"24 giờ qua so với 24 giờ trước",
         u"Last 24 hours over previous 24 hours"},
        {AllFilterEnum::thisWeek, AllFilterEnum::lastWeek, u"本週與上週相比", u"Tuần này so với tuần trước", u"This week over last week"},
        {AllFilterEnum::last7d, AllFilterEnum::previous7d, u"過去7天與前7天相比", u"7 ngày qua so với 7 ngày trước",
         u"Last 7 days over previous 7 days"},
        {AllFilterEnum::thisMonth, AllFilterEnum::lastMonth, u"本月與上個月相比", u"Tháng này so với tháng trước",
         u"This month over last month"},
        {AllFilterEnum::thisYear, AllFilterEnum::lastYear, u"今年與去年相比", u"Năm nay so với năm trước", u"This year over last year"},
        {AllFilterEnum::last12m, AllFilterEnum::previous12m, u"過去12個月與前12個月相比", u"12 tháng qua so với 12 tháng trước",
         u"Last 12 months over previous 12 months"},
    };
    // There is no range check: the value must be one of the enumerators that have a row. The
    // reference stays valid, as the table is static.
    return table[static_cast<int>(c)];
}
}  // namespace

QString compareLabel(CompareFilter comparison, const KVLocalizations& language) {
    const Comparison& c = comparisonOf(comparison);
    return localText(language, QString::fromUtf16(c.zh), QString::fromUtf16(c.vi), QString::fromUtf16(c.en));
}

AllFilterEnum compareCurrent(CompareFilter comparison) { return comparisonOf(comparison).current; }
AllFilterEnum comparePrevious(CompareFilter comparison) { return comparisonOf(comparison).previous; }

// Maps a time of the previous window to its counterpart in the current one, for instance yesterday
// 10:00 to today 10:00. The offset has to match the pair of presets in comparisonOf, so a change
// to one calls for a change to the other.
QDateTime shiftForward(CompareFilter comparison, const QDateTime& dateTime) {
    const QDateTime t = dateTime.toLocalTime();
    switch (comparison) {
    case CompareFilter::todayOverYesterday:
    case CompareFilter::last24hOverPrevious24h:
        return t.addMSecs(kOneDayMs);
    case CompareFilter::todayOverSameDayLastWeek:
    case CompareFilter::thisWeekOverLastWeek:
    case CompareFilter::last7dOverPrevious7d:
        return t.addMSecs(kOneWeekMs);
    case CompareFilter::thisMonthOverLastMonth:
        // Keeps day and time while the month goes up by one; December becomes month 13 and rolls
        // into January. A day the next month lacks rolls on too: 31 January 2024 becomes 2 March
        // 2024.
        return calendarDateTime(t.date().year(), t.date().month() + 1, t.date().day(), t.time());
    case CompareFilter::thisYearOverLastYear:
    case CompareFilter::last12mOverPrevious12m:
        return withYearOffset(t, 1);
    }
    return t;
}

// ---- Custom ranges ----------------------------------------------------------------------------

QString customRangeLabel(const KVLocalizations& language) {
    return localText(language, QStringLiteral("自定義範圍"), QStringLiteral("Phạm vi tùy chỉnh"), QStringLiteral("Custom range"));
}

// Returns the first problem found, so the order of the tests decides which one is reported: a
// start after both the end and the maximum counts as fromAfterTo. The limits are inclusive: equal
// bounds pass, and so does a span of exactly maxSpanMs, while 1 ms more gives maxRange.
ErrorTimeRange checkTimeRange(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to,
                              const QDateTime& maxEnd, qint64 maxSpanMs, TimeMode accuracy) {
    if (!from || !to || !from->isValid() || !to->isValid()) return ErrorTimeRange::invalid;
    // The comparison with the maximum uses keys packed at the accuracy, while order and span below
    // are measured in milliseconds.
    const qint64 fromKey = packTimeKey(*from, accuracy);
    const qint64 toKey = packTimeKey(*to, accuracy);
    const qint64 maxKey = packTimeKey(maxEnd, accuracy);
    const qint64 span = to->toMSecsSinceEpoch() - from->toMSecsSinceEpoch();
    if (span < 0) return ErrorTimeRange::fromAfterTo;
    if (span > maxSpanMs) return ErrorTimeRange::maxRange;
    if (fromKey > maxKey) return ErrorTimeRange::fromAfterMax;
    if (toKey > maxKey) return ErrorTimeRange::toAfterMax;
    return ErrorTimeRange::none;
}

// Stores the start of the step at the range's accuracy and then notifies. The bounds are not
// checked against each other here, so one can be set before the other fits; error() tells whether
// the pair is usable.
void CustomTimeRange::setFrom(const QDateTime& dateTime) {
    m_from = truncateToTimeMode(dateTime, m_accuracy);
    if (m_onChanged) m_onChanged();
}

void CustomTimeRange::setTo(const QDateTime& dateTime) {
    m_to = truncateToTimeMode(dateTime, m_accuracy);
    // Called after the bound is stored, so a listener already reads the new value.
    if (m_onChanged) m_onChanged();
}

// Evaluated at every call, as the latest allowed day moves on at midnight. Today counts in full,
// including its hours still to come.
ErrorTimeRange CustomTimeRange::error() const { return checkTimeRange(m_from, m_to, endOfToday(), m_maxSpanMs, m_accuracy); }

std::optional<QString> CustomTimeRange::errorText(const KVLocalizations& language) const {
    // The second argument may also be a word: for fromAfterTo it is the lowercase toWord, which
    // gives "From must not after to" in English.
    const auto mustNotAfter = [&](const QString& word, const QString& date) {
        return localText(language, word + QStringLiteral("不能在") + date + QStringLiteral("之後"),
                         word + QStringLiteral(" không được sau ") + date, word + QStringLiteral(" must not after ") + date);
    };
    const QString fromWord = localText(language, QStringLiteral("來自"), QStringLiteral("Từ"), QStringLiteral("From"));
    const QString toWord = localText(language, QStringLiteral("至"), QStringLiteral("Đến"), QStringLiteral("To"));
    switch (error()) {
    case ErrorTimeRange::none:
    case ErrorTimeRange::invalid:
        // Incomplete bounds give no text either, so an empty result does not mean the range is
        // valid; ask error() for that.
        return std::nullopt;
    case ErrorTimeRange::fromAfterMax:
        return mustNotAfter(fromWord, formatDate(endOfToday()));
    case ErrorTimeRange::toAfterMax:
        return mustNotAfter(toWord, formatDate(endOfToday()));
    case ErrorTimeRange::fromAfterTo:
        return mustNotAfter(fromWord, toWord.toLower());
    case ErrorTimeRange::maxRange: {
        // Turns the limit into whole days for the message: 31 * kOneDayMs reads as 31.
        const QString days = QString::number(std::llround(double(m_maxSpanMs) / double(kOneDayMs)));
        return localText(language, QStringLiteral("僅支援") + days + QStringLiteral("天內的數據"),
                         QStringLiteral("Chỉ hỗ trợ dữ liệu trong ") + days + QStringLiteral(" ngày"),
                         QStringLiteral("Only support data in ") + days + QStringLiteral(" days"));
    }
    }
    return std::nullopt;
}

// ---- Report range lists -----------------------------------------------------------------------

QList<TimeRangeRef> reportRangeChoices(ReportType type, std::optional<ReportDataType> dataType) {
    using P = AllFilterEnum;
    constexpr qint64 k31Days = 31 * kOneDayMs;
    constexpr qint64 k365Days = 365 * kOneDayMs;
    QList<AllFilterEnum> presets;
    // Accuracy and span apply only to the custom range at the end of the list. These defaults,
    // hours and 31 days, hold unless a case below overrides them.
    TimeMode accuracy = TimeMode::hour;
    qint64 maxSpan = k31Days;
    switch (type) {
    case ReportType::usage:
        presets = {P::today, P::last24h, P::yesterday, P::thisWeek, P::last7d, P::lastWeek, P::thisMonth, P::last30d, P::lastMonth};
        maxSpan = k365Days;
        break;
    case ReportType::cost:
        presets = {P::today, P::last24h, P::yesterday, P::thisWeek, P::last7d, P::lastWeek, P::thisMonth, P::last30d, P::lastMonth};
        break;
    case ReportType::param:
        // A param report without a data type gets no choices at all, not even the custom range.
        if (!dataType) return {};
        if (*dataType == ReportDataType::details) {
            presets = {P::today, P::last24h, P::yesterday, P::thisWeek, P::last7d, P::thisMonth, P::last30d, P::lastMonth};
        } else {
            presets = {P::today, P::yesterday, P::thisWeek, P::last7d, P::thisMonth, P::last30d, P::lastMonth, P::last90d};
            // Data types other than details work in whole days and may span 365 of them.
            accuracy = TimeMode::day;
            maxSpan = k365Days;
        }
        break;
    }
    QList<TimeRangeRef> choices;
    // The ranges are new objects at each call, and the custom one starts without the bounds of an
    // earlier list. Keep the returned list for as long as a selection in it matters.
    for (AllFilterEnum preset : presets) choices.push_back(std::make_shared<PresetTimeRange>(preset));
    choices.push_back(std::make_shared<CustomTimeRange>(accuracy, maxSpan));
    return choices;
}

QList<TimeRangeRef> reportRangeChoices(const ReportConfig& config) {
    std::optional<ReportDataType> dataType;
    // Only a monitoring configuration carries a data type; for other kinds it stays empty, which
    // matters only to the param case.
    if (const auto* monitoring = std::get_if<MonitoringReportConfig>(&config)) dataType = monitoring->dataType;
    return reportRangeChoices(reportTypeOf(config), dataType);
}
