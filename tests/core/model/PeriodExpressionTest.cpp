/*
 * Checks how period texts such as "Daily 22:00-06:00" are parsed, written back and placed around a
 * reference time, and how prices and currency amounts build on them. The class holds a fixed time
 * zone from initTestCase() to cleanupTestCase(), and the test functions between them rely on it
 * whenever they make or print a local time. Most checks are tables: a _data function fills the
 * rows and the function of the same name runs once for each. Expected dates and lengths are
 * written out by hand, so they do not depend on the arithmetic they check.
 */
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/PeriodExpression.h"
#include "core/model/ReportRecords.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Period expressions: grammar, text, and the placing of periods in local time, in a zone with
// daylight saving (Europe/Berlin: clocks go forward on 30 March 2025 and back on 26 October).
class PeriodExpressionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;

    // Text without an offset is read as local time, so the result depends on the zone in force
    // when this is called. Malformed text gives an invalid QDateTime rather than an error.
    static QDateTime at(const QString& isoLocal) { return QDateTime::fromString(isoLocal, Qt::ISODate); }
    // The weekday is printed beside the date so that a period placed in the wrong week stands out
    // in a failure message. A missing time reads "none".
    static QString text(const std::optional<QDateTime>& t) {
        return t ? t->toString(QStringLiteral("ddd yyyy-MM-dd HH:mm")) : QStringLiteral("none");
    }

