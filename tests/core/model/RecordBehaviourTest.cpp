/*
 * Builds records from the golden documents or from short inline JSON and compares what their
 * methods return with fixed values. The slots share no state: every record, store and secret is
 * made inside the slot that uses it, so they can run in any order. Where the wording of a failure
 * matters, failureOf turns the exception into text for a comparison; where its type matters,
 * QVERIFY_THROWS_EXCEPTION is used instead. The two snapshot slots first encrypt their input with
 * aesEncryptSalted and then hand the envelope to decode or apply, with the right secret, with
 * none, or in one case with another.
 */
#include "core/app/Crypto.h"
#include "core/app/Json.h"
#include "core/model/RecordText.h"
#include "core/model/RemoteConfigStore.h"
#include "tests/core/app/LogCapture.h"
#include "tests/core/model/GoldenDocuments.h"
#include "tests/core/model/RecordKinds.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// What the records do beyond their JSON: text forms without secrets, keys, labels, copies,
// the built-in alarm node, and opening the encrypted snapshots.
class RecordBehaviourTest : public QObject {
    Q_OBJECT

    static Json doc(const QString& text) { return parseJson(text); }

    // Runs the callable, drops its result and returns the what() text of the exception it threw. A
    // call that returns normally gives "no failure", so a comparison with an expected message
    // fails with a readable difference. An exception not derived from std::exception is not caught
    // here and leaves the slot.
    template <typename F>
    static QString failureOf(F&& f) {
        try {
            f();
            return QStringLiteral("no failure");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }

private Q_SLOTS:
    void textNotation() {
        // The deviceId 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold.
        // It has to stay a 64-bit integer from the JSON to the text; read through a double it
        // would end in 992. Fields without a value are printed as null, not left out.
        QCOMPARE(textOf(Device::fromJson(doc(golden::kSerialDevice))),
                 QStringLiteral("{id: d2, deviceId: 9007199254740993, name: Meter B, address: 1, modelId: m1, "
                                "isSwap: null, connectionType: serial, tcp: null, serial: {port: COM3, baudRate: 9600, "
                                "dataBits: 8, stopBits: 1.5, parity: even}, interval: 900, params: [], timeout: null, "
                                "delayScanInterval: null, icon: null}"));
        // Stop bits are a real number because 1.5 is a legal setting, so 1 prints as 1.0 while the
        // baud rate and data bits print as whole numbers.
        QCOMPARE(textOf(SerialSettings{QStringLiteral("COM1"), 9600, 8, 1.0, ParityType::none}),
                 QStringLiteral("{port: COM1, baudRate: 9600, dataBits: 8, stopBits: 1.0, parity: none}"));
        // This text form has no braces around it, unlike the records above.
        QCOMPARE(textOf(PriceExpression{QStringLiteral("Daily 08:00-17:00"), 12.5}),
                 QStringLiteral("expression: Daily 08:00-17:00, price: 12.5"));
        QCOMPARE(textOf(PriceExpression{QStringLiteral("None"), std::nullopt}),
                 QStringLiteral("expression: None, price: null"));
        QCOMPARE(textOf(MonitoringReportConfig{}),
                 QStringLiteral("{deviceId: null, fractionDigits: null, params: null, dataType: null, type: param}"));
        // The text is taken from the variant, yet it must end with the fields of the binary kind
        // and its type name.
        QVERIFY(textOf(controlItemFromJson(doc(golden::kBinaryItem))).endsWith(QStringLiteral("onValue: 1, offValue: 0, type: binary}")));
    }

    void textFormsLeaveSecretsOut() {
        // The comparison is exact, so the password must be left out together with its key; a
        // masked value would fail too.
        const QString account = textOf(Account::fromJson(doc(golden::kAccount)));
        QCOMPARE(account, QStringLiteral("{id: a1, username: admin, role: admin, settingPermissions: [device, user]}"));

        // Accounts are nested in the snapshot, so its text must hold back their secrets as well.
        // The check for the username comes first because the two negative checks would also pass
        // on a text that printed no accounts at all.
        const QString snapshot = textOf(ConfigData::fromJson(doc(golden::kConfigData)));
        QVERIFY(snapshot.contains(QStringLiteral("username: admin")));
        QVERIFY(!snapshot.contains(QStringLiteral("s3cret")));
        QVERIFY(!snapshot.contains(QStringLiteral("password")));

        const RemoteConfig remote = RemoteConfig::fromJson(doc(golden::kRemoteConfig));
        const QString remoteText = textOf(remote);
        QVERIFY(!remoteText.contains(QStringLiteral("482913")));           // invitation code
        // Positive checks like this one keep the slot from passing on an empty or shortened text.
        QVERIFY(remoteText.contains(QStringLiteral("expiredIn: 1746400000000")));
        QVERIFY(!remoteText.contains(QStringLiteral("PRIVATE KEY")));     // SSL key data
        QVERIFY(remoteText.contains(QStringLiteral("BEGIN CERTIFICATE")));  // the certificate is public
        // The closing brace directly after the name shows that the key file is printed with its
        // name and nothing else.
        QVERIFY(remoteText.contains(QStringLiteral("key: {name: key.pem}")));
        // The nested records are printed by themselves here, since a caller can log a user, the
        // setting or an invite code without the config around it.
        QVERIFY(!textOf(remote.users.first()).contains(QStringLiteral("482913")));
        QVERIFY(!textOf(remote.setting).contains(QStringLiteral("PRIVATE KEY")));
        QVERIFY(!textOf(*remote.users.first().inviteCode).contains(QStringLiteral("482913")));
        // The JSON itself keeps everything: the gateway needs it.
        QVERIFY(jsonText(remote.toJson()).contains(QStringLiteral("482913")));
    }

    // Rows pair an address text with the number it must read as. The value -1 can stand for "no
    // value" because accepted addresses run from 0 to 65535, so no real result is negative.
    void registerAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("expected");  // -1: no value
        QTest::newRow("hex") << "0x1F" << 31;
        QTest::newRow("hex upper digits") << "0xff" << 255;
        // The case of the prefix counts, the case of the digits does not: 0x1F and 0xff are read,
        // 0X1F is refused.
        QTest::newRow("capital X") << "0X1F" << -1;
        // Without the prefix the text is taken as decimal, where F is not a digit.
        QTest::newRow("hex without prefix") << "1F" << -1;
        QTest::newRow("decimal max") << "65535" << 65535;
        QTest::newRow("above range") << "65536" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("prefix alone") << "0x" << -1;
        // Zero is a real address. Code that tests the number instead of the optional would mistake
        // it for a missing one.
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("empty") << "" << -1;
        // A sign after the prefix is refused, and so is the leading space in the next row: the
        // text is not trimmed before it is read.
        QTest::newRow("signed hex") << "0x-1" << -1;
        QTest::newRow("space") << " 12" << -1;
        // Larger than a 64-bit integer can hold, so it must give no value and not wrap round into
        // the valid range.
        QTest::newRow("overflow") << "99999999999999999999999" << -1;
    }
    void registerAddresses() {
        QFETCH(QString, address);
        QFETCH(int, expected);
        Register r;
        r.address = address;
        // A row with -1 becomes an empty optional, a row with 31 an optional holding 31. The next
        // check ties the two methods together: an address is valid exactly when it has a value.
        QCOMPARE(r.addressValue(), expected < 0 ? std::nullopt : std::optional<qint64>(expected));
        QCOMPARE(r.isAddressValid(), expected >= 0);
    }

