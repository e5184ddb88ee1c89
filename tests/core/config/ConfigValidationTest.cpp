/*
 * Checks the rules that device lists, account lists and page trees must keep, by calling the
 * validators directly on values built in memory. Each _data slot fills a table, and Qt Test runs
 * the slot of the same name once per row, which fetches the input and the expected result and
 * compares. An empty optional means the list is accepted; otherwise the validator returns an error
 * code. Missing connection settings are reported by an exception instead, so they have a slot
 * without a table.
 */
#include "core/model/ConfigValidation.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// QTest columns store their values by meta type, which is how the expected result gets from a row
// to QFETCH.
Q_DECLARE_METATYPE(std::optional<DbErrorCode>)

namespace {
// The defaults put devices on the same port at the same speed, so a row that varies only the
// numbers tests only those. deviceId and address are independent: (c, 3, 2) is device 3 at address
// 2.
Device serialDevice(const QString& id, qint64 deviceId, qint64 address, const QString& port = QStringLiteral("COM1"),
                    qint64 baudRate = 9600) {
    Device d;
    d.id = id;
    d.deviceId = deviceId;
    d.name = QStringLiteral("Meter ") + id;
    d.address = address;
    d.modelId = QStringLiteral("m1");
    d.connectionType = ConnectionType::serial;
    d.serial = SerialSettings{port, baudRate, 8, 1.0, ParityType::none};
    d.interval = 60;
    return d;
}

// Clears the serial settings, so the device carries only the settings its connection type calls
// for. TcpSettings takes the port before the ip, the reverse of this function's parameters.
Device tcpDevice(const QString& id, qint64 deviceId, qint64 address, const QString& ip, qint64 port) {
    Device d = serialDevice(id, deviceId, address);
    d.connectionType = ConnectionType::tcp;
    d.serial.reset();
    d.tcp = TcpSettings{port, ip};
    return d;
}

Account account(const QString& id, const QString& username) {
    Account a;
    a.id = id;
    a.username = username;
    a.password = QStringLiteral("pw");
    a.role = AccountRole::user;
    return a;
}

const auto conflict = std::optional<DbErrorCode>(DbErrorCode::conflict);
const auto invalidData = std::optional<DbErrorCode>(DbErrorCode::invalidData);
const auto valid = std::optional<DbErrorCode>();
}  // namespace

class ConfigValidationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void devices_data() {
        QTest::addColumn<QList<Device>>("devices");
        QTest::addColumn<std::optional<DbErrorCode>>("expected");
        const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
        QTest::newRow("distinct addresses on one port")
            << QList{serialDevice(a, 1, 1), serialDevice(b, 2, 2), serialDevice(c, 3, 3)} << valid;
        // A repeated address is a conflict wherever it stands, not only against the first device.
        QTest::newRow("1, 2, 2 on one port")
            << QList{serialDevice(a, 1, 1), serialDevice(b, 2, 2), serialDevice(c, 3, 2)} << conflict;
        // Here an unproblematic device follows the clash, so a check that kept only the last
        // device's result would miss it.
        QTest::newRow("2, 2, 1 on one port")
            << QList{serialDevice(a, 1, 2), serialDevice(b, 2, 2), serialDevice(c, 3, 1)} << conflict;
        QTest::newRow("same address on two ports")
            << QList{serialDevice(a, 1, 1), serialDevice(b, 2, 1, QStringLiteral("COM2"))} << valid;
        // Addresses 1 and 2 differ, so the conflict comes from 9600 against 19200 alone: devices
        // sharing a port must agree on its speed.
        QTest::newRow("two baud rates on one port")
            << QList{serialDevice(a, 1, 1), serialDevice(b, 2, 2, QStringLiteral("COM1"), 19200)} << conflict;
        QTest::newRow("two baud rates on two ports")
            << QList{serialDevice(a, 1, 1), serialDevice(b, 2, 2, QStringLiteral("COM2"), 19200)} << valid;
        // A tcp connection is the ip and port together, so 502 and 503 on one host are two
        // connections and address 1 may be used on each.
        QTest::newRow("tcp: same ip, other port, same address")
            << QList{tcpDevice(a, 1, 1, QStringLiteral("10.0.0.5"), 502),
                     tcpDevice(b, 2, 1, QStringLiteral("10.0.0.5"), 503)}
            << valid;
        QTest::newRow("tcp: one connection, same address")
            << QList{tcpDevice(a, 1, 1, QStringLiteral("10.0.0.5"), 502),
                     tcpDevice(b, 2, 1, QStringLiteral("10.0.0.5"), 502)}
            << conflict;
        // Address 1 on both COM1 and COM2 is allowed, so the repeated deviceId 7 makes the
        // conflict: an address is unique per connection, a deviceId over the whole list.
        QTest::newRow("one deviceId on two connections")
            << QList{serialDevice(a, 7, 1), serialDevice(b, 7, 1, QStringLiteral("COM2"))} << conflict;
        QTest::newRow("one record id twice")
            << QList{serialDevice(a, 1, 1), serialDevice(a, 2, 2, QStringLiteral("COM2"))} << conflict;
        QTest::newRow("empty list") << QList<Device>{} << valid;
    }
    void devices() {
        QFETCH(QList<Device>, devices);
        QFETCH(std::optional<DbErrorCode>, expected);
        QCOMPARE(validateDevices(devices), expected);
    }

    void deviceWithoutItsConnectionSettingsFails() {
        Device serialWithoutSettings = serialDevice(QStringLiteral("a"), 1, 1);
        serialWithoutSettings.serial.reset();
        QVERIFY_THROWS_EXCEPTION(MissingConnectionSettingsError, validateDevices({serialWithoutSettings}));
        // A tcp device carrying serial settings only is as broken.
        Device tcpWithoutSettings = serialDevice(QStringLiteral("b"), 2, 1);
        // Only the type changes, so serial stays filled and tcp stays empty. The validator has to
        // look at the settings that connectionType names, not at whether there are some.
        tcpWithoutSettings.connectionType = ConnectionType::tcp;
        QVERIFY_THROWS_EXCEPTION(MissingConnectionSettingsError, validateDevices({tcpWithoutSettings}));
    }

    void accounts_data() {
        QTest::addColumn<QList<Account>>("accounts");
        QTest::addColumn<std::optional<DbErrorCode>>("expected");
        // User names are compared with case, so these are two different accounts.
        QTest::newRow("names differ in case")
            << QList{account(QStringLiteral("1"), QStringLiteral("Admin")), account(QStringLiteral("2"), QStringLiteral("admin"))}
            << valid;
        QTest::newRow("same name")
            << QList{account(QStringLiteral("1"), QStringLiteral("admin")), account(QStringLiteral("2"), QStringLiteral("admin"))}
            << conflict;
        QTest::newRow("same id")
            << QList{account(QStringLiteral("1"), QStringLiteral("anna")), account(QStringLiteral("1"), QStringLiteral("binh"))}
            << conflict;
    }
    void accounts() {
        QFETCH(QList<Account>, accounts);
        QFETCH(std::optional<DbErrorCode>, expected);
        QCOMPARE(validateAccounts(accounts), expected);
    }

    void pageTrees_data() {
        QTest::addColumn<QList<PageNodeShape>>("nodes");
        QTest::addColumn<std::optional<DbErrorCode>>("expected");
        const auto folder = [](const char* id, std::optional<QString> parent = std::nullopt) {
            return PageNodeShape{QString::fromLatin1(id), std::move(parent), true, {}};
        };
        const auto item = [](const char* id, std::optional<QString> parent = std::nullopt, QStringList keys = {}) {
            return PageNodeShape{QString::fromLatin1(id), std::move(parent), false, std::move(keys)};
        };
        const QString f = QStringLiteral("f"), g = QStringLiteral("g"), h = QStringLiteral("h");
        QTest::newRow("nested folders and items")
            << QList{folder("f"), folder("g", f), item("i", g), item("j")} << valid;
        QTest::newRow("repeated id") << QList{folder("f"), item("f")} << conflict;
        // The parent id exists but belongs to an item; only a folder may hold other nodes.
        QTest::newRow("parent is an item") << QList{item("f"), item("i", f)} << invalidData;
        QTest::newRow("parent missing") << QList{item("i", QStringLiteral("nowhere"))} << invalidData;
        // The parent exists and is a folder, so looking it up finds nothing wrong; the error shows
        // only in the chain of parents.
        QTest::newRow("own parent") << QList{folder("f", f)} << invalidData;
        // f lies in h, h in g and g in f, so no chain ever reaches the top level. Following
        // parents without noticing a repeat would not end here.
        QTest::newRow("cycle of three") << QList{folder("f", h), folder("g", f), folder("h", g), item("i", g)}
                                        << invalidData;
        // Rule keys must be unique across the tree, not just within a page: the first key of a is
        // the second key of b.
        QTest::newRow("one rule key on two pages")
            << QList{item("a", std::nullopt, {QStringLiteral("R\n3\nkWh")}),
                     item("b", std::nullopt, {QStringLiteral("U\n3\nkWh\nHourly"), QStringLiteral("R\n3\nkWh")})}
            << conflict;
        // Keys are compared whole, so sharing the parts 3 and kWh is no clash while the first part
        // differs.
        QTest::newRow("range and usage rule of one parameter")
            << QList{item("a", std::nullopt, {QStringLiteral("R\n3\nkWh"), QStringLiteral("U\n3\nkWh\nHourly")})}
            << valid;
    }
    void pageTrees() {
        QFETCH(QList<PageNodeShape>, nodes);
        QFETCH(std::optional<DbErrorCode>, expected);
        QCOMPARE(validatePageNodeShapes(nodes), expected);
    }
};

KORVANA_TEST(ConfigValidationTest)
#include "ConfigValidationTest.moc"