private Q_SLOTS:
    // Created here and not with the test object, so the zone changes when this class starts to run
    // and not when it is constructed.
    void initTestCase() { m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin"); }
    // TZ belongs to the whole process; destroying the object here gives it back before other code
    // depends on it.
    void cleanupTestCase() { m_zone.reset(); }

    void parses_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");  // kind start end, or none
        // "None" is a valid expression without times and yields "none - -". A text that fails to
        // parse yields plain "none", so the two cases stay distinct.
        QTest::newRow("None") << "None" << "none - -";
        QTest::newRow("Hourly") << "Hourly" << "hourly - -";
        QTest::newRow("daily") << "Daily 08:00-17:30" << "daily 08:00 17:30";
        // An end earlier than the start is accepted; it stands for a window that runs past
        // midnight.
        QTest::newRow("daily overnight") << "Daily 22:00-06:00" << "daily 22:00 06:00";
        QTest::newRow("weekly") << "Weekly Mon|08:00-Fri|18:00" << "weekly Mon|08:00 Fri|18:00";
        // Any weekday may come first, and 23:59 and 00:00 are the outermost times that are
        // accepted.
        QTest::newRow("weekly from Sunday") << "Weekly Sun|23:59-Sat|00:00" << "weekly Sun|23:59 Sat|00:00";
        // From here on the texts must be refused. The grammar is strict: two-digit hours, exact
        // case, single blanks and nothing before or after.
        QTest::newRow("one-digit hour") << "Daily 8:00-17:00" << "none";
        QTest::newRow("lower case") << "daily 08:00-17:00" << "none";
        QTest::newRow("spaces around dash") << "Daily 08:00 - 17:00" << "none";
        QTest::newRow("hour 24") << "Daily 24:00-17:00" << "none";
        QTest::newRow("minute 60") << "Daily 08:60-17:00" << "none";
        QTest::newRow("two spaces") << "Daily  08:00-17:00" << "none";
        QTest::newRow("trailing text") << "Daily 08:00-17:00 " << "none";
        // In a regular expression $ also matches just before a final line feed, so a pattern
        // ending in it would let these two texts through although the row with a trailing blank is
        // refused.
        QTest::newRow("daily trailing line feed") << "Daily 08:00-17:00\n" << "none";
        QTest::newRow("weekly trailing line feed") << "Weekly Mon|08:00-Fri|18:00\n" << "none";
        QTest::newRow("none lower case") << "none" << "none";
        QTest::newRow("weekly lower-case day") << "Weekly mon|08:00-Fri|18:00" << "none";
        // Day names are the fixed English ones; a name in the interface language does not parse.
        QTest::newRow("weekly localized day") << "Weekly T2|08:00-T6|18:00" << "none";
        QTest::newRow("weekly without bar") << "Weekly Mon 08:00-Fri 18:00" << "none";
        QTest::newRow("empty") << "" << "none";
    }
    void parses() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto p = parsePeriodExpression(input);
        // Folds kind, start and end into one string, with "-" for an absent time, so that one
        // comparison covers the whole result.
        const QString got = p ? enumName(p->kind) + u' ' + p->start.value_or(QStringLiteral("-")) + u' ' +
                                    p->end.value_or(QStringLiteral("-"))
                              : QStringLiteral("none");
        QCOMPARE(got, expected);
    }

    // The logger writes into a temporary directory and is reset before the files are read. The
    // names of the log files are not assumed: all files found are read and joined.
    void invalidTextsAreLogged() {
        QTemporaryDir dir;
        initLogger(dir.path());
        QVERIFY(!parsePeriodExpression(QStringLiteral("daily 08:00-17:00")));
        resetLoggerForTests();
        QString log;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            log += QString::fromUtf8(f.readAll());
        }
        // Searches for the message from its colon on, leaving out whatever precedes it on the
        // line. On failure the whole log is printed.
        QVERIFY2(log.contains(QStringLiteral(": Invalid expression: daily 08:00-17:00")), qPrintable(log));
    }

    // Start, end and length of the period placed at a reference time.
    void placesPeriods_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // The values in the rows are cast to qint64 because Qt Test requires the type of a value
        // to match its column exactly; a plain int would stop the run.
        QTest::addColumn<qint64>("lengthMinutes");  // -1: none
        // The period is the one that starts on the reference date, not the one that contains the
        // reference: at 10:00 it is the window beginning at 22:00 that evening.
        QTest::newRow("overnight window") << "Daily 22:00-06:00" << "2025-05-05T10:00"
                                          << "Mon 2025-05-05 22:00" << "Tue 2025-05-06 06:00" << qint64(8 * 60);
        // Equal start and end mean a full day and not an empty window, so the end moves to the
        // next date.
        QTest::newRow("equal ends last a day") << "Daily 08:00-08:00" << "2025-05-05T10:00"
                                               << "Mon 2025-05-05 08:00" << "Tue 2025-05-06 08:00" << qint64(24 * 60);
        QTest::newRow("after the window, still that day's") << "Daily 08:00-17:00" << "2025-05-05T20:00"
                                                            << "Mon 2025-05-05 08:00" << "Mon 2025-05-05 17:00"
                                                            << qint64(9 * 60);
        // The reference is a Tuesday in the week of Monday 5 May. Friday of that week is 9 May;
        // Monday 08:00 lies earlier in the week than Friday 18:00, so the end moves on to 12 May.
        // That makes 72 - 10 = 62 hours.
        QTest::newRow("weekend window") << "Weekly Fri|18:00-Mon|08:00" << "2025-05-06T12:00"
                                        << "Fri 2025-05-09 18:00" << "Mon 2025-05-12 08:00" << qint64(62 * 60);
        QTest::newRow("whole week") << "Weekly Mon|00:00-Mon|00:00" << "2025-05-08T12:00"
                                    << "Mon 2025-05-05 00:00" << "Mon 2025-05-12 00:00" << qint64(7 * 24 * 60);
        // Weeks run from Monday to Sunday: Sunday 11 May still belongs to the week of 5 May, even
        // late in the evening.
        QTest::newRow("sunday reference") << "Weekly Mon|08:00-Fri|18:00" << "2025-05-11T23:30"
                                          << "Mon 2025-05-05 08:00" << "Fri 2025-05-09 18:00" << qint64(106 * 60);
        // The start is cut down to the full hour, 10:37 to 10:00, and the end is one hour later.
        QTest::newRow("hourly") << "Hourly" << "2025-05-05T10:37" << "Mon 2025-05-05 10:00" << "Mon 2025-05-05 11:00"
                                << qint64(60);
        QTest::newRow("none") << "None" << "2025-05-05T10:37" << "none" << "none" << qint64(-1);
        // Daylight saving: the window keeps its wall-clock ends and its dates.
        QTest::newRow("overnight window, clocks back") << "Daily 22:00-06:00" << "2025-10-25T12:00"
                                                       << "Sat 2025-10-25 22:00" << "Sun 2025-10-26 06:00"
                                                       << qint64(9 * 60);
        // The length is time that really passes: 22:00 to 06:00 is 8 hours on the clock, but 7 in
        // the night that skips an hour and 9 in the one that repeats it.
        QTest::newRow("overnight window, clocks forward") << "Daily 22:00-06:00" << "2025-03-29T12:00"
                                                          << "Sat 2025-03-29 22:00" << "Sun 2025-03-30 06:00"
                                                          << qint64(7 * 60);
        QTest::newRow("whole day, clocks back") << "Daily 08:00-08:00" << "2025-10-25T12:00"
                                                << "Sat 2025-10-25 08:00" << "Sun 2025-10-26 08:00" << qint64(25 * 60);
        // Days must be counted by date. Six times 24 hours back from Sunday 23:30 crosses the
        // clock change and lands on Tuesday 21 October at 00:30, so the start would miss Monday.
        QTest::newRow("late sunday after clocks back") << "Weekly Mon|08:00-Fri|18:00" << "2025-10-26T23:30"
                                                       << "Mon 2025-10-20 08:00" << "Fri 2025-10-24 18:00"
                                                       << qint64(106 * 60);
        // The opposite direction: stepping forward from Monday by fixed hours would reach 11:00
        // instead of 12:00 on Sunday. The length is 11.5 hours on the clock plus the repeated one.
        QTest::newRow("monday reference, sunday boundary, clocks back")
            << "Weekly Sun|00:30-Sun|12:00" << "2025-10-20T00:30" << "Sun 2025-10-26 00:30" << "Sun 2025-10-26 12:00"
            << qint64(12 * 60 + 30);
        QTest::newRow("whole week, clocks back") << "Weekly Mon|00:00-Mon|00:00" << "2025-10-22T12:00"
                                                 << "Mon 2025-10-20 00:00" << "Mon 2025-10-27 00:00"
                                                 << qint64((7 * 24 + 1) * 60);
        // 02:30 does not exist on this date, as clocks jump from 02:00 to 03:00. The start moves
        // to 03:30 while the end stays at 04:00, leaving 30 minutes.
        QTest::newRow("window starting in the spring gap") << "Daily 02:30-04:00" << "2025-03-30T12:00"
                                                           << "Sun 2025-03-30 03:30" << "Sun 2025-03-30 04:00"
                                                           << qint64(30);
    }
    void placesPeriods() {
        QFETCH(QString, expression);
        QFETCH(QString, reference);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qint64, lengthMinutes);
        const auto p = parsePeriodExpression(expression);
        QVERIFY(p);
        const QDateTime r = at(reference);
        // Catches a mistyped reference in the table before it is used to place a period.
        QVERIFY(r.isValid());
        QCOMPARE(text(p->currentPeriodStart(r)), start);
        QCOMPARE(text(p->currentPeriodEnd(r)), end);
        const auto length = p->currentLength(r);
        // Lengths are in milliseconds, hence the factor of 60,000. The marker -1 is kept out of
        // the multiplication, or it would become -60,000 and no longer match a missing length.
        QCOMPARE(length ? *length : qint64(-1), lengthMinutes < 0 ? qint64(-1) : lengthMinutes * 60'000);
    }

    void formats_data() {
        QTest::addColumn<TimeRangeMode>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << TimeRangeMode::none << "" << "" << "None";
        // Hourly needs neither time: a given start is ignored and a missing end does no harm.
        QTest::newRow("hourly ignores times") << TimeRangeMode::hourly << "2025-05-05T08:00" << "" << "Hourly";
        QTest::newRow("daily") << TimeRangeMode::daily << "2025-05-05T08:00" << "2025-05-05T17:30" << "Daily 08:00-17:30";
        // Daily and weekly need both times; with one missing there is no text at all, shown as
        // "(none)" to differ from the valid text "None".
        QTest::newRow("daily without end") << TimeRangeMode::daily << "2025-05-05T08:00" << "" << "(none)";
        // Weekly keeps the weekday and time and drops the date: 9 May 2025 is a Friday and 12 May
        // a Monday.
        QTest::newRow("weekly") << TimeRangeMode::weekly << "2025-05-09T18:00" << "2025-05-12T08:05"
                                << "Weekly Fri|18:00-Mon|08:05";
        QTest::newRow("weekly without start") << TimeRangeMode::weekly << "" << "2025-05-12T08:05" << "(none)";
    }
    void formats() {
        QFETCH(TimeRangeMode, kind);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        // An empty cell stands for an absent time. Without this it would become a present but
        // invalid QDateTime, which is a different case.
        const auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(at(s)); };
        const auto formatted = formatPeriodExpression(opt(start), kind, opt(end));
        QCOMPARE(formatted.value_or(QStringLiteral("(none)")), expected);
        // Whatever was written must also parse back to the same kind, which ties the writer to the
        // strict grammar above.
        if (formatted) {
            const auto back = parsePeriodExpression(*formatted);
            QVERIFY(back);
            QCOMPARE(back->kind, kind);
        }
    }

    // A weekly text written while the interface spoke another language reads everywhere.
    void weekdayNamesDoNotFollowTheLanguage() {
        // A default-constructed QLocale is a copy of the current default, kept to restore it
        // below.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        const auto text = formatPeriodExpression(at(QStringLiteral("2025-05-09T18:00")), TimeRangeMode::weekly,
                                                 at(QStringLiteral("2025-05-12T08:00")));
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::ZhHant));
        const auto parsed = parsePeriodExpression(text.value_or(QString()));
        // Both settings are put back before the first check, because a failed QCOMPARE leaves the
        // function at once and later tests would then run in Chinese.
        QLocale::setDefault(previous);
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        QCOMPARE(text, std::optional<QString>(QStringLiteral("Weekly Fri|18:00-Mon|08:00")));
        QVERIFY(parsed);
        QCOMPARE(parsed->start, std::optional<QString>(QStringLiteral("Fri|18:00")));
    }

    // Times given in another zone are written as the local times they stand for: 23:30 UTC on a
    // Sunday in May is 01:30 on Monday in Berlin.
    void formatsLocalTimes() {
        const QDateTime start(QDate(2025, 5, 11), QTime(23, 30), Qt::UTC);
        // In May, Berlin is two hours ahead of UTC, so 15:00 becomes 17:00.
        const QDateTime end(QDate(2025, 5, 12), QTime(15, 0), Qt::UTC);
        QCOMPARE(formatPeriodExpression(start, TimeRangeMode::weekly, end),
                 std::optional<QString>(QStringLiteral("Weekly Mon|01:30-Mon|17:00")));
        QCOMPARE(formatPeriodExpression(start, TimeRangeMode::daily, end),
                 std::optional<QString>(QStringLiteral("Daily 01:30-17:00")));
    }

    // Numbers run from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek().
    void weekdays() {
        QCOMPARE(weekdayNumber(QStringLiteral("Mon")), 1);
        QCOMPARE(weekdayNumber(QStringLiteral("Sun")), 7);
        QCOMPARE(weekdayName(3), QStringLiteral("Wed"));
        // Caught by hand instead of with QVERIFY_THROWS_EXCEPTION because the message is checked
        // too.
        try {
            weekdayNumber(QStringLiteral("mon"));
            QFAIL("accepted a lower-case weekday");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unknown weekday mon"));
        }
    }

    void priceModes() {
        const PriceExpression none{QStringLiteral("None"), 1800.0};
        const PriceExpression daily{QStringLiteral("Daily 22:00-06:00"), 1200.0};
        const PriceExpression weekly{QStringLiteral("Weekly Sat|00:00-Mon|00:00"), std::nullopt};
        // Hourly is a valid period but not a valid price mode, so timeMode() throws instead of
        // mapping it to another mode.
        const PriceExpression hourly{QStringLiteral("Hourly"), 5.0};
        QCOMPARE(none.timeMode(), PriceTimeMode::none);
        QCOMPARE(daily.timeMode(), PriceTimeMode::daily);
        QCOMPARE(weekly.timeMode(), PriceTimeMode::weekly);
        try {
            hourly.timeMode();
            QFAIL("an hourly price was accepted");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unsupported TimeRangeMode: expression: Hourly, price: 5.0"));
        }
        // A text that does not parse as a period throws as well; it is not taken for "None".
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (PriceExpression{QStringLiteral("Always"), 1.0}.timeMode()));

        // The hourly price would throw if it were examined, so a true result shows that the search
        // ended at none.
        QVERIFY(hasAllDayPrice({daily, none, hourly}));  // stops at the first all-day price
        QVERIFY(!hasAllDayPrice({daily, weekly}));
        QVERIFY(!hasAllDayPrice({}));
        // The same kinds of price in reverse order: hourly is reached first and throws, although
        // an all-day price follows.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, hasAllDayPrice({hourly, none}));
    }

    void currencies() {
        // The sign follows the amount for vnd and precedes it for the other currencies here. An
        // amount given as text is kept as it is, including the final zero.
        QCOMPARE(formatCurrencyAmount(Currency::vnd, QStringLiteral("12.50")), QStringLiteral("12.50₫"));
        QCOMPARE(formatCurrencyAmount(Currency::pound, QStringLiteral("12.50")), QStringLiteral("£12.50"));
        QCOMPARE(formatCurrencyAmount(Currency::eur, 0.1), QStringLiteral("€0.1"));
        // An amount given as a number keeps at least one decimal, so 12.0 reads "12.0", where the
        // option labels would show "12".
        QCOMPARE(formatCurrencyAmount(Currency::usd, 12.0), QStringLiteral("$12.0"));
        QCOMPARE(formatCurrencyAmount(Currency::vnd, 1800.0), QStringLiteral("1800.0₫"));
    }
};

KORVANA_TEST(PeriodExpressionTest)
#include "PeriodExpressionTest.moc"
