// The Device page: the grid's columns, the cards of valid and broken devices, the values text,
// and add, update, delete and the value read as a user runs them against a fake service.

#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/service/ApiError.h"
#include "settings/CardGrid.h"
#include "settings/DeviceEditor.h"
#include "settings/DevicesPage.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/settings/DeviceFixture.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/LogFolder.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <cmath>
#include <limits>

using namespace devicefixture;
using testsupport::answerDialog;
using testsupport::openDialogs;
using settingsdriver::click;
using settingsdriver::field;
using settingsdriver::topDialog;
using settingsdriver::typeInto;

// QTest::addColumn and QFETCH carry the language in a QVariant, which needs the type declared to
// Qt. The macro has to stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
// One more than the five parameters a collapsed card shows: all six bring the "View all" link, and
// mid(0, 5) just fits without it.
const QStringList kSix{"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"};

QList<DeviceModel> models() {
    return {model(QStringLiteral("m-meter"), QStringLiteral("Meter 3P"), kSix),
            model(QStringLiteral("m-flow"), QStringLiteral("Flow 1"), {"Flow", "Volume"})};
}

// Two valid devices, then two broken in different ways: "Orphan" names a model that is not stored,
// "Stale" has a model that lacks its parameter "Ua". Tests that change devices take mid(0, 2),
// which makes "Boiler" on COM3 the last one and so the source of the editor's presets.
QList<Device> devices() {
    Device broken = tcpDevice(QStringLiteral("d3"), 3, QStringLiteral("Orphan"), 3, QStringLiteral("m-gone"), {"Ua"});
    Device stale = tcpDevice(QStringLiteral("d4"), 4, QStringLiteral("Stale"), 4, QStringLiteral("m-flow"), {"Flow", "Ua"});
    return {tcpDevice(QStringLiteral("d1"), 1, QStringLiteral("Feeder"), 1, QStringLiteral("m-meter"), kSix.mid(0, 5)),
            serialDevice(QStringLiteral("d2"), 2, QStringLiteral("Boiler"), 2, QStringLiteral("m-meter"), kSix), broken, stale};
}

// The page in a window of its own. The page is a child of the window, which deletes it; no layout
// joins the two, so a test that resizes the window has to resize the page as well.
struct Shown {
    QWidget window;
    DevicesPage* page;
    explicit Shown(int width = 900) {
        page = new DevicesPage(&window);
        window.resize(width, 900);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Runs the pending events first, so that cards reflect a change just made to the
    // configuration. The result is null when no card has the name. The tests ask again after a
    // change instead of keeping the pointer.
    DeviceCard* card(const QString& name) const {
        QCoreApplication::processEvents();
        for (DeviceCard* c : page->cards())
            if (c->device().name == name) return c;
        return nullptr;
    }
    QStringList names() const {
        QCoreApplication::processEvents();
        QStringList out;
        for (DeviceCard* c : page->cards()) out << c->device().name;
        return out;
    }
    QStringList toasts() { return settingsdriver::toastsOf(&window); }
};

// The record is taken by value because the coroutine goes on after the caller has returned, when a
// reference to the caller's local record would dangle. The short sleep makes the answer arrive
// later, as one from a service does.
QCoro::Task<LiveValueRecord> valuesAfterAMoment(LiveValueRecord record) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return record;
}

// Throws after the wait, so the error reaches the page where it awaits the task and not during the
// call that starts it.
QCoro::Task<LiveValueRecord> timeoutAfterAMoment() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    throw ApiError(apicode::kTimeout);
}
}  // namespace

