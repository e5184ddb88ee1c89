// The report item editor, driven as a user does: through the report page tree's "Add Item" and
// "Update Item", and directly for the form's rules.

#include "reports/ReportItemEditor.h"
#include "shell/MainShell.h"
#include "shell/PageTreePanel.h"
#include "shell/CollapsiblePanel.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using testsupport::buttonWithText;
using testsupport::chooseComboEntry;
using testsupport::openDialogs;
using testsupport::StartedTask;

namespace {
// A fully filled cost item at the root of the report tree. Its device, params, price and price
// expression are all set, so a test can tell a kept configuration from an emptied one.
Json costItem() {
    const Json config = {{"deviceId", 1},           {"fractionDigits", 1}, {"params", {"kWh"}},
                         {"currency", "usd"},       {"price", 2.5},
                         {"priceExpressions", Json::array({{{"expression", "Daily 08:00-17:00"}, {"price", 3.0}}})},
                         {"timeAccuracy", 3600},    {"type", "cost"}};
    return Json{{"id", "r1"},   {"parentId", nullptr}, {"name", "Energy cost"},         {"editable", true},
                {"icon", nullptr}, {"content", {{"config", config}}}, {"type", "report"}};
}

// The configuration handed to each ShellFixture here: one account for login() and a single report
// item. storedCostItem() relies on that item being the first report node, and the add test on it
// being the only one.
Json plant() {
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})},
                {"report", Json::array({costItem()})}};
}

// Needs a live ShellFixture built from plant(), because first() must not be called on an empty
// list. The result is null if the first node is not a ReportItemNode.
std::shared_ptr<ReportItemNode> storedCostItem() {
    return std::dynamic_pointer_cast<ReportItemNode>(configRepository->nodesOf(FeatureType::report).first());
}

// Looks the dialog up afresh on each call and gives null while none is open, so the QTRY macros
// can poll it until the dialog appears. With several dialogs open it would return just the first,
// so the tests open one at a time.
ContentDialog* theDialog() { return openDialogs().isEmpty() ? nullptr : openDialogs().first(); }

QComboBox* typeBox(QWidget* dialog) {
    auto* field = dialog->findChild<SelectFieldBase*>(QStringLiteral("reportItemType"));
    return field ? field->comboBox() : nullptr;
}

// Selecting everything first makes the first key replace the old name instead of adding to it. The
// text goes in as key events, so the field reacts as it does to a user. The dialog must contain
// "editorName", since the lookup is not checked for null.
void typeName(QWidget* dialog, const QString& text) {
    QLineEdit* edit = dialog->findChild<AppTextField*>(QStringLiteral("editorName"))->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
}  // namespace