    void labelsAndCopies() {
        Device pump = Device::fromJson(doc(golden::kTcpDevice));
        // The name is set here so that the expected label does not depend on the one in the
        // document.
        pump.name = QStringLiteral("Pump 1");
        QCOMPARE(pump.label(), QStringLiteral("Pump 1 (ID 7)"));
        QCOMPARE(pump.tcp->label(), QStringLiteral("10.0.0.5:502"));
        const Device copy = pump.copyWithId(QStringLiteral("d9"));
        QCOMPARE(copy.id, QStringLiteral("d9"));
        // Putting the first id back makes the copy equal to pump again, which shows that
        // copyWithId changed nothing else that the comparison sees.
        QCOMPARE(copy.copyWithId(pump.id), pump);

        const DeviceModel model = DeviceModel::fromJson(doc(golden::kModel));
        QCOMPARE(model.copyWithId(QStringLiteral("m2")).listRegisters, model.listRegisters);
        QCOMPARE(Account::fromJson(doc(golden::kAccount)).copyWithId(QStringLiteral("a2")).username,
                 QStringLiteral("admin"));
    }

    void alarmKeys() {
        const auto range = RangeAlarmConfig::fromJson(doc(golden::kRangeConfig));
        RangeAlarmConfig other = range.copy(QStringLiteral("r2"));
        other.high = LevelRange{1.0, 2.0};
        // The key joins a letter for the kind of rule, the device number and the parameter with
        // line breaks. A usage rule adds its expression as a fourth part, and as expressions
        // contain spaces, bars and dashes, a line break keeps the parts apart.
        QCOMPARE(alarmConfigKey(range), QStringLiteral("R\n3\nkWh"));
        QCOMPARE(alarmConfigKey(other), alarmConfigKey(range));  // bands do not matter
        QCOMPARE(other.id, QStringLiteral("r2"));
        const auto usage = UsageAlarmConfig::fromJson(doc(golden::kUsageConfig));
        QCOMPARE(usage.key(), QStringLiteral("U\n3\nkWh\nWeekly Mon|08:00-Fri|18:00"));
        const AlarmContent content{{range, usage}};
        // The keys come out in the order of the rules, so the list can be matched with them by
        // position.
        QCOMPARE(content.configKeys(), (QStringList{range.key(), usage.key()}));

        // JSON without a configId gives a key starting with C, with the numeric id 12 written as
        // digits.
        QCOMPARE(activeAlarmKey(activeAlarmFromJson(doc(R"({"id":12,"time":1,"deviceId":4,"message":"m"})"))),
                 QStringLiteral("C\n12"));
        // The key is built from the alarm's own id, x, and not from configId c, so two alarms
        // raised by one rule keep different keys.
        QCOMPARE(activeAlarmKey(activeAlarmFromJson(
                     doc(R"({"configId":"c","id":"x","time":1,"deviceId":1,"param":"p","value":1})"))),
                 QStringLiteral("R\nx"));
        // Here there is a configId but no value; the from and to pairs make it a usage alarm.
        const ActiveAlarm usageAlarm = activeAlarmFromJson(
            doc(R"({"configId":"c","id":"y","deviceId":1,"param":"p","to":2,"valueTo":2,"from":1,"valueFrom":1})"));
        QVERIFY(std::holds_alternative<UsageAlarm>(usageAlarm));
        QCOMPARE(activeAlarmKey(usageAlarm), QStringLiteral("U\ny"));

        // Equal bands hash alike; different ones compare unequal.
        QCOMPARE(qHash(LevelRange{1.0, std::nullopt}), qHash(LevelRange{1.0, std::nullopt}));
        // The same number as the other bound is a different band. The extra parentheses are needed
        // because the preprocessor would otherwise split the macro argument at the commas inside
        // the braces.
        QVERIFY((LevelRange{1.0, std::nullopt} != LevelRange{std::nullopt, 1.0}));
    }

