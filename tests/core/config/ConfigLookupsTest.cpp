/*
 * Loads one small configuration into a ConfigRepository and checks the free functions that look
 * things up in it: the model and parameters of a device, the unit of an item, the rules behind an
 * alarm, and whether items, reports and pages are valid. initTestCase builds the repository once,
 * and the later tests only read it, relying on the order of devices and nodes set there. The cycle
 * test works on its own node list instead.
 */
#include "core/model/ConfigLookups.h"
#include "core/model/JsonReadValue.h"
#include "tests/core/config/FakeConfigService.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

namespace {
// Address and length are the same for each register, since the lookups are checked by parameter
// name and unit only.
Register reg(const char* param, std::optional<QString> unit) {
    Register r;
    r.param = QString::fromLatin1(param);
    r.unit = std::move(unit);
    r.address = QStringLiteral("1");
    r.length = 1;
    return r;
}

DeviceModel model(const char* id, bool isDefault, QList<Register> registers) {
    DeviceModel m;
    m.id = QString::fromLatin1(id);
    m.isDefault = isDefault;
    m.name = m.id;
    m.vendor = QStringLiteral("V");
    m.listRegisters = std::move(registers);
    return m;
}

// A device has two keys: the text id and the number deviceId. Items, rules, reports and alarms
// point to it by the number, so deviceId 1 leads to "d1".
Device device(const char* id, qint64 deviceId, const char* modelId, QStringList params) {
    Device d;
    d.id = QString::fromLatin1(id);
    d.deviceId = deviceId;
    d.name = d.id;
    d.address = deviceId;
    d.modelId = QString::fromLatin1(modelId);
    d.connectionType = ConnectionType::tcp;
    d.tcp = TcpSettings{502, QStringLiteral("10.0.0.1")};
    d.interval = 60;
    d.params = std::move(params);
    return d;
}

// The id is made from the device and the parameter, as in "item-1-kWh", so it differs within a
// board as long as the pairs do.
ParamItem item(qint64 deviceId, const char* param) {
    ParamItem i;
    i.id = QStringLiteral("item-%1-%2").arg(deviceId).arg(QLatin1String(param));
    i.param = QString::fromLatin1(param);
    i.deviceId = deviceId;
    return i;
}

RangeAlarmConfig rangeRule(const char* id, qint64 deviceId, const char* param) {
    RangeAlarmConfig c;
    c.id = QString::fromLatin1(id);
    c.deviceId = deviceId;
    c.param = QString::fromLatin1(param);
    return c;
}

UsageAlarmConfig usageRule(const char* id, qint64 deviceId, const char* param) {
    UsageAlarmConfig c;
    c.id = QString::fromLatin1(id);
    c.deviceId = deviceId;
    c.param = QString::fromLatin1(param);
    c.expression = QStringLiteral("Hourly");
    return c;
}

TextBoard textBoard(QList<ParamItem> params) {
    TextBoard b;
    b.id = QStringLiteral("b");
    b.name = QStringLiteral("Board");
    b.params = std::move(params);
    return b;
}

// Both arguments are optional so that the table can tell an absent parameter list from an empty
// one.
ReportConfig usageReport(std::optional<qint64> deviceId, std::optional<QStringList> params) {
    UsageReportConfig c;
    c.deviceId = deviceId;
    c.params = std::move(params);
    return c;
}

// Takes a list of any record with toJson() and keeps its order, which the tests use when they
// index devices.
Json listJson(const auto& list) {
    Json array = Json::array();
    for (const auto& r : list) array.push_back(r.toJson());
    return array;
}
}  // namespace

Q_DECLARE_METATYPE(ParamItem)
Q_DECLARE_METATYPE(ReportConfig)

// One installation: model m1 (kWh with a unit, V without); device 1 on m1, device 2 whose
// model is gone, device 3 on m1 without any parameter of it.
class ConfigLookupsTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeConfigService> m_service = std::make_shared<FakeConfigService>();
    std::unique_ptr<ConfigRepository> m_repo;

