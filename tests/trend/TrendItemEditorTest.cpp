// The trend item editor: the form's rules, and the dialog driven through the trend page tree.

#include "boards/ItemEditors.h"
#include "core/app/GlobalReset.h"
#include "core/model/AppConfig.h"
#include "shell/CollapsiblePanel.h"
#include "shell/MainShell.h"
#include "shell/PageTreePanel.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"
#include "trend/TrendItemEditor.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

using testsupport::buttonWithText;
using testsupport::chooseComboEntry;
using testsupport::openDialogs;

namespace {
// Sets just what the form's rules and the lookup by id need; style, unit and the other fields keep
// their defaults.
ParamItem param(const char* id, const char* name, const char* p) {
    ParamItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.param = QString::fromLatin1(p);
    item.deviceId = 1;
    return item;
}

// The stored form of such an item. Its device is always 1, the one that plant() defines.
Json paramJson(const char* id, const char* name, const char* p) {
    return Json{{"id", id},   {"name", name},   {"style", nullptr}, {"showUnit", nullptr},
                {"param", p}, {"deviceId", 1}, {"enabled", false},  {"icon", nullptr}};
}

// A whole configuration with one entry per section. The entries refer to each other: a trend
// parameter names device 1 and "kWh", the device names model m1 and lists "kWh", and the model has
// the register of that name. Change one of these and the others must follow.
Json plant() {
    // The trailing underscore is needed because register is a reserved word in C++.
    const Json register_ = {{"param", "kWh"}, {"unit", "kWh"}, {"multiplier", nullptr}, {"address", "16"},
                            {"length", 2},     {"type", "holding"}, {"bufferType", "uint32BE"}, {"swap", nullptr},
                            {"min", nullptr}, {"max", nullptr}};
    const Json model = {{"id", "m1"},        {"isDefault", true},      {"protocol", "modbusTCP"},
                        {"name", "Meter"},   {"vendor", "Sample"},     {"type", "electricityMeter"},
                        {"isSwap", nullptr}, {"listRegisters", {register_}}, {"timeout", 3},
                        {"delayScanInterval", 100}, {"icon", nullptr}};
    const Json device = {{"id", "d1"}, {"deviceId", 1}, {"name", "Feeder"}, {"address", 1}, {"modelId", "m1"},
                         {"isSwap", nullptr}, {"connectionType", "tcp"}, {"tcp", {{"port", 502}, {"ip", "127.0.0.1"}}},
                         {"serial", nullptr}, {"interval", 60}, {"params", {"kWh"}}, {"timeout", nullptr},
                         {"delayScanInterval", nullptr}, {"icon", nullptr}};
    // The board's name differs from the node's on purpose: the update test can then tell which of
    // the two the editor shows.
    const Json board = {{"params", Json::array({paramJson("p1", "Energy", "kWh"), paramJson("p2", "Energy 2", "kWh")})},
                        {"name", "Board name"}, {"style", nullptr}, {"interval", 60}, {"fractionDigits", 1}};
    const Json trend = {{"id", "t1"}, {"parentId", nullptr}, {"name", "Node name"}, {"editable", true},
                        {"icon", nullptr}, {"content", {{"board", board}}}, {"type", "trend"}};
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})},
                {"model", Json::array({model})}, {"device", Json::array({device})}, {"trend", Json::array({trend})}};
}

// Null while no dialog is open, which lets the tests poll it with QTRY_VERIFY until one appears.
ContentDialog* theDialog() { return openDialogs().isEmpty() ? nullptr : openDialogs().first(); }
}  // namespace

