/*
 * Checks the decimal time keys that stand for a month, day, hour or shorter step: unpacking a key
 * to a local date-time, packing a date-time into a key, widening keys to minute precision so that
 * modes can be compared, and rounding a time to its step. The record tests then show how live and
 * aggregated values use their stamps. Expected values depend on the local zone, which initTestCase
 * sets before the first test and cleanupTestCase releases after the last.
 */
#include "core/model/ValueRecords.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>

// Packed time keys of aggregated values, in a zone with daylight saving (Europe/Berlin).
class TimeKeyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;

    // Builds the time in the process's local zone, so it gives the expected instants only while
    // m_zone is held.
    static QDateTime local(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }
    // Puts the UTC offset after the wall time so that a row also pins down which side of a clock
    // change was chosen. The division keeps whole hours, enough for Berlin's +1 and +2. An absent
    // time becomes "none", which lets rejected keys share the column with valid ones.
    static QString text(const std::optional<QDateTime>& t) {
        return t ? t->toString(Qt::ISODate) + QStringLiteral(" +") + QString::number(t->offsetFromUtc() / 3600)
                 : QStringLiteral("none");
    }

private Q_SLOTS:
    // Qt Test calls this by name before the first test function.
    void initTestCase() { m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin"); }
    void cleanupTestCase() { m_zone.reset(); }

    void unpacksKeys_data() {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<TimeMode>("mode");
        QTest::addColumn<QString>("expected");
        // The digits are read in pairs from the right below the year: 202505 is year 2025, month
        // 05. The parts a mode leaves out take their first value, here day 1 at midnight.
        QTest::newRow("month") << qint64(202505) << TimeMode::month << "2025-05-01T00:00:00 +2";
        QTest::newRow("day") << qint64(20250105) << TimeMode::day << "2025-01-05T00:00:00 +1";
        QTest::newRow("hour") << qint64(2025050509) << TimeMode::hour << "2025-05-05T09:00:00 +2";
        QTest::newRow("quarter") << qint64(202505050945) << TimeMode::quarter << "2025-05-05T09:45:00 +2";
        QTest::newRow("halfHour") << qint64(202512312330) << TimeMode::halfHour << "2025-12-31T23:30:00 +1";
        // Clocks go back at 03:00 on this date, so its midnight is still in summer time, +2.
        QTest::newRow("day after fall-back") << qint64(20251026) << TimeMode::day << "2025-10-26T00:00:00 +2";
        QTest::newRow("hour after spring-forward") << qint64(2025033003) << TimeMode::hour << "2025-03-30T03:00:00 +2";
        // Clocks jump from 02:00 to 03:00 on 30 March 2025, so this hour does not exist. The key
        // is not rejected but gives 03:00, the same instant as the key ending in 03 in the row
        // above.
        QTest::newRow("hour inside the spring gap") << qint64(2025033002) << TimeMode::hour << "2025-03-30T03:00:00 +2";
        // From here on the keys name no time and must give an empty optional, not a date rolled
        // over into the next day or month.
        QTest::newRow("zero") << qint64(0) << TimeMode::day << "none";
        QTest::newRow("negative") << qint64(-20250505) << TimeMode::day << "none";
        QTest::newRow("no such day") << qint64(20250231) << TimeMode::day << "none";
        QTest::newRow("hour 24") << qint64(2025050524) << TimeMode::hour << "none";
        QTest::newRow("month 13") << qint64(202513) << TimeMode::month << "none";
        QTest::newRow("minute 60") << qint64(202505050960) << TimeMode::fiveMin << "none";
        // The largest qint64 is 9223372036854775807. Split as a month key it ends in 07, a valid
        // month, so it has to be refused for its year, 92233720368547758, which does not fit an
        // int.
        QTest::newRow("huge year") << std::numeric_limits<qint64>::max() << TimeMode::month << "none";
    }
    void unpacksKeys() {
        QFETCH(qint64, key);
        QFETCH(TimeMode, mode);
        QFETCH(QString, expected);
        QCOMPARE(text(timeKeyToDateTime(key, mode)), expected);
    }

    // The rows share the time 09:59, whose minute rounds down differently for each of the short
    // steps: 45 for quarter, 55 for fiveMin, 50 for tenMin and 30 for halfHour. A mix-up of step
    // lengths therefore shows.
    void packsKeys_data() {
        QTest::addColumn<TimeMode>("mode");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("month") << TimeMode::month << qint64(202505);
        QTest::newRow("day") << TimeMode::day << qint64(20250505);
        QTest::newRow("hour") << TimeMode::hour << qint64(2025050509);
        QTest::newRow("quarter") << TimeMode::quarter << qint64(202505050945);
        QTest::newRow("fiveMin") << TimeMode::fiveMin << qint64(202505050955);
        QTest::newRow("tenMin") << TimeMode::tenMin << qint64(202505050950);
        QTest::newRow("halfHour") << TimeMode::halfHour << qint64(202505050930);
    }
    void packsKeys() {
        QFETCH(TimeMode, mode);
        QFETCH(qint64, expected);
        // On this date 09:59 in Berlin is 07:59 UTC. Packing the UTC fields directly would give
        // 2025050507 for the hour row where 2025050509 is expected.
        QCOMPARE(packTimeKey(local(2025, 5, 5, 9, 59), mode), expected);
        // A UTC date-time is packed by its local wall clock.
        QCOMPARE(packTimeKey(local(2025, 5, 5, 9, 59).toUTC(), mode), expected);
    }

    // Keys of every mode widened to the minute order as the times they name; equal widened keys
    // name one time.
    void minuteKeysOrderAsTheirTimes() {
        // Widening fills in the missing digits: a month gets day 01 and 0000, a day gets 0000, an
        // hour gets 00. Keys that already reach the minute stay as they are.
        QCOMPARE(minuteTimeKey(202505, TimeMode::month), qint64(202505010000));
        QCOMPARE(minuteTimeKey(20250505, TimeMode::day), qint64(202505050000));
        QCOMPARE(minuteTimeKey(2025050509, TimeMode::hour), qint64(202505050900));
        QCOMPARE(minuteTimeKey(202505050945, TimeMode::quarter), qint64(202505050945));
        // Neighbours are compared, so the order of this list matters. Month 202505, day 20250501
        // and hour 2025050100 all name midnight on 1 May and exercise equality. The last three lie
        // around the hour that occurs twice on 26 October.
        const QList<std::pair<qint64, TimeMode>> keys{{202504, TimeMode::month},         {20250430, TimeMode::day},
                                                      {2025043023, TimeMode::hour},       {202504302355, TimeMode::fiveMin},
                                                      {202505, TimeMode::month},          {20250501, TimeMode::day},
                                                      {2025050100, TimeMode::hour},       {202505010005, TimeMode::fiveMin},
                                                      {2025102602, TimeMode::hour},       {202510260230, TimeMode::halfHour},
                                                      {2025102603, TimeMode::hour}};
        for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
            const auto [a, aMode] = keys[i];
            const auto [b, bMode] = keys[i + 1];
            // The optional is dereferenced unchecked, so a key added to the list must name a real
            // time.
            const QDateTime ta = *timeKeyToDateTime(a, aMode);
            const QDateTime tb = *timeKeyToDateTime(b, bMode);
            QCOMPARE(minuteTimeKey(a, aMode) < minuteTimeKey(b, bMode), ta < tb);
            QCOMPARE(minuteTimeKey(a, aMode) == minuteTimeKey(b, bMode), ta == tb);
        }
    }

    // The key of any time unpacks to the start of the step holding it, also on the days the
    // clocks change.
    void unpackingAPackedKeyGivesTheStepStart() {
        // An ordinary day, the 23-hour day in spring, the 25-hour day in autumn and a leap day.
        const QList<QDate> days{QDate(2025, 5, 5), QDate(2025, 3, 30), QDate(2025, 10, 26), QDate(2024, 2, 29)};
        for (const QDate& day : days) {
            // Steps of 433 seconds land on varied minutes and seconds instead of on step
            // boundaries. addSecs counts elapsed time, so the autumn day passes through both runs
            // of the 02:00 hour and takes 208 steps, against 200 on an ordinary day.
            for (QDateTime t = day.startOfDay(); t.date() == day; t = t.addSecs(7 * 60 + 13)) {
                for (TimeMode mode : enumValues<TimeMode>()) {
                    const auto start = timeKeyToDateTime(packTimeKey(t, mode), mode);
                    QVERIFY(start);
                    const QTime time = t.time();
                    QDate expectedDate = t.date();
                    QTime expectedTime(0, 0);
                    // A mode without a case here would be expected to start at midnight, as day
                    // does, so a new short step needs its own case.
                    switch (mode) {
                    case TimeMode::month: expectedDate = QDate(expectedDate.year(), expectedDate.month(), 1); break;
                    case TimeMode::day: break;
                    case TimeMode::hour: expectedTime = QTime(time.hour(), 0); break;
                    // Integer division rounds down to the step: minute 59 gives 59 / 15 = 3, then
                    // 3 * 15 = 45.
                    case TimeMode::quarter: expectedTime = QTime(time.hour(), time.minute() / 15 * 15); break;
                    case TimeMode::fiveMin: expectedTime = QTime(time.hour(), time.minute() / 5 * 5); break;
                    case TimeMode::tenMin: expectedTime = QTime(time.hour(), time.minute() / 10 * 10); break;
                    case TimeMode::halfHour: expectedTime = QTime(time.hour(), time.minute() / 30 * 30); break;
                    }
                    QCOMPARE(start->date(), expectedDate);
                    QCOMPARE(start->time(), expectedTime);
                    // A key carries no offset, so in the repeated autumn hour its start may fall
                    // in the other run. For 02:10 at +2, a start of 02:00 at +1 is 50 minutes
                    // later than t; differing offsets excuse that case.
                    QVERIFY(*start <= t || t.offsetFromUtc() != start->offsetFromUtc());
                    // Direct rounding must give the same instant as packing and unpacking, in the
                    // repeated hour too.
                    QCOMPARE(startOfStep(t, mode), *start);
                }
            }
        }
    }

    // An aggregated record's stamp is a key, not epoch milliseconds: its comparable time comes
    // from unpacking the key.
    void aggregatedRecordsCompareByTheirUnpackedKey() {
        AggregatedValueRecord record;
        record.time = 2025050509;
        record.mode = TimeMode::hour;
        const qint64 nineOClock = local(2025, 5, 5, 9, 0).toMSecsSinceEpoch();
        QCOMPARE(record.epochMillis(), nineOClock);
        QCOMPARE(record.dateTime(), local(2025, 5, 5, 9, 0));
        // A window of that morning holds the record; the raw key would lie in January 1970.
        const qint64 from = local(2025, 5, 5, 8, 0).toMSecsSinceEpoch();
        const qint64 to = local(2025, 5, 5, 10, 0).toMSecsSinceEpoch();
        QVERIFY(record.epochMillis() >= from && record.epochMillis() <= to);
        QVERIFY(record.time < from);

        // Read as a day key this is month 13, day 99. Where timeKeyToDateTime returns an empty
        // optional, the record's dateTime() throws.
        record.time = 20251399;
        record.mode = TimeMode::day;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, record.dateTime());

        // A live record's time is already epoch milliseconds, so it needs no mode to be converted.
        LiveValueRecord live;
        live.time = nineOClock;
        QCOMPARE(live.dateTime(), local(2025, 5, 5, 9, 0));
    }

    // A quantity absent from data yields an empty optional, not zero. key() joins device id and
    // raw stamp with a hyphen, so device 4 at time 5 is "4-5", and an aggregated record uses its
    // packed key unconverted.
    void recordLookups() {
        const LiveValueRecord live =
            LiveValueRecord::fromJson(parseJson(QStringLiteral(R"({"time":5,"deviceId":4,"data":{"kWh":1,"V":230.5}})")));
        QCOMPARE(live.valueOf(QStringLiteral("V")), std::optional(230.5));
        QCOMPARE(live.valueOf(QStringLiteral("A")), std::nullopt);
        QCOMPARE(live.key(), QStringLiteral("4-5"));
        const AggregatedValueRecord aggregated = AggregatedValueRecord::fromJson(parseJson(QStringLiteral(
            R"({"time":2025050509,"deviceId":4,"mode":"hour","data":{"kWh":{"beginData":{"time":1,"value":2},)"
            R"("endData":{"time":3,"value":4},"minData":{"time":1,"value":2},"maxData":{"time":3,"value":4},"avg":3}}})")));
        QCOMPARE(aggregated.avgOf(QStringLiteral("kWh")), std::optional(3.0));
        QCOMPARE(aggregated.avgOf(QStringLiteral("V")), std::nullopt);
        // The value 4 tells endData from beginData, which holds 2.
        QCOMPARE(aggregated.aggregateOf(QStringLiteral("kWh"))->endData.value, 4.0);
        QCOMPARE(aggregated.key(), QStringLiteral("4-2025050509"));
    }
};

// The moc include has to follow the class, because Q_OBJECT is used in a .cpp and the generated
// code needs the full definition.
KORVANA_TEST(TimeKeyTest)
#include "TimeKeyTest.moc"
