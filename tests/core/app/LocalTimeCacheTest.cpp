/*
 * Compares LocalTimeCache with QDateTime in both directions: from an instant to the wall clock,
 * and from a wall clock back to an instant. Each data row names a zone and a moment, and the test
 * walks the hours around that moment with one new cache, taking Qt::LocalTime conversions as the
 * reference. Mismatches are gathered in a list instead of ending the test at once, so a failure
 * shows up to ten of them together. Two smaller tests cover dates and times that do not exist and
 * the arithmetic between wall-clock milliseconds and a date with a time.
 */
#include "core/app/LocalTimeCache.h"
#include "core/model/ValueRecords.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// The cached local-time conversions give what QDateTime gives, instant by instant, around the
// transitions of zones that move by an hour, by half an hour, at midnight and by a whole day.
class LocalTimeCacheTest : public QObject {
    Q_OBJECT

    static QString wallText(qint64 wallMSecs) {
        // Wall-clock milliseconds count the shown date and time as if they were UTC, so they are
        // split here without applying any zone.
        const auto [date, time] = wallClockOf(wallMSecs);
        return date.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss.zzz"));
    }

private Q_SLOTS:
    void matchesQDateTimeAroundTransitions_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("transition");  // in UTC
        const auto utc = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); };
        QTest::newRow("Berlin spring forward") << QByteArray("Europe/Berlin") << utc(2025, 3, 30, 1, 0);
        QTest::newRow("Berlin fall back") << QByteArray("Europe/Berlin") << utc(2025, 10, 26, 1, 0);
        QTest::newRow("New York fall back") << QByteArray("America/New_York") << utc(2025, 11, 2, 6, 0);
        // At 04:00 UTC the clock goes from 00:00 to 01:00, so the day itself starts an hour late
        // and has no midnight.
        QTest::newRow("Santiago forward at midnight") << QByteArray("America/Santiago") << utc(2024, 9, 8, 4, 0);
        // At 03:00 UTC midnight becomes 23:00 of the day before, so the date goes back along with
        // the time.
        QTest::newRow("Santiago back at midnight") << QByteArray("America/Santiago") << utc(2025, 4, 6, 3, 0);
        QTest::newRow("Lord Howe half hour forward") << QByteArray("Australia/Lord_Howe") << utc(2024, 10, 5, 15, 30);
        QTest::newRow("Lord Howe half hour back") << QByteArray("Australia/Lord_Howe") << utc(2025, 4, 5, 15, 0);
        QTest::newRow("Kathmandu a quarter on") << QByteArray("Asia/Kathmandu") << utc(1985, 12, 31, 18, 30);
        // The clock goes from the end of 29 December straight to 31 December 00:00, so no instant
        // shows the 30th.
        QTest::newRow("Apia skips a day") << QByteArray("Pacific/Apia") << utc(2011, 12, 30, 10, 0);
        QTest::newRow("Tokyo, no transition") << QByteArray("Asia/Tokyo") << utc(2025, 3, 30, 1, 0);
    }
    void matchesQDateTimeAroundTransitions() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, transition);
        const LocalTimeZone local(zone.constData());
        LocalTimeCache cache;
        QStringList wrong;
        // Instants from three hours before to three hours after, at odd seconds and milliseconds,
        // and the transition's own millisecond and the one before it.
        const qint64 at = transition.toMSecsSinceEpoch();
        // The cache is asked right at the transition first and then three hours earlier, so its
        // answers must not depend on instants arriving in rising order.
        QList<qint64> instants{at - 1, at, at + 1};
        // The step is seven milliseconds short of a minute, so the seconds and milliseconds shift
        // from one instant to the next. The loop alone passes over the transition: its nearest
        // instants are 1,260 ms before and 58,733 ms after.
        for (qint64 t = at - 3 * 3'600'000; t <= at + 3 * 3'600'000; t += 59'993) instants << t;
        for (const qint64 t : instants) {
            const QDateTime expected = QDateTime::fromMSecsSinceEpoch(t, Qt::LocalTime);
            const qint64 got = cache.wallClockMSecs(t);
            if (got != wallClockMSecsOf(expected.date(), expected.time()))
                wrong << QStringLiteral("%1 shown as %2, not %3")
                             .arg(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODateWithMs), wallText(got),
                                  expected.toString(Qt::ISODateWithMs));
            const auto [date, time] = cache.wallClock(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC));
            if (date != expected.date() || time != expected.time())
                wrong << QStringLiteral("%1 has the wall clock %2").arg(t).arg(date.toString(Qt::ISODate) + time.toString());
        }
        // Wall-clock times from three hours before the local time just before the transition to
        // three hours after the one at it (a whole skipped day between them for Apia).
        const QDateTime before = QDateTime::fromMSecsSinceEpoch(at - 1, Qt::LocalTime);
        const QDateTime after = QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime);
        // After a fall back the later instant shows the earlier clock (Berlin in October goes from
        // 02:59:59.999 to 02:00), hence the minimum and maximum instead of before and after.
        const qint64 first = std::min(wallClockMSecsOf(before.date(), before.time()), wallClockMSecsOf(after.date(), after.time()));
        const qint64 last = std::max(wallClockMSecsOf(before.date(), before.time()), wallClockMSecsOf(after.date(), after.time()));
        QList<qint64> walls;
        for (qint64 w = first - 3 * 3'600'000; w <= last + 3 * 3'600'000; w += 60'000) walls << w << w + 29'993;
        // A time the zone shows twice (the hour after a fall back) names either instant: QDateTime
        // itself answers as the C library's last conversion leans. Both show the same wall clock.
        const auto shownAs = [](qint64 instant) {
            // Berlin shows 02:30 on 26 October 2025 at both 00:30 and 01:30 UTC. Mapping both
            // instants back to the wall clock makes either answer count as right.
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime);
            return wallClockMSecsOf(local.date(), local.time());
        };
        for (const qint64 w : walls) {
            const auto [date, time] = wallClockOf(w);
            const QDateTime expected = localDateTime(date, time);
            const std::optional<qint64> got = cache.instantMSecs(date, time);
            // Having no instant is an answer too: where the reference is invalid the cache must
            // return nothing, and where it is valid the cache must return something.
            const bool same = expected.isValid()
                                  ? got && (*got == expected.toMSecsSinceEpoch() || shownAs(*got) == shownAs(expected.toMSecsSinceEpoch()))
                                  : !got;
            if (!same)
                wrong << QStringLiteral("%1 is the instant %2, not %3")
                             .arg(wallText(w),
                                  got ? QDateTime::fromMSecsSinceEpoch(*got, Qt::UTC).toString(Qt::ISODateWithMs) : QStringLiteral("none"),
                                  expected.isValid() ? expected.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("none"));
            const QDateTime made = cache.instant(date, time);
            // The QDateTime form must be valid exactly when instantMSecs had a value, show the
            // same wall clock and be in UTC. The first comparison comes before the others, so made
            // is valid by the time its milliseconds are read.
            if (made.isValid() != got.has_value() || (got && (shownAs(made.toMSecsSinceEpoch()) != shownAs(*got) || made.timeSpec() != Qt::UTC)))
                wrong << QStringLiteral("%1 made %2").arg(wallText(w), made.toString(Qt::ISODateWithMs));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 10).join(u'\n')));
    }

    void invalidWallClockHasNoInstant() {
        LocalTimeCache cache;
        QCOMPARE(cache.instantMSecs(QDate(2025, 2, 30), QTime(1, 0)), std::nullopt);
        QCOMPARE(cache.instantMSecs(QDate(2025, 2, 1), QTime(24, 0)), std::nullopt);
        QVERIFY(!cache.instant(QDate(), QTime(1, 0)).isValid());
    }

    void wallClockMillisecondsRoundTrip_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("epoch") << QDate(1970, 1, 1) << QTime(0, 0);
        // This is -1 ms. Division that rounds toward zero would put it on day 0, so the split has
        // to round down to the day before.
        QTest::newRow("before the epoch") << QDate(1969, 12, 31) << QTime(23, 59, 59, 999);
        QTest::newRow("far before") << QDate(1601, 3, 1) << QTime(12, 30, 15, 7);
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QTime(6, 0);
    }
    void wallClockMillisecondsRoundTrip() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const qint64 ms = wallClockMSecsOf(date, time);
        // Checked against Qt's UTC reading as well as by the round trip, since equal and opposite
        // errors in the two functions would cancel out in the round trip alone.
        QCOMPARE(ms, QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(wallClockOf(ms), std::make_pair(date, time));
    }
};

KORVANA_TEST(LocalTimeCacheTest)
#include "LocalTimeCacheTest.moc"
