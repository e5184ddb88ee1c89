/*
 * Drives ConfigRepository against a fake service: snapshots coming in, changes going out, and what
 * the stores hold afterwards. Before each test init() builds a new service, login and repository
 * from installation() and applies version "v1" as root. A test then either edits the service's
 * configuration, raises its version and applies the envelope, or runs a change and looks at the
 * requests sent, the failure and the stores. The log folder is shared by all tests, so its text
 * grows over the whole run.
 */
#include "core/app/Log.h"
#include "core/app/Json.h"
#include "tests/core/config/AsyncOutcome.h"
#include "tests/core/config/FakeConfigService.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// deviceId and address are separate arguments so that a test can make one of them clash alone. The
// single parameter matches the one register of deviceModel().
Json serialDevice(const char* id, qint64 deviceId, qint64 address, const char* port = "COM1") {
    return Json{{"id", id},         {"deviceId", deviceId},
                {"name", "Meter"},  {"address", address},
                {"modelId", "m1"},  {"isSwap", nullptr},
                {"connectionType", "serial"}, {"tcp", nullptr},
                {"serial", {{"port", port}, {"baudRate", 9600}, {"dataBits", 8}, {"stopBits", 1.0}, {"parity", "none"}}},
                {"interval", 60},   {"params", Json::array({"kWh"})},
                {"timeout", nullptr}, {"delayScanInterval", nullptr}, {"icon", nullptr}};
}

// The register list must not be empty: a snapshot holding a model without registers is not applied
// at all.
Json deviceModel(const char* id, bool isDefault) {
    return Json{{"id", id},
                {"isDefault", isDefault},
                {"protocol", "modbusRTU"},
                {"name", id},
                {"vendor", "V"},
                {"type", "electricityMeter"},
                {"isSwap", nullptr},
                {"listRegisters",
                 Json::array({{{"param", "kWh"}, {"unit", "kWh"}, {"multiplier", nullptr}, {"address", "0x10"},
                               {"length", 2}, {"type", "holding"}, {"bufferType", "floatBE"}, {"swap", nullptr},
                               {"min", nullptr}, {"max", nullptr}}})},
                {"timeout", nullptr},
                {"delayScanInterval", nullptr},
                {"icon", nullptr}};
}

// Without permissions the field is sent as null, not as an empty list.
Json account(const char* id, const char* username, const char* role, Json permissions = nullptr) {
    return Json{{"id", id}, {"username", username}, {"password", "secret"}, {"role", role},
                {"settingPermissions", permissions}};
}

// The parent is passed as Json so that it can be either an id or null, null placing the folder at
// the top level.
Json folder(const char* id, Json parent, const char* type = "dashboard") {
    return Json{{"id", id}, {"parentId", parent}, {"name", std::string("Folder ") + id}, {"type", type},
                {"editable", true}, {"icon", nullptr}};
}

Json dashboardPage(const char* id, Json parent) {
    return Json{{"id", id}, {"parentId", parent}, {"name", std::string("Page ") + id}, {"editable", true},
                {"icon", nullptr}, {"content", {{"boards", Json::array()}}}, {"type", "dashboard"}};
}

// The rule's id is built from the page's, as in "rule-al1", so two different pages do not share
// one. The high range has a lower bound of 100 and no upper bound.
Json alarmPage(const char* id, qint64 deviceId, const char* param) {
    const Json rule{{"id", std::string("rule-") + id},
                    {"deviceId", deviceId},
                    {"param", param},
                    {"fractionDigits", nullptr},
                    {"high", {{"min", 100.0}, {"max", nullptr}}},
                    {"mid", nullptr},
                    {"low", nullptr},
                    {"info", nullptr}};
    return Json{{"id", id}, {"parentId", nullptr}, {"name", std::string("Alarms ") + id}, {"editable", true},
                {"icon", nullptr}, {"content", {{"configs", Json::array({rule})}}}, {"type", "alarm"}};
}

// The directory name is the only thing that tells two trees apart, so tests read it to see which
// snapshot the images came from.
Json fileTree(const char* dir) { return Json{{"dir", dir}, {"sub", Json::array()}, {"list", Json::array()}}; }

