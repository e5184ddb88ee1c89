/*
 * Checks time-range arithmetic against fixed expectations, from preset windows to the label times
 * of a chart's time axis. Most checks are a pair of slots: one ending in _data fills a table, and
 * the slot of the same name runs once per row. Rows hold local times as text, which one helper
 * parses into a date-time and another prints back with the zone abbreviation, so an hour lost or
 * gained at a clock change shows up in the compared strings. All of that depends on the Berlin
 * zone installed before the first slot runs and released after the last. Code that asks for the
 * current time gets it from a clock installed for the scope of one test call.
 */
#include "charts/ChartAxes.h"
#include "charts/TimeRanges.h"
#include "core/app/Localization.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Time-range presets, comparisons and custom ranges, computed with fixed clocks in a zone with
// daylight saving (Europe/Berlin: clocks go forward on 30 March 2025 at 02:00 and back on
// 26 October 2025 at 03:00).
class TimeRangesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;
    // Lives as long as the test object, so the folder outlasts all the slots; QTemporaryDir
    // deletes it from disk when destroyed.
    QTemporaryDir m_dataFolder;

    // The text carries no zone, so Qt reads it as local time: the same string is a different
    // instant under another zone. Call it only while m_zone is set, which is why the tables store
    // text and leave the parsing to the test slots.
    static QDateTime at(const QString& local) {
        const QDateTime t = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // Ends the whole run, since an invalid time would otherwise travel on into the
        // computations and fail somewhere less obvious. Text without milliseconds does not match
        // the format and ends up here too.
        if (!t.isValid()) qFatal("bad fixture time %s", qPrintable(local));
        return t;
    }
    // The trailing zone abbreviation tells CET from CEST, so a result with the right wall time but
    // the wrong offset still fails. An absent time prints as "-", the mark the tables use for an
    // open end. A plain QDateTime converts to the optional, so both kinds of result can be passed.
    static QString text(const std::optional<QDateTime>& t) {
        return t ? t->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t")) : QStringLiteral("-");
    }

