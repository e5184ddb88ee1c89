// Levels of range and usage-limit alarms from the rules the configuration holds now.

#include "alarms/AlarmLevels.h"
#include "core/app/Log.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/core/app/LogCapture.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace alarmfixture;

namespace {
// Gives data rows one text for every outcome, so a missing level can be compared and printed as
// "none" beside the level names.
QString levelText(const std::optional<AlarmLevel>& level) { return level ? enumName(*level) : QStringLiteral("none"); }

// Bands nested inside each other, info with a max only.
Json nestedBands() {
    // The arguments run high, mid, low, info, from the widest band to the narrowest. A value takes
    // the gravest level whose band it has left: 85 is past low's 80 and info's 70 but within mid's
    // 90, so it is low.
    return rangeRule("r1", band(0, 100), band(10, 90), band(20, 80), band(std::nullopt, 70));
}

constexpr qint64 kHour = 3'600'000;
constexpr qint64 kFrom = 1'749'452'400'000;  // 2025-06-09 09:00 in Berlin
}  // namespace

// Range levels depend on the alarm's value and the rule alone. Usage levels also need a moment, so
// those tests build AlarmLevels with a fixed one wherever the period's length matters.
class AlarmLevelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The daily and weekly windows, and the QDateTime values built from a date and a time, are
    // read in local time. Without a fixed zone the 23-hour day would depend on the machine.
    void initTestCase() { m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin"); }
    void cleanupTestCase() { m_zone.reset(); }

    // A value on a bound still counts as inside, so each edge row expects the next milder level.
    // Info has no min, so going down the level passes from none straight to low.
    void rangeBands_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("level");
        QTest::newRow("inside every band") << 50.0 << "none";
        QTest::newRow("on info's max") << 70.0 << "none";
        QTest::newRow("just above info's max") << 70.001 << "info";
        QTest::newRow("on low's max") << 80.0 << "info";
        QTest::newRow("above low's max") << 80.5 << "low";
        QTest::newRow("on mid's max") << 90.0 << "low";
        QTest::newRow("on high's max") << 100.0 << "mid";
        QTest::newRow("above every band") << 100.5 << "high";
        QTest::newRow("on low's min") << 20.0 << "none";
        QTest::newRow("below low's min") << 19.999 << "low";
        QTest::newRow("on mid's min") << 10.0 << "low";
        QTest::newRow("on high's min") << 0.0 << "mid";
        QTest::newRow("below high's min") << -0.5 << "high";
        // NaN compares false with both bounds, so it leaves no band.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "none";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "high";
    }
    void rangeBands() {
        QFETCH(double, value);
        QFETCH(QString, level);
        ShellFixture fixture(meterConfig(Json::array({alarmPage("p1", "Feeder", Json::array({nestedBands()}))})));
        QCOMPARE(levelText(rangeAlarmLevel(rangeAlarm("r1", "a1", value))), level);
    }

    void rangeRuleMissingOrEmpty() {
        // This rule exists but has no band at all, unlike the id "gone" below, which no rule has.
        // Both must end without a level.
        const Json empty = rangeRule("r2", nullptr, nullptr, nullptr, nullptr);
        const Json onlyMin = rangeRule("r3", nullptr, nullptr, band(5, std::nullopt), nullptr);
        ShellFixture fixture(meterConfig(Json::array({alarmPage("p1", "Feeder", Json::array({nestedBands(), empty})),
                                                      alarmPage("p2", "Other", Json::array({onlyMin}))})));
        QCOMPARE(rangeAlarmLevel(rangeAlarm("gone", "a1", 1000)), std::nullopt);
        QCOMPARE(rangeAlarmLevel(rangeAlarm("r2", "a1", 1000)), std::nullopt);
        // A band with only a min matches values below it only, in any page.
        QCOMPARE(rangeAlarmLevel(rangeAlarm("r3", "a1", 1000)), std::nullopt);
        QCOMPARE(rangeAlarmLevel(rangeAlarm("r3", "a1", 4)), AlarmLevel::low);
    }

    // The rule is looked up by id through an index of the repository; each applied snapshot
    // replaces it, so a changed or deleted rule changes the level of alarms recorded before.
    void levelsFollowTheAppliedSnapshot() {
        ShellFixture fixture(meterConfig(Json::array({alarmPage("p1", "Feeder", Json::array({nestedBands()}))})));
        // The alarm is built once and asked again after each replacement, so a level that changes
        // can only come from the rules.
        const RangeAlarm alarm = rangeAlarm("r1", "a1", 85);
        QCOMPARE(rangeAlarmLevel(alarm), AlarmLevel::low);
        replaceAlarmPages(fixture, Json::array({alarmPage("p1", "Feeder",
                                                          Json::array({rangeRule("r1", band(0, 84), nullptr, nullptr,
                                                                                 nullptr)}))}));
        // High's max is now 84, so the same 85 lies outside the one band left.
        QCOMPARE(rangeAlarmLevel(alarm), AlarmLevel::high);
        replaceAlarmPages(fixture, Json::array({alarmPage("p1", "Feeder", Json::array())}));
        QCOMPARE(rangeAlarmLevel(alarm), std::nullopt);
        // The first rule of an id wins, in node order.
        replaceAlarmPages(fixture, Json::array({alarmPage("p1", "A", Json::array({rangeRule("r1", band(0, 10), nullptr,
                                                                                           nullptr, nullptr)})),
                                                alarmPage("p2", "B", Json::array({nestedBands()}))}));
        // The two rules disagree on 85: page A's max of 10 gives high, while the nested bands of
        // page B would give low.
        QCOMPARE(rangeAlarmLevel(alarm), AlarmLevel::high);
    }

    // The projection is the rise divided by the span, times the length of the period. A threshold
    // must be exceeded, not just reached.
    void usageProjection_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<qint64>("span");
        QTest::addColumn<double>("rise");
        QTest::addColumn<QString>("level");
        // Thresholds: high 100, mid 50, low 20, info 10; an hour's rise over an hourly period
        // projects to itself.
        QTest::newRow("below every threshold") << "Hourly" << kHour << 10.0 << "none";
        QTest::newRow("just above info") << "Hourly" << kHour << 10.5 << "info";
        QTest::newRow("equal to mid") << "Hourly" << kHour << 50.0 << "low";
        QTest::newRow("equal to high") << "Hourly" << kHour << 100.0 << "mid";
        QTest::newRow("above high") << "Hourly" << kHour << 100.5 << "high";
        // 30 in half an hour is 60 in an hour, above mid's 50 but not high's 100.
        QTest::newRow("half an hour doubles") << "Hourly" << kHour / 2 << 30.0 << "mid";
        // 9 an hour over 12 hours is 108.
        QTest::newRow("daily window of 12 hours") << "Daily 08:00-20:00" << kHour << 9.0 << "high";
        // The window crosses midnight, so its length is 10 hours and not a negative difference: 4
        // x 10 = 40.
        QTest::newRow("overnight daily window of 10 hours") << "Daily 22:00-08:00" << kHour << 4.0 << "low";
        // Equal ends mean the full week, not an empty window: 0.15 x 168 hours = 25.2, just above
        // low's 20.
        QTest::newRow("weekly window of 7 days") << "Weekly Mon|00:00-Mon|00:00" << kHour << 0.15 << "low";
        QTest::newRow("no span, a rise: infinite") << "Hourly" << qint64(0) << 1.0 << "high";
        // Zero divided by zero is NaN, which exceeds no threshold, whereas the row above divides 1
        // by zero and gets infinity.
        QTest::newRow("no span, no rise: not a number") << "Hourly" << qint64(0) << 0.0 << "none";
        QTest::newRow("a fall") << "Hourly" << kHour << -5.0 << "none";
        QTest::newRow("no period") << "None" << kHour << 1000.0 << "none";
        QTest::newRow("unreadable period") << "Monthly" << kHour << 1000.0 << "none";
    }
    void usageProjection() {
        QFETCH(QString, expression);
        QFETCH(qint64, span);
        QFETCH(double, rise);
        QFETCH(QString, level);
        const QByteArray text = expression.toUtf8();
        ShellFixture fixture(meterConfig(Json::array(
            {alarmPage("p1", "Energy", Json::array({usageRule("u1", text.constData(), 100, 50, 20, 10)}))})));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(kFrom + kHour);  // Monday 10:00
        // The moment is passed in, so the result does not depend on the day the test runs.
        const AlarmLevels levels(*configRepository, now);
        // The readings start at 200, above every threshold, so a level taken from the reading
        // instead of the rise would fail the "none" rows.
        QCOMPARE(levelText(levels.of(usageAlarm("u1", "a1", kFrom, 200, kFrom + span, 200 + rise))), level);
    }

    // The length is that of the period holding the present moment: on the day clocks go
    // forward in Berlin a whole-day window lasts 23 hours.
    void usageLengthIsTodays() {
        // The threshold of 23.5 lies between the two day lengths: at 1 per hour an ordinary day
        // projects to 24 and the short one to 23.
        ShellFixture fixture(meterConfig(Json::array(
            {alarmPage("p1", "Energy", Json::array({usageRule("u1", "Daily 00:00-00:00", 23.5, nullptr, nullptr, nullptr)}))})));
        const UsageAlarm alarm = usageAlarm("u1", "a1", kFrom, 0, kFrom + kHour, 1);  // 1 per hour
        QCOMPARE(AlarmLevels(*configRepository, QDateTime(QDate(2025, 6, 9), QTime(12, 0))).of(alarm), AlarmLevel::high);
        QCOMPARE(AlarmLevels(*configRepository, QDateTime(QDate(2025, 3, 30), QTime(12, 0))).of(alarm), std::nullopt);
    }

    void usageWithOnlyInfo() {
        ShellFixture fixture(meterConfig(Json::array(
            {alarmPage("p1", "Energy", Json::array({usageRule("u1", "Hourly", nullptr, nullptr, nullptr, 5)}))})));
        // Even a projection far above the threshold stays info, since the rule sets no graver one.
        QCOMPARE(usageAlarmLevel(usageAlarm("u1", "a", kFrom, 0, kFrom + kHour, 1000)), AlarmLevel::info);
        QCOMPARE(usageAlarmLevel(usageAlarm("u1", "b", kFrom, 0, kFrom + kHour, 5)), std::nullopt);
        QCOMPARE(usageAlarmLevel(usageAlarm("other", "c", kFrom, 0, kFrom + kHour, 1000)), std::nullopt);
        // A usage alarm does not find a range rule of the same id, nor the other way round.
        QCOMPARE(rangeAlarmLevel(rangeAlarm("u1", "d", 1e9)), std::nullopt);
    }

    // An unreadable period is logged when the rules are indexed, not at every level asked.
    void unreadablePeriodLoggedOncePerSnapshot() {
        ShellFixture fixture(meterConfig(Json::array(
            {alarmPage("p1", "Energy", Json::array({usageRule("u1", "Monthly", 1, nullptr, nullptr, nullptr)}))})));
        // The capture is opened before the first level is asked. All five requests use the same
        // snapshot, so logging at each request would count 5.
        LogCapture log;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(usageAlarmLevel(usageAlarm("u1", "a", kFrom, 0, kFrom + kHour, 100)), std::nullopt);
        QCOMPARE(log.text().count(QStringLiteral("Invalid expression: Monthly")), 1);
    }

    // QColor equality compares the colour model and alpha as well as the components, so these must
    // be opaque RGB colours.
    void colours() {
        QCOMPARE(alarmLevelColor(AlarmLevel::high), QColor(198, 40, 40));
        QCOMPARE(alarmLevelColor(AlarmLevel::mid), QColor(255, 193, 7));
        QCOMPARE(alarmLevelColor(AlarmLevel::low), QColor(255, 143, 0));
        QCOMPARE(alarmLevelColor(AlarmLevel::info), QColor(2, 136, 209));
    }

private:
    // Held by pointer so that the zone lasts from initTestCase to cleanupTestCase, not for the
    // life of the test object.
    std::unique_ptr<LocalTimeZone> m_zone;
};

KORVANA_TEST(AlarmLevelsTest)
#include "AlarmLevelsTest.moc"
