// Active alarms: new ones since the last fetch, the highest type, unread counts by type, and
// read marks kept in the local settings store.

#include "alarms/ActiveAlarms.h"
#include "core/app/NotificationCenter.h"
#include "core/model/LocalSettingsStore.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace alarmfixture;

namespace {
// The rules the alarm values below are measured against. A range value gets its level from the
// widest band it lies outside: 50 is inside them all and has none, 75 leaves only 30–70 and is
// info, 85 also leaves 20–80 and is low, 95 is mid and 101 high. For usage the limits run from
// high to info, so 30 lies between 20 and 50 and is low, and 500 is high.
Json plant() {
    return meterConfig(Json::array({alarmPage(
        "p1", "Feeder",
        Json::array({rangeRule("r1", band(0, 100), band(10, 90), band(20, 80), band(30, 70)),
                     usageRule("u1", "Hourly", 100, 50, 20, 10)}))}));
}

// Keeps the order of the list, so comparing keys checks the order as well as the members.
QStringList keysOf(const QList<ActiveAlarm>& alarms) {
    QStringList keys;
    for (const ActiveAlarm& alarm : alarms) keys << activeAlarmKey(alarm);
    return keys;
}

constexpr qint64 kHour = 3'600'000;
// A whole multiple of kHour, so a window from kT to kT + kHour is one full hour, as the "Hourly"
// rule wants.
constexpr qint64 kT = 1'749'452'400'000;
}  // namespace

class ActiveAlarmsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newAlarmsAreThoseThePreviousListLacked() {
        const QList<ActiveAlarm> previous{connectionAlarm(12), rangeAlarm("r1", "7", 1)};
        // The known alarms come in another order than before and between new ones, so a comparison
        // by position would fail. The new ones keep their fetched order.
        const QList<ActiveAlarm> fetched{usageAlarm("u1", "7", 0, 0, kHour, 1), rangeAlarm("r1", "8", 1),
                                         connectionAlarm(12), rangeAlarm("r1", "7", 1)};
        // A usage alarm and a range alarm with the same id text are different alarms.
        QCOMPARE(keysOf(newActiveAlarms(fetched, previous)), (QStringList{"U\n7", "R\n8"}));
        // With no previous list everything fetched is new. With nothing fetched the result is
        // empty: alarms that have ended are not reported.
        QCOMPARE(keysOf(newActiveAlarms(fetched, {})), keysOf(fetched));
        QCOMPARE(keysOf(newActiveAlarms({}, previous)), QStringList{});
        QCOMPARE(activeAlarmKey(connectionAlarm(12)), QStringLiteral("C\n12"));
    }

    void highestType_data() {
        QTest::addColumn<QList<ActiveAlarm>>("alarms");
        QTest::addColumn<QString>("type");
        QTest::newRow("empty") << QList<ActiveAlarm>{} << "none";
        // 50 lies inside every band of r1, and "gone" names no rule of the plant, so even 1e9 has
        // no level. An empty result is written as "none".
        QTest::newRow("levelless only") << QList<ActiveAlarm>{rangeAlarm("r1", "1", 50), rangeAlarm("gone", "2", 1e9)}
                                        << "none";
        QTest::newRow("connection above levelless")
            << QList<ActiveAlarm>{rangeAlarm("r1", "1", 50), connectionAlarm(1), rangeAlarm("gone", "2", 1e9)} << "connection";
        QTest::newRow("info above connection") << QList<ActiveAlarm>{connectionAlarm(1), rangeAlarm("r1", "1", 75)} << "info";
        // The values give low, high and mid in this order. With the highest in the middle, taking
        // the first or the last alarm would not pass.
        QTest::newRow("usage high above range low")
            << QList<ActiveAlarm>{rangeAlarm("r1", "1", 85), usageAlarm("u1", "2", kT, 0, kT + kHour, 500),
                                  rangeAlarm("r1", "3", 95)}
            << "high";
    }
    void highestType() {
        QFETCH(QList<ActiveAlarm>, alarms);
        QFETCH(QString, type);
        // The fixture comes first, as the levels are then worked out from the plant's rules
        // through configRepository.
        ShellFixture fixture(plant());
        const auto highest = highestAlarmType(alarms, AlarmLevels(*configRepository));
        QCOMPARE(highest ? enumName(*highest) : QStringLiteral("none"), type);
    }

    void levelListsAndUnreadCounts() {
        ShellFixture fixture(plant());
        const QList<ActiveAlarm> alarms{connectionAlarm(1),
                                        rangeAlarm("r1", "1", 75),   // info
                                        rangeAlarm("r1", "2", 85),   // low
                                        usageAlarm("u1", "3", kT, 0, kT + kHour, 30),  // low
                                        rangeAlarm("r1", "4", 95),   // mid
                                        rangeAlarm("r1", "5", 101),  // high
                                        rangeAlarm("r1", "6", 50),   // no level
                                        rangeAlarm("gone", "7", 1e9),
                                        connectionAlarm(2)};
        const AlarmLevels levels(*configRepository);
        const auto byLevel = alarmsByLevel(alarms, levels);
        // Grouping by level and filtering for a single level must agree, in members and in order,
        // for each of the four levels.
        for (const AlarmLevel level : {AlarmLevel::high, AlarmLevel::mid, AlarmLevel::low, AlarmLevel::info})
            QCOMPARE(keysOf(byLevel[std::size_t(level)]), keysOf(alarmsOfLevel(alarms, level, levels)));
        // Low is reached by both kinds of rule: the range value 85 and the usage value 30.
        QCOMPARE(keysOf(alarmsOfLevel(alarms, AlarmLevel::low, levels)), (QStringList{"R\n2", "U\n3"}));
        // high, mid, low, info
        QCOMPARE(alarmCountsByLevel(alarms, levels), (std::array<qsizetype, 4>{1, 1, 2, 1}));

        // Takes one of the two connection alarms and one of the two low ones, which leaves one
        // unread alarm in each type. "R\n6" has no level, so marking it changes no count, and the
        // unread "R\n7" turns up in no list for the same reason.
        const QSet<QString> read{QStringLiteral("C\n2"), QStringLiteral("R\n2"), QStringLiteral("R\n6")};
        const AlarmsByType unread = unreadAlarmsByType(alarms, levels, read);
        QCOMPARE(keysOf(unread[std::size_t(AlarmType::connection)]), QStringList{"C\n1"});
        QCOMPARE(keysOf(unread[std::size_t(AlarmType::info)]), QStringList{"R\n1"});
        QCOMPARE(keysOf(unread[std::size_t(AlarmType::low)]), QStringList{"U\n3"});
        QCOMPARE(keysOf(unread[std::size_t(AlarmType::mid)]), QStringList{"R\n4"});
        QCOMPARE(keysOf(unread[std::size_t(AlarmType::high)]), QStringList{"R\n5"});
        // connection, info, low, mid, high
        QCOMPARE(unreadAlarmCounts(alarms, levels, read), (std::array<qsizetype, 5>{1, 1, 1, 1, 1}));
    }

    // "Read all" of one list marks only that list's alarms, each at its alarm time (a usage
    // alarm at the end of its window); the store posts the change once they are saved.
    void markingStoresKeysAtAlarmTimes() {
        ShellFixture fixture(plant());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        int posts = 0;
        QObject owner;
        NotificationCenter::instance().addObserver(notifications::kActiveAlarmDidChange, &owner, "count",
                                                   [&posts](QVariant) { ++posts; });
        // Two alarms marked in one call make one post, not two.
        markAllAlarmsRead({connectionAlarm(4, now - 10), usageAlarm("u1", "5", now - kHour, 0, now - 5, 1)});
        // The post arrives later, so the test waits for it. Waiting before the next mark also
        // keeps the two changes from being counted together.
        QTRY_COMPARE_WITH_TIMEOUT(posts, 1, 2000);
        markAlarmRead(rangeAlarm("r1", "6", 1, now - 1));
        QTRY_COMPARE_WITH_TIMEOUT(posts, 2, 2000);
        // The second call adds to the stored marks and does not replace them. The usage alarm is
        // stored at now - 5, the end of its window, and not at its start an hour ago.
        QCOMPARE(localSettingsStore->readStatus().marks(),
                 (QMap<QString, qint64>{{"C\n4", now - 10}, {"U\n5", now - 5}, {"R\n6", now - 1}}));
        QCOMPARE(readAlarmKeys(), (QSet<QString>{"C\n4", "U\n5", "R\n6"}));
    }
};

KORVANA_TEST(ActiveAlarmsTest)
#include "ActiveAlarmsTest.moc"