    void columnBoardKind() {
        // Builds n items with the ids 0 to n - 1. Their contents play no part here, since the
        // board type depends on how many there are: none or one gives single, two gives multi.
        const auto items = [](int n) {
            QList<ParamItem> list;
            for (int i = 0; i < n; ++i) list << ParamItem{QString::number(i), {}, {}, {}, QStringLiteral("p"), 1, true, {}};
            return list;
        };
        ColumnBoard board;
        QCOMPARE(board.columnBoardType(), ColumnBoardType::single);
        board.params = items(1);
        QCOMPARE(board.columnBoardType(), ColumnBoardType::single);
        board.params = items(2);
        QCOMPARE(board.columnBoardType(), ColumnBoardType::multi);
        // The arguments after the board are id, width, height and x; nullopt keeps the old value.
        // The params are carried over, so the type worked out from their number stays multi.
        const ChartBoard moved = chartBoardCopyWith(board, QStringLiteral("c2"), std::nullopt, std::nullopt, 10.0);
        QCOMPARE(std::get<ColumnBoard>(moved).columnBoardType(), ColumnBoardType::multi);
        QCOMPARE(chartBoardFields(moved).id, QStringLiteral("c2"));
        QCOMPARE(chartBoardFields(moved).x, std::optional(10.0));
        QCOMPARE(chartBoardFields(moved).params, board.params);
    }

