/*
 * Parses, formats and places recurring time windows, and adds currency signs to amounts. Parsing
 * checks a text against strict patterns and keeps the boundaries as text, so an expression holds
 * no date until it is asked about a reference time. boundaryOn then puts one boundary on the
 * calendar, currentPeriodStart and currentPeriodEnd build on it, and currentLength subtracts the
 * two. Formatting goes the other way, from date-times to text.
 */
#include "core/model/PeriodExpression.h"

#include "core/app/Formatting.h"
#include "core/app/Log.h"
#include "core/model/ValueRecords.h"

#include <QRegularExpression>

#include <array>
#include <stdexcept>

namespace {
// Monday first, so that index plus one equals the number QDate::dayOfWeek returns.
constexpr std::array<const char*, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The patterns must match the whole text: "$" alone would also accept a trailing line feed.
const QRegularExpression& dailyPattern() {
    // Built on the first call and reused. Hours and minutes need two digits, so "Daily 8:00-17:30"
    // fails. The order of the two times is not checked: "Daily 22:00-06:00" matches and runs past
    // midnight.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("Daily (0[0-9]|1[0-9]|2[0-3]):[0-5][0-9]-(0[0-9]|1[0-9]|2[0-3]):[0-5][0-9]")));
    return re;
}

const QRegularExpression& weeklyPattern() {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        "Weekly (Sun|Mon|Tue|Wed|Thu|Fri|Sat)\\|(0[0-9]|1[0-9]|2[0-3]):[0-5][0-9]-"
        "(Sun|Mon|Tue|Wed|Thu|Fri|Sat)\\|(0[0-9]|1[0-9]|2[0-3]):[0-5][0-9]")));
    return re;
}

// The local date-time of a time of day "HH:mm" on a date.
std::optional<QDateTime> atTimeOfDay(const QDate& date, const QString& hhmm) {
    const QTime time = QTime::fromString(hhmm, QStringLiteral("HH:mm"));
    const QDateTime result = localDateTime(date, time);
    if (!result.isValid()) return std::nullopt;
    return result;
}

// The local time of day and weekday of a date-time, whatever zone it was given in.
QString timeOfDay(const QDateTime& t) { return t.toLocalTime().time().toString(QStringLiteral("HH:mm")); }
// The date must be converted as well as the time: Sunday 23:30 UTC is already Monday 06:30 at
// UTC+7.
QString weekdayOf(const QDateTime& t) { return weekdayName(t.toLocalTime().date().dayOfWeek()); }
}  // namespace

// The comparison is case-sensitive, so "mon" throws.
int weekdayNumber(const QString& name) {
    for (int i = 0; i < 7; ++i)
        if (name == QLatin1String(kWeekdays[i])) return i + 1;
    throw std::invalid_argument("Unknown weekday " + name.toStdString());
}

QString weekdayName(int number) {
    // Guards the array index. An invalid date has day number 0 and ends up here too.
    if (number < 1 || number > 7) throw std::invalid_argument("Unknown weekday number " + std::to_string(number));
    return QLatin1String(kWeekdays[number - 1]);
}

std::optional<QDateTime> PeriodExpression::boundaryOn(const QDateTime& reference, const QString& boundary) const {
    const QDate day = reference.toLocalTime().date();
    switch (kind) {
    case TimeRangeMode::daily: return atTimeOfDay(day, boundary);
    case TimeRangeMode::weekly: {
        // The part before the bar picks the day, the part after it the time. From a Wednesday (3),
        // "Mon" (1) moves back two days and "Sun" (7) forward four, so the result stays in the
        // same Monday-based week.
        const qsizetype bar = boundary.indexOf(u'|');
        if (bar < 0) return std::nullopt;
        // Calendar days, so that a daylight-saving change in between keeps the weekday.
        const QDate onWeekday = day.addDays(weekdayNumber(boundary.left(bar)) - day.dayOfWeek());
        return atTimeOfDay(onWeekday, boundary.mid(bar + 1));
    }
    case TimeRangeMode::none:
    case TimeRangeMode::hourly: break;
    }
    return std::nullopt;
}

// The start may lie after the reference: at 01:00, "Daily 22:00-06:00" gives 22:00 of that same
// day, not of the day before.
std::optional<QDateTime> PeriodExpression::currentPeriodStart(const QDateTime& reference) const {
    switch (kind) {
    case TimeRangeMode::hourly: return startOfStep(reference, TimeMode::hour);
    case TimeRangeMode::daily:
    case TimeRangeMode::weekly: return start ? boundaryOn(reference, *start) : std::nullopt;
    case TimeRangeMode::none: break;
    }
    return std::nullopt;
}

