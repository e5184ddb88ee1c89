// Levels and counts of the alarm indicator: 20,000 active alarms against 1,000 rules in 50
// alarm pages. Measured, through the rule index and one period length per period text:
//   - the level of every alarm (once), the four level lists and the unread lists by type (read
//     marks of a quarter of the alarms), as a flyout or a level list takes them;
//   - the indicator's refresh: the unread counts by type and the counts by level, without
//     copying an alarm.
// Each within one 16 ms frame. Baseline, in the same run: the plain way, each alarm scanning
// every page's rules for its own and reading its period text afresh.

#include "alarms/ActiveAlarms.h"
#include "alarms/AlarmLevels.h"
#include "core/model/ConfigLookups.h"
#include "core/model/LocalSettingsStore.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <random>

using namespace alarmfixture;

namespace {
constexpr int kPages = 50;
constexpr int kRulesPerPage = 20;
constexpr int kAlarms = 20'000;
// Usage rules share these four texts, so period lengths kept per text need only four entries,
// while the plain way parses a text for each usage alarm it matches.
const char* const kPeriods[] = {"Hourly", "Daily 08:00-18:00", "Daily 22:00-06:00", "Weekly Mon|08:00-Fri|18:00"};

// Builds 50 pages of 20 rules with ids such as "rule-3-12". The ids carry page and rule number, so
// they are unique across the installation and activeAlarms() can name them without a lookup.
Json installation() {
    Json pages = Json::array();
    for (int p = 0; p < kPages; ++p) {
        Json rules = Json::array();
        for (int r = 0; r < kRulesPerPage; ++r) {
            const std::string id = "rule-" + std::to_string(p) + "-" + std::to_string(r);
            // The four bands lie nested around this centre: rule 5 has 105, with 65 to 145 as the
            // widest band and 95 to 115 as the narrowest.
            const double base = 100 + r;
            // Seven rules in ten are range rules, which gives 14 range and 6 usage rules a page,
            // or 700 and 300 in all. activeAlarms() repeats this test and has to change with it.
            if (r % 10 < 7)
                rules.push_back(rangeRule(id.c_str(), band(base - 40, base + 40), band(base - 30, base + 30),
                                          band(base - 20, base + 20), band(base - 10, base + 10), 1, "V"));
            else
                rules.push_back(usageRule(id.c_str(), kPeriods[(p + r) % 4], 400, 200, 100, 50, 1, "kWh"));
        }
        pages.push_back(alarmPage(("page-" + std::to_string(p)).c_str(), "Page", std::move(rules)));
    }
    return meterConfig(std::move(pages));
}

// The fixed seed gives the same rules and values in each run; only the times follow the clock.
QList<ActiveAlarm> activeAlarms() {
    std::mt19937 random(7);
    QList<ActiveAlarm> alarms;
    alarms.reserve(kAlarms);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < kAlarms; ++i) {
        const int page = int(random() % kPages);
        // One alarm in fifty names a rule that is gone.
        const int rule = int(random() % 50) == 0 ? 99 : int(random() % kRulesPerPage);
        // Rule 99 gives an id such as "rule-12-99", which installation() never makes because its
        // rules end at 19. Such an alarm gets no level.
        const QByteArray configId = QStringLiteral("rule-%1-%2").arg(page).arg(rule).toLatin1();
        const QByteArray id = QByteArray::number(i);
        const qint64 time = now - qint64(i) * 1000;
        // Every tenth alarm is a connection alarm, whatever rule was drawn. The others must match
        // the kind of their rule, or the lookup finds nothing. Rule 99 is named in the range test
        // because 99 % 10 is 9, which would otherwise make it a usage alarm.
        if (i % 10 == 0)
            alarms << connectionAlarm(i, time);
        else if (rule % 10 < 7 || rule == 99)
            alarms << rangeAlarm(configId.constData(), id.constData(), 60 + double(random() % 1000) / 10, time);
        else
            alarms << usageAlarm(configId.constData(), id.constData(), time - 3'600'000, 0, time, double(random() % 500));
    }
    return alarms;
}

