/*
 * Feeds price expressions written as short texts to the bucket builder and the overlap check, and
 * turns the buckets back into text, so a data row reads as one whole case. Times are local, so the
 * zone has to be in place before a test function makes its first date; it is held from
 * initTestCase to cleanupTestCase. The bucket tests use 1 as the default price and other numbers
 * in the expressions, which tells a gap from a priced window.
 */
#include "reports/PriceSchedule.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>
#include <stdexcept>

// The time-of-use schedule of cost reports in a zone with daylight saving (Europe/Berlin:
// clocks go forward on 30 March 2025). 3 March 2025 is a Monday.
class PriceScheduleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;

    // The texts carry no offset, so they are read as local time and mean different moments in
    // another zone.
    static QDateTime at(const QString& isoLocal) { return QDateTime::fromString(isoLocal, Qt::ISODate); }

    // "Daily 08:00-17:00=2;None" → the expressions, a price after "=".
    static QList<PriceExpression> expressions(const QString& spec) {
        QList<PriceExpression> list;
        // Skipping empty parts makes the empty text an empty list and not a list with one nameless
        // expression.
        for (const QString& part : spec.split(u';', Qt::SkipEmptyParts)) {
            const QStringList pair = part.split(u'=');
            list.append(PriceExpression{pair[0], pair.size() > 1 ? std::optional<double>(pair[1].toDouble()) : std::nullopt});
        }
        return list;
    }

    // Writes a bucket as "03-03 08:00-03-03 17:00@2". Year and seconds are left out, so the test
    // function compares the outer edges as full times too.
    static QString describe(const QList<PriceBucket>& buckets) {
        QStringList parts;
        for (const PriceBucket& b : buckets)
            parts << b.start.toString(QStringLiteral("MM-dd HH:mm")) + u'-' + b.end.toString(QStringLiteral("MM-dd HH:mm")) +
                         u'@' + QString::number(b.price);
        return parts.join(QStringLiteral(", "));
    }

