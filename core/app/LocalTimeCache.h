#pragma once
// Local-time conversions of one long job (an export of a few hundred thousand rows). Every
// conversion by the system checks the time zone file again, which was most of what such a job
// cost; here each hour (of UTC) is converted once and the instants within it are derived from
// the hour's offset. An hour whose two ends have different offsets (a daylight-saving or other
// transition inside it) is converted instant by instant, so the results are what QDateTime gives.
// A cache keeps the offsets the zone had when it was asked: make one per job, keep none longer,
// so the client follows a change of the system's time zone.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <optional>

// The local date-time of a wall-clock date and time; a time that falls in a daylight-saving
// gap moves forward by the gap (02:30 on a spring-forward night → 03:30). Invalid for an
// invalid date or time.
QDateTime localDateTime(const QDate& date, const QTime& time);

class LocalTimeCache {
public:
    // Reads the system's time zone as it is now; the hours are then converted without reading
    // it again.
    LocalTimeCache();

    // The local wall-clock time of an instant, counted in milliseconds as if it were UTC (the
    // date and time QDateTime::toLocalTime() shows, without the zone).
    qint64 wallClockMSecs(qint64 utcMSecs);
    // Its date and time.
    std::pair<QDate, QTime> wallClock(const QDateTime& instant);
    // The instant of a local date and time as localDateTime() makes it (a time in a gap moves
    // forward by the gap); none for an invalid date or time.
    std::optional<qint64> instantMSecs(const QDate& date, const QTime& time);
    // That instant as a date-time in UTC (whose making converts nothing).
    QDateTime instant(const QDate& date, const QTime& time);

private:
    std::optional<qint64> offsetAtUtcHour(qint64 hour);

    // Hour index (milliseconds / 3,600,000) → wall clock − UTC in milliseconds at its start.
    QHash<qint64, std::optional<qint64>> m_utcHours;
};

// Milliseconds of a date and time counted as if they were UTC, and back.
qint64 wallClockMSecsOf(const QDate& date, const QTime& time);
std::pair<QDate, QTime> wallClockOf(qint64 wallClockMSecs);
