// The Model page and the model editor: card order and content, the editor's rules at their
// edges, registers added, changed and removed through the register editor, what the service is
// sent, and the guard that keeps a model in use from being deleted.

#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "settings/ModelsPage.h"
#include "settings/RegisterEditor.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/settings/DeviceFixture.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LogFolder.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace devicefixture;
using testsupport::answerDialog;
using testsupport::openDialogs;
using settingsdriver::choose;
using settingsdriver::click;
using settingsdriver::field;
using settingsdriver::topDialog;
using settingsdriver::typeInto;

// Tests the model editor at several depths: ModelEditorForm as a plain value, the cards of
// ModelsPage, and whole sessions in which a model dialog opens a register dialog on top of itself.
// The sessions work on a ShellFixture and read the result back from the page, the toasts and the
// fake service's configuration. That service stores exactly the list it is sent, and the page
// sends user models only. After a successful save the default model is therefore gone from the
// page, and the indexes into config["model"] move down by one.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
// The default model is stored first, so the expected order Six, Five, Shipped proves that the page
// sorts. Six has one register more than the five names a card lists, and Five has exactly five.
// Five has no timeout, which gives the "Not set" row.
QList<DeviceModel> models() {
    DeviceModel shipped = model(QStringLiteral("m-default"), QStringLiteral("Shipped"), {"Ua"}, true);
    DeviceModel six = model(QStringLiteral("m-six"), QStringLiteral("Six"), {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"});
    six.timeout = 5;
    DeviceModel five = model(QStringLiteral("m-five"), QStringLiteral("Five"), {"Ua", "Ub", "Uc", "Ia", "Ib"});
    five.delayScanInterval = 100;
    return {shipped, six, five};
}

// Both devices use m-six, so the in-use message counts 2 and m-five stays free to be deleted.
QList<Device> devicesOnSix() {
    return {tcpDevice(QStringLiteral("d1"), 1, QStringLiteral("Feeder"), 1, QStringLiteral("m-six"), {"Ua"}),
            tcpDevice(QStringLiteral("d2"), 2, QStringLiteral("Pump"), 2, QStringLiteral("m-six"), {"Ub"})};
}

// The operator is an admin whose permissions name only "device", so a change to a model has to be
// refused.
Json plantWithOperator() {
    Json plant = installation(models(), devicesOnSix());
    plant["account"].push_back(ShellFixture::account("operator", "secret", "admin", Json::array({"device"})));
    return plant;
}

struct Shown {
    QWidget window;
    ModelsPage* page;
    Shown() {
        page = new ModelsPage(&window);
        window.resize(1300, 900);
        // The page is in no layout, so it is given the window's size by hand.
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QStringList names() const {
        // Pending events run first, so that a rebuild the page has queued is done before its cards
        // are read.
        QCoreApplication::processEvents();
        QStringList out;
        for (ModelCard* c : page->cards()) out << c->model().name;
        return out;
    }
    // Gives null when no card has the name. Look the card up again after a save instead of keeping
    // the pointer, since changed records may bring new cards.
    ModelCard* card(const QString& name) const {
        QCoreApplication::processEvents();
        for (ModelCard* c : page->cards())
            if (c->model().name == name) return c;
        return nullptr;
    }
    QStringList toasts() { return settingsdriver::toastsOf(&window); }
};

// Lists the label texts of the visible rows, unit included, as in "Energy (kWh)". Hidden rows are
// passed over, so a row that is still a child of the dialog but no longer shown does not count.
QStringList registerRows(QWidget* dialog) {
    QCoreApplication::processEvents();
    QStringList out;
    for (QWidget* row : dialog->findChildren<QWidget*>(QStringLiteral("registerRow")))
        if (row->isVisible())
            if (auto* label = row->findChild<QLabel*>()) out << label->text();
    return out;
}

// The text has to match the whole label: after its unit is set, "Power" is found only as "Power
// (kW)". Callers use the result at once, so they must ask for a row that is there.
QWidget* registerRow(QWidget* dialog, const QString& text) {
    for (QWidget* row : dialog->findChildren<QWidget*>(QStringLiteral("registerRow")))
        if (row->isVisible() && row->findChild<QLabel*>()->text() == text) return row;
    return nullptr;
}

// Adds a register through the register editor.
void addRegister(ContentDialog* dialog, const QString& param, const QString& address, const QString& unit = {}) {
    // The model dialog must be the only one open on entry, because the register editor is looked
    // for as the second. The wait at the end restores that state for the next call.
    click(dialog->findChild<QAbstractButton*>(QStringLiteral("addRegister")));
    ContentDialog* editor = topDialog(2);
    QVERIFY(editor);
    QCOMPARE(editor->title(), QStringLiteral("Add Register"));
    typeInto(editor, "registerParam", param);
    // Without a unit the field stays as the editor opened it.
    if (!unit.isEmpty()) typeInto(editor, "registerUnit", unit);
    typeInto(editor, "registerAddress", address);
    click(static_cast<EditorDialog*>(editor)->saveButton());
    QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
}
}  // namespace

class ModelsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        useDefaultAppConfig();
    }
    // Ends what initTestCase set up, so that the application configuration does not outlive this
    // class.
    void cleanupTestCase() { destroyGlobalForTests(appConfigHolder); }
    // Runs before each test function and each data row, so the defaults for a new register cannot
    // carry over from registers entered in an earlier one.
    void init() { NewRegisterDefaults::resetForTests(); }

    // The rules of Save at their edges.
    void saveRules_data() {
        // Each refused row breaks a single rule and is otherwise complete, so it shows that this
        // rule alone is enough. Name and vendor take 2 to 20 characters.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("accepted");
        const QStringList one{"0x10"};
        QTest::newRow("complete") << "Meter" << "Acme" << one << true;
        QTest::newRow("name of 1") << "M" << "Acme" << one << false;
        QTest::newRow("name of 2") << "Me" << "Acme" << one << true;
        QTest::newRow("name of 20") << QString(20, u'm') << "Acme" << one << true;
        QTest::newRow("name of 21") << QString(21, u'm') << "Acme" << one << false;
        QTest::newRow("vendor of 1") << "Meter" << "A" << one << false;
        QTest::newRow("vendor of 21") << "Meter" << QString(21, u'v') << one << false;
        QTest::newRow("no register") << "Meter" << "Acme" << QStringList{} << false;
        // The first address is valid and the second is a prefix without digits: one bad register
        // refuses the whole model.
        QTest::newRow("address 0x alone") << "Meter" << "Acme" << QStringList{"0x10", "0x"} << false;
        QTest::newRow("empty address") << "Meter" << "Acme" << QStringList{""} << false;
        // Decimal addresses are taken as well as hexadecimal ones; 65535 is the largest 16-bit
        // value.
        QTest::newRow("address 65535") << "Meter" << "Acme" << QStringList{"65535"} << true;
    }
    void saveRules() {
        QFETCH(QString, name);
        QFETCH(QString, vendor);
        QFETCH(QStringList, addresses);
        QFETCH(bool, accepted);
        ModelEditorForm form = ModelEditorForm::init(std::nullopt);
        form.name = name;
        form.vendor = vendor;
        form.type = ModelType::waterMeter;
        // The list's size before the append makes the name, so two addresses give P0 and P1. The
        // names differ, and only the addresses decide.
        for (const QString& address : addresses) form.registers << reg(QStringLiteral("P%1").arg(form.registers.size()), address);
        const std::optional<DeviceModel> made = form.toModel();
        QCOMPARE(made.has_value(), accepted);
        // The refused rows are finished here; there is no model to look at.
        if (!made) return;
        // The form leaves the id of a new model empty. By the time the model has reached the
        // service it has one, as addAModelWithRegisters checks.
        QCOMPARE(made->id, QString());
        QCOMPARE(made->protocol, ProtocolType::modbusRTU);
        QVERIFY(!made->isDefault);
        // A changed model keeps its id and protocol.
        DeviceModel tcpModel = *made;
        tcpModel.id = QStringLiteral("m-9");
        tcpModel.protocol = ProtocolType::modbusTCP;
        const std::optional<DeviceModel> again = ModelEditorForm::init(tcpModel).toModel();
        QCOMPARE(again->id, QStringLiteral("m-9"));
        QCOMPARE(again->protocol, ProtocolType::modbusTCP);
    }

    // Suggestions leave out the names taken once each; removing takes every register of a name;
    // replacing keeps the place.
    void registerListOperations() {
        ModelEditorForm form;
        form.registers = {reg("Ua", "1"), reg("Ub", "2"), reg("Ua", "3"), reg("P", "4", std::nullopt)};
        QCOMPARE(form.namesInUse(), (QStringList{"Ua", "Ub", "Ua", "P"}));
        // Ua is offered three times and used twice, so one is left; Ub is offered once and used
        // once, so it goes; Ic is free. P is in use but not offered and changes nothing.
        QCOMPARE(form.paramSuggestions({"Ua", "Ua", "Ua", "Ub", "Ic"}), (QStringList{"Ua", "Ic"}));
        // The unit follows in brackets only when there is one; P was made with std::nullopt.
        QCOMPARE(registerRowText(form.registers[0]), QStringLiteral("Ua (V)"));
        QCOMPARE(registerRowText(form.registers[3]), QStringLiteral("P"));
        Register changed = reg("Uab", "9");
        form.replaceRegister(QStringLiteral("Ub"), changed);
        // Uab stands at index 1, where Ub was. Removing Ua then takes the entries at 0 and 2 in
        // one call.
        QCOMPARE(form.namesInUse(), (QStringList{"Ua", "Uab", "Ua", "P"}));
        form.removeRegister(QStringLiteral("Ua"));
        QCOMPARE(form.namesInUse(), (QStringList{"Uab", "P"}));
    }

    // User models first; defaults read-only; five names and no link, six with the link;
    // absent numbers read "Not set".
    void cards() {
        ShellFixture fixture(installation(models(), {}));
        Shown shown;
        QCOMPARE(shown.names(), (QStringList{"Six", "Five", "Shipped"}));
        // A default model's card has null in place of both buttons, not disabled ones.
        QVERIFY(!shown.card("Shipped")->editButton() && !shown.card("Shipped")->deleteButton());
        QVERIFY(shown.card("Six")->editButton() && shown.card("Six")->deleteButton());
        QCOMPARE(shown.card("Five")->rowTexts(), (QStringList{"Type: Electricity meter", "Vendor: Acme", "Timeout: Not set",
                                                               "Delay scan interval: 100",
                                                               "Parameter: Ua, Ub, Uc, Ia, Ib"}));
        QVERIFY(!shown.card("Five")->viewAllLink());
        ModelCard* six = shown.card("Six");
        // Index 2 is the timeout row: the order is type, vendor, timeout, delay scan interval,
        // parameter.
        QCOMPARE(six->rowTexts().at(2), QStringLiteral("Timeout: 5"));
        QCOMPARE(six->rowTexts().last(), QStringLiteral("Parameter: Ua, Ub, Uc, Ia, Ib"));
        QCOMPARE(six->viewAllLink()->text(), QStringLiteral("View all"));
        // The link changes the same card in place, so the pointer taken above is used again for
        // the full list.
        click(six->viewAllLink());
        QTRY_COMPARE_WITH_TIMEOUT(six->rowTexts().last(), QStringLiteral("Parameter: Ua, Ub, Uc, Ia, Ib, Ic"), 3000);
        QCOMPARE(six->viewAllLink()->text(), QStringLiteral("View less"));
    }

    // A user adds a model with two registers, changes one and removes one; the service gets its
    // user models only.
    void addAModelWithRegisters() {
        ShellFixture fixture(installation(models(), {}));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        click(qobject_cast<QAbstractButton*>(shown.page->findChild<QWidget*>(QStringLiteral("addModel"))));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Add Model"));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("registersMessage"))->isHidden());
        click(static_cast<EditorDialog*>(dialog)->saveButton());
        // A fixed wait, because the count is 1 already and a polling check would pass at once. The
        // 30 ms give a dialog that closes wrongly the time to do so.
        QTest::qWait(30);
        QCOMPARE(openDialogs().size(), 1);
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("registersMessage"))->isHidden());
        QCOMPARE(field<FormField>(dialog, "modelName")->message(), QStringLiteral("At least 2 characters"));
        QVERIFY(field<FormField>(dialog, "modelVendor")->messageShown());
        QVERIFY(field<FormField>(dialog, "modelType")->messageShown());
        typeInto(dialog, "modelName", QStringLiteral("Heat 2"));
        typeInto(dialog, "modelVendor", QStringLiteral("Calor"));
        choose(dialog, "modelType", QStringLiteral("Heat meter"));
        // Each drawn message goes as soon as its value is right, not at the next Save.
        for (const char* name : {"modelName", "modelVendor", "modelType"})
            QVERIFY2(!field<FormField>(dialog, name)->frame()->noteShown(), name);
        // Chosen as the text "3 seconds", but the service must receive the number 3.
        choose(dialog, "modelTimeout", QStringLiteral("3 seconds"));
        addRegister(dialog, QStringLiteral("Energy"), QStringLiteral("0x20"), QStringLiteral("kWh"));
        addRegister(dialog, QStringLiteral("Power"), QStringLiteral("34"));
        addRegister(dialog, QStringLiteral("Flow"), QStringLiteral("36"));
        // The message about missing registers has gone with the registers added, without another
        // Save.
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("registersMessage"))->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(registerRows(dialog), (QStringList{"Energy (kWh)", "Power", "Flow"}), 3000);
        // Changing Power: it keeps its place.
        click(registerRow(dialog, QStringLiteral("Power"))->findChild<QAbstractButton*>(QStringLiteral("registerPick")));
        ContentDialog* editor = topDialog(2);
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("Update Register"));
        typeInto(editor, "registerUnit", QStringLiteral("kW"));
        click(static_cast<EditorDialog*>(editor)->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(registerRows(dialog), (QStringList{"Energy (kWh)", "Power (kW)", "Flow"}), 3000);
        // Removing a register asks for no confirmation: the row goes on the click, while the model
        // itself is still unsaved.
        click(registerRow(dialog, QStringLiteral("Flow"))->findChild<QAbstractButton*>(QStringLiteral("registerRemove")));
        QTRY_COMPARE_WITH_TIMEOUT(registerRows(dialog), (QStringList{"Energy (kWh)", "Power (kW)"}), 3000);
        click(static_cast<EditorDialog*>(dialog)->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        // (The fake service keeps what it is sent: the user models only.)
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), (QStringList{"Six", "Five", "Heat 2"}), 3000);
        QVERIFY(shown.toasts().contains(QStringLiteral("Successfully")));
        const Json sent = fixture.service->config["model"];
        QCOMPARE(int(sent.size()), 3);  // the user models only
        // Six and Five are at 0 and 1, and the new model is appended at 2.
        const Json added = sent[2];
        QVERIFY(added["name"] == "Heat 2");
        QVERIFY(added["protocol"] == "modbusRTU");
        QVERIFY(added["timeout"] == 3);
        QVERIFY(!added["id"].get<std::string>().empty());
        QCOMPARE(int(added["listRegisters"].size()), 2);
        QVERIFY(added["listRegisters"][1]["unit"] == "kW");
        // The address is sent as the text that was typed, not converted to 32.
        QVERIFY(added["listRegisters"][0]["address"] == "0x20");
    }

    // Registers entered one right after another, and the model saved right after the last, with
    // no turn of the event loop between the clicks (keys typed ahead arrive so): every register
    // is in the model sent, and the second register editor already knows the first one's name.
    void registersInQuickSuccession() {
        ShellFixture fixture(installation(models(), {}));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        click(qobject_cast<QAbstractButton*>(shown.page->findChild<QWidget*>(QStringLiteral("addModel"))));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        typeInto(dialog, "modelName", QStringLiteral("Heat 2"));
        typeInto(dialog, "modelVendor", QStringLiteral("Calor"));
        choose(dialog, "modelType", QStringLiteral("Heat meter"));
        // Takes the editor straight from openDialogs(), as the one that is not the model dialog,
        // and does not wait for it to appear.
        const auto registerEditor = [dialog]() -> EditorDialog* {
            for (ContentDialog* open : openDialogs())
                if (open != dialog) return qobject_cast<EditorDialog*>(open);
            return nullptr;
        };
        // Several widgets can carry the same name, so the first one that contains a line edit is
        // used. Selecting everything first makes the insert replace what is there, including the
        // values of a refused attempt.
        const auto type = [](QWidget* editor, const char* name, const QString& text) {
            for (QWidget* f : editor->findChildren<QWidget*>(QString::fromLatin1(name))) {
                QLineEdit* edit = f->findChild<QLineEdit*>();
                if (!edit) continue;
                edit->selectAll();
                edit->insert(text);  // typing, with no event loop run
                return;
            }
            QFAIL(name);
        };
        // The second round first tries Energy again at address 36, which must leave the editor
        // open, and then overwrites both fields with Power and 34.
        for (const auto& [param, address] : {std::pair{"Energy", "0x20"}, std::pair{"Power", "34"}}) {
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("addRegister")), Qt::LeftButton);
            EditorDialog* editor = registerEditor();
            QVERIFY(editor && editor->isVisible());
            // The pair holds plain char pointers; string_view compares the characters, not the
            // addresses.
            if (param == std::string_view("Power")) {
                type(editor, "registerParam", QStringLiteral("Energy"));
                type(editor, "registerAddress", QStringLiteral("36"));
                QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
                QVERIFY(editor->isVisible());  // the name is taken
            }
            type(editor, "registerParam", QString::fromLatin1(param));
            type(editor, "registerAddress", QString::fromLatin1(address));
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            // The editor must be hidden as soon as the click returns, because the next round opens
            // another one without running the event loop.
            QVERIFY(!editor->isVisible());
        }
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), (QStringList{"Six", "Five", "Heat 2"}), 3000);
        const Json added = fixture.service->config["model"][2];
        // Each register has one "param" key, so counting the key in the dumped text counts the
        // registers. The refused second Energy would make it 3.
        QCOMPARE(QString::fromStdString(added["listRegisters"].dump()).count(QStringLiteral("\"param\"")), 2);
        QVERIFY(added["listRegisters"][0]["param"] == "Energy");
        QVERIFY(added["listRegisters"][1]["param"] == "Power");
    }

    // A model that devices use is not deleted: the toast says how many use it and nothing is
    // sent; an unused one goes after the confirmation.
    void deleteGuard() {
        ShellFixture fixture(installation(models(), devicesOnSix()));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        const qsizetype sent = fixture.service->sections.size();
        // The confirmation opens for a model in use too; the guard answers only after Delete is
        // chosen.
        click(shown.card("Six")->deleteButton());
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Delete Model"));
        answerDialog(QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"This model is used by 2 devices and cannot be deleted."}, 3000);
        QCOMPARE(fixture.service->sections.size(), sent);
        QCOMPARE(shown.names(), (QStringList{"Six", "Five", "Shipped"}));
        // One device takes the singular in English. The other two languages are checked with 2,
        // the number standing inside the sentence.
        QCOMPARE(LocalText(modelInUseMessage(1)).in(KVLocalizations(KVLocalizations::Kind::En)),
                 QStringLiteral("This model is used by 1 device and cannot be deleted."));
        QCOMPARE(LocalText(modelInUseMessage(2)).in(KVLocalizations(KVLocalizations::Kind::Vi)),
                 QStringLiteral("Loại thiết bị này đang được 2 thiết bị sử dụng, không thể xóa."));
        QCOMPARE(LocalText(modelInUseMessage(2)).in(KVLocalizations(KVLocalizations::Kind::ZhHant)),
                 QStringLiteral("此模型正被2個設備使用，無法刪除。"));
        // The repository refuses it as well, whoever asks.
        bool refused = false;
        // Calls deleteModel directly, without the page. Only the code conflict counts as the
        // refusal; with another code, or with none, refused stays false.
        try {
            testsupport::awaitTask(deleteModel(QStringLiteral("m-six")));
        } catch (DbErrorCode code) {
            refused = code == DbErrorCode::conflict;
        }
        QVERIFY(refused);
        QCOMPARE(fixture.service->sections.size(), sent);

        // Cancel comes first, so the unchanged count shows that opening the confirmation sends
        // nothing by itself.
        click(shown.card("Five")->deleteButton());
        answerDialog(QStringLiteral("Cancel"));
        QCOMPARE(fixture.service->sections.size(), sent);
        click(shown.card("Five")->deleteButton());
        answerDialog(QStringLiteral("Delete"));
        // Shipped is missing as well, because the list sent holds user models only and the fake
        // service keeps nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), QStringList{"Six"}, 3000);  // the fake keeps what it is sent
        QCOMPARE(int(fixture.service->config["model"].size()), 1);
    }

    // Another client changes a model while its editor is open here: Save is a conflict, the user
    // sees "Model existed", nothing is sent and the other client's change stays. Opened again,
    // the editor starts from the stored model, and that Save goes through.
    void conflictingUpdate() {
        ShellFixture fixture(installation(models(), {}));
        fixture.login(QStringLiteral("root"));
        Shown shown;
        click(shown.card("Five")->editButton());
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        typeInto(dialog, "modelName", QStringLiteral("Five B"));
        // Index 2 is Five, since the stored list still starts with Shipped. The vendor changes
        // behind the open editor, and the raised version marks the snapshot as a new one.
        fixture.service->config["model"][2]["vendor"] = "Other";
        ++fixture.service->version;
        configRepository->applySnapshot(fixture.service->envelope());
        // Counted after the other client's change, so only this Save could raise it.
        const qsizetype sent = fixture.service->sections.size();
        click(static_cast<EditorDialog*>(dialog)->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Model existed"}, 3000);
        // A conflict closes the editor, because what it started from is out of date; the user has
        // to open it again.
        QVERIFY(openDialogs().isEmpty());
        QCOMPARE(fixture.service->sections.size(), sent);
        QVERIFY(fixture.service->config["model"][2]["name"] == "Five");
        QVERIFY(fixture.service->config["model"][2]["vendor"] == "Other");

        click(shown.card("Five")->editButton());
        dialog = topDialog();
        QVERIFY(dialog);
        // The vendor comes from the snapshot, so saving a new name no longer undoes the other
        // client's change.
        QCOMPARE(field<AppTextField>(dialog, "modelVendor")->lineEdit()->text(), QStringLiteral("Other"));
        typeInto(dialog, "modelName", QStringLiteral("Five B"));
        click(static_cast<EditorDialog*>(dialog)->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(shown.names(), (QStringList{"Six", "Five B"}), 3000);  // the fake keeps what it is sent
        // Index 1 now, not 2: the list sent was Six and Five B, without Shipped.
        QVERIFY(fixture.service->config["model"][1]["vendor"] == "Other");
    }

    // Without the model section the repository refuses: "Failed" and the log line.
    void refusedPermission() {
        QTemporaryDir logs;
        initLogger(logs.path());
        struct ResetLogger {
            // Declared after the folder and so destroyed before it: the logger is reset while its
            // directory still exists, even when a check returns early.
            ~ResetLogger() { resetLoggerForTests(); }
        } resetLogger;
        ShellFixture fixture(plantWithOperator());
        fixture.login(QStringLiteral("operator"));
        Shown shown;
        // The edit button is there for this account too. The refusal comes at Save, not when the
        // editor opens.
        click(shown.card("Five")->editButton());
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Update Model"));
        typeInto(dialog, "modelVendor", QStringLiteral("Other"));
        click(static_cast<EditorDialog*>(dialog)->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Failed"}, 3000);
        // Read once, without polling, so the line has to be in the folder by the time the toast is
        // seen.
        QVERIFY(testsupport::logFolderText(logs.path()).contains(QStringLiteral("UpdateModelError: DbErrorCode.notPrivileged")));
    }

    void pageInThreeLanguages_data() {
        // The language itself is the column, which is what the metatype declaration at the top
        // serves. The row's tag becomes part of the screenshot names, so the languages do not
        // overwrite each other.
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::newRow("en") << KVLocalizations::Kind::En;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi;
        QTest::newRow("zh") << KVLocalizations::Kind::ZhHant;
    }
    void pageInThreeLanguages() {
        QFETCH(KVLocalizations::Kind, language);
        ShellFixture fixture(installation(models(), {}));
        // Set before the page is made, so that its texts are built in this language from the
        // start.
        setCurrentLanguage(KVLocalizations(language));
        Shown shown;
        QTest::qWait(50);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Only the saving of the picture is checked; the picture is not compared with anything.
        // The short waits before the screenshots give the widgets time to be laid out and painted.
        QVERIFY(testsupport::saveScreenshot(&shown.window, QStringLiteral("models-page-") + tag));
        click(shown.card("Five")->editButton());
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QTest::qWait(100);
        QVERIFY(testsupport::saveScreenshot(dialog->card(), QStringLiteral("model-editor-") + tag));
        // The row is found by "Ua (V)" in each of the languages, so a register's name and unit
        // must stay untranslated.
        click(registerRow(dialog, QStringLiteral("Ua (V)"))->findChild<QAbstractButton*>(QStringLiteral("registerPick")));
        ContentDialog* editor = topDialog(2);
        QVERIFY(editor);
        QTest::qWait(100);
        QVERIFY(testsupport::saveScreenshot(editor->card(), QStringLiteral("register-editor-") + tag));
        // The upper dialog is closed first and its going is waited for, so that the second Cancel
        // reaches a model dialog with nothing over it.
        click(static_cast<EditorDialog*>(editor)->cancelButton());
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        click(static_cast<EditorDialog*>(dialog)->cancelButton());
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }
};

KORVANA_TEST(ModelsPageTest)
#include "ModelsPageTest.moc"