// Tests rely on the positions here: account 1 is the admin, model 0 belongs to the user, and the
// dashboard nodes are f1, f2 inside it, p1 inside f2, and p2 at the top level. Sections given as
// null are read as having no nodes.
Json installation() {
    return Json{{"model", Json::array({deviceModel("m1", false), deviceModel("shipped", true)})},
                {"device", Json::array({serialDevice("d1", 1, 1)})},
                {"account", Json::array({account("a-root", "root", "root"),
                                         account("a-admin", "admin", "admin", Json::array({"account", "dashboard"})),
                                         account("a-user", "user", "user", Json::array({"alarm"}))})},
                {"dashboard", Json::array({folder("f1", nullptr), folder("f2", "f1"), dashboardPage("p1", "f2"),
                                           dashboardPage("p2", nullptr)})},
                {"diagram", nullptr},
                {"control", nullptr},
                {"trend", nullptr},
                {"alarm", Json::array({alarmPage("al1", 1, "kWh")})},
                {"report", nullptr},
                {"setting", {{"title", "Plant"}}},
                {"resource", {{"icon", {{"model", fileTree("icons/model")}}}, {"image", Json::object()}}},
                {"file", fileTree("pages")}};
}

// Keeps the order, so comparing the result checks the sequence of the nodes as well as their
// presence.
QStringList ids(const QList<PageNodePtr>& nodes) {
    QStringList out;
    for (const auto& n : nodes) out << n->id;
    return out;
}
}  // namespace

class ConfigRepositoryTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeConfigService> m_service;
    // The repository shares this object, so setting its username changes who is logged in without
    // building a new repository.
    std::shared_ptr<FakeLogin> m_login;
    std::unique_ptr<ConfigRepository> m_repo;
    QTemporaryDir m_logs;

    // Reads the folder as it stands now, including the lines of tests that ran earlier.
    QString logText() const { return testsupport::logFolderText(m_logs.path()); }

    // Starts the task and waits for it up to settle()'s default of 5000 ms. The answer of settle()
    // is dropped, so a task still running then comes back with done false and no failure. It
    // cannot be used while the service holds its answers; those tests use start() directly.
    template <typename T>
    std::shared_ptr<Outcome<T>> run(QCoro::Task<T> task) {
        auto out = start(std::move(task));
        settle(out);
        return out;
    }