// The first test goes the whole way from the tree's footer button to the configuration held by the
// fixture's service. The next two start runReportItemEditor() themselves and read the task's
// result, so they need only a plain window as parent. Dialogs and results arrive through the event
// loop, hence the bounded waits before each is used.
class ReportItemEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and data row. Buttons, combo entries and messages are
    // matched by their English texts, so the language has to be set first.
    void init() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    void reportTreeAddsItemsThroughTheEditor() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.resize(1600, 900);
        shell.show();
        shell.setConfigurationMode(true);
        shell.selectKind(FeatureType::report);
        const QList<PaneEntryButton*> footer = shell.panel()->pane()->footerButtons();
        QCOMPARE(footer.size(), 2);
        QCOMPARE(footer.first()->title(), QStringLiteral("Add Item"));
        QTest::mouseClick(footer.first(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
        QCOMPARE(theDialog()->title(), QStringLiteral("Add Item"));
        typeName(theDialog(), QStringLiteral("Water usage"));
        chooseComboEntry(typeBox(theDialog()), QStringLiteral("Usage Report"));
        QTest::mouseClick(buttonWithText(theDialog(), QStringLiteral("Save")), Qt::LeftButton);
        // The save reaches the service some time after the click, so the stored configuration is
        // read only once this holds. The exact list also shows that "report" was the one section
        // written.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.service->sections, QStringList{"report"}, 3000);
        const Json stored = fixture.service->config["report"];
        // The new item comes after the existing one: index 0 is still "Energy cost" and index 1 is
        // "Water usage".
        QCOMPARE(int(stored.size()), 2);
        QCOMPARE(QString::fromStdString(stored[1]["name"].get<std::string>()), QStringLiteral("Water usage"));
        // A new item starts with an empty configuration of its type.
        const Json expected = {{"deviceId", nullptr},
                               {"fractionDigits", nullptr},
                               {"params", nullptr},
                               {"timeAccuracy", nullptr},
                               {"type", "usage"}};
        // The unset fields must be present as null, not left out. Comparing the dumps as text
        // makes a failure print both configurations.
        QCOMPARE(QString::fromStdString(stored[1]["content"]["config"].dump()), QString::fromStdString(expected.dump()));
    }

    // Switching an item's type away and back restores its saved configuration; saving another
    // type stores that type's empty configuration.
    void typeSwitchKeepsTheSavedConfiguration_data() {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<ReportType>("savedType");
        QTest::addColumn<bool>("keepsConfig");
        // The choices are made in turn on an item that opens as a cost report. This row goes cost,
        // usage, cost and must end with the stored configuration, while the rows below stop at
        // another type and must lose it.
        QTest::newRow("away and back") << QStringList{"Usage Report", "Cost Report"} << ReportType::cost << true;
        QTest::newRow("away") << QStringList{"Usage Report"} << ReportType::usage << false;
        // The entry shown as "Monitoring Report" is ReportType::param in code.
        QTest::newRow("monitoring") << QStringList{"Monitoring Report"} << ReportType::param << false;
    }
    void typeSwitchKeepsTheSavedConfiguration() {
        QFETCH(QStringList, choices);
        QFETCH(ReportType, savedType);
        QFETCH(bool, keepsConfig);
        ShellFixture fixture(plant());
        QWidget window;
        window.resize(800, 900);
        window.show();
        const auto node = storedCostItem();
        StartedTask<std::optional<PageNodePtr>> editor(
            runReportItemEditor(&window, QStringLiteral("Update Item"), std::nullopt, node));
        QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
        QCOMPARE(typeBox(theDialog())->currentText(), QStringLiteral("Cost Report"));
        for (const QString& choice : choices) chooseComboEntry(typeBox(theDialog()), choice);
        QTest::mouseClick(buttonWithText(theDialog(), QStringLiteral("Save")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(editor.done(), 3000);
        const auto saved = std::dynamic_pointer_cast<ReportItemNode>(editor.result().value());
        QVERIFY(saved);
        // The edited item keeps its id and name in every row, even when its type changes.
        QCOMPARE(saved->id, QStringLiteral("r1"));
        QCOMPARE(saved->name, QStringLiteral("Energy cost"));
        QCOMPARE(reportTypeOf(*saved), savedType);
        if (keepsConfig) {
            QCOMPARE(saved->content.config, node->content.config);
        } else {
            // The stored item had device 1 and params "kWh", so empty values here show that
            // nothing was carried over to the new type.
            QCOMPARE(reportConfigDeviceId(saved->content.config), std::optional<qint64>());
            QCOMPARE(reportConfigParams(saved->content.config), std::optional<QStringList>());
        }
    }

    // An empty type leaves the combo box untouched, and an empty nameMessage means that no message
    // may show at the name.
    void saveShowsWhatIsMissingAndStaysOpen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("nameMessage");
        QTest::addColumn<bool>("typeMessage");
        QTest::newRow("short name") << "A" << "Cost Report" << "At least 2 characters" << false;
        // One character past the limit of 20, as "A" is one short of the minimum of 2. The field
        // has to accept the extra character for the message to appear.
        QTest::newRow("long name") << QString(21, u'x') << "Usage Report" << "Exceeds the maximum length of 20 characters"
                                   << false;
        QTest::newRow("no type") << "Gas usage" << "" << "" << true;
    }
    void saveShowsWhatIsMissingAndStaysOpen() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, nameMessage);
        QFETCH(bool, typeMessage);
        ShellFixture fixture(plant());
        QWidget window;
        window.resize(800, 900);
        window.show();
        StartedTask<std::optional<PageNodePtr>> editor(
            runReportItemEditor(&window, QStringLiteral("Add Item"), QStringLiteral("folder"), nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(theDialog(), 3000);
        // A QPointer turns null if the dialog is destroyed, so the check after the click can
        // detect a closed dialog without touching a dead object.
        QPointer<ContentDialog> dialog = theDialog();
        auto* nameField = dialog->findChild<AppTextField*>(QStringLiteral("editorName"));
        auto* typeField = dialog->findChild<SelectFieldBase*>(QStringLiteral("reportItemType"));
        QVERIFY(nameField->frame()->labelText().contains(u'*'));
        typeName(dialog, name);
        if (!type.isEmpty()) chooseComboEntry(typeField->comboBox(), type);
        QVERIFY(!nameField->messageShown() && !typeField->messageShown());  // nothing before a save
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Save")), Qt::LeftButton);
        // A fixed wait, because the test expects nothing to happen: a polling check would pass at
        // once, before a wrongly accepted save had time to close the dialog.
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!editor.done());
        QCOMPARE(nameField->messageShown() ? nameField->message() : QString(), nameMessage);
        QCOMPARE(typeField->messageShown(), typeMessage);
        if (typeMessage) QCOMPARE(typeField->message(), QStringLiteral("Required"));
        // Cancelling ends the pending task before the window and the fixture go away. Its result
        // is an empty optional, whereas a save yields a node.
        QTest::mouseClick(qobject_cast<EditorDialog*>(dialog.data())->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(editor.done(), 3000);
        QCOMPARE(editor.result(), std::optional<PageNodePtr>());
    }

    // The folder belongs to the report feature, yet it has no report type: being in the report
    // tree is not enough for reportTypeOf().
    void typeOfAnotherNodeIsUnknown() {
        const FolderNode folder(QStringLiteral("f"), std::nullopt, QStringLiteral("Folder"), FeatureType::report, true,
                                std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, reportTypeOf(folder));
        // The macro above checks only the exception's class, so a second call is needed to read
        // the message. If nothing were thrown, the macro would already have failed the test.
        try {
            reportTypeOf(folder);
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unknown report type"));
        }
    }
};

KORVANA_TEST(ReportItemEditorTest)
#include "ReportItemEditorTest.moc"
