// Rows of alarm records and cards of alarm rules: their lines, colours, missing devices and
// rules, and the read-back of stored usage periods.

#include "alarms/AlarmLevels.h"
#include "alarms/AlarmRecordViews.h"
#include "core/app/Formatting.h"
#include "shell/ui/AppTheme.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/core/app/LogCapture.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace alarmfixture;

namespace {
// Milliseconds since the epoch: 07:00 UTC, which reads 09:00 in Berlin because summer time is
// UTC+2. The expected time strings below depend on that zone being active.
constexpr qint64 kT = 1'749'452'400'000;  // 2025-06-09 09:00 in Berlin

// One device page with three range rules and five usage rules. The four limits after the id or
// expression run from most to least severe, emergency first and information last, the reverse of
// the order in which the cards list them. Rule "lost" names parameter "A", which the device does
// not have. u4 and u5 carry period texts that test the parser: "None" is accepted, "Monthly" is
// not. Tests pick rules by id, so changing a limit or a digit count here changes expected texts
// further down.
Json plant() {
    return meterConfig(Json::array({alarmPage(
        "p1", "Feeder",
        Json::array({rangeRule("r1", band(0, 10), nullptr, nullptr, nullptr, 1, "V", 1),
                     rangeRule("r2", band(0, 10), nullptr, nullptr, band(std::nullopt, 5)),
                     rangeRule("lost", nullptr, nullptr, nullptr, nullptr, 1, "A"),
                     usageRule("u1", "Hourly", 10, nullptr, nullptr, nullptr, 1, "kWh", 2),
                     usageRule("u2", "Daily 08:00-17:00", 100, nullptr, 20.5, nullptr),
                     usageRule("u3", "Weekly Mon|08:00-Fri|18:00", nullptr, nullptr, nullptr, 1e21),
                     usageRule("u4", "None", nullptr, nullptr, nullptr, nullptr),
                     usageRule("u5", "Monthly", nullptr, nullptr, nullptr, nullptr)}))}));
}

// Reads the colour from the label's palette, under the role used for its text. name() gives
// "#rrggbb" without alpha, so both sides of a comparison must go through it.
QString titleColor(const AlarmRowCard& row) { return row.title()->palette().color(QPalette::WindowText).name(); }
}  // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first and cleanupTestCase
// last. Each test builds its own ShellFixture from plant() before creating views, because rows and
// cards look up devices and rules by id.
class AlarmRecordViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Held in a member so that the zone spans all tests; a local would end with this function
        // and the expected local times would no longer be tied to Berlin.
        m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin");
        applyAppTheme(*qApp);
        useDefaultAppConfig();
    }
    void cleanupTestCase() { m_zone.reset(); }

    void rangeRowsUseTheRulesDigits() {
        ShellFixture fixture(plant());
        // 12.3456 lies above the emergency band 0 to 10, so the level is Emergency. Rule r1 sets
        // one digit, giving 12.3; r2 below sets none and falls back to two, giving 12.35.
        AlarmRangeView withDigits(rangeAlarm("r1", "a1", 12.3456, kT));
        QVERIFY(withDigits.isShown());
        QCOMPARE(withDigits.title()->text(), QStringLiteral("V | Main feeder"));
        QCOMPARE(titleColor(withDigits), QColor(198, 40, 40).name());
        QCOMPARE(withDigits.lines(), (QStringList{"Emergency", "Value: 12.3", "Time: 2025-06-09 09:00:00"}));
        AlarmRangeView twoDigits(rangeAlarm("r2", "a2", 12.3456, kT));
        QCOMPARE(twoDigits.lines()[1], QStringLiteral("Value: 12.35"));
        // The rule's device id is the alarm's; an alarm of a device that is gone says so.
        AlarmRangeView noDevice(rangeAlarm("r2", "a3", 6, kT, 99));
        // The title still takes "V" from the rule even though device 99 is unknown. The value 6 is
        // inside the emergency band 0 to 10 but above the information maximum of 5, so only the
        // mildest level applies.
        QCOMPARE(noDevice.title()->text(), QStringLiteral("V | Invalid device"));
        QCOMPARE(noDevice.lines()[0], QStringLiteral("Information"));
        QCOMPARE(titleColor(noDevice), QColor(2, 136, 209).name());
    }

    void usageRowShowsTheConsumption() {
        ShellFixture fixture(plant());
        // The level comes from the difference between the two readings, not from either reading:
        // 112.5 - 100 = 12.5, above the hourly emergency limit of 10. The rule's two digits apply
        // to the usage and to both readings. The end is 3,600,000 ms, one hour, after the start.
        AlarmUsageView row(usageAlarm("u1", "a1", kT, 100, kT + 3'600'000, 112.5));
        QVERIFY(row.isShown());
        QCOMPARE(row.lines(), (QStringList{"Emergency", "Usage: 12.50", "Value: 100.00 | 2025-06-09 09:00:00",
                                           "Value: 112.50 | 2025-06-09 10:00:00"}));
    }

    void connectionRowOfAnUnknownDevice() {
        ShellFixture fixture(plant());
        ConnectionAlarmView known(connectionAlarm(1, kT, 1));
        QCOMPARE(known.title()->text(), QStringLiteral("Device does not answer"));
        QCOMPARE(known.lines(), (QStringList{"Device: Main feeder", "Time: 2025-06-09 09:00:00"}));
        ConnectionAlarmView unknown(connectionAlarm(2, kT, 42));
        // An unknown device leaves the name empty here, whereas a range row writes "Invalid
        // device".
        QCOMPARE(unknown.lines()[0], QStringLiteral("Device: "));
    }

    // An alarm without a level shows nothing and is logged once per alarm, not at every build.
    void levellessAlarmIsHiddenAndLoggedOnce() {
        ShellFixture fixture(plant());
        // Created before the loop so that the message from the first build is captured.
        LogCapture log;
        for (int i = 0; i < 3; ++i) {
            // The value 4 is inside both bands of r2, so no level matches. The usage row below
            // gets none because rule "gone" does not exist in the plant.
            AlarmRangeView row(rangeAlarm("r2", "quiet", 4, kT));
            QVERIFY(!row.isShown());
            QCOMPARE(row.sizeHint().isValid() ? row.size() : QSize(0, 0), QSize(0, 0));
            AlarmUsageView usage(usageAlarm("gone", "quiet", kT, 0, kT + 1000, 1));
            QVERIFY(!usage.isShown());
        }
        const QString text = log.text();
        // Three builds of each row leave one message per view type. Both alarms have the id
        // "quiet", so a message from one view type must not silence the other.
        QCOMPARE(text.count(QStringLiteral("_AlarmRangeView ")), 1);
        QCOMPARE(text.count(QStringLiteral("_AlarmUsageView ")), 1);
        QVERIFY(text.contains(QStringLiteral(" level is null")));
    }

    void tappingARowRunsItsAction() {
        ShellFixture fixture(plant());
        int taps = 0;
        ConnectionAlarmView row(connectionAlarm(1, kT), nullptr, [&taps] { ++taps; });
        // mouseClick aims at the widget's centre by default, so the row gets a definite size and
        // is shown before the click.
        row.resize(300, 80);
        row.show();
        QTest::mouseClick(&row, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void rangeCard() {
        ShellFixture fixture(plant());
        int edits = 0;
        int deletes = 0;
        RangeAlarmConfigCard card(std::get<RangeAlarmConfig>(alarmConfigFromJson(rangeRule(
                                      "r2", band(0, 10), nullptr, nullptr, band(std::nullopt, 5)))),
                                  [&edits] { ++edits; }, [&deletes] { ++deletes; });
        QCOMPARE(card.titleButton()->text(), QStringLiteral("Range Alarm"));
        QVERIFY(!card.titleShowsInvalid());
        // A limit with one side missing prints only the side it has: "Max Value = 5" comes from a
        // band without a minimum.
        QCOMPARE(card.lines(), (QStringList{"Device: Main feeder | Parameter: V", "Fraction digits: Not set",
                                            "Information: Max Value = 5", "Warning: Not set", "Critical: Not set",
                                            "Emergency: Min Value = 0 | Max Value = 10"}));
        card.show();
        QTest::mouseClick(card.titleButton(), Qt::LeftButton);
        QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
        // Exactly one each: the click on the delete button must not also count as an edit.
        QCOMPARE(edits, 1);
        QCOMPARE(deletes, 1);

        // Without actions (a history's rule dialog): no delete button, a title that does nothing.
        RangeAlarmConfigCard lost(std::get<RangeAlarmConfig>(alarmConfigFromJson(
            rangeRule("lost", nullptr, nullptr, nullptr, nullptr, 1, "A", 3))));
        QVERIFY(!lost.deleteButton());
        QVERIFY(lost.titleShowsInvalid());  // the device has no parameter A
        QCOMPARE(lost.lines()[1], QStringLiteral("Fraction digits: 3"));
        RangeAlarmConfigCard otherDevice(std::get<RangeAlarmConfig>(alarmConfigFromJson(
            rangeRule("x", nullptr, nullptr, nullptr, nullptr, 77))));
        QCOMPARE(otherDevice.lines()[0], QStringLiteral("Device: Invalid device | Parameter: V"));
    }

    // Qt Test calls usageCards once per row added here. The column names must match the names in
    // QFETCH there.
    void usageCards_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("lines");
        // The rule's two fraction digits do not shape its limits: the limit 10 prints as "10.0",
        // not "10.00".
        QTest::newRow("hourly") << "u1"
                                << QStringList{"Device: Main feeder | Parameter: kWh", "Fraction digits: 2", "Type: Hourly",
                                               "Information: Not set", "Warning: Not set", "Critical: Not set",
                                               "Emergency: 10.0"};
        QTest::newRow("daily") << "u2"
                               << QStringList{"Device: Main feeder | Parameter: kWh", "Fraction digits: Not set",
                                              "Type: Daily 08:00-17:00", "Information: Not set", "Warning: 20.5",
                                              "Critical: Not set", "Emergency: 100.0"};
        // The stored form joins day and time with "|"; the card shows them with a space and sets
        // the two ends apart with " - ". A limit as large as 1e21 prints in exponent form.
        QTest::newRow("weekly") << "u3"
                                << QStringList{"Device: Main feeder | Parameter: kWh", "Fraction digits: Not set",
                                               "Type: Weekly Mon 08:00 - Fri 18:00", "Information: 1e+21",
                                               "Warning: Not set", "Critical: Not set", "Emergency: Not set"};
        QTest::newRow("None reads as hourly") << "u4"
                                              << QStringList{"Device: Main feeder | Parameter: kWh",
                                                             "Fraction digits: Not set", "Type: Hourly",
                                                             "Information: Not set", "Warning: Not set",
                                                             "Critical: Not set", "Emergency: Not set"};
        // Without the type line the list has six entries instead of seven, so the limits move up
        // by one index.
        QTest::newRow("unreadable period: no type line") << "u5"
                                                         << QStringList{"Device: Main feeder | Parameter: kWh",
                                                                        "Fraction digits: Not set",
                                                                        "Information: Not set", "Warning: Not set",
                                                                        "Critical: Not set", "Emergency: Not set"};
    }
    void usageCards() {
        QFETCH(QString, id);
        QFETCH(QStringList, lines);
        ShellFixture fixture(plant());
        std::optional<UsageAlarmConfig> rule;
        for (const UsageAlarmConfig& candidate : configRepository->usageAlarmConfigs())
            if (candidate.id == id) rule = candidate;
        // QVERIFY returns from the test on failure, so the optional is not dereferenced when no
        // rule has the id.
        QVERIFY(rule);
        UsageAlarmConfigCard card(*rule);
        QCOMPARE(card.titleButton()->text(), QStringLiteral("Usage Alarm"));
        QCOMPARE(card.lines(), lines);
    }

    void periodsReadBack() {
        ShellFixture fixture(plant());
        // A Wednesday in the week of Monday 9 June to Sunday 15 June.
        const QDateTime wednesday(QDate(2025, 6, 11), QTime(12, 30));
        UsageAlarmConfig weekly;
        weekly.expression = QStringLiteral("Weekly Fri|18:00-Mon|08:00");
        QCOMPARE(usageModeOf(weekly), AlarmUsageMode::weekly);
        // The start is the Friday of the reference week, 13 June, even though it lies after the
        // reference time. Monday 08:00 comes earlier in the week than Friday 18:00, so the end
        // moves into the next week, to 16 June.
        QCOMPARE(usagePeriodStart(weekly, wednesday), QDateTime(QDate(2025, 6, 13), QTime(18, 0)));
        QCOMPARE(usagePeriodEnd(weekly, wednesday), QDateTime(QDate(2025, 6, 16), QTime(8, 0)));
        UsageAlarmConfig daily;
        daily.expression = QStringLiteral("Daily 22:00-06:00");
        // 06:00 is earlier than 22:00, so the period crosses midnight and ends on the following
        // day, 12 June.
        QCOMPARE(usagePeriodEnd(daily, wednesday), QDateTime(QDate(2025, 6, 12), QTime(6, 0)));
        UsageAlarmConfig hourly;
        hourly.expression = QStringLiteral("Hourly");
        QCOMPARE(usagePeriodStart(hourly, wednesday), QDateTime(QDate(2025, 6, 11), QTime(12, 0)));
        UsageAlarmConfig bad;
        // The hours lack the HH:mm form, so neither a mode nor a start can be read, and both calls
        // return an empty optional instead of a default.
        bad.expression = QStringLiteral("Daily 8-17");
        QCOMPARE(usageModeOf(bad), std::nullopt);
        QCOMPARE(usagePeriodStart(bad, wednesday), std::nullopt);
    }

    void textsInEveryLanguage() {
        ShellFixture fixture(plant());
        // The language is set before each view is built, so that its texts are made in that
        // language.
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        AlarmRangeView vi(rangeAlarm("r1", "a1", 20, kT));
        QCOMPARE(vi.lines()[0], QStringLiteral("Nguy hiểm"));
        QCOMPARE(vi.lines()[1], QStringLiteral("Giá trị: 20.0"));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::ZhHant));
        UsageAlarmConfigCard zh(std::get<UsageAlarmConfig>(alarmConfigFromJson(usageRule("u4", "None", nullptr, nullptr, nullptr, nullptr))));
        QCOMPARE(zh.titleButton()->text(), QStringLiteral("使用警報"));
        // Index 2 is the type line, present because "None" reads as hourly; the information limit
        // follows at index 3.
        QCOMPARE(zh.lines()[2], QStringLiteral("類型: 每小時"));
        QCOMPARE(zh.lines()[3], QStringLiteral("信息: 未設置"));
    }

private:
    std::unique_ptr<LocalTimeZone> m_zone;
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
KORVANA_TEST(AlarmRecordViewsTest)
#include "AlarmRecordViewsTest.moc"