std::optional<QDateTime> PeriodExpression::currentPeriodEnd(const QDateTime& reference) const {
    switch (kind) {
    case TimeRangeMode::hourly: return startOfStep(reference, TimeMode::hour).addSecs(3600);
    case TimeRangeMode::daily:
    case TimeRangeMode::weekly: {
        const auto s = currentPeriodStart(reference);
        const auto e = end ? boundaryOn(reference, *end) : std::nullopt;
        if (!s || !e) return std::nullopt;
        // For "Daily 22:00-06:00" the end falls before the start and moves to 06:00 the next day.
        // Equal boundaries also move, giving a full day. "Weekly Fri|18:00-Mon|08:00" ends on the
        // following Monday, 62 hours later without a clock change.
        if (*e > *s) return e;
        // The next day or week on the calendar: same wall-clock time across daylight saving.
        return localDateTime(e->date().addDays(kind == TimeRangeMode::daily ? 1 : 7), e->time());
    }
    case TimeRangeMode::none: break;
    }
    return std::nullopt;
}

std::optional<qint64> PeriodExpression::currentLength(const QDateTime& reference) const {
    const auto s = currentPeriodStart(reference);
    const auto e = currentPeriodEnd(reference);
    if (!s || !e) return std::nullopt;
    // Elapsed time, not wall-clock difference: "Daily 08:00-17:30" gives 34,200,000 ms, but a
    // window spanning a daylight-saving change comes out shorter or longer.
    return e->toMSecsSinceEpoch() - s->toMSecsSinceEpoch();
}

std::optional<PeriodExpression> parsePeriodExpression(const QString& text) {
    try {
        if (text == u"None") return PeriodExpression{TimeRangeMode::none, std::nullopt, std::nullopt};
        if (text == u"Hourly") return PeriodExpression{TimeRangeMode::hourly, std::nullopt, std::nullopt};
        const bool daily = dailyPattern().match(text).hasMatch();
        const bool weekly = !daily && weeklyPattern().match(text).hasMatch();
        if (!daily && !weekly) {
            writeLog(QStringLiteral("Invalid expression: ") + text);
            return std::nullopt;
        }
        // The patterns allow one space and one hyphen, so "Weekly Mon|08:00-Fri|18:00" splits into
        // "Mon|08:00" and "Fri|18:00", the form boundaryOn expects.
        const QStringList window = text.split(u' ').value(1).split(u'-');
        if (window.size() != 2) throw std::runtime_error("bad window");
        return PeriodExpression{daily ? TimeRangeMode::daily : TimeRangeMode::weekly, window[0], window[1]};
    } catch (const std::exception&) {
        writeLog(QStringLiteral("Parse expression failed: ") + text);
        return std::nullopt;
    }
}

std::optional<QString> formatPeriodExpression(const std::optional<QDateTime>& start, TimeRangeMode kind,
                                              const std::optional<QDateTime>& end) {
    switch (kind) {
    case TimeRangeMode::none: return QStringLiteral("None");
    case TimeRangeMode::hourly: return QStringLiteral("Hourly");
    // The dates are dropped, so Monday 22:00 to Tuesday 06:00 becomes "Daily 22:00-06:00".
    case TimeRangeMode::daily:
        if (!start || !end) return std::nullopt;
        return QStringLiteral("Daily ") + timeOfDay(*start) + u'-' + timeOfDay(*end);
    case TimeRangeMode::weekly: {
        if (!start || !end) return std::nullopt;
        const auto boundary = [](const QDateTime& t) { return weekdayOf(t) + u'|' + timeOfDay(t); };
        return QStringLiteral("Weekly ") + boundary(*start) + u'-' + boundary(*end);
    }
    }
    return std::nullopt;
}

// The amount is joined as it stands, without grouping or rounding: "1200" in vnd gives "1200₫",
// and "-5" in usd gives "$-5".
QString formatCurrencyAmount(Currency currency, const QString& amount) {
    switch (currency) {
    case Currency::usd: return u'$' + amount;
    case Currency::eur: return QStringLiteral("€") + amount;
    case Currency::pound: return QStringLiteral("£") + amount;
    case Currency::vnd: return amount + QStringLiteral("₫");
    }
    return amount;
}

QString formatCurrencyAmount(Currency currency, double amount) {
    return formatCurrencyAmount(currency, shortestRealText(amount));
}