    void controlItemCopiesKeepTheirKind() {
        const ControlItem binary = controlItemFromJson(doc(golden::kBinaryItem));
        // The copy must hold the same alternative of the variant. If it were made from the common
        // ParamItem part alone, onValue and offValue would be lost.
        const ControlItem enabled = controlItemCopyWith(binary, true);
        QCOMPARE(controlTypeOf(enabled), ControlType::binary);
        QVERIFY(paramItemOf(enabled).enabled);
        QCOMPARE(std::get<BinaryControlItem>(enabled).onValue, 1);
        const auto value = std::get<ValueControlItem>(controlItemFromJson(doc(golden::kValueItem)));
        QCOMPARE(value.copyWith(false).step, std::optional<qint64>(5));
        // The largest qint64 has no exact double, so this match shows that the id was read as an
        // integer.
        QCOMPARE(value.deviceId, std::numeric_limits<qint64>::max());
    }

    void pageNodesReadBackEqual() {
        for (const QString& text : {golden::kFolderNode, golden::kDashboardNode, golden::kDiagramNode,
                                    golden::kControlNode, golden::kTrendNode, golden::kAlarmNode, golden::kReportNode}) {
            const PageNodePtr node = PageNode::fromJson(doc(text));
            const PageNodePtr again = PageNode::fromJson(node->toJson());
            // The two nodes are separate objects, so their contents have to be compared with
            // equals; comparing the pointers would compare addresses.
            QVERIFY2(node->equals(*again), qPrintable(text));
        }
        // PageNode::fromJson returns a pointer to the base. The cast gives null for another kind
        // of node, so it is checked before the first use.
        const auto dashboard = std::dynamic_pointer_cast<DashboardItemNode>(PageNode::fromJson(doc(golden::kDashboardNode)));
        QVERIFY(dashboard);
        QCOMPARE(dashboard->type, FeatureType::dashboard);
        QCOMPARE(dashboard->content.boards.size(), 3);
        QVERIFY(!dashboard->equals(*PageNode::fromJson(doc(golden::kFolderNode))));
    }

    void itemCopies() {
        const auto dashboard = std::dynamic_pointer_cast<DashboardItemNode>(PageNode::fromJson(doc(golden::kDashboardNode)));
        // The arguments are content, id and parent id, and nullopt keeps the content as it is.
        const auto copy = dashboard->copyWith(std::nullopt, QStringLiteral("n9"), QStringLiteral("f2"));
        QCOMPARE(copy->id, QStringLiteral("n9"));
        QCOMPARE(copy->parentId, std::optional<QString>(QStringLiteral("f2")));
        QCOMPARE(copy->name, dashboard->name);
        QCOMPARE(copy->editable, dashboard->editable);
        QCOMPARE(copy->content, dashboard->content);  // boards and their ids kept

        // The same through the common node interface.
        const PageNodePtr anyCopy = PageNodePtr(dashboard)->copyNode(QStringLiteral("n8"));
        // A copy made through the base interface must still be a dashboard item, or this cast
        // would give null.
        QVERIFY(std::dynamic_pointer_cast<DashboardItemNode>(anyCopy));
        QCOMPARE(anyCopy->id, QStringLiteral("n8"));
        QCOMPARE(anyCopy->parentId, dashboard->parentId);

        const auto folder = std::dynamic_pointer_cast<FolderNode>(PageNode::fromJson(doc(golden::kFolderNode)));
        const auto moved = folder->copyWith(QStringLiteral("f9"));
        QCOMPARE(moved->id, QStringLiteral("f9"));
        QCOMPARE(moved->parentId, folder->parentId);

        // The content changes in place for every holder of the node.
        const PageNodePtr shared = dashboard;
        // This replaces the boards of the node used above, so the comparisons with its first
        // content have to come before it.
        dashboard->content = DashboardContent{};
        QVERIFY(std::static_pointer_cast<DashboardItemNode>(shared)->content.boards.isEmpty());

        const auto report = std::dynamic_pointer_cast<ReportItemNode>(PageNode::fromJson(doc(golden::kReportNode)));
        const auto renamed = report->copyWith(ReportContent{UsageReportConfig{}});
        QCOMPARE(renamed->type, FeatureType::report);
        QCOMPARE(reportTypeOf(renamed->content.config), ReportType::usage);
    }