// Most tests here click through the real page and dialogs, then compare three things: the cards
// shown, the toasts, and what the fake service of the ShellFixture holds or was sent. Tests that
// change the configuration log in first; those that just look or read values do not.
class DevicesPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        useDefaultAppConfig();
    }
    void cleanupTestCase() { destroyGlobalForTests(appConfigHolder); }
    // An update or add in one test would otherwise preset the editor of the next, where the last
    // stored device has to supply the values.
    void init() { NewDeviceDefaults::resetForTests(); }

    void gridColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Even without any width the grid keeps one column, so the count can be used as a divisor.
        QTest::newRow("no width") << 0 << 1;
        QTest::newRow("narrower than a card") << 300 << 1;
        QTest::newRow("420") << 420 << 1;
        // One pixel decides between one column and two. The third column is there at 1240, another
        // 410 beyond 830, the same step as from 420 to 830.
        QTest::newRow("829") << 829 << 1;
        QTest::newRow("830") << 830 << 2;
        QTest::newRow("1240") << 1240 << 3;
    }
    void gridColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(cardGridColumns(width), columns);
    }

    void valuesText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number keeps one decimal, so 230 reads "230.0".
        QTest::newRow("whole") << 230.0 << "230.0";
        QTest::newRow("fraction") << 0.25 << "0.25";
        QTest::newRow("negative") << -2.5 << "-2.5";
        // Very large and very small numbers turn to exponents. The sign is written for 1e+21, and
        // the exponent of 1e-7 is not padded to two digits as printf would do it.
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("below 1e-6") << 1e-7 << "1e-7";
        QTest::newRow("NaN") << std::nan("") << "NaN";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "Infinity";
    }
    void valuesText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        LiveValueRecord record;
        // A second entry shows that each value gets its own line and that the last line ends with
        // a newline too. The empty record below gives an empty text, without a stray newline.
        record.data = {{QStringLiteral("P"), value}, {QStringLiteral("Ua"), 1.0}};
        QCOMPARE(deviceValuesText(record), QStringLiteral("P: ") + text + QStringLiteral("\nUa: 1.0\n"));
        QCOMPARE(deviceValuesText(LiveValueRecord{}), QString());
    }

    // Valid cards carry the read button on a clear header; a missing model or a parameter the
    // model lacks turns the header red and drops the button.
    void cardsOfValidAndBrokenDevices() {
        ShellFixture fixture(installation(models(), devices()));
        // Wide enough for three columns, which begin at 1240 at the latest.
        Shown shown(1300);
        QCOMPARE(shown.names(), (QStringList{"Feeder", "Boiler", "Orphan", "Stale"}));
        QCOMPARE(shown.page->grid()->columns(), 3);
        DeviceCard* feeder = shown.card("Feeder");
        QVERIFY(feeder->isValid());
        QVERIFY(feeder->readValuesButton());
        // The order of the rows matters to the checks further down, which pick type, model and
        // connection by the positions 1, 2 and 3. The fixture's interval of 60 seconds reads "1
        // minute".
        QCOMPARE(feeder->rowTexts(), (QStringList{"Database ID: 1", "Type: Electricity meter", "Model: Meter 3P",
                                                  "Connection: 10.0.0.5:502", "Address: 1", "Store interval: 1 minute",
                                                  "Parameter:"}));
        QCOMPARE(feeder->shownParams(), kSix.mid(0, 5));  // exactly five: all, no link
        QVERIFY(!feeder->viewAllLink());
        QCOMPARE(shown.card("Boiler")->rowTexts().at(3), QStringLiteral("Connection: COM3 | 9600 | 8 | None | 1"));
        DeviceCard* orphan = shown.card("Orphan");
        QVERIFY(!orphan->isValid());
        QVERIFY(!orphan->readValuesButton());
        // The type is a property of the model, so a missing model leaves both unknown.
        QCOMPARE(orphan->rowTexts().at(1), QStringLiteral("Type: Unknown"));
        QCOMPARE(orphan->rowTexts().at(2), QStringLiteral("Model: Unknown"));
        QVERIFY(orphan->header()->styleSheet().contains(QStringLiteral("rgb(198,40,40)")));
        DeviceCard* stale = shown.card("Stale");
        QVERIFY(!stale->isValid());
        QVERIFY(!stale->readValuesButton());
        // Here the model exists, so its name is shown although the card is broken.
        QCOMPARE(stale->rowTexts().at(2), QStringLiteral("Model: Flow 1"));
        // One column at a narrow width; never none.
        shown.window.resize(600, 900);
        // The page does not follow the window by itself, so it gets the new size as well.
        shown.page->resize(600, 900);
        QTRY_COMPARE_WITH_TIMEOUT(shown.page->grid()->columns(), 1, 3000);
    }

    // Six parameters: five and "View all", then six and "View less".
    void viewAllFlips() {
        ShellFixture fixture(installation(models(), devices()));
        Shown shown;
        DeviceCard* boiler = shown.card("Boiler");
        QCOMPARE(boiler->shownParams(), kSix.mid(0, 5));
        QCOMPARE(boiler->viewAllLink()->text(), QStringLiteral("View all"));
        click(boiler->viewAllLink());
        // The condition asks for the link anew and checks it for null at every try, because the
        // link may be replaced while the card switches. The card itself stays the same one.
        QTRY_VERIFY_WITH_TIMEOUT(boiler->viewAllLink() && boiler->viewAllLink()->text() == QStringLiteral("View less"), 3000);
        QCOMPARE(boiler->shownParams(), kSix);
        click(boiler->viewAllLink());
        QTRY_VERIFY_WITH_TIMEOUT(boiler->viewAllLink() && boiler->viewAllLink()->text() == QStringLiteral("View all"), 3000);
    }

    // Add through the editor: the service gets the whole list with the new device; a repeated
    // address on the same line is refused with the conflict toast and nothing is sent.
    void addAndConflict() {
        QTemporaryDir logs;
        // The log goes to a folder of this test, because the refused add is checked there as well
        // as on the screen.
        initLogger(logs.path());
        // A destructor resets the logger even when a failed QVERIFY returns early. It is declared
        // after the folder and so runs before the folder is removed.
        struct ResetLogger {
            ~ResetLogger() { resetLoggerForTests(); }
        } resetLogger;
        ShellFixture fixture(installation(models(), devices().mid(0, 2)));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        // The last device is on COM3 at address 2: the editor presets that line.
        click(qobject_cast<QAbstractButton*>(shown.page->findChild<QWidget*>(QStringLiteral("addDevice"))));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Add Device"));
        typeInto(dialog, "deviceName", QStringLiteral("Chiller"));
        // Address 2 on COM3 is taken by "Boiler". The proposed Database ID is free, so the clash
        // comes from the line and address alone.
        typeInto(dialog, "deviceAddress", QStringLiteral("2"));
        {
            // The parameters have to be ticked by hand: a proposal taken from a stored device
            // leaves them out, and Save needs at least one.
            auto* picker = field<PickerFieldBase>(dialog, "deviceParams");
            QTest::mouseClick(picker->box(), Qt::LeftButton);
            ContentDialog* pick = topDialog(2);
            QVERIFY(pick);
            // By default mouseClick() hits the centre of the widget, which in a wide check box can
            // lie beyond the box and its text, where Qt ignores the click. Six pixels from the
            // left edge is on the box itself.
            for (QCheckBox* box : pick->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Ia")) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QTest::mouseClick(testsupport::buttonWithText(pick, QStringLiteral("Done")), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
            QTest::qWait(30);  // the field hears the result
        }
        // Counted before Save, so that an equal count afterwards shows that nothing was sent.
        const qsizetype sent = fixture.service->sections.size();
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
        // The editor closes although the device is refused: its own rules are met, and the
        // conflict comes up after it has handed over the record.
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Conflict device Id or connection information."}, 3000);
        QCOMPARE(fixture.service->sections.size(), sent);
        QCOMPARE(shown.names(), (QStringList{"Feeder", "Boiler"}));
        QVERIFY(testsupport::logFolderText(logs.path()).contains(QStringLiteral("AddDeviceError: DbErrorCode.conflict")));

        // The editor opens again (the entered values are gone) and a free address goes through.
        click(qobject_cast<QAbstractButton*>(shown.page->findChild<QWidget*>(QStringLiteral("addDevice"))));
        dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(field<AppTextField>(dialog, "deviceName")->text(), QString());
        typeInto(dialog, "deviceName", QStringLiteral("Chiller"));
        typeInto(dialog, "deviceAddress", QStringLiteral("7"));
        // The first Save was remembered although the page then refused the device, so this time
        // the parameters are there without a choice.
        QCOMPARE(field<PickerFieldBase>(dialog, "deviceParams")->shownText(), QStringLiteral("Ia"));  // remembered
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), (QStringList{"Feeder", "Boiler", "Chiller"}), 3000);
        QCOMPARE(shown.toasts().last(), QStringLiteral("Successfully"));
        const Json stored = fixture.service->config["device"];
        // The new device comes last and gets Database ID 3, one above the highest stored; the
        // refused attempt did not use up a number.
        QCOMPARE(int(stored.size()), 3);
        QVERIFY(stored[2]["name"] == "Chiller");
        QVERIFY(stored[2]["deviceId"] == 3);
        QVERIFY(stored[2]["address"] == 7);
        QVERIFY(stored[2]["serial"]["port"] == "COM3");
        // The record carries the unused connection as an explicit null. The JSON here is const, so
        // operator[] cannot add a missing key on the way.
        QVERIFY(stored[2]["tcp"].is_null());
        // The editor leaves the id of a new device empty, so one has to be filled in before it is
        // stored.
        QVERIFY(!stored[2]["id"].get<std::string>().empty());
    }

    // Edit keeps the record id and Database ID; the card of a changed device starts collapsed.
    void updateAndCancel() {
        ShellFixture fixture(installation(models(), devices().mid(0, 2)));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        // A cancelled editor sends nothing.
        const qsizetype sent = fixture.service->sections.size();
        click(shown.card("Boiler")->editButton());
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Update Device"));
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        // Something that must not happen cannot be waited for, so the test gives a late send or
        // toast some time to appear.
        QTest::qWait(50);
        QCOMPARE(fixture.service->sections.size(), sent);
        QVERIFY(shown.toasts().isEmpty());

        click(shown.card("Boiler")->editButton());
        dialog = topDialog();
        typeInto(dialog, "deviceName", QStringLiteral("Boiler 2"));
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), (QStringList{"Feeder", "Boiler 2"}), 3000);
        // An update keeps the device's place in the list, so it is still the second entry.
        const Json stored = fixture.service->config["device"][1];
        QVERIFY(stored["id"] == "d2");
        QVERIFY(stored["deviceId"] == 2);
        QVERIFY(stored["name"] == "Boiler 2");
    }

    // Another client changes a device: the page shows the repository's record, Edit opens it
    // (its change is kept); a change landing while the editor is open makes Save a conflict
    // instead of an overwrite.
    void updateStartsFromTheStoredDevice() {
        ShellFixture fixture(installation(models(), devices().mid(0, 2)));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        // Plays the other client: the change goes straight into the service's configuration, the
        // version goes up with it, and the repository takes the result as a snapshot. The page is
        // not involved, so it has to learn of the change from the repository. Index 1 is "Boiler"
        // in this installation.
        const auto otherClientSets = [&](const char* key, Json value) {
            fixture.service->config["device"][1][key] = std::move(value);
            ++fixture.service->version;
            configRepository->applySnapshot(fixture.service->envelope());
        };
        otherClientSets("address", 7);
        QCOMPARE(shown.card("Boiler")->device().address, 7);  // the page follows the repository
        click(shown.card("Boiler")->editButton());
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        // The editor starts from 7, the address in the repository, and not from the 2 the page was
        // first shown with.
        QCOMPARE(field<AppTextField>(dialog, "deviceAddress")->lineEdit()->text(), QStringLiteral("7"));
        typeInto(dialog, "deviceName", QStringLiteral("Boiler 2"));
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), (QStringList{"Feeder", "Boiler 2"}), 3000);
        // The user changed the name alone. An editor filled from the older record would have
        // written address 2 back.
        QVERIFY(fixture.service->config["device"][1]["address"] == 7);
        QVERIFY(fixture.service->config["device"][1]["name"] == "Boiler 2");

        click(shown.card("Boiler 2")->editButton());
        dialog = topDialog();
        QVERIFY(dialog);
        typeInto(dialog, "deviceName", QStringLiteral("Boiler 3"));
        // The change has to land between opening the editor and Save. The editor then still holds
        // the interval of 300 it started with, while the repository has 900.
        otherClientSets("interval", 900);
        const qsizetype sent = fixture.service->sections.size();
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Conflict device Id or connection information."}, 3000);
        QCOMPARE(fixture.service->sections.size(), sent);
        // The refused Save leaves both sides as they were: the name from the earlier update and
        // the interval of the other client.
        QVERIFY(fixture.service->config["device"][1]["name"] == "Boiler 2");
        QVERIFY(fixture.service->config["device"][1]["interval"] == 900);
    }

    // Delete asks first; Cancel leaves everything; Delete removes; a failure says "Failed".
    void deleteFlow() {
        ShellFixture fixture(installation(models(), devices().mid(0, 2)));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        click(shown.card("Feeder")->deleteButton());
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Delete Device"));
        // After Cancel the service still holds both devices.
        answerDialog(QStringLiteral("Cancel"));
        QCOMPARE(int(fixture.service->config["device"].size()), 2);
        click(shown.card("Feeder")->deleteButton());
        answerDialog(QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), QStringList{"Boiler"}, 3000);
        QCOMPARE(int(fixture.service->config["device"].size()), 1);
        // From here on the fake service turns changes down. The user's confirmation goes through,
        // the delete fails, and the card stays because the device is still stored.
        fixture.service->refuse = true;
        click(shown.card("Boiler")->deleteButton());
        answerDialog(QStringLiteral("Delete"));
        // Asks whether "Failed" is among the toasts, since the one from the first delete may still
        // be shown.
        QTRY_VERIFY_WITH_TIMEOUT(shown.toasts().contains(QStringLiteral("Failed")), 3000);
        QCOMPARE(shown.names(), QStringList{"Boiler"});
    }

    // The read button asks for the device's parameters and shows them; a time-out shows the
    // service message.
    void readValues() {
        ShellFixture fixture(installation(models(), devices()));
        Shown shown;
        qint64 askedId = 0;
        QStringList askedParams;
        // Replaces the page's way of reading values, so the test sees what was asked and decides
        // the answer.
        shown.page->setValueReader([&](qint64 id, QStringList params) {
            askedId = id;
            askedParams = params;
            LiveValueRecord record;
            record.deviceId = id;
            // Two values come back for six parameters asked. The dialog lists the ones received,
            // and a NaN among them is shown as text instead of being dropped.
            record.data = {{QStringLiteral("Ua"), 230.0}, {QStringLiteral("Ub"), std::nan("")}};
            return valuesAfterAMoment(record);
        });
        click(shown.card("Boiler")->readValuesButton());
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Value"));
        // The read goes by the Database ID, 2, not by the record id "d2".
        QCOMPARE(askedId, qint64(2));
        // All six are asked for, although the collapsed card shows five.
        QCOMPARE(askedParams, kSix);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("deviceValuesText"))->text(), QStringLiteral("Ua: 230.0\nUb: NaN\n"));
        click(testsupport::buttonWithText(dialog, QStringLiteral("Done")));
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);

        // Waiting for this flag makes sure that the second reader was called, so the toast checked
        // next belongs to this read.
        bool asked = false;
        shown.page->setValueReader([&asked](qint64, QStringList) {
            asked = true;
            return timeoutAfterAMoment();
        });
        click(shown.card("Feeder")->readValuesButton());
        QTRY_VERIFY_WITH_TIMEOUT(asked, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(),
                                  QStringList{"504 | Missing connection to service.\nPlease restart service and try again."}, 3000);
        // A failed read leaves the toast alone and opens no value dialog.
        QVERIFY(openDialogs().isEmpty());
    }

    void pageInThreeLanguages_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::newRow("en") << KVLocalizations::Kind::En;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi;
        QTest::newRow("zh") << KVLocalizations::Kind::ZhHant;
    }
    void pageInThreeLanguages() {
        QFETCH(KVLocalizations::Kind, language);
        ShellFixture fixture(installation(models(), devices()));
        // The language is set before the page is built, so that its texts are made in that
        // language from the start.
        setCurrentLanguage(KVLocalizations(language));
        Shown shown(1300);
        // Gives the page time to lay out and paint before the picture is taken.
        QTest::qWait(50);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(testsupport::saveScreenshot(&shown.window, QStringLiteral("devices-page-") + tag));
        click(qobject_cast<QAbstractButton*>(shown.page->findChild<QWidget*>(QStringLiteral("addDevice"))));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        // Name and address are empty for a new device, so Save is refused and the picture shows
        // the messages in this language too.
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(testsupport::saveScreenshot(dialog->card(), QStringLiteral("device-editor-") + tag));
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }
};

KORVANA_TEST(DevicesPageTest)
#include "DevicesPageTest.moc"