private Q_SLOTS:
    // Kept in a pointer so that the zone starts and ends with the test functions and not with the
    // test object.
    void initTestCase() { m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin"); }
    void cleanupTestCase() { m_zone.reset(); }

    void buckets_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no expressions") << "2025-03-03T00:00" << "2025-03-05T00:00" << ""
                                        << "03-03 00:00-03-05 00:00@1";
        // None switches the whole schedule off: even 08:00 to 17:00 costs the default 1 and not 2.
        QTest::newRow("None among others keeps the default") << "2025-03-03T00:00" << "2025-03-05T00:00"
                                                             << "Daily 08:00-17:00=2;None"
                                                             << "03-03 00:00-03-05 00:00@1";
        // Default time is not cut at midnight: 17:00 to 08:00 the next morning is one bucket.
        QTest::newRow("daily over two days")
            << "2025-03-03T00:00" << "2025-03-05T00:00" << "Daily 08:00-17:00=2"
            << "03-03 00:00-03-03 08:00@1, 03-03 08:00-03-03 17:00@2, 03-03 17:00-03-04 08:00@1, "
               "03-04 08:00-03-04 17:00@2, 03-04 17:00-03-05 00:00@1";
        QTest::newRow("window straddling the start is clipped")
            << "2025-03-03T10:00" << "2025-03-03T20:00" << "Daily 08:00-17:00=2"
            << "03-03 10:00-03-03 17:00@2, 03-03 17:00-03-03 20:00@1";
        QTest::newRow("window straddling the end is clipped")
            << "2025-03-03T00:00" << "2025-03-03T12:00" << "Daily 08:00-17:00=2"
            << "03-03 00:00-03-03 08:00@1, 03-03 08:00-03-03 12:00@2";
        // The first bucket belongs to the window that began on 2 March at 22:00, so windows of the
        // day before the report must be looked at too.
        QTest::newRow("overnight windows, both edges clipped")
            << "2025-03-03T00:00" << "2025-03-05T00:00" << "Daily 22:00-06:00=2"
            << "03-03 00:00-03-03 06:00@2, 03-03 06:00-03-03 22:00@1, 03-03 22:00-03-04 06:00@2, "
               "03-04 06:00-03-04 22:00@1, 03-04 22:00-03-05 00:00@2";
        // The narrow window cuts the wide one in three: 2 until 12:00, 5 until 13:00, then 2
        // again.
        QTest::newRow("the later expression wins")
            << "2025-03-03T00:00" << "2025-03-04T00:00" << "Daily 08:00-17:00=2;Daily 12:00-13:00=5"
            << "03-03 00:00-03-03 08:00@1, 03-03 08:00-03-03 12:00@2, 03-03 12:00-03-03 13:00@5, "
               "03-03 13:00-03-03 17:00@2, 03-03 17:00-03-04 00:00@1";
        // The narrow window is covered completely and leaves no cut at 12:00 or 13:00.
        QTest::newRow("reversed order: the wider one wins")
            << "2025-03-03T00:00" << "2025-03-04T00:00" << "Daily 12:00-13:00=5;Daily 08:00-17:00=2"
            << "03-03 00:00-03-03 08:00@1, 03-03 08:00-03-03 17:00@2, 03-03 17:00-03-04 00:00@1";
        // 5 and 19 March are Wednesdays, so the first bucket belongs to the window begun on Monday
        // the 3rd and the last to one that would run until Friday the 21st.
        QTest::newRow("weekly over weeks, partial weeks clipped")
            << "2025-03-05T00:00" << "2025-03-19T00:00" << "Weekly Mon|08:00-Fri|18:00=3"
            << "03-05 00:00-03-07 18:00@3, 03-07 18:00-03-10 08:00@1, 03-10 08:00-03-14 18:00@3, "
               "03-14 18:00-03-17 08:00@1, 03-17 08:00-03-19 00:00@3";
        QTest::newRow("weekly window begun the week before")
            << "2025-03-03T02:00" << "2025-03-03T12:00" << "Weekly Sun|20:00-Mon|08:00=3"
            << "03-03 02:00-03-03 08:00@3, 03-03 08:00-03-03 12:00@1";
        // The night to 30 March is an hour short, so 17:00 to 08:00 lasts 14 hours. Adding 24
        // hours to the last start would put the next window at 09:00.
        QTest::newRow("a daylight-saving day keeps its window")
            << "2025-03-28T23:30" << "2025-04-01T00:00" << "Daily 08:00-17:00=2"
            << "03-28 23:30-03-29 08:00@1, 03-29 08:00-03-29 17:00@2, 03-29 17:00-03-30 08:00@1, "
               "03-30 08:00-03-30 17:00@2, 03-30 17:00-03-31 08:00@1, 03-31 08:00-03-31 17:00@2, "
               "03-31 17:00-04-01 00:00@1";
    }
    void buckets() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, spec);
        QFETCH(QString, expected);
        const QList<PriceBucket> buckets = buildPriceBuckets(at(from), expressions(spec), at(to), 1);
        QCOMPARE(describe(buckets), expected);
        // The buckets cover the report window exactly, one after another.
        QVERIFY(!buckets.isEmpty());
        QCOMPARE(buckets.first().start, at(from));
        QCOMPARE(buckets.last().end, at(to));
        // Each start must equal the end before it, which rules out both gaps and overlaps. With
        // the two outer edges this means that no time is charged twice or left out.
        for (qsizetype i = 1; i < buckets.size(); ++i) QCOMPARE(buckets[i].start, buckets[i - 1].end);
    }

    // The list goes one day beyond the end: the report ends on 1 April at 00:00, and the last
    // entry is 23:30 that day.
    void referenceDaysStepByCalendarDay() {
        // 23:30 on 29 March plus 24 hours would be 00:30 on 31 March, skipping the short day.
        const QList<QDateTime> days = referenceDays(at("2025-03-29T23:30"), at("2025-04-01T00:00"), 1);
        QStringList texts;
        for (const QDateTime& d : days) texts << d.toString(QStringLiteral("MM-dd HH:mm"));
        QCOMPARE(texts.join(u','), QStringLiteral("03-29 23:30,03-30 23:30,03-31 23:30,04-01 23:30"));
    }

    void unsupportedExpressionsFail_data() {
        QTest::addColumn<QString>("spec");
        // The valid daily price in front does not help: one expression that is not supported fails
        // the whole list.
        QTest::newRow("hourly") << "Daily 08:00-17:00=2;Hourly=3";
        QTest::newRow("unreadable") << "Daily 8-17=2";
    }
    void unsupportedExpressionsFail() {
        QFETCH(QString, spec);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 buildPriceBuckets(at("2025-03-03T00:00"), expressions(spec), at("2025-03-04T00:00"), 1));
        // The unreadable case is a single expression, which has nothing to overlap with. It must
        // still throw and not come back as false.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pricesOverlap(expressions(spec)));
    }

    void overlap_data() {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<bool>("overlaps");
        QTest::newRow("daily hours overlap") << "Daily 08:00-17:00=2;Daily 12:00-13:00=5" << true;
        // The end of a window does not belong to it, so 12:00 is in the second one only.
        QTest::newRow("daily windows only touch") << "Daily 08:00-12:00=2;Daily 12:00-13:00=5" << false;
        // The first two do overlap, but None puts them out of effect, so there is nothing to warn
        // about.
        QTest::newRow("None among them") << "Daily 08:00-17:00=2;Daily 12:00-13:00=5;None" << false;
        QTest::newRow("one expression") << "Daily 08:00-17:00=2" << false;
        QTest::newRow("the same expression twice") << "Weekly Mon|08:00-Fri|18:00=2;Weekly Mon|08:00-Fri|18:00=3" << true;
        // Whatever today is: a week-long window is never missed for having begun before now.
        QTest::newRow("weekly inside weekly") << "Weekly Mon|08:00-Fri|18:00=2;Weekly Tue|08:00-Tue|09:00=3" << true;
        // Sunday's window runs until Monday 06:00 and so covers 02:00 to 03:00, across the turn of
        // the week.
        QTest::newRow("overnight daily wraps into Monday") << "Daily 22:00-06:00=2;Weekly Mon|02:00-Mon|03:00=3" << true;
        // The daily window meets the weekly one on Monday only, in the part after the week has
        // turned.
        QTest::newRow("weekly wraps past Sunday") << "Weekly Sun|20:00-Mon|08:00=2;Daily 07:00-07:30=3" << true;
        QTest::newRow("disjoint daily and weekly") << "Daily 08:00-09:00=2;Weekly Sat|10:00-Sat|20:00=3" << false;
    }
    void overlap() {
        QFETCH(QString, spec);
        QFETCH(bool, overlaps);
        QCOMPARE(pricesOverlap(expressions(spec)), overlaps);
    }
};

KORVANA_TEST(PriceScheduleTest)
#include "PriceScheduleTest.moc"