    void alarmSystemNode() {
        const auto node = std::make_shared<AlarmSystemNode>();
        QCOMPARE(node->id, QStringLiteral("ACN"));
        // The stored name is empty because the text shown to the user comes from displayName,
        // which picks it by language.
        QCOMPARE(node->name, QString());
        QCOMPARE(node->type, FeatureType::alarm);
        QCOMPARE(node->icon, std::optional<QString>(QStringLiteral("Miscellaneous/alarm.png")));
        QVERIFY(!node->editable);
        QVERIFY(!node->parentId);
        QVERIFY(node->content.configs.isEmpty());
        QCOMPARE(node->toText(), QStringLiteral("AlarmSystemNode"));
        QCOMPARE(node->displayName(KVLocalizations(KVLocalizations::Kind::En)), QStringLiteral("Device connection error"));
        QCOMPARE(node->displayName(KVLocalizations(KVLocalizations::Kind::Vi)), QStringLiteral("Lỗi kết nối thiết bị"));
        QCOMPARE(node->displayName(KVLocalizations(KVLocalizations::Kind::ZhHant)), QStringLiteral("連接錯誤"));
        QCOMPARE(failureOf([&] { node->toJson(); }), QStringLiteral("Do not call this method"));
        // Through the item-node interface too.
        const std::shared_ptr<AlarmItemNode> asItem = node;
        QCOMPARE(failureOf([&] { asItem->copyWith(); }), QStringLiteral("Do not call this method"));
        QCOMPARE(failureOf([&] { node->copyNode(QStringLiteral("x")); }), QStringLiteral("Do not call this method"));
        // One such node makes the call for the whole list throw, so it has to be taken out before
        // a list of pages is written.
        QCOMPARE(failureOf([&] { pageNodesToJson({node}); }), QStringLiteral("Do not call this method"));
    }