// The plain way: every alarm walks every page's rules and reads its period again.
std::optional<AlarmLevel> plainLevel(const QList<PageNodePtr>& pages, const ActiveAlarm& alarm, const QDateTime& now) {
    for (const PageNodePtr& node : pages) {
        const auto* page = dynamic_cast<const AlarmItemNode*>(node.get());
        if (!page) continue;
        for (const AlarmConfig& config : page->content.configs) {
            if (const auto* range = std::get_if<RangeAlarm>(&alarm)) {
                const auto* rule = std::get_if<RangeAlarmConfig>(&config);
                // Both the kind and the id have to match; the first match ends the walk.
                if (rule && rule->id == range->configId) return rangeLevelOf(*rule, range->value);
            } else if (const auto* usage = std::get_if<UsageAlarm>(&alarm)) {
                const auto* rule = std::get_if<UsageAlarmConfig>(&config);
                if (rule && rule->id == usage->configId) {
                    // Parsed again for each alarm, which is part of the cost being compared. A
                    // text that cannot be read passes on no period length.
                    const auto period = parsePeriodExpression(rule->expression);
                    return usageLevelOf(*rule, *usage, period ? period->currentLength(now) : std::nullopt);
                }
            }
        }
    }
    // Connection alarms and alarms whose rule is gone end here after passing all 1,000 rules, the
    // dearest case of the scan.
    return std::nullopt;
}

// Results of one way of counting. The positions are the values of AlarmLevel and AlarmType, so two
// sets can be compared directly.
struct Figures {
    std::array<qsizetype, 4> levels{};
    std::array<qsizetype, 5> unread{};
};

// Times each round on its own and returns the middle one, so a single slow round does not shift
// the figure. With 31 rounds that is the 16th fastest, with 3 the second. At least one round is
// needed, as the list must not be empty.
template <typename Run>
qint64 medianNs(int rounds, Run run) {
    std::vector<qint64> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}  // namespace

class AlarmLevelsBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void levelsAndCountsOfTwentyThousandAlarms() {
        ShellFixture fixture(installation());
        const QList<ActiveAlarm> alarms = activeAlarms();
        QMap<QString, qint64> marks;
        // Marks alarms 0, 4, 8 and so on as read, 5,000 in all. The marks have to be stored before
        // the runs, since each way of counting reads them.
        for (int i = 0; i < kAlarms; i += 4) marks.insert(activeAlarmKey(alarms[i]), activeAlarmTime(alarms[i]));
        testsupport::awaitTask(localSettingsStore->markAlarmsRead(marks));
        // Checks that the repository holds all 1,000 rules, as the timings would mean little with
        // fewer.
        QCOMPARE(configRepository->usageAlarmConfigs().size() + configRepository->rangeAlarmConfigs().size(),
                 qsizetype(kPages * kRulesPerPage));

        QElapsedTimer indexTimer;
        indexTimer.start();
        QCOMPARE(configRepository->alarmConfigIndex().size(), qsizetype(kPages * kRulesPerPage));
        const qint64 indexNs = indexTimer.nsecsElapsed();

        Figures indexed;
        const qint64 indexedNs = medianNs(31, [&] {
            // Made anew in each round, so the setting up of the levels is part of the time. The
            // lists and the unread split then share the same levels.
            const AlarmListLevels levels(alarms, AlarmLevels(*configRepository));
            const auto lists = alarmsByLevel(levels);
            const AlarmsByType unread = unreadAlarmsByType(levels, readAlarmKeys());
            // Only the sizes leave the timed run, to be checked against the plain way afterwards.
            for (int l = 0; l < 4; ++l) indexed.levels[l] = lists[l].size();
            for (int t = 0; t < 5; ++t) indexed.unread[t] = unread[t].size();
        });

        std::array<qsizetype, 4> levelCounts{};
        std::array<qsizetype, 5> unreadCounts{};
        // Both counts use one AlarmLevels and return plain numbers, so no lists of alarms are
        // built.
        const qint64 countsNs = medianNs(31, [&] {
            const AlarmLevels levels(*configRepository);
            levelCounts = alarmCountsByLevel(alarms, levels);
            unreadCounts = unreadAlarmCounts(alarms, levels, readAlarmKeys());
        });