// The first two tests work on TrendItemForm alone, without a window. The others make a
// ShellFixture of their own from plant(), open the editor and, where something is saved, look at
// what reached fixture.service: its sections list tells which sections were written, its config
// what they now hold.
class TrendItemEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The holder is emptied before it is set, so the tests run on the default configuration
    // whatever was in it.
    void initTestCase() {
        applyAppTheme(*qApp);
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(std::nullopt, loadDefaultAppConfig()));
    }
    void cleanupTestCase() { destroyGlobalForTests(appConfigHolder); }
    // The tests find buttons and titles by their English texts, and the screenshot rows change the
    // language, so it is set again before each test.
    void init() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    // The failing rows break one rule each, so a wrong result points at that rule; the names of 1
    // and 21 characters lie just outside the accepted lengths. The interval is written as qint64
    // because a value must have exactly the type of its column.
    void boardNeedsNameIntervalAndParameters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<int>("params");
        QTest::addColumn<bool>("made");
        QTest::newRow("complete") << "Boilers" << qint64(60) << 1 << true;
        QTest::newRow("interval 0") << "Boilers" << qint64(0) << 1 << false;
        QTest::newRow("no parameter") << "Boilers" << qint64(60) << 0 << false;
        QTest::newRow("one character") << "B" << qint64(60) << 1 << false;
        QTest::newRow("21 characters") << QString(21, u'b') << qint64(60) << 1 << false;
    }
    void boardNeedsNameIntervalAndParameters() {
        QFETCH(QString, name);
        QFETCH(qint64, interval);
        QFETCH(int, params);
        QFETCH(bool, made);
        TrendItemForm form = TrendItemForm::forNew(QStringLiteral("folder"));
        form.name = name;
        form.interval = interval;
        // The items may share an id, as the form is asked here only whether it has any parameter.
        for (int i = 0; i < params; ++i) form.params.append(param("p1", "Energy", "kWh"));
        // A form that breaks a rule gives no node. The cast passes null on, so one comparison
        // covers all rows.
        const auto node = std::dynamic_pointer_cast<TrendItemNode>(form.toNode());
        QCOMPARE(node != nullptr, made);
        if (node) {
            // A new item leaves the form without an id, but already under the folder it was made
            // for.
            QCOMPARE(node->id, QString());
            QCOMPARE(node->parentId, std::optional<QString>(QStringLiteral("folder")));
            QCOMPARE(node->content.board.name, name);
            QCOMPARE(node->content.board.interval, interval);
        }
    }

    void replacingAndRemovingGoByItemId() {
        TrendItemForm form;
        // Two items share the id "a" around a different one, so a removal that stopped at the
        // first match would leave two items instead of one.
        form.params = {param("a", "One", "kWh"), param("b", "Two", "V"), param("a", "One again", "kWh")};
        form.removeParam(QStringLiteral("a"));
        QCOMPARE(form.params.size(), 1);
        QCOMPARE(form.params[0].id, QStringLiteral("b"));
        form.replaceParam(param("b", "Renamed", "V"));
        QCOMPARE(form.params[0].name, std::optional<QString>(QStringLiteral("Renamed")));
        // An unknown id is an error and is not taken as a request to add the item.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, form.replaceParam(param("zz", "Gone", "V")));
    }

    // Update Item shows the board's name; saving writes the new name into the node and its board.
    void updateWritesTheNameIntoNodeAndBoard() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.resize(800, 600);
        shell.show();
        // The mode and the kind are set before the panel is used: the panel has to show the trend
        // tree, with its button for adding, before a node of it can be edited.
        shell.setConfigurationMode(true);
        shell.selectKind(FeatureType::trend);
        QCOMPARE(shell.panel()->pane()->footerButtons().first()->title(), QStringLiteral("Add Item"));
        shell.panel()->openEdit(shell.panel()->shownNodes().first());
        QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
        // A QPointer turns null when the dialog is deleted, so it can be tested after the dialog
        // may have closed, where a plain pointer would dangle.
        QPointer<ContentDialog> dialog = theDialog();
        QCOMPARE(dialog->title(), QStringLiteral("Update Item"));
        QLineEdit* name = dialog->findChild<AppTextField*>(QStringLiteral("editorName"))->lineEdit();
        QCOMPARE(name->text(), QStringLiteral("Board name"));
        QCOMPARE(dialog->findChildren<ItemFieldBase*>(QStringLiteral("trendItemParam")).size(), 2);
        // Selecting first makes the typed text replace the old name; without it the keys would add
        // to "Board name".
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Feeder energy"));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Save")), Qt::LeftButton);
        // Saving is asynchronous, so this polls. Comparing the whole list also shows that one
        // section was written, once, and no other.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.service->sections, QStringList{"trend"}, 3000);
        const Json stored = fixture.service->config["trend"][0];
        QCOMPARE(QString::fromStdString(stored["name"].get<std::string>()), QStringLiteral("Feeder energy"));
        QCOMPARE(QString::fromStdString(stored["content"]["board"]["name"].get<std::string>()),
                 QStringLiteral("Feeder energy"));
        // Changing the name must not cost the board its parameters.
        QCOMPARE(int(stored["content"]["board"]["params"].size()), 2);
    }

    // Removing the parameter rows (both items share an id: one remove takes both) leaves a board
    // that cannot be saved: "Required" under the heading, and the dialog stays.
    void saveWithoutParametersShowsRequired() {
        Json config = plant();
        // Gives the second parameter the id of the first, so clearing one row empties the list.
        config["trend"][0]["content"]["board"]["params"][1]["id"] = "p1";
        ShellFixture fixture(config);
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.resize(800, 600);
        shell.show();
        shell.setConfigurationMode(true);
        shell.selectKind(FeatureType::trend);
        shell.panel()->openEdit(shell.panel()->shownNodes().first());
        QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
        QPointer<ContentDialog> dialog = theDialog();
        auto* required = dialog->findChild<QLabel*>(QStringLiteral("trendItemParamsRequired"));
        // isHidden() reads the label's own state, so the answer does not depend on whether the
        // widgets around it are on screen.
        QVERIFY(required->isHidden());
        const QList<ItemFieldBase*> rows = dialog->findChildren<ItemFieldBase*>(QStringLiteral("trendItemParam"));
        QCOMPARE(rows.size(), 2);
        QTest::mouseClick(rows.first()->picker()->clearButton(), Qt::LeftButton);
        // The rows are looked up again, since the pointers in rows may dangle once the click has
        // removed their widgets. Both go, because removal is by id.
        QTRY_COMPARE(dialog->findChildren<ItemFieldBase*>(QStringLiteral("trendItemParam")).size(), 0);
        QVERIFY(required->isHidden());  // nothing before a save
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Save")), Qt::LeftButton);
        QTRY_VERIFY(!required->isHidden());
        QCOMPARE(required->text(), QStringLiteral("Required"));
        QTest::qWait(50);
        // The short wait before this gives a dialog that wrongly closes time to do so. The pointer
        // is tested first, as it is null if the dialog is gone.
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(fixture.service->sections.isEmpty());
        // The dialog is still open after the refused save, so it is cancelled, and its deletion
        // awaited, before the shell and the fixture go out of scope.
        QTest::mouseClick(qobject_cast<EditorDialog*>(dialog.data())->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3000);
    }

    // The trend and report item editors in the three languages.
    void screenshots_data() {
        // The language goes through the table as an int and is cast back in the test, so the enum
        // needs no metatype declaration here.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("en") << int(KVLocalizations::Kind::En) << "en";
        QTest::newRow("vi") << int(KVLocalizations::Kind::Vi) << "vi";
        QTest::newRow("zh_Hant") << int(KVLocalizations::Kind::ZhHant) << "zh_Hant";
    }
    void screenshots() {
        QFETCH(int, kind);
        QFETCH(QString, suffix);
        ShellFixture fixture(plant());
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(kind)));
        QWidget window;
        window.resize(900, 900);
        window.show();
        const QList<std::pair<QString, PageItemEditor>> editors{{QStringLiteral("trend"), pageItemEditorOf(FeatureType::trend)},
                                                                {QStringLiteral("report"), pageItemEditorOf(FeatureType::report)}};
        for (const auto& [name, editor] : editors) {
            QVERIFY(editor);
            // The trend editor gets the stored item, the report editor a null node, which stands
            // for a new item.
            const PageNodePtr node = name == QStringLiteral("trend") ? configRepository->nodesOf(FeatureType::trend).first()
                                                                     : PageNodePtr();
            // The task is not awaited, as it would wait for a dialog that the loop itself has to
            // photograph and cancel.
            auto task = editor(&window, pageTreeText(PageTreeText::UpdateItem), std::nullopt, node);
            QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
            QPointer<ContentDialog> dialog = theDialog();
            // A new report item saved empty shows its messages.
            if (!node) QTest::mouseClick(qobject_cast<EditorDialog*>(dialog.data())->saveButton(), Qt::LeftButton);
            QTest::qWait(100);  // the dialog grows to hold the messages
            // The name joins editor and language, as in "trend-item-editor-en", so the six
            // pictures do not overwrite each other.
            QVERIFY(testsupport::saveScreenshot(dialog, QStringLiteral("%1-item-editor-%2").arg(name, suffix)));
            QTest::mouseClick(qobject_cast<EditorDialog*>(dialog.data())->cancelButton(), Qt::LeftButton);
            // Waits for the deletion, so that theDialog() in the next round cannot return the old
            // dialog.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3000);
        }
    }
};

KORVANA_TEST(TrendItemEditorTest)
#include "TrendItemEditorTest.moc"