private Q_SLOTS:
    void initTestCase() {
        // The dashboard nodes are stored as folder f, its page, folder g, its page. The folder
        // test refers to them by these positions, 0 to 3.
        const auto dashboardFolder = std::make_shared<FolderNode>(QStringLiteral("f"), std::nullopt,
                                                                  QStringLiteral("Folder"), FeatureType::dashboard);
        const auto goodPage = std::make_shared<DashboardItemNode>(
            QStringLiteral("good"), QStringLiteral("f"), QStringLiteral("Good"), true, std::nullopt,
            DashboardContent{{textBoard({item(1, "kWh"), item(1, "V")})}});
        const auto otherFolder = std::make_shared<FolderNode>(QStringLiteral("g"), std::nullopt,
                                                              QStringLiteral("Other"), FeatureType::dashboard);
        // The first item is good and the second points to device 2, whose model is missing. One
        // bad item has to spoil the page and the folder above it.
        const auto brokenPage = std::make_shared<DashboardItemNode>(
            QStringLiteral("broken"), QStringLiteral("g"), QStringLiteral("Broken"), true, std::nullopt,
            DashboardContent{{textBoard({item(1, "kWh"), item(2, "kWh")})}});
        const auto alarms1 = std::make_shared<AlarmItemNode>(
            QStringLiteral("a1"), std::nullopt, QStringLiteral("A1"), true, std::nullopt,
            AlarmContent{{rangeRule("r1", 1, "kWh"), usageRule("u1", 1, "kWh")}});
        const auto alarms2 = std::make_shared<AlarmItemNode>(QStringLiteral("a2"), std::nullopt, QStringLiteral("A2"),
                                                             true, std::nullopt,
                                                             AlarmContent{{rangeRule("r2", 2, "kWh")}});
        // Device 1 lists A, V and kWh while its model knows kWh and V, so A is the parameter that
        // only the device names. Several cases below depend on that gap.
        m_service->config = Json{
            {"model", listJson(QList{model("shipped", true, {reg("X", std::nullopt)}), model("m1", false, {reg("kWh", QStringLiteral("kWh")),
                                                                                        reg("V", std::nullopt)})})},
            {"device", listJson(QList{device("d1", 1, "m1", {"A", "V", "kWh"}), device("d2", 2, "gone", {"kWh"}),
                                      device("d3", 3, "m1", {"A"})})},
            {"dashboard", pageNodesToJson({dashboardFolder, goodPage, otherFolder, brokenPage})},
            {"alarm", pageNodesToJson({alarms1, alarms2})},
            {"resource", {{"icon", Json::object()}, {"image", Json::object()}}},
            {"file", {{"dir", "pages"}, {"sub", Json::array()}, {"list", Json::array()}}}};
        m_repo = std::make_unique<ConfigRepository>(m_service, &FakeConfigService::decode, std::make_shared<FakeLogin>());
        m_repo->applySnapshot(m_service->envelope());
        // Stops here if the snapshot was not applied; the tests after this index the device list
        // without checking its size.
        QCOMPARE(m_repo->devices.list().size(), 3);
    }

    void deviceParameters() {
        const QList<Device> devices = m_repo->devices.list();
        QCOMPARE(findModelOfDevice(*m_repo, devices[0]).value().id, QStringLiteral("m1"));
        QVERIFY(!findModelOfDevice(*m_repo, devices[1]));
        // Only parameters the model also has remain, in the order of the device's list. The
        // model's own order would give kWh before V.
        QCOMPARE(deviceParams(*m_repo, devices[0]), (QStringList{"V", "kWh"}));
        QCOMPARE(deviceParams(*m_repo, devices[1]), QStringList{});
        QVERIFY(!isDeviceUsable(*m_repo, devices[1]));
        QVERIFY(deviceHasParams(*m_repo, devices[0], {"kWh", "V"}));
        // Asking for no parameters holds for a usable device, as nothing is missing.
        QVERIFY(deviceHasParams(*m_repo, devices[0], {}));
        QVERIFY(!deviceHasParams(*m_repo, devices[0], {"kWh", "A"}));
        // Device 2 drops out for want of a model, and device 3 because its only parameter, A, is
        // not in m1.
        QList<QString> usable;
        for (const Device& d : m_repo->devicesWithParams()) usable << d.id;
        QCOMPARE(usable, QList<QString>{"d1"});
    }

    void paramItems_data() {
        QTest::addColumn<ParamItem>("item");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<std::optional<QString>>("unit");
        QTest::newRow("parameter of the model") << item(1, "kWh") << true << std::optional<QString>(QStringLiteral("kWh"));
        // A missing unit does not make an item invalid, so validity and unit are checked as
        // separate columns.
        QTest::newRow("parameter without a unit") << item(1, "V") << true << std::optional<QString>();
        QTest::newRow("device param the model lacks") << item(1, "A") << false << std::optional<QString>();
        QTest::newRow("device whose model is gone") << item(2, "kWh") << false << std::optional<QString>();
        QTest::newRow("unknown device") << item(9, "kWh") << false << std::optional<QString>();
    }
    void paramItems() {
        // The fetched variable hides the item() helper inside this method, so items have to be
        // built in the data method.
        QFETCH(ParamItem, item);
        QFETCH(bool, valid);
        QFETCH(std::optional<QString>, unit);
        QCOMPARE(isParamItemValid(*m_repo, item), valid);
        QCOMPARE(paramUnitOfItem(*m_repo, item), unit);
    }

    void reportConfigs_data() {
        QTest::addColumn<ReportConfig>("config");
        QTest::addColumn<bool>("valid");
        // Without a device the parameter list must be absent or empty, since there is nothing to
        // check a name against. With a device, each name must be among its usable parameters.
        QTest::newRow("no device, no params") << usageReport(std::nullopt, std::nullopt) << true;
        QTest::newRow("no device, empty params") << usageReport(std::nullopt, QStringList{}) << true;
        QTest::newRow("no device, one param") << usageReport(std::nullopt, QStringList{"kWh"}) << false;
        QTest::newRow("device with its params") << usageReport(1, QStringList{"kWh", "V"}) << true;
        QTest::newRow("device without params") << usageReport(1, std::nullopt) << true;
        QTest::newRow("param the device lacks") << usageReport(1, QStringList{"A"}) << false;
        // Fails although no parameter is asked for: the device itself has to be usable, unlike
        // device 1 in the row for a device without params.
        QTest::newRow("device not usable") << usageReport(2, std::nullopt) << false;
        QTest::newRow("unknown device") << usageReport(9, std::nullopt) << false;
    }
    void reportConfigs() {
        QFETCH(ReportConfig, config);
        QFETCH(bool, valid);
        QCOMPARE(isReportConfigValid(*m_repo, config), valid);
    }

    void alarmRules() {
        QStringList ranges;
        // The rules come in page order and are not filtered: r2 is listed although its device has
        // no model.
        for (const auto& c : rangeAlarmConfigs(*m_repo)) ranges << c.id;
        QCOMPARE(ranges, (QStringList{"r1", "r2"}));
        QCOMPARE(usageAlarmConfigs(*m_repo).size(), 1);
        RangeAlarm alarm;
        // An alarm leads to its rule by configId and to its device by deviceId, so both are set
        // here.
        alarm.configId = QStringLiteral("r2");
        alarm.deviceId = 2;
        QCOMPARE(findRangeConfigOfAlarm(*m_repo, alarm)->deviceId, 2);
        QCOMPARE(findDeviceOfAlarm(*m_repo, ActiveAlarm{alarm})->id, QStringLiteral("d2"));
        // No page holds a rule "x". Validity is judged from the device and parameter in the rule,
        // not from whether it is stored.
        QVERIFY(isRangeConfigValid(*m_repo, rangeRule("x", 1, "kWh")));
        QVERIFY(!isRangeConfigValid(*m_repo, rangeRule("x", 2, "kWh")));
        const auto pages = m_repo->nodesOf(FeatureType::alarm);
        QVERIFY(isPageNodeValid(*m_repo, *pages[0]));
        QVERIFY(!isPageNodeValid(*m_repo, *pages[1]));
        // The system node carries no rules of its own, so there is nothing in it that could be
        // invalid.
        QVERIFY(isPageNodeValid(*m_repo, AlarmSystemNode()));
    }

    void foldersAreValidWhenEverythingBelowIs() {
        const auto nodes = m_repo->nodesOf(FeatureType::dashboard);
        QVERIFY(isPageNodeValid(*m_repo, *nodes[0]));   // folder f holding the good page
        QVERIFY(!isPageNodeValid(*m_repo, *nodes[2]));  // folder g holding the broken page
        QVERIFY(!isPageNodeValid(*m_repo, *nodes[3]));
        QVERIFY(allItemsOfType<DashboardItemNode>(QList{nodes[1], nodes[3]}));
        QVERIFY(!allItemsOfType<DashboardItemNode>(nodes));
    }

    void subtreeWalkEndsOnACycle() {
        const auto folder = [](const char* id, const char* parent) {
            return PageNodePtr(std::make_shared<FolderNode>(QString::fromLatin1(id), QString::fromLatin1(parent),
                                                            QStringLiteral("F"), FeatureType::trend));
        };
        // Each of a, b and c has another of them as parent: a under c, b under a, c under b. Going
        // down from a leads back to a, so the walk must stop at ids it has already met. x hangs
        // under a parent that is not in the list and must stay out of the result.
        const QList<PageNodePtr> cyclic{folder("a", "c"), folder("b", "a"), folder("c", "b"), folder("x", "y")};
        QCOMPARE(subtreeIds(cyclic, QStringLiteral("a")), (QSet<QString>{"a", "b", "c"}));
        QCOMPARE(validatePageNodes(cyclic), std::optional(DbErrorCode::invalidData));
    }
};

KORVANA_TEST(ConfigLookupsTest)
#include "ConfigLookupsTest.moc"