private Q_SLOTS:
    // The logger is set up once for all tests and reset before the temporary folder goes away with
    // this object.
    void initTestCase() { initLogger(m_logs.path()); }
    void cleanupTestCase() { resetLoggerForTests(); }

    // Runs before every test and every data row, so a change made by one row is not seen by the
    // next. The last line confirms the starting version that many tests compare with.
    void init() {
        m_service = std::make_shared<FakeConfigService>();
        m_service->config = installation();
        m_login = std::make_shared<FakeLogin>();
        m_login->username = QStringLiteral("root");
        m_repo = std::make_unique<ConfigRepository>(m_service, &FakeConfigService::decode, m_login);
        m_repo->applySnapshot(m_service->envelope());
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("v1")));
    }

    // Another workstation takes every right from the logged-in admin; this repository has not
    // seen it. Each change fetches the configuration it is checked against (the version check
    // finds it changed) and is refused there, before anything is built or sent.
    void rightTakenAwayMeanwhileRefusesTheChange_data() {
        QTest::addColumn<QString>("change");
        // Each name picks a branch in the test below. The last branch there is a plain else for
        // "title", so a new name without a branch of its own would run the title change.
        for (const char* change : {"add node", "update node", "delete node", "duplicate node", "add account",
                                   "update account", "delete account", "add device", "update device", "delete device",
                                   "save devices", "add model", "update model", "delete model", "title"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void rightTakenAwayMeanwhileRefusesTheChange() {
        QFETCH(QString, change);
        // Writes to the service only, at position 1, the admin of installation(). Raising the
        // version is what lets the version check notice the change.
        const auto giveAdmin = [this](Json rights) {
            m_service->config["account"][1]["settingPermissions"] = std::move(rights);
            ++m_service->version;
        };
        // These sections cover every change in the table, so each would have been allowed under
        // the rights the repository has seen.
        giveAdmin(Json::array({"account", "dashboard", "device", "model", "information"}));
        m_repo->applySnapshot(m_service->envelope());
        m_login->username = QStringLiteral("admin");
        QVERIFY(m_repo->hasPermission(SettingPermission::device));
        giveAdmin(Json::array({"alarm"}));
        // Counted after the setup, so the comparison at the end sees only the fetches made by the
        // change itself.
        const int fetches = m_service->snapshotFetches;

        // Position 2 is the page p1. All records used below are ones the repository holds, so a
        // refusal cannot be due to an unknown id.
        const PageNodePtr page = m_repo->nodesOf(FeatureType::dashboard)[2];
        const Account user = *m_repo->accounts.findByUsername(QStringLiteral("user"));
        const Device device = m_repo->devices.list().first();
        const DeviceModel model = m_repo->models.list().first();
        std::shared_ptr<Outcome<void>> out;
        // The changes return different types; wrapping each task in one that returns nothing lets
        // all branches share one variable. The task is taken by value, so the coroutine owns it
        // while it is suspended.
        const auto outcomeOf = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
        // Most changes go through the repository, which checks the right itself. The device list
        // and the title are saved on their stores, so these branches pass the right check along.
        if (change == u"add node") out = run(outcomeOf(m_repo->addNode(page->copyNode(QString(), std::nullopt))));
        else if (change == u"update node") out = run(outcomeOf(m_repo->updateNode(page)));
        else if (change == u"delete node") out = run(outcomeOf(m_repo->deleteNode(page->id, FeatureType::dashboard)));
        else if (change == u"duplicate node") out = run(outcomeOf(m_repo->duplicateNode(QStringLiteral("f1"), FeatureType::dashboard)));
        else if (change == u"add account") out = run(outcomeOf(m_repo->addAccount(user.copyWithId(QString()))));
        else if (change == u"update account") out = run(outcomeOf(m_repo->updateAccount(user)));
        else if (change == u"delete account") out = run(outcomeOf(m_repo->deleteAccount(user.id)));
        else if (change == u"add device") out = run(outcomeOf(m_repo->addDevice(device)));
        else if (change == u"update device") out = run(outcomeOf(m_repo->updateDevice(device)));
        else if (change == u"delete device") out = run(outcomeOf(m_repo->deleteDevice(device.id)));
        else if (change == u"save devices")
            out = run(m_repo->devices.save(m_repo->devices.list(), m_repo->rightCheck(SettingPermission::device)));
        else if (change == u"add model") out = run(outcomeOf(m_repo->addModel(model)));
        else if (change == u"update model") out = run(outcomeOf(m_repo->updateModel(model)));
        else if (change == u"delete model") out = run(outcomeOf(m_repo->deleteModel(QStringLiteral("shipped"))));
        else out = run(m_repo->title.setTitle(QStringLiteral("Other"), m_repo->rightCheck(SettingPermission::information)));
        // Needed because run() does not report a timeout.
        QVERIFY(out->done);
        QCOMPARE(failureAs<DbErrorCode>(out), std::optional(DbErrorCode::notPrivileged));
        QVERIFY(m_service->sent.isEmpty());
        // Exactly one fetch shows that the refusal came from the newly fetched configuration; the
        // rights held before would have let the change through.
        QCOMPARE(m_service->snapshotFetches, fetches + 1);
        // The fetched configuration is also kept, so the repository now knows of the lost right.
        QVERIFY(!m_repo->hasPermission(SettingPermission::device));
    }

    // A snapshot older than the one applied (the service's versions are counters) is not applied,
    // and is logged once however often it comes; versions of another form are not ordered.
    void olderSnapshotIsNotApplied() {
        // Uses its own repository because the one from init() already holds "v1", which is not a
        // plain number.
        ConfigRepository repo(m_service, &FakeConfigService::decode, m_login);
        const auto numbered = [this](int version) {
            return ConfigEnvelope{QString::number(version), m_service->envelope().data};
        };
        // From 9 to 10 is the telling step: as numbers 10 is the newer one, while compared as text
        // "10" would come before "9".
        repo.applySnapshot(numbered(9));
        // Version 10 has no devices, so a device turning up again would show that version 9 had
        // been applied over it.
        m_service->config["device"] = Json::array();
        repo.applySnapshot(numbered(10));
        QVERIFY(repo.devices.list().isEmpty());
        m_service->config = installation();
        repo.applySnapshot(numbered(9));
        repo.applySnapshot(numbered(9));
        QCOMPARE(repo.version(), std::optional(QStringLiteral("10")));
        QVERIFY(repo.devices.list().isEmpty());
        QCOMPARE(logText().count(QStringLiteral("Configuration version 9 is older than the applied version 10: not applied")), 1);
        // The same content as the refused version 9, now under a higher number, so the version
        // alone decides.
        repo.applySnapshot(numbered(11));
        QCOMPARE(repo.devices.list().size(), 1);
        repo.applySnapshot(m_service->envelope());  // "v1": another form, applied
        QCOMPARE(repo.version(), std::optional(QStringLiteral("v1")));
    }

    void snapshotFillsEveryStore() {
        QCOMPARE(m_repo->devices.list().size(), 1);
        QCOMPARE(m_repo->models.list().size(), 2);
        QCOMPARE(m_repo->accounts.list().size(), 3);
        QCOMPARE(ids(m_repo->nodesOf(FeatureType::dashboard)), (QStringList{"f1", "f2", "p1", "p2"}));
        QCOMPARE(m_repo->nodesOf(FeatureType::alarm).size(), 1);
        // The section is null in the configuration, which gives an empty list and not an error.
        QVERIFY(m_repo->nodesOf(FeatureType::trend).isEmpty());
        QCOMPARE(m_repo->appTitle(), std::optional(QStringLiteral("Plant")));
        QCOMPARE(m_repo->pageImageFiles()->dir, QStringLiteral("pages"));
        QCOMPARE(m_repo->currentAccount()->id, QStringLiteral("a-root"));
    }

    // Nodes are handed out as shared pointers, so without a copy for each call the edit below
    // would reach the repository's own node.
    void callersGetTheirOwnNodes() {
        const auto page = std::dynamic_pointer_cast<AlarmItemNode>(m_repo->nodesOf(FeatureType::alarm)[0]);
        page->content = AlarmContent{};  // a page changes its node's content in place
        const auto held = std::dynamic_pointer_cast<AlarmItemNode>(m_repo->nodesOf(FeatureType::alarm)[0]);
        QCOMPARE(held->content.configs.size(), 1);
    }

    void changeGoesOutWholeAndComesBackAsSnapshot() {
        // Its deviceId and address differ from those of d1, so the enlarged list passes the
        // conflict check.
        Device added = Device::fromJson(serialDevice("ignored", 2, 2));
        auto out = run(m_repo->addDevice(added));
        QVERIFY(!out->failure);
        QCOMPARE(m_service->sent.size(), 1);
        QCOMPARE(m_service->sent[0].section, QStringLiteral("device"));
        QCOMPARE(m_service->sent[0].payload.size(), 2u);  // the whole list, not the one device
        // The service's answer carries the next version, and the repository takes its new state
        // from there.
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("v2")));
        const QList<Device> held = m_repo->devices.list();
        QCOMPARE(held.size(), 2);
        // The caller gets the device as stored. The repository assigns the id, so the one passed
        // in is not kept.
        QCOMPARE(held[1].id, out->value->id);
        QVERIFY(held[1].id != QStringLiteral("ignored"));
    }

    void sameVersionRefreshesOnlyImages() {
        Json changed = installation();
        // Lists, title and image trees all change while the version stays. Only the image trees
        // may follow, as the checks below show.
        changed["device"] = Json::array();
        changed["account"] = Json::array();
        changed["setting"] = nullptr;
        changed["file"] = fileTree("pages-moved");
        changed["resource"]["icon"]["model"] = fileTree("icons-moved");
        m_service->config = changed;  // same version "v1"
        m_repo->applySnapshot(m_service->envelope());
        QCOMPARE(m_repo->devices.list().size(), 1);
        QCOMPARE(m_repo->accounts.list().size(), 3);
        QCOMPARE(m_repo->appTitle(), std::optional(QStringLiteral("Plant")));
        QCOMPARE(m_repo->pageImageFiles()->dir, QStringLiteral("pages-moved"));
        QCOMPARE(m_repo->images()->iconTree(ImageDataType::model)->dir, QStringLiteral("icons-moved"));
    }

    void newVersionWithoutListsEmptiesThem() {
        Json bare = installation();
        // The list is missing altogether while the title section is null; both mean that there is
        // none.
        bare.erase("device");
        bare["setting"] = nullptr;
        m_service->config = bare;
        m_service->version = 2;
        m_repo->applySnapshot(m_service->envelope());
        QVERIFY(m_repo->devices.list().isEmpty());
        // An absent list counts as a valid empty one, so changes to the store are not blocked.
        QVERIFY(!m_repo->devices.invalidReason());
        QCOMPARE(m_repo->appTitle(), std::nullopt);
    }

    void unreadableSnapshotChangesNothing_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("brokenKey");
        // An empty key leaves the configuration intact, so this row fails through its secret
        // alone.
        QTest::newRow("other session's secret") << QStringLiteral("another-secret") << QString();
        QTest::newRow("no file tree") << FakeConfigService::kSecret << QStringLiteral("file");
        QTest::newRow("model without registers") << FakeConfigService::kSecret << QStringLiteral("model");
    }
    void unreadableSnapshotChangesNothing() {
        QFETCH(QString, secret);
        QFETCH(QString, brokenKey);
        Json next = installation();
        // The devices and the icon tree differ from what is held, so a snapshot applied halfway
        // would show in one of them.
        next["device"] = Json::array();
        next["resource"]["icon"]["model"] = fileTree("icons-moved");
        if (brokenKey == QStringLiteral("file")) next.erase("file");
        // One bad model rejects the snapshot as a whole. This is stricter than a list that can be
        // read but fails its check, which is kept.
        if (brokenKey == QStringLiteral("model")) next["model"][0]["listRegisters"] = Json::array();
        m_service->config = next;
        m_service->version = 2;
        m_repo->applySnapshot(m_service->envelope(secret));
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("v1")));
        QCOMPARE(m_repo->devices.list().size(), 1);
        // Images are refreshed even when the version is unchanged, so they are checked apart from
        // the lists.
        QCOMPARE(m_repo->images()->iconTree(ImageDataType::model)->dir, QStringLiteral("icons/model"));
        QVERIFY(logText().contains(QStringLiteral(": set error: ")));
    }

    // A list that fails its check must not empty the store, or the next change would send an
    // empty list and wipe the service's records.
    void listFailingItsCheckIsHeldAsSent_data() {
        QTest::addColumn<QString>("key");
        // The list travels as JSON text, a type the data table can carry, and is parsed again in
        // the test.
        QTest::addColumn<QString>("badList");
        QTest::addColumn<QString>("logLine");
        // Both devices have deviceId 5 while their addresses are 1 and 2, so the clash is in the
        // deviceId only.
        QTest::newRow("devices sharing a deviceId")
            << QStringLiteral("device")
            << jsonText(Json::array({serialDevice("x", 5, 1), serialDevice("y", 5, 2)}))
            << QStringLiteral("set Device error: DbErrorCode.conflict");
        QTest::newRow("serial device without settings")
            << QStringLiteral("device") << jsonText([] {
                   Json d = serialDevice("x", 5, 1);
                   // The connection type still says serial, so the settings it needs are missing.
                   d["serial"] = nullptr;
                   return Json::array({d});
               }())
            << QStringLiteral("set Device error: Device x has no serial settings");
        QTest::newRow("folders in a cycle")
            << QStringLiteral("dashboard")
            << jsonText(Json::array({folder("c1", "c2"), folder("c2", "c1"), dashboardPage("cp", "c1")}))
            << QStringLiteral("set PageNode error: DbErrorCode.invalidData");
        // The two ids differ; the shared username is what makes the list a conflict.
        QTest::newRow("accounts sharing a name")
            << QStringLiteral("account")
            << jsonText(Json::array({account("r1", "root", "root"), account("r2", "root", "user")}))
            << QStringLiteral("set Account error: DbErrorCode.conflict");
    }
    void listFailingItsCheckIsHeldAsSent() {
        QFETCH(QString, key);
        QFETCH(QString, badList);
        QFETCH(QString, logLine);
        // The bad list as the records read it back.
        const auto sentList = [&] {
            // Reading the list into records and writing it out again gives it the same form as
            // what the store returns. The comparison below is between texts, so a difference in
            // form alone would fail it.
            const Json list = parseJson(badList.toUtf8());
            Json records = Json::array();
            if (key == QStringLiteral("device")) {
                for (const Json& d : list) records.push_back(Device::fromJson(d).toJson());
            } else if (key == QStringLiteral("account")) {
                for (const Json& a : list) records.push_back(Account::fromJson(a).toJson());
            } else {
                records = pageNodesToJson(pageNodesFromJson(list));
            }
            return jsonText(records);
        }();
        Json next = installation();
        next[key.toStdString()] = parseJson(badList);
        // The new title and the added model m2 show that the good parts of the snapshot get
        // through: two models become three.
        next["setting"] = {{"title", "Renamed"}};
        next["model"].push_back(deviceModel("m2", false));
        m_service->config = next;
        m_service->version = 2;
        m_repo->applySnapshot(m_service->envelope());

        // The rest of the snapshot is applied and its version taken.
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("v2")));
        QCOMPARE(m_repo->appTitle(), std::optional(QStringLiteral("Renamed")));
        QCOMPARE(m_repo->models.list().size(), 3);
        QVERIFY(logText().contains(logLine));

        // Starts as null and becomes an array with the first push_back. If the store had been
        // emptied, the text would be "null" and the comparison would fail.
        Json held;
        std::optional<QString> reason;
        if (key == QStringLiteral("device")) {
            for (const Device& d : m_repo->devices.list()) held.push_back(d.toJson());
            reason = m_repo->devices.invalidReason();
        } else if (key == QStringLiteral("account")) {
            for (const Account& a : m_repo->accounts.list()) held.push_back(a.toJson());
            reason = m_repo->accounts.invalidReason();
        } else {
            held = pageNodesToJson(m_repo->nodesOf(FeatureType::dashboard));
            reason = m_repo->dashboardPages.invalidReason();
        }
        QCOMPARE(jsonText(held), sentList);
        // The store remembers why its list is invalid, and that is how it can refuse changes which
        // do not repair it.
        QVERIFY(reason);
    }

    void invalidListIsShownAndOnlyItsFixGoesOut() {
        Json next = installation();
        next["device"] = Json::array({serialDevice("x", 5, 1), serialDevice("y", 5, 2)});
        m_service->config = next;
        m_service->version = 2;
        m_repo->applySnapshot(m_service->envelope());
        QCOMPARE(m_repo->devices.list().size(), 2);  // shown as the service holds it
        QVERIFY(logText().contains(QStringLiteral("set Device error: DbErrorCode.conflict")));

        // The new device clashes with nothing. It is refused because the resulting list would
        // still hold x and y with the same deviceId.
        auto refused = run(m_repo->addDevice(Device::fromJson(serialDevice("n", 9, 9))));
        QCOMPARE(failureAs<DbErrorCode>(refused), std::optional(DbErrorCode::conflict));
        QVERIFY(m_service->sent.isEmpty());
        // Other stores still take changes.
        auto other = run(m_repo->addModel(DeviceModel::fromJson(deviceModel("new", false))));
        QVERIFY(!other->failure);

        // Without y only one device has deviceId 5, so the resulting list is valid and may be
        // sent. The store then has no invalid reason left.
        auto removed = run(m_repo->deleteDevice(QStringLiteral("y")));
        QVERIFY(!removed->failure);
        QCOMPARE(m_repo->devices.list().size(), 1);
        QVERIFY(!m_repo->devices.invalidReason());
    }

    void overlappingNodeChangesBothSurvive() {
        // The service now keeps each answer until releaseOne(), which leaves the first change open
        // while the second one is started.
        m_service->holdAnswers = true;
        auto first = start(m_repo->addNode(PageNode::fromJson(dashboardPage("new1", nullptr))));
        auto second = start(m_repo->addNode(PageNode::fromJson(dashboardPage("new2", nullptr))));
        // Only one request may be out at this point. Each request carries the whole list, so a
        // second one built before the first answer would leave out new1.
        QTRY_COMPARE(m_service->sent.size(), 1);
        m_service->releaseOne();
        QTRY_COMPARE(m_service->sent.size(), 2);
        m_service->releaseOne();
        QVERIFY(settle(first) && settle(second));
        QVERIFY(!first->failure && !second->failure);
        // The four pages and folders of installation() and both new pages.
        QCOMPARE(m_repo->nodesOf(FeatureType::dashboard).size(), 6);
    }

    void nodeOfAnotherKindIsInvalid() {
        const PageNodePtr diagramFolder = PageNode::fromJson(folder("g", nullptr, "diagram"));
        // Calls the store directly with a folder at the top level, so its kind is the only thing
        // that can be wrong with it.
        auto out = run(m_repo->dashboardPages.add(diagramFolder));
        QCOMPARE(failureAs<DbErrorCode>(out), std::optional(DbErrorCode::invalidData));
        QVERIFY(logText().contains(QStringLiteral("add PageNode error: DbErrorCode.invalidData")));
        QVERIFY(m_service->sent.isEmpty());
    }

    void updatingAnUnknownNodeIsNotFound() {
        auto out = run(m_repo->updateNode(PageNode::fromJson(dashboardPage("ghost", nullptr))));
        QCOMPARE(failureAs<DbErrorCode>(out), std::optional(DbErrorCode::notFound));
        QVERIFY(logText().contains(QStringLiteral("update PageNode error: not found")));
        QVERIFY(m_service->sent.isEmpty());
    }

    void deletingAFolderTakesItsSubtreeInOneRequest() {
        auto out = run(m_repo->deleteNode(QStringLiteral("f1"), FeatureType::dashboard));
        QVERIFY(!out->failure);
        // The result is the deleted folder itself, although f2 and p1 went with it.
        QCOMPARE((*out->value)->id, QStringLiteral("f1"));
        QCOMPARE(m_service->sent.size(), 1);
        QCOMPARE(m_service->sent[0].section, QStringLiteral("dashboard"));
        // p2 is the only node that was not below f1.
        QCOMPARE(ids(m_repo->nodesOf(FeatureType::dashboard)), QStringList{"p2"});
    }

    void duplicatingAFolderCopiesItsSubtree() {
        auto out = run(m_repo->duplicateNode(QStringLiteral("f1"), FeatureType::dashboard));
        QVERIFY(!out->failure);
        const QList<PageNodePtr> nodes = m_repo->nodesOf(FeatureType::dashboard);
        QCOMPARE(nodes.size(), 7);
        // The three copies follow the four originals in the order f1, f2, p1.
        const PageNodePtr f1Copy = nodes[4], f2Copy = nodes[5], p1Copy = nodes[6];
        QCOMPARE(f1Copy->id, (*out->value)->id);
        QCOMPARE(f1Copy->parentId, std::nullopt);
        // Parents inside the subtree must point to the copies. With the old parent id the copied
        // f2 would hang under the original f1.
        QCOMPARE(f2Copy->parentId, std::optional(f1Copy->id));
        QCOMPARE(p1Copy->parentId, std::optional(f2Copy->id));
        QCOMPARE((QStringList{f1Copy->name, f2Copy->name, p1Copy->name}),
                 (QStringList{"Folder f1", "Folder f2", "Page p1"}));
        for (const auto& copy : {f1Copy, f2Copy, p1Copy})
            QVERIFY(!QStringList({"f1", "f2", "p1", "p2"}).contains(copy->id));
    }

    void duplicatingAnAlarmPageIsAConflict() {
        // Root is logged in, so the refusal is not about rights.
        auto out = run(m_repo->duplicateNode(QStringLiteral("al1"), FeatureType::alarm));
        QCOMPARE(failureAs<DbErrorCode>(out), std::optional(DbErrorCode::conflict));
        QVERIFY(m_service->sent.isEmpty());
    }

    // Four operations for each of the three logins without the right, and three for root, make 15
    // rows.
    void pageChangesNeedThePageKindsPermission_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("allowed");
        for (const char* op : {"add", "update", "delete", "duplicate"}) {
            QTest::addRow("user without alarm: %s", op) << QStringLiteral("admin") << QString::fromLatin1(op) << false;
            QTest::addRow("user with alarm: %s", op) << QStringLiteral("user") << QString::fromLatin1(op) << false;
            QTest::addRow("nobody logged in: %s", op) << QString() << QString::fromLatin1(op) << false;
        }
        // Duplicating an alarm page repeats its rules, a conflict rather than a permission matter.
        for (const char* op : {"add", "update", "delete"})
            QTest::addRow("root: %s", op) << QStringLiteral("root") << QString::fromLatin1(op) << true;
    }
    void pageChangesNeedThePageKindsPermission() {
        QFETCH(QString, username);
        QFETCH(QString, operation);
        QFETCH(bool, allowed);
        // Root has every section, an admin only its own ("account", "dashboard"), a user none
        // even with "alarm" in its list.
        m_login->username = username.isEmpty() ? std::nullopt : std::optional(username);
        // Watches V on device 1, where the stored page watches kWh, so root's add does not run
        // into the conflict that a repeated rule causes.
        Json other = alarmPage("al2", 1, "V");
        std::shared_ptr<Outcome<PageNodePtr>> out;
        // Exactly one of these conditions holds for each row. An operation name without a line
        // here would leave the outcome pointer empty.
        if (operation == QStringLiteral("add")) out = run(m_repo->addNode(PageNode::fromJson(other)));
        // The node is passed back unchanged, and for root it still has to be sent.
        if (operation == QStringLiteral("update")) out = run(m_repo->updateNode(m_repo->nodesOf(FeatureType::alarm)[0]));
        if (operation == QStringLiteral("delete")) out = run(m_repo->deleteNode(QStringLiteral("al1"), FeatureType::alarm));
        if (operation == QStringLiteral("duplicate")) out = run(m_repo->duplicateNode(QStringLiteral("al1"), FeatureType::alarm));
        if (allowed) {
            QVERIFY(!out->failure);
            QCOMPARE(m_service->sent.size(), 1);
        } else {
            QCOMPARE(failureAs<DbErrorCode>(out), std::optional(DbErrorCode::notPrivileged));
            QVERIFY(m_service->sent.isEmpty());
        }
    }

    void onlyUserModelsAreSent() {
        auto out = run(m_repo->addModel(DeviceModel::fromJson(deviceModel("mine", false))));
        QVERIFY(!out->failure);
        QCOMPARE(m_service->sent.size(), 1);
        QCOMPARE(m_service->sent[0].section, QStringLiteral("model"));
        // The payload holds m1 and the new model; the shipped default, the third one held, is left
        // out.
        QCOMPARE(m_service->sent[0].payload.size(), 2u);
        for (const Json& m : m_service->sent[0].payload) QCOMPARE(m["isDefault"].get<bool>(), false);
        // The service's default model comes back with the snapshot.
        QStringList held;
        for (const DeviceModel& m : m_repo->models.sortedModels()) held << (m.isDefault ? "default" : "user");
        // User models come before default ones, though the configuration may list them in another
        // order.
        QCOMPARE(held, (QStringList{"user", "user", "default"}));
    }

    void titleIsSentAndApplied() {
        // No right check is passed here, so this covers only the sending and the result.
        auto out = run(m_repo->title.setTitle(QStringLiteral("North Plant")));
        QVERIFY(!out->failure);
        QCOMPARE(m_service->sent[0].section, QStringLiteral("setting"));
        QCOMPARE(jsonText(m_service->sent[0].payload), QStringLiteral(R"({"title":"North Plant"})"));
        QCOMPARE(m_repo->appTitle(), std::optional(QStringLiteral("North Plant")));
    }

    void failedRequestChangesNothing() {
        m_service->failWith = QStringLiteral("Missing connection");
        // The page exists and root may delete it, so the failure can only come from the request.
        auto out = run(m_repo->deleteNode(QStringLiteral("p2"), FeatureType::dashboard));
        QVERIFY(failureAs<std::runtime_error>(out));
        // The stores change when the service answers and not when the request is made, so there is
        // nothing to roll back.
        QCOMPARE(m_repo->nodesOf(FeatureType::dashboard).size(), 4);
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("v1")));
    }

    void trendParamsAreSwitchedTogether() {
        const Json item{{"id", "i1"}, {"name", "Flow"}, {"style", nullptr}, {"showUnit", true}, {"param", "kWh"},
                        {"deviceId", 1}, {"enabled", true}, {"icon", nullptr}};
        Json trend{{"id", "t1"}, {"parentId", nullptr}, {"name", "Trend"}, {"editable", true}, {"icon", nullptr},
                   {"content", {{"board", {{"params", Json::array({item, item})}, {"name", "B"}, {"style", nullptr},
                                           {"interval", 60}, {"fractionDigits", nullptr}}}}},
                   {"type", "trend"}};
        // The same item was used twice above; the second needs an id of its own.
        trend["content"]["board"]["params"][1]["id"] = "i2";
        m_service->config["trend"] = Json::array({trend});
        // With an unchanged version the new trend list would be ignored, so the number is raised
        // before each snapshot here.
        m_service->version = 2;
        m_repo->applySnapshot(m_service->envelope());
        // This copy belongs to the caller and still carries the name "Trend" after the next
        // snapshot renames the stored node.
        auto node = std::dynamic_pointer_cast<TrendItemNode>(m_repo->nodesOf(FeatureType::trend)[0]);
        QVERIFY(node);
        // The repository's node has changed since the caller took its copy: the switch starts
        // from what is held now.
        Json renamed = trend;
        renamed["name"] = "Renamed";
        m_service->config["trend"] = Json::array({renamed});
        m_service->version = 3;
        m_repo->applySnapshot(m_service->envelope());

        m_login->username = QStringLiteral("user");  // no trend section
        auto refused = run(m_repo->setTrendParamsEnabled(node, false));
        QVERIFY(refused->failure);
        // value_or turns any other failure into unknownError, so the comparison is between plain
        // codes.
        QCOMPARE(failureAs<DbErrorCode>(refused).value_or(DbErrorCode::unknownError), DbErrorCode::notPrivileged);

        m_login->username = QStringLiteral("root");
        auto out = run(m_repo->setTrendParamsEnabled(node, false));
        QVERIFY(!out->failure);
        const auto stored = std::dynamic_pointer_cast<TrendItemNode>(m_repo->nodesOf(FeatureType::trend)[0]);
        // The new name has survived. Sending the caller's older copy would have brought "Trend"
        // back.
        QCOMPARE(stored->name, QStringLiteral("Renamed"));
        QCOMPARE(stored->content.board.params.size(), 2);
        for (const ParamItem& p : stored->content.board.params) QCOMPARE(p.enabled, false);
        QVERIFY(node->content.board.params[0].enabled);  // the caller's record is left alone
    }
};

KORVANA_TEST(ConfigRepositoryTest)
#include "ConfigRepositoryTest.moc"
