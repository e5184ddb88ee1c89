#include "core/app/LocalTimeCache.h"

#include <ctime>

namespace {
constexpr qint64 kHourMSecs = 3'600'000;
constexpr qint64 kDayMSecs = 24 * kHourMSecs;
constexpr qint64 kEpochJulianDay = 2'440'588;  // 1970-01-01

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The system's own conversions, as the cache's answers must match them.
std::optional<qint64> systemWallClockMSecs(qint64 utcMSecs) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::LocalTime);
    if (!local.isValid()) return std::nullopt;
    return wallClockMSecsOf(local.date(), local.time());
}

std::optional<qint64> systemInstantMSecs(const QDate& date, const QTime& time) {
    const QDateTime local = localDateTime(date, time);
    if (!local.isValid()) return std::nullopt;
    return local.toMSecsSinceEpoch();
}
}  // namespace

QDateTime localDateTime(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) return {};
    const QDateTime direct(date, time, Qt::LocalTime);
    if (direct.isValid()) return direct;
    return date.startOfDay().addMSecs(time.msecsSinceStartOfDay());
}

qint64 wallClockMSecsOf(const QDate& date, const QTime& time) {
    return (date.toJulianDay() - kEpochJulianDay) * kDayMSecs + time.msecsSinceStartOfDay();
}

std::pair<QDate, QTime> wallClockOf(qint64 wallClockMSecs) {
    const qint64 day = floorDiv(wallClockMSecs, kDayMSecs);
    return {QDate::fromJulianDay(day + kEpochJulianDay), QTime::fromMSecsSinceStartOfDay(int(wallClockMSecs - day * kDayMSecs))};
}

LocalTimeCache::LocalTimeCache() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

std::optional<qint64> LocalTimeCache::offsetAtUtcHour(qint64 hour) {
    const auto at = m_utcHours.constFind(hour);
    if (at != m_utcHours.constEnd()) return *at;
    // The system's conversion as QDateTime makes it, without its check of the zone file at
    // every call (the zone was read when the cache was made).
    const auto seconds = std::time_t(hour * (kHourMSecs / 1000));
    std::tm local{};
    std::optional<qint64> offset;
#ifdef _WIN32
    // No offset field in the C runtime's broken-down time: the local fields read as UTC are the
    // instant moved by the offset. Instants before 1970 have no local time there.
    if (localtime_s(&local, &seconds) == 0) {
        const std::time_t shifted = _mkgmtime(&local);
        if (shifted != std::time_t(-1)) offset = qint64(shifted - seconds) * 1000;
    }
#else
    if (localtime_r(&seconds, &local)) offset = qint64(local.tm_gmtoff) * 1000;
#endif
    m_utcHours.insert(hour, offset);
    return offset;
}

qint64 LocalTimeCache::wallClockMSecs(qint64 utcMSecs) {
    const qint64 hour = floorDiv(utcMSecs, kHourMSecs);
    const std::optional<qint64> start = offsetAtUtcHour(hour);
    if (start && start == offsetAtUtcHour(hour + 1)) return utcMSecs + *start;
    return systemWallClockMSecs(utcMSecs).value_or(utcMSecs);
}

std::pair<QDate, QTime> LocalTimeCache::wallClock(const QDateTime& instant) {
    // A local date-time holds its wall clock already (asking for its instant would convert).
    if (instant.timeSpec() == Qt::LocalTime) return {instant.date(), instant.time()};
    return wallClockOf(wallClockMSecs(instant.toMSecsSinceEpoch()));
}

std::optional<qint64> LocalTimeCache::instantMSecs(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const qint64 wall = wallClockMSecsOf(date, time);
    // The instant that shows this wall clock, found with the cached offsets: guessed with the
    // offset of the hour, then corrected once by the offset found there. A time the zone shows
    // twice gives one of its two instants (either shows the same); a time the zone skips has
    // none, and QDateTime's own rule places it.
    std::optional<qint64> offset = offsetAtUtcHour(floorDiv(wall, kHourMSecs));
    if (offset) {
        qint64 guess = wall - *offset;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const qint64 shown = wallClockMSecs(guess);
            if (shown == wall) return guess;
            guess += wall - shown;
        }
    }
    return systemInstantMSecs(date, time);
}

QDateTime LocalTimeCache::instant(const QDate& date, const QTime& time) {
    const std::optional<qint64> ms = instantMSecs(date, time);
    if (!ms) return {};
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}