    void snapshotDecoding() {
        const QString secret = QStringLiteral("main-session-secret");
        const ConfigEnvelope envelope{QStringLiteral("v2"), aesEncryptSalted(golden::kConfigData, secret)};
        const ConfigData data = envelope.decode(secret);
        // Comparing texts covers the whole chain at once: decrypting, parsing, reading and writing
        // must give back the encrypted document unchanged.
        QCOMPARE(jsonText(data.toJson()), golden::kConfigData);
        QCOMPARE(data.pages(FeatureType::trend)->size(), 1);
        QVERIFY(!data.control);
        QCOMPARE(data.resource.iconTree(ImageDataType::model)->dir, QStringLiteral("/m"));
        // A group that the index does not hold gives a null pointer, so a caller has to check the
        // result before using it.
        QCOMPARE(data.resource.imageTree(ImageDataType::model), nullptr);

        // No secret and a wrong secret are told apart: the first gives this fixed message, the
        // second a CryptoError.
        QCOMPARE(failureOf([&] { envelope.decode(std::nullopt); }), QStringLiteral("No main service session is loaded"));
        QVERIFY_THROWS_EXCEPTION(CryptoError, envelope.decode(QStringLiteral("another session")));
        // The text [1] decrypts and parses, so the failure comes from the check that the outermost
        // value is an object.
        const ConfigEnvelope notAnObject{QStringLiteral("v3"), aesEncryptSalted(QStringLiteral("[1]"), secret)};
        QCOMPARE(failureOf([&] { notAnObject.decode(secret); }), QStringLiteral("Expected an object, found list"));
        // The text stops after a colon. The parser's own exception must not get out; callers are
        // promised a JsonReadError.
        const ConfigEnvelope notJson{QStringLiteral("v3"), aesEncryptSalted(QStringLiteral("{\"model\":"), secret)};
        QVERIFY_THROWS_EXCEPTION(JsonReadError, notJson.decode(secret));
        // The failure is logged: it says where the text broke, never what it held.
        const ConfigEnvelope brokenAccounts{
            QStringLiteral("v3"),
            aesEncryptSalted(QStringLiteral(R"({"account":[{"username":"root","password":"hunter2"}x)"), secret)};
        // The text breaks at the x, shortly after the password. A message that quoted the input
        // around the break would reveal it.
        const QString brokenText = failureOf([&] { brokenAccounts.decode(secret); });
        QVERIFY2(brokenText.startsWith(QStringLiteral("Invalid JSON at byte ")), qPrintable(brokenText));
        QVERIFY2(!brokenText.contains(QStringLiteral("hunter2")), qPrintable(brokenText));
    }

    void remoteConfigStore() {
        const QString secret = QStringLiteral("gateway-secret");
        RemoteConfigStore store;
        // Until the first apply succeeds the getters return nothing, so callers have to test them
        // before use.
        QVERIFY(!store.version() && !store.users() && !store.setting());

        store.apply(RemoteConfigEnvelope{QStringLiteral("1"), aesEncryptSalted(golden::kRemoteConfig, secret)}, secret);
        QCOMPARE(store.version(), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(store.users()->size(), 1);
        QCOMPARE(store.setting()->localPort, 8443);

        // The held version is not decoded again, even when its data is damaged.
        store.apply(RemoteConfigEnvelope{QStringLiteral("1"), QStringLiteral("garbage")}, secret);
        QCOMPARE(store.users()->size(), 1);

        // A failure changes nothing, reaches the caller and the log file with its reason.
        const QString withoutSetting = aesEncryptSalted(QStringLiteral(R"({"user":[]})"), secret);
        // The capture has to exist before the failing call so that it can record the line.
        LogCapture log;
        // Version 2 differs from the held version 1, so the data is opened, and it fails because
        // the object has a user list but no setting.
        QCOMPARE(failureOf([&] { store.apply(RemoteConfigEnvelope{QStringLiteral("2"), withoutSetting}, secret); }),
                 QStringLiteral("Missing required key `setting`"));
        QVERIFY2(log.text().contains(QStringLiteral("apply remote config error: Missing required key `setting`")),
                 qPrintable(log.text()));
        QVERIFY_THROWS_EXCEPTION(std::exception, store.apply(RemoteConfigEnvelope{QStringLiteral("2"), withoutSetting},
                                                             std::nullopt));
        // The version must stay at 1 after the failures. Had it moved to 2, the next apply, which
        // brings good data under version 2, would be skipped as already held.
        QCOMPARE(store.version(), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(store.users()->size(), 1);
        QVERIFY(store.setting()->ssl);

        store.apply(RemoteConfigEnvelope{QStringLiteral("2"),
                                         aesEncryptSalted(QStringLiteral(R"({"user":[],"setting":{"localPort":1}})"), secret)},
                    secret);
        QCOMPARE(store.version(), std::optional<QString>(QStringLiteral("2")));
        QVERIFY(store.users()->isEmpty());
        // The earlier config had ssl and this one does not, so the new config replaces the old one
        // as a whole and is not merged into it.
        QVERIFY(!store.setting()->ssl);
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc file has to be included after the class; without
// it the meta-object code would be missing when linking.
KORVANA_TEST(RecordBehaviourTest)
#include "RecordBehaviourTest.moc"