private Q_SLOTS:
    void initTestCase() {
        // Qt Test calls this slot before any other, so the zone is in force before the first
        // fixture time is parsed.
        m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin");
        testsupport::installClientFor(m_dataFolder.path());
    }
    // Releases the zone as soon as this class's slots are done instead of waiting for the test
    // object to be destroyed.
    void cleanupTestCase() { m_zone.reset(); }

    // A row with an end of "-" expects a window that is still running, one with two times a closed
    // window. The later groups move the clock to week, month and year edges and to the nights
    // around the clock changes.
    void presetWindows_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<AllFilterEnum>("preset");
        QTest::addColumn<QString>("start");  // with the zone abbreviation, "-" when absent
        QTest::addColumn<QString>("end");
        using P = AllFilterEnum;
        // A Wednesday, with an odd time of day down to the milliseconds: calendar presets must
        // drop that time and start at midnight, while running windows must keep 10:30:15.250.
        const QString wed = QStringLiteral("2025-03-12 10:30:15.250");
        QTest::newRow("latest") << wed << P::latest << "-" << "-";
        QTest::newRow("lastHour") << wed << P::lastHour << "2025-03-12 09:30:15.250 CET" << "-";
        QTest::newRow("today") << wed << P::today << "2025-03-12 00:00:00.000 CET" << "-";
        QTest::newRow("last24h") << wed << P::last24h << "2025-03-11 10:30:15.250 CET" << "-";
        QTest::newRow("last3d") << wed << P::last3d << "2025-03-09 10:30:15.250 CET" << "-";
        // Weeks start on Monday: two days back from Wednesday 12 March is 10 March. last7d in the
        // next row keeps the time of day and goes back the full seven days, to 5 March.
        QTest::newRow("thisWeek") << wed << P::thisWeek << "2025-03-10 00:00:00.000 CET" << "-";
        QTest::newRow("last7d") << wed << P::last7d << "2025-03-05 10:30:15.250 CET" << "-";
        QTest::newRow("thisMonth") << wed << P::thisMonth << "2025-03-01 00:00:00.000 CET" << "-";
        // Thirty days, not a month: 12 days back from 12 March is 28 February, and 18 more is 10
        // February. A calendar month would give 12 February.
        QTest::newRow("last30d") << wed << P::last30d << "2025-02-10 10:30:15.250 CET" << "-";
        QTest::newRow("last90d") << wed << P::last90d << "2024-12-12 10:30:15.250 CET" << "-";
        QTest::newRow("thisYear") << wed << P::thisYear << "2025-01-01 00:00:00.000 CET" << "-";
        QTest::newRow("last12m") << wed << P::last12m << "2024-03-12 10:30:15.250 CET" << "-";
        // Closed calendar windows end on the last millisecond of their last day, not on the next
        // midnight, so the end itself still belongs to the window.
        QTest::newRow("yesterday") << wed << P::yesterday << "2025-03-11 00:00:00.000 CET" << "2025-03-11 23:59:59.999 CET";
        QTest::newRow("lastWeek") << wed << P::lastWeek << "2025-03-03 00:00:00.000 CET" << "2025-03-09 23:59:59.999 CET";
        QTest::newRow("lastMonth") << wed << P::lastMonth << "2025-02-01 00:00:00.000 CET" << "2025-02-28 23:59:59.999 CET";
        QTest::newRow("lastYear") << wed << P::lastYear << "2024-01-01 00:00:00.000 CET" << "2024-12-31 23:59:59.999 CET";
        // The whole of Wednesday 5 March, although the clock stands at 10:30. Only the date moves
        // back by seven days; the time of day plays no part.
        QTest::newRow("sameDayLastWeek") << wed << P::sameDayLastWeek << "2025-03-05 00:00:00.000 CET"
                                         << "2025-03-05 23:59:59.999 CET";
        // Unlike the calendar windows, this one ends exactly where last24h starts, at
        // 10:30:15.250, with no millisecond taken off. previousWindowsMeetRunningOnes checks the
        // same join.
        QTest::newRow("previous24h") << wed << P::previous24h << "2025-03-10 10:30:15.250 CET" << "2025-03-11 10:30:15.250 CET";
        QTest::newRow("previous7d") << wed << P::previous7d << "2025-02-26 10:30:15.250 CET" << "2025-03-05 10:30:15.250 CET";
        // Counted in calendar months: this window holds 29 February 2024 and so lasts 366 days.
        // Going back 365 days from its end would give 13 March 2023.
        QTest::newRow("previous12m") << wed << P::previous12m << "2023-03-12 10:30:15.250 CET" << "2024-03-12 10:30:15.250 CET";

        // Week edges: a Monday starts its own week, a Sunday the week six days before.
        QTest::newRow("thisWeek on Monday") << "2025-03-10 00:00:00.000" << P::thisWeek << "2025-03-10 00:00:00.000 CET" << "-";
        // The last millisecond of Sunday 16 March still belongs to the week begun on Monday the
        // 10th. A week that began on Sunday would start on the 16th here.
        QTest::newRow("thisWeek on Sunday") << "2025-03-16 23:59:59.999" << P::thisWeek << "2025-03-10 00:00:00.000 CET" << "-";
        // Year and month edges.
        QTest::newRow("lastMonth on 1 January") << "2025-01-01 08:00:00.000" << P::lastMonth << "2024-12-01 00:00:00.000 CET"
                                                << "2024-12-31 23:59:59.999 CET";
        // On the first day of 2025 the last year is the whole of 2024, though it ended only eight
        // hours earlier.
        QTest::newRow("lastYear on 1 January") << "2025-01-01 08:00:00.000" << P::lastYear << "2024-01-01 00:00:00.000 CET"
                                               << "2024-12-31 23:59:59.999 CET";
        // February has no 31st, so taking a month off the date as it stands is not enough. The
        // window has to run from the 1st to the month's real last day, the 29th in 2024.
        QTest::newRow("lastMonth on 31 March, leap year") << "2024-03-31 12:00:00.000" << P::lastMonth
                                                          << "2024-02-01 00:00:00.000 CET" << "2024-02-29 23:59:59.999 CET";
        // 29 February 2023 does not exist, and the start must roll over to 1 March.
        // QDate::addMonths and addYears would stop at 28 February instead, so replacing the
        // computation with them alone changes this result.
        QTest::newRow("last12m on 29 February rolls to 1 March")
            << "2024-02-29 12:00:00.000" << P::last12m << "2023-03-01 12:00:00.000 CET" << "-";
        // Both ends roll over to 1 March, in 2022 and 2023, so this window still ends where the
        // last12m window of the row above starts.
        QTest::newRow("previous12m on 29 February") << "2024-02-29 12:00:00.000" << P::previous12m
                                                    << "2022-03-01 12:00:00.000 CET" << "2023-03-01 12:00:00.000 CET";

        // Daylight saving: days and weeks are calendar days, running windows exact durations.
        const QString afterSpring = QStringLiteral("2025-03-31 00:30:00.000");  // Monday, first night in summer time
        // This Sunday lasts 23 hours: it starts at 23:00 UTC on the 29th and ends just before
        // 22:00 UTC on the 30th. Start and end therefore carry different abbreviations. Taking 24
        // hours off this Monday's midnight would land at 23:00 on Saturday.
        QTest::newRow("spring: yesterday is the short Sunday")
            << afterSpring << P::yesterday << "2025-03-30 00:00:00.000 CET" << "2025-03-30 23:59:59.999 CEST";
        // The week is 167 hours long. Going back 7 times 24 hours from Monday's midnight would
        // start it at 23:00 on Sunday the 23rd instead of midnight on the 24th.
        QTest::newRow("spring: last week ends Sunday night")
            << afterSpring << P::lastWeek << "2025-03-24 00:00:00.000 CET" << "2025-03-30 23:59:59.999 CEST";
        QTest::newRow("spring: this week starts this Monday")
            << afterSpring << P::thisWeek << "2025-03-31 00:00:00.000 CEST" << "-";
        // 00:30 CEST is 22:30 UTC, and 24 hours earlier is 22:30 UTC on the 29th, which reads
        // 23:30 CET. The wall time moves by an hour because the duration is exact.
        QTest::newRow("spring: last 24h is 24 hours") << afterSpring << P::last24h << "2025-03-29 23:30:00.000 CET" << "-";
        // The clock stands on Sunday 6 April, so the day a week before is the 23-hour Sunday of
        // the change, and it must come out whole.
        QTest::newRow("spring: same day last week")
            << "2025-04-06 00:30:00.000" << P::sameDayLastWeek << "2025-03-30 00:00:00.000 CET" << "2025-03-30 23:59:59.999 CEST";
        const QString autumnSunday = QStringLiteral("2025-10-26 23:30:00.000");  // the long Sunday
        // The clock is back on CET by 23:30, but the week began on Monday the 20th under CEST, so
        // the start carries the older offset.
        QTest::newRow("autumn: this week on the long Sunday")
            << autumnSunday << P::thisWeek << "2025-10-20 00:00:00.000 CEST" << "-";
        // By 23:30 CET, 24 and a half hours of this day have passed, from 22:00 UTC on the 25th to
        // 22:30 UTC on the 26th. The start must still be this day's midnight.
        QTest::newRow("autumn: today on the long Sunday") << autumnSunday << P::today << "2025-10-26 00:00:00.000 CEST" << "-";
        // 23:30 CET is 22:30 UTC. Seven and fourteen days of 24 hours earlier it is 22:30 UTC on
        // the 19th and the 12th, which CEST shows as 00:30 on the 20th and the 13th.
        QTest::newRow("autumn: previous 7 days are exact")
            << autumnSunday << P::previous7d << "2025-10-13 00:30:00.000 CEST" << "2025-10-20 00:30:00.000 CEST";
    }
    void presetWindows() {
        // QFETCH looks a column up by the variable's name and type, so both must match the
        // addColumn call in the _data slot; a mismatch is found only at run time.
        QFETCH(QString, now);
        QFETCH(AllFilterEnum, preset);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // Computes the window from an explicit time first, with no clock involved. The range
        // object below gets the same time through the installed clock, so a failure in the second
        // half alone points at the clock or the range, not at the arithmetic.
        const TimeWindow w = presetWindow(preset, at(now));
        QCOMPARE(text(w.start), start);
        QCOMPARE(text(w.end), end);
        // The same window through the installed clock and a range choice.
        const ScopedTimeRangeClock clock(at(now));
        const PresetTimeRange range(preset);
        QCOMPARE(text(range.start()), start);
        QCOMPARE(text(range.end()), end);
    }

    // A range must work out its window each time it is asked, not once when it is built; otherwise
    // a range kept for long would go on showing the hour in which it was chosen.
    void windowsFollowTheClock() {
        QDateTime now = at(QStringLiteral("2025-03-12 10:30:00.000"));
        // The clock captures now by reference, so the assignment further down moves it while the
        // range exists. The variable is declared before the clock and therefore outlives it.
        const ScopedTimeRangeClock clock([&now] { return now; });
        const PresetTimeRange range(AllFilterEnum::lastHour);
        QCOMPARE(text(range.start()), QStringLiteral("2025-03-12 09:30:00.000 CET"));
        // One minute on, the same range object must start at 09:31 instead of 09:30.
        now = now.addSecs(60);
        QCOMPARE(text(range.start()), QStringLiteral("2025-03-12 09:31:00.000 CET"));
    }

    // The earlier window of a comparison must end at the very instant the running one starts, or
    // data between them would be counted twice or not at all.
    void previousWindowsMeetRunningOnes() {
        // The morning after the clocks went back. Seven exact days before 09:15 CET is 10:15 CEST
        // on the 20th; if one of the two windows counted calendar days instead, it would meet at
        // 09:15 and the two would be an hour apart.
        const QDateTime now = at(QStringLiteral("2025-10-27 09:15:00.000"));
        QCOMPARE(presetWindow(AllFilterEnum::previous24h, now).end, presetWindow(AllFilterEnum::last24h, now).start);
        QCOMPARE(presetWindow(AllFilterEnum::previous7d, now).end, presetWindow(AllFilterEnum::last7d, now).start);
    }

    // Each row takes a comparison, the two presets it must pair, a time from the earlier period
    // and the place that time must take in the current one, so that both periods can lie on one
    // axis.
    void comparisons_data() {
        QTest::addColumn<CompareFilter>("comparison");
        QTest::addColumn<AllFilterEnum>("current");
        QTest::addColumn<AllFilterEnum>("previous");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shifted");
        using C = CompareFilter;
        using P = AllFilterEnum;
        QTest::newRow("day") << C::todayOverYesterday << P::today << P::yesterday << "2025-03-11 08:00:00.000"
                             << "2025-03-12 08:00:00.000 CET";
        // The shift is exactly 24 hours: 12:00 CET is 11:00 UTC, and a day later 11:00 UTC reads
        // 13:00 CEST. Unlike the calendar-day windows, noon does not land on noon here.
        QTest::newRow("day over the spring change is exact") << C::todayOverYesterday << P::today << P::yesterday
                                                             << "2025-03-29 12:00:00.000" << "2025-03-30 13:00:00.000 CEST";
        QTest::newRow("same day last week") << C::todayOverSameDayLastWeek << P::today << P::sameDayLastWeek
                                            << "2025-03-05 08:00:00.000" << "2025-03-12 08:00:00.000 CET";
        QTest::newRow("24 hours") << C::last24hOverPrevious24h << P::last24h << P::previous24h << "2025-03-11 08:00:00.000"
                                  << "2025-03-12 08:00:00.000 CET";
        // The first instant of last week must land on the first instant of this week, Monday on
        // Monday.
        QTest::newRow("week") << C::thisWeekOverLastWeek << P::thisWeek << P::lastWeek << "2025-03-03 00:00:00.000"
                              << "2025-03-10 00:00:00.000 CET";
        QTest::newRow("7 days") << C::last7dOverPrevious7d << P::last7d << P::previous7d << "2025-03-03 00:00:00.000"
                                << "2025-03-10 00:00:00.000 CET";
        // A calendar month, here 28 days: the 14th lands on the 14th. A fixed 30 days would give
        // 16 March.
        QTest::newRow("month") << C::thisMonthOverLastMonth << P::thisMonth << P::lastMonth << "2025-02-14 09:00:00.000"
                               << "2025-03-14 09:00:00.000 CET";
        // 31 January becomes a 31 February, three days past the 28th, and rolls over to 3 March.
        // QDate::addMonths would stop at 28 February instead.
        QTest::newRow("31 January rolls to 3 March") << C::thisMonthOverLastMonth << P::thisMonth << P::lastMonth
                                                     << "2025-01-31 09:00:00.000" << "2025-03-03 09:00:00.000 CET";
        // The year is added on the calendar and 09:00 stays 09:00, with both dates in summer time.
        QTest::newRow("year") << C::thisYearOverLastYear << P::thisYear << P::lastYear << "2024-06-01 09:00:00.000"
                              << "2025-06-01 09:00:00.000 CEST";
        // 2025 has no 29 February, so the shifted time rolls over to 1 March, the same rule the
        // presets follow when going back from a leap day.
        QTest::newRow("12 months from 29 February") << C::last12mOverPrevious12m << P::last12m << P::previous12m
                                                    << "2024-02-29 09:00:00.000" << "2025-03-01 09:00:00.000 CET";
    }
    void comparisons() {
        QFETCH(CompareFilter, comparison);
        QFETCH(AllFilterEnum, current);
        QFETCH(AllFilterEnum, previous);
        QFETCH(QString, time);
        QFETCH(QString, shifted);
        // The pairing of presets and the shift are separate functions that have to agree: a change
        // to one comparison's presets calls for a matching shift, and the row checks them
        // together.
        QCOMPARE(compareCurrent(comparison), current);
        QCOMPARE(comparePrevious(comparison), previous);
        QCOMPARE(text(shiftForward(comparison, at(time))), shifted);
    }

    void labels_data() {
        QTest::addColumn<KVLocalizations>("language");
        QTest::addColumn<QString>("lastHour");
        QTest::addColumn<QString>("weekOverWeek");
        QTest::addColumn<QString>("custom");
        QTest::newRow("en") << KVLocalizations(KVLocalizations::Kind::En) << "Last hour" << "This week over last week"
                            << "Custom range";
        // The literals hold UTF-8 text, which Qt Test turns into a QString when it is streamed
        // into the row, so this source must stay saved as UTF-8.
        QTest::newRow("vi") << KVLocalizations(KVLocalizations::Kind::Vi) << "Giờ trước" << "Tuần này so với tuần trước"
                            << "Phạm vi tùy chỉnh";
        QTest::newRow("zh_Hant") << KVLocalizations(KVLocalizations::Kind::ZhHant) << "過去1小時" << "本週與上週相比"
                                 << "自定義範圍";
    }
    void labels() {
        QFETCH(KVLocalizations, language);
        QFETCH(QString, lastHour);
        QFETCH(QString, weekOverWeek);
        QFETCH(QString, custom);
        QCOMPARE(presetLabel(AllFilterEnum::lastHour, language), lastHour);
        QCOMPARE(compareLabel(CompareFilter::thisWeekOverLastWeek, language), weekOverWeek);
        QCOMPARE(customRangeLabel(language), custom);
        // Every preset and comparison has its own label in every language.
        QSet<QString> seen;
        // Presets and comparisons go into one set, so a comparison that shares its text with a
        // preset is caught as well as two equal presets.
        for (AllFilterEnum p : enumValues<AllFilterEnum>()) seen.insert(presetLabel(p, language));
        for (CompareFilter c : enumValues<CompareFilter>()) seen.insert(compareLabel(c, language));
        // A missing label that comes back as an empty string would still count as one distinct
        // entry. Taking it out leaves the set one short, so a single untranslated value fails the
        // count below.
        seen.remove(QString());
        // Holds only when no label is empty and no two are equal: each repeated text leaves the
        // set smaller than the two enums together. New enum values are covered without touching
        // this test.
        QCOMPARE(seen.size(), qsizetype(enumValues<AllFilterEnum>().size() + enumValues<CompareFilter>().size()));
    }

    void truncation_data() {
        // The column is an int so that -1 can stand for the absent mode; the enum itself has no
        // such value here.
        QTest::addColumn<int>("mode");  // -1 for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << -1 << "2025-03-12 10:47:35.125 CET";
        QTest::newRow("month") << int(TimeMode::month) << "2025-03-01 00:00:00.000 CET";
        QTest::newRow("day") << int(TimeMode::day) << "2025-03-12 00:00:00.000 CET";
        QTest::newRow("hour") << int(TimeMode::hour) << "2025-03-12 10:00:00.000 CET";
        // A quarter of an hour, not of a year: minute 47 goes down to 45. The same minute goes
        // down to 30 for halfHour, 40 for tenMin and 45 for fiveMin. Seconds and milliseconds are
        // dropped, and nothing is rounded up.
        QTest::newRow("quarter") << int(TimeMode::quarter) << "2025-03-12 10:45:00.000 CET";
        QTest::newRow("halfHour") << int(TimeMode::halfHour) << "2025-03-12 10:30:00.000 CET";
        QTest::newRow("tenMin") << int(TimeMode::tenMin) << "2025-03-12 10:40:00.000 CET";
        QTest::newRow("fiveMin") << int(TimeMode::fiveMin) << "2025-03-12 10:45:00.000 CET";
    }
    void truncation() {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        // Turns the table's -1 back into no mode, for which the time must come through unchanged,
        // milliseconds included.
        const std::optional<TimeMode> m = mode < 0 ? std::nullopt : std::optional(TimeMode(mode));
        QCOMPARE(text(truncateToTimeMode(at(QStringLiteral("2025-03-12 10:47:35.125")), m)), expected);
        // Independent of the row. The input is 01:00 CET, an hour before the change, and the end
        // of that day must carry CEST, so the offset of the input cannot simply be kept.
        QCOMPARE(text(endOfDay(at(QStringLiteral("2025-03-30 01:00:00.000")))), QStringLiteral("2025-03-30 23:59:59.999 CEST"));
    }

    // Several limits can be broken at once, so the rows also fix which error is reported.
    void checks_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<qint64>("maxSpan");
        QTest::addColumn<TimeMode>("accuracy");
        QTest::addColumn<ErrorTimeRange>("expected");
        const qint64 days31 = 31 * kOneDayMs;
        // maxEnd is the end of 12 March 2025.
        QTest::newRow("missing from") << "" << "2025-03-10 00:00:00.000" << days31 << TimeMode::hour << ErrorTimeRange::invalid;
        // One missing end is enough for invalid, whichever end it is; without both there is no
        // span to judge.
        QTest::newRow("missing to") << "2025-03-10 00:00:00.000" << "" << days31 << TimeMode::hour << ErrorTimeRange::invalid;
        // From 9 February to 12 March is 19 days to the end of February plus 12, exactly 31. The
        // limit itself is still allowed, and the next row, a millisecond longer, is not.
        QTest::newRow("span equal to max") << "2025-02-09 10:00:00.000" << "2025-03-12 10:00:00.000" << days31 << TimeMode::hour
                                           << ErrorTimeRange::none;
        QTest::newRow("one ms more") << "2025-02-09 09:59:59.999" << "2025-03-12 10:00:00.000" << days31 << TimeMode::hour
                                     << ErrorTimeRange::maxRange;
        // Both times lie before the latest allowed end, so only their order is wrong.
        QTest::newRow("from after to") << "2025-03-11 10:00:00.000" << "2025-03-11 09:00:00.000" << days31 << TimeMode::hour
                                       << ErrorTimeRange::fromAfterTo;
        // The limit is 23:59:59.999 on the 12th, so midnight on the 13th is the first instant past
        // it.
        QTest::newRow("to tomorrow") << "2025-03-11 10:00:00.000" << "2025-03-13 00:00:00.000" << days31 << TimeMode::hour
                                     << ErrorTimeRange::toAfterMax;
        // Here both ends are past the limit, and the error must name the start, not the end.
        QTest::newRow("both tomorrow") << "2025-03-13 00:00:00.000" << "2025-03-13 05:00:00.000" << days31 << TimeMode::hour
                                       << ErrorTimeRange::fromAfterMax;
        // The bound is the end of the day, not the current time, so a late hour of the last day is
        // still accepted.
        QTest::newRow("to today 23:00") << "2025-03-11 10:00:00.000" << "2025-03-12 23:00:00.000" << days31 << TimeMode::hour
                                        << ErrorTimeRange::none;
        QTest::newRow("day accuracy today") << "2025-03-01 00:00:00.000" << "2025-03-12 00:00:00.000" << 365 * kOneDayMs
                                            << TimeMode::day << ErrorTimeRange::none;
    }
    void checks() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(qint64, maxSpan);
        QFETCH(TimeMode, accuracy);
        QFETCH(ErrorTimeRange, expected);
        // Empty text stands for a time that was not chosen. It must not reach at(), which would
        // end the run on it.
        const auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(at(s)); };
        QCOMPARE(checkTimeRange(opt(from), opt(to), at(QStringLiteral("2025-03-12 23:59:59.999")), maxSpan, accuracy), expected);
    }

    void customRangeMessages_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<KVLocalizations>("language");
        QTest::addColumn<QString>("message");  // empty for none
        const auto en = KVLocalizations(KVLocalizations::Kind::En);
        const auto vi = KVLocalizations(KVLocalizations::Kind::Vi);
        const auto zh = KVLocalizations(KVLocalizations::Kind::ZhHant);
        QTest::newRow("valid") << "2025-03-10 08:00:00.000" << "2025-03-12 08:00:00.000" << en << "";
        // An unfinished choice shows no message, since nothing wrong has been entered yet, but it
        // does not count as valid either; the test slot checks both.
        QTest::newRow("incomplete") << "2025-03-10 08:00:00.000" << "" << en << "";
        QTest::newRow("from after to") << "2025-03-11 08:00:00.000" << "2025-03-10 08:00:00.000" << en << "From must not after to";
        QTest::newRow("from after to, vi") << "2025-03-11 08:00:00.000" << "2025-03-10 08:00:00.000" << vi
                                           << "Từ không được sau đến";
        // The message names the last allowed day, the 12th on which the clock stands, and not the
        // rejected date.
        QTest::newRow("to tomorrow") << "2025-03-11 08:00:00.000" << "2025-03-13 08:00:00.000" << en
                                     << "To must not after 2025-03-12";
        QTest::newRow("to tomorrow, zh") << "2025-03-11 08:00:00.000" << "2025-03-13 08:00:00.000" << zh
                                         << "至不能在2025-03-12之後";
        // 1 January to 12 March is 70 days, and the cost report used by the test slot takes no
        // more than 31.
        QTest::newRow("too long") << "2025-01-01 08:00:00.000" << "2025-03-12 08:00:00.000" << en << "Only support data in 31 days";
    }
    void customRangeMessages() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(KVLocalizations, language);
        QFETCH(QString, message);
        // Stays installed until the method returns, so the limits and the date in the messages
        // refer to 12 March and not to the day the test runs.
        const ScopedTimeRangeClock clock(at(QStringLiteral("2025-03-12 14:20:00.000")));
        const QList<TimeRangeRef> choices = reportRangeChoices(ReportType::cost, std::nullopt);
        // The custom range is the last entry of the choices. The cast gives null if that ever
        // changes, and the check below then leaves the method before the pointer is used.
        auto custom = std::dynamic_pointer_cast<CustomTimeRange>(choices.last());
        QVERIFY(custom);
        int changes = 0;
        custom->setOnChanged([&changes] { ++changes; });
        // The extra 25 minutes turn 08:00 into 08:25, which the hour accuracy of this report must
        // bring back to 08:00. The minute check further down would prove nothing with a full hour
        // as input.
        if (!from.isEmpty()) custom->setFrom(at(from).addSecs(25 * 60));  // truncated to the hour
        if (!to.isEmpty()) custom->setTo(at(to));
        // One notification for each setter called: two for a complete row, one for the incomplete
        // one. A setter that notified twice or not at all would break the sum.
        QCOMPARE(changes, int(!from.isEmpty()) + int(!to.isEmpty()));
        if (!from.isEmpty()) QCOMPARE(custom->from()->time().minute(), 0);
        // No error and an empty expected message compare as equal, so the table needs no extra
        // mark for rows without a message.
        QCOMPARE(custom->errorText(language).value_or(QString()), message);
        // Both ends must be set and no message shown. The first two conditions matter for the
        // incomplete row, where the message is empty although the range cannot be used.
        QCOMPARE(custom->isValid(), !from.isEmpty() && !to.isEmpty() && message.isEmpty());
    }

    void reportLists_data() {
        QTest::addColumn<ReportType>("type");
        QTest::addColumn<int>("dataType");  // -1 for none
        QTest::addColumn<QString>("presets");
        QTest::addColumn<TimeMode>("accuracy");
        QTest::addColumn<qint64>("maxSpan");
        // The names are compared as one joined string, so their order counts as well as their
        // presence.
        const QString full = QStringLiteral("today last24h yesterday thisWeek last7d lastWeek thisMonth last30d lastMonth");
        QTest::newRow("usage") << ReportType::usage << -1 << full << TimeMode::hour << 365 * kOneDayMs;
        QTest::newRow("cost") << ReportType::cost << -1 << full << TimeMode::hour << 31 * kOneDayMs;
        // Compared with the full list, details drops lastWeek. The summary row drops last24h too,
        // gains last90d at the end, and works in whole days over up to 365 days.
        QTest::newRow("monitoring details") << ReportType::param << int(ReportDataType::details)
                                            << "today last24h yesterday thisWeek last7d thisMonth last30d lastMonth"
                                            << TimeMode::hour << 31 * kOneDayMs;
        QTest::newRow("monitoring summary") << ReportType::param << int(ReportDataType::summary)
                                            << "today yesterday thisWeek last7d thisMonth last30d lastMonth last90d"
                                            << TimeMode::day << 365 * kOneDayMs;
    }
    void reportLists() {
        QFETCH(ReportType, type);
        QFETCH(int, dataType);
        QFETCH(QString, presets);
        QFETCH(TimeMode, accuracy);
        QFETCH(qint64, maxSpan);
        const auto dt = dataType < 0 ? std::nullopt : std::optional(ReportDataType(dataType));
        const QList<TimeRangeRef> first = reportRangeChoices(type, dt);
        QStringList names;
        // Stops one short of the end, because the last entry is the custom range, checked on its
        // own below. Each entry visited is a preset, so preset() has a value to dereference.
        for (qsizetype i = 0; i + 1 < first.size(); ++i) names << enumName(*first[i]->preset());
        QCOMPARE(names.join(u' '), presets);
        const auto custom = std::dynamic_pointer_cast<CustomTimeRange>(first.last());
        QVERIFY(custom);
        QCOMPARE(custom->accuracy(), accuracy);
        QCOMPARE(custom->maxSpanMs(), maxSpan);
        // Each build gives a fresh custom range.
        QVERIFY(reportRangeChoices(type, dt).last() != first.last());
    }

    // A monitoring report has no choices until its data type is known, not even the custom range,
    // so callers must be ready for an empty list.
    void monitoringWithoutDataTypeOffersNothing() {
        QVERIFY(reportRangeChoices(ReportType::param, std::nullopt).isEmpty());
        QVERIFY(reportRangeChoices(ReportConfig(MonitoringReportConfig{})).isEmpty());
        // The nine presets of the usage row plus the custom range.
        QCOMPARE(reportRangeChoices(ReportConfig(UsageReportConfig{})).size(), 10);
    }

    // The time axis' labels stand at the starts of the interval type's units, every n-th one so
    // that labels do not crowd the plot.
    void timeAxisLabels_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<IntervalType>("type");
        // Plot width and label width together set how many units are skipped between labels: the
        // same 16 hours get a label every 2 hours at 600 px and every 6 at 200 px.
        QTest::addColumn<double>("plotWidth");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<QStringList>("labels");  // local times, "yyyy-MM-dd HH:mm:ss.zzz"
        // Builds full local times on 10 June 2025 from a list of two-digit hours: "00 06" gives
        // 00:00 and 06:00 of that day.
        const auto day = [](const char* hours) {
            QStringList list;
            for (const QString& h : QString::fromLatin1(hours).split(u' '))
                list << u"2025-06-10 "_qs + h + u":00:00.000"_qs;
            return list;
        };
        // 16.2 hours on 600 px leave 37 px an hour, only 1 px more than a label is wide, so every
        // second hour is taken, 74 px apart.
        QTest::newRow("hours, every 2") << "2025-06-10 00:00:00.000" << "2025-06-10 16:12:00.000" << IntervalType::hours
                                        << 600.0 << 36 << day("00 02 04 06 08 10 12 14 16");
        QTest::newRow("hours, narrow plot: every 6") << "2025-06-10 00:00:00.000" << "2025-06-10 16:12:00.000"
                                                     << IntervalType::hours << 200.0 << 36 << day("00 06 12");
        // The first label is the first full hour after 09:30, not the start of the range. 14:00 is
        // the very end and still gets its label.
        QTest::newRow("hours from mid-hour") << "2025-06-10 09:30:00.000" << "2025-06-10 14:00:00.000" << IntervalType::hours
                                             << 600.0 << 36 << day("10 11 12 13 14");
        // 02:00 does not exist that night: the hour after 01:00 is 03:00.
        QTest::newRow("hours over the clock change")
            << "2025-03-30 00:00:00.000" << "2025-03-30 06:00:00.000" << IntervalType::hours << 600.0 << 36
            << QStringList{"2025-03-30 00:00:00.000", "2025-03-30 01:00:00.000", "2025-03-30 03:00:00.000",
                           "2025-03-30 04:00:00.000", "2025-03-30 05:00:00.000", "2025-03-30 06:00:00.000"};
        // Labels fall on multiples of five minutes of the clock, so the first one is 10:10, not
        // 10:07:30 plus a step.
        QTest::newRow("minutes, every 5 from the first on the grid")
            << "2025-06-10 10:07:30.000" << "2025-06-10 10:31:00.000" << IntervalType::minutes << 300.0 << 36
            << QStringList{"2025-06-10 10:10:00.000", "2025-06-10 10:15:00.000", "2025-06-10 10:20:00.000",
                           "2025-06-10 10:25:00.000", "2025-06-10 10:30:00.000"};
        // Each day has about 86 px for a 70 px label, so none is skipped. The end is a millisecond
        // before midnight, so the 16th gets no label.
        QTest::newRow("days of a week") << "2025-06-09 00:00:00.000" << "2025-06-15 23:59:59.999" << IntervalType::days
                                        << 600.0 << 70
                                        << QStringList{"2025-06-09 00:00:00.000", "2025-06-10 00:00:00.000",
                                                       "2025-06-11 00:00:00.000", "2025-06-12 00:00:00.000",
                                                       "2025-06-13 00:00:00.000", "2025-06-14 00:00:00.000",
                                                       "2025-06-15 00:00:00.000"};
        // A month has 25 px. Two months would have 50 px, more than the 40 px label, yet the step
        // must be three: a bare fit is not enough, and the labels fall on the quarters' first
        // days.
        QTest::newRow("months of a year, quarterly") << "2025-01-01 00:00:00.000" << "2025-12-31 23:59:59.999"
                                                     << IntervalType::months << 300.0 << 40
                                                     << QStringList{"2025-01-01 00:00:00.000", "2025-04-01 00:00:00.000",
                                                                    "2025-07-01 00:00:00.000", "2025-10-01 00:00:00.000"};
        // 1 January 2000 lies before the range, so the first multiple of five years inside it is
        // 2005, not 2001 or 2000 plus the range's own offset.
        QTest::newRow("years, every 5") << "2000-06-01 00:00:00.000" << "2026-06-01 00:00:00.000" << IntervalType::years
                                        << 300.0 << 30
                                        << QStringList{"2005-01-01 00:00:00.000", "2010-01-01 00:00:00.000",
                                                       "2015-01-01 00:00:00.000", "2020-01-01 00:00:00.000",
                                                       "2025-01-01 00:00:00.000"};
        // Past the longest usual step its multiples are taken: 15 days of hours.
        QTest::newRow("hours over a month on a tiny plot")
            << "2025-06-01 00:00:00.000" << "2025-06-30 23:00:00.000" << IntervalType::hours << 100.0 << 36
            << QStringList{"2025-06-01 00:00:00.000", "2025-06-16 00:00:00.000"};
        QTest::newRow("auto: five, evenly") << "2025-06-10 00:00:00.000" << "2025-06-10 04:00:00.000" << IntervalType::auto_
                                            << 600.0 << 36 << day("00 01 02 03 04");
        // 04:00 is the start of an hour, but a range without length must give no labels at all,
        // not one.
        QTest::newRow("empty range") << "2025-06-10 04:00:00.000" << "2025-06-10 04:00:00.000" << IntervalType::hours
                                     << 600.0 << 36 << QStringList{};
        // A zoom into part of an hour leaves the hours' unit with fewer than two labels: the
        // minutes take over.
        QTest::newRow("hours zoomed into 20 minutes")
            << "2025-06-10 10:05:00.000" << "2025-06-10 10:25:00.000" << IntervalType::hours << 200.0 << 36
            << QStringList{"2025-06-10 10:05:00.000", "2025-06-10 10:10:00.000", "2025-06-10 10:15:00.000",
                           "2025-06-10 10:20:00.000", "2025-06-10 10:25:00.000"};
        // No midnight lies in this range, so the hours take over. An hour has about 53 px for a 60
        // px label, so only every second one is shown, and these are even hours of the day, not
        // steps from 12:10.
        QTest::newRow("days zoomed into an afternoon") << "2025-06-10 12:10:00.000" << "2025-06-10 17:50:00.000"
                                                       << IntervalType::days << 300.0 << 60 << day("14 16");
        // Auto: the coarsest unit the span covers twice, every n-th where labels would crowd.
        QTest::newRow("auto, a minute") << "2025-06-10 10:00:00.000" << "2025-06-10 10:01:00.000" << IntervalType::auto_
                                        << 600.0 << 50
                                        << QStringList{"2025-06-10 10:00:00.000", "2025-06-10 10:00:10.000",
                                                       "2025-06-10 10:00:20.000", "2025-06-10 10:00:30.000",
                                                       "2025-06-10 10:00:40.000", "2025-06-10 10:00:50.000",
                                                       "2025-06-10 10:01:00.000"};
        // Five minutes would have 25 px, less than the 36 px label, while ten have 50. The labels
        // sit on the clock's ten-minute marks, from 09:50 on, whatever second the range starts at.
        QTest::newRow("auto, an hour from an odd second")
            << "2025-06-10 09:48:35.000" << "2025-06-10 10:48:35.000" << IntervalType::auto_ << 300.0 << 36
            << QStringList{"2025-06-10 09:50:00.000", "2025-06-10 10:00:00.000", "2025-06-10 10:10:00.000",
                           "2025-06-10 10:20:00.000", "2025-06-10 10:30:00.000", "2025-06-10 10:40:00.000"};
        QTest::newRow("auto, a day from an odd instant") << "2025-06-09 21:48:35.000" << "2025-06-10 21:48:35.000"
                                                         << IntervalType::auto_ << 300.0 << 36
                                                         << QStringList{"2025-06-10 00:00:00.000", "2025-06-10 06:00:00.000",
                                                                        "2025-06-10 12:00:00.000", "2025-06-10 18:00:00.000"};
        // A day has about 43 px for a 40 px label, which is too tight, so every second day is
        // shown. Counting from the 9th, the steps pass over the end on the 16th.
        QTest::newRow("auto, a week") << "2025-06-09 00:00:00.000" << "2025-06-16 00:00:00.000" << IntervalType::auto_
                                      << 300.0 << 40
                                      << QStringList{"2025-06-09 00:00:00.000", "2025-06-11 00:00:00.000",
                                                     "2025-06-13 00:00:00.000", "2025-06-15 00:00:00.000"};
        // The weekly steps run from 1 June 2025, a Sunday, and not from Mondays as the week
        // presets do.
        QTest::newRow("auto, a month, weekly") << "2025-06-01 00:00:00.000" << "2025-07-01 00:00:00.000"
                                               << IntervalType::auto_ << 600.0 << 40
                                               << QStringList{"2025-06-01 00:00:00.000", "2025-06-08 00:00:00.000",
                                                              "2025-06-15 00:00:00.000", "2025-06-22 00:00:00.000",
                                                              "2025-06-29 00:00:00.000"};
        // A month has exactly the label's 50 px, so every second one is shown. The last step lands
        // on the end of the range, which keeps its label.
        QTest::newRow("auto, a year") << "2025-01-01 00:00:00.000" << "2026-01-01 00:00:00.000" << IntervalType::auto_
                                      << 600.0 << 50
                                      << QStringList{"2025-01-01 00:00:00.000", "2025-03-01 00:00:00.000",
                                                     "2025-05-01 00:00:00.000", "2025-07-01 00:00:00.000",
                                                     "2025-09-01 00:00:00.000", "2025-11-01 00:00:00.000",
                                                     "2026-01-01 00:00:00.000"};
        // Steps go by the wall clock: twelve hours after midnight is noon on the night the clocks
        // go forward and on the night they go back.
        QTest::newRow("auto, two days over the spring change")
            << "2025-03-29 12:00:00.000" << "2025-03-31 11:00:00.000" << IntervalType::auto_ << 300.0 << 36
            << QStringList{"2025-03-29 12:00:00.000", "2025-03-30 00:00:00.000", "2025-03-30 12:00:00.000",
                           "2025-03-31 00:00:00.000"};
        // Noon on the 26th comes 13 hours after midnight here, and 11 hours after it in the spring
        // row. Adding a fixed twelve hours would put labels at 11:00 and 13:00.
        QTest::newRow("auto, two days over the autumn change")
            << "2025-10-25 12:00:00.000" << "2025-10-27 10:00:00.000" << IntervalType::auto_ << 300.0 << 36
            << QStringList{"2025-10-25 12:00:00.000", "2025-10-26 00:00:00.000", "2025-10-26 12:00:00.000",
                           "2025-10-27 00:00:00.000"};
    }
    void timeAxisLabels() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(IntervalType, type);
        QFETCH(double, plotWidth);
        QFETCH(int, labelWidth);
        QFETCH(QStringList, labels);
        QStringList shown;
        // The function works on milliseconds since the epoch; turning its results back into local
        // text lets the rows be read as wall-clock times.
        for (qint64 t : timeAxisLabelTimes(at(from).toMSecsSinceEpoch(), at(to).toMSecsSinceEpoch(), type, plotWidth, labelWidth))
            shown << QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // Compares whole lists, so a missing label, an extra one or a wrong order fails as well as
        // a wrong time.
        QCOMPARE(shown, labels);
    }
};

// Must come after the complete class. The moc output is included below it because a class with
// Q_OBJECT defined in a .cpp file needs its generated code in the same translation unit.
KORVANA_TEST(TimeRangesTest)
#include "TimeRangesTest.moc"