        // Fetched outside the timed run, so the baseline pays for the scan alone.
        const QList<PageNodePtr> pages = configRepository->nodesOf(FeatureType::alarm);
        Figures plain;
        // Three rounds are enough for a baseline that may compare 20,000 alarms with 1,000 rules,
        // up to 20 million steps a round.
        const qint64 plainNs = medianNs(3, [&] {
            const QDateTime now = QDateTime::currentDateTime();
            const QSet<QString> read = readAlarmKeys();
            std::array<QList<ActiveAlarm>, 4> lists;
            std::array<qsizetype, 5> unread{};
            for (const ActiveAlarm& alarm : alarms) {
                const auto level = plainLevel(pages, alarm, now);
                if (level) lists[std::size_t(*level)] << alarm;
                // A connection alarm has a type without having a level; any other alarm takes its
                // type from its level. One with neither, such as an alarm whose rule is gone, is
                // not counted as unread.
                std::optional<AlarmType> type;
                if (std::holds_alternative<ConnectionAlarm>(alarm)) type = AlarmType::connection;
                else if (level) type = alarmTypeOfLevel(*level);
                if (type && !read.contains(activeAlarmKey(alarm))) ++unread[std::size_t(*type)];
            }
            for (int l = 0; l < 4; ++l) plain.levels[l] = lists[l].size();
            plain.unread = unread;
        });

        // The results must agree before the times mean anything. The counts are compared with the
        // indexed figures, which have just matched the plain ones, so all three ways are tied
        // together.
        QCOMPARE(indexed.levels, plain.levels);
        QCOMPARE(indexed.unread, plain.unread);
        QCOMPARE(levelCounts, indexed.levels);
        QCOMPARE(unreadCounts, indexed.unread);
        qInfo().noquote() << QStringLiteral("levels high/mid/low/info %1/%2/%3/%4; unread connection/info/low/mid/high %5/%6/%7/%8/%9")
                                 .arg(indexed.levels[0]).arg(indexed.levels[1]).arg(indexed.levels[2]).arg(indexed.levels[3])
                                 .arg(indexed.unread[0]).arg(indexed.unread[1]).arg(indexed.unread[2])
                                 .arg(indexed.unread[3]).arg(indexed.unread[4]);
        qInfo().noquote() << QStringLiteral("rule index of %1 rules in %2 pages built in %3 ms (once per snapshot)")
                                 .arg(kPages * kRulesPerPage).arg(kPages).arg(indexNs / 1e6, 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("%1 alarms, levels + four level lists + unread counts: %2 ms (median of 31; "
                                            "one frame is 16 ms: %3)")
                                 .arg(kAlarms).arg(indexedNs / 1e6, 0, 'f', 2)
                                 .arg(indexedNs < 16'000'000 ? QStringLiteral("within") : QStringLiteral("OVER"));
        qInfo().noquote() << QStringLiteral("%1 alarms, the indicator's refresh (unread counts by type, counts by level): %2 ms "
                                            "(median of 31; one frame is 16 ms: %3)")
                                 .arg(kAlarms).arg(countsNs / 1e6, 0, 'f', 2)
                                 .arg(countsNs < 16'000'000 ? QStringLiteral("within") : QStringLiteral("OVER"));
        qInfo().noquote() << QStringLiteral("baseline, plain scan of every page per alarm: %1 ms; plain/indexed %2x; load average %3")
                                 .arg(plainNs / 1e6, 0, 'f', 2).arg(double(plainNs) / double(std::max<qint64>(indexedNs, 1)), 0, 'f', 1)
                                 .arg(testsupport::loadAverage());
        // The limits are in nanoseconds. Only these two medians are held to a frame; the index
        // build and the plain scan are just printed.
        QVERIFY2(indexedNs <= 16'000'000, "levels and lists of 20,000 alarms take more than one 16 ms frame");
        QVERIFY2(countsNs <= 16'000'000, "the indicator's counts of 20,000 alarms take more than one 16 ms frame");
    }
};

KORVANA_TEST(AlarmLevelsBench)
#include "AlarmLevelsBench.moc"
