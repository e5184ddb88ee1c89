/*
 * Drives the dashboard, diagram and control board editors through their dialogs, as a user would,
 * and checks the board that comes out. A test starts an editor as a coroutine task, finds the open
 * dialog, works its fields by object name and presses Save or Cancel. Waiting for the task then
 * gives the edited board, or an empty optional after Cancel. Items are edited in a second dialog
 * above the first, which has to close before the board dialog is used again. Stored boards are
 * parsed from JSON text, which two tests also compare with the written result.
 */
#include "boards/BoardEditors.h"
#include "boards/ItemEditors.h"
#include "boards/StyleEditors.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace boardtests;

namespace {
// Stored boards as the writer writes them.
const char* kLineBoard =
    R"({"params":[{"id":"p1","name":"Energy","style":null,"showUnit":null,"param":"kWh","deviceId":1,"enabled":true,"icon":"pump.png"}],)"
    R"("name":"Feeder energy","style":{"color":4290135080,"fontSize":20.0,"fontStyle":"italic","fontWeight":"bold"},)"
    R"("id":"b7","width":50.0,"height":25.0,"x":12.5,"y":40.0,"fractionDigits":3,"monitorType":"consumption",)"
    R"("markerConfig":{"isVisible":true,"width":6.0,"height":6.0,"borderWidth":1.0},"type":"line"})";
// The result is compared with this text character by character, so key order, the lack of spaces
// and forms such as 8.0 matter. The nulls, among them a border color inside a layout that is
// otherwise set, show that unset values are written back as null and not dropped or filled in.
const char* kDiagramBoard =
    R"({"params":[{"id":"p1","name":null,"style":null,"showUnit":true,"param":"Flow","deviceId":4,"enabled":true,"icon":null}],)"
    R"("name":null,"style":null,"id":"d9","layoutData":{"backgroundColor":4294967295,"borderColor":null,"borderWidth":2.5,"borderRadius":8.0},)"
    R"("x":33.5,"y":7.25,"interval":5,"fractionDigits":null})";
// One control of each kind, told apart by "type". The tests start from these two items and either
// add a third or remove them.
const char* kControlBoard =
    R"({"params":[{"id":"c1","name":"Valve","style":null,"showUnit":null,"param":"V","deviceId":1,"enabled":true,"icon":null,"onValue":1,"offValue":0,"type":"binary"},)"
    R"({"id":"c2","name":"Set-point","style":null,"showUnit":true,"param":"Flow","deviceId":4,"enabled":false,"icon":null,"maxValue":90,"minValue":10,"step":5,"type":"value"}],)"
    R"("name":"Pumps","style":null,"id":"k3","layoutData":null,"x":60.0,"y":20.0,"interval":2,"fractionDigits":1})";

// Collects the texts of the labels with this object name that would show within root. Hidden
// labels are left out, so an empty list means that a message is not on screen, even if its widget
// exists.
QStringList labels(QWidget* root, const QString& name) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>(name))
        if (label->isVisibleTo(root)) texts << label->text();
    return texts;
}
}  // namespace

// The dashboard, diagram and control board editors.
class BoardEditorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EditorBench> m_bench;

    // Adds a parameter item through the add button and the item editor.
    static bool addItem(ContentDialog* dialog, const QString& name, const QString& device, const QString& param) {
        // Stops with false at the first step that fails. An empty name leaves the name field
        // untouched, which suits items that need none.
        click(shown<QAbstractButton>(dialog, u"addItem"_qs));
        ContentDialog* itemDialog = dialogAbove(dialog);
        if (!itemDialog) return false;
        if (!name.isEmpty() && !typeInto(itemDialog, u"itemName"_qs, name)) return false;
        if (!choose(itemDialog, u"itemDevice"_qs, device) || !choose(itemDialog, u"itemParam"_qs, param)) return false;
        pressSave(itemDialog);
        // The captured QPointer becomes null once the item dialog is deleted. A dialog that
        // refuses the save stays open, and the wait ends with false after three seconds.
        return QTest::qWaitFor([itemDialog = QPointer<ContentDialog>(itemDialog)] { return !itemDialog; }, 3000);
    }

private Q_SLOTS:
    void init() { m_bench = std::make_unique<EditorBench>(); }
    void cleanup() { m_bench.reset(); }

    void anEmptyDashboardFormTellsWhatIsMissing() {
        // No stored board is passed, so the form starts empty and with the Text graph type.
        auto task = showDashboardBoardEditor(m_bench->context(), m_bench->devices(), u"Add Board"_qs);
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(dialog->title(), u"Add Board"_qs);
        QVERIFY(dialog->card()->width() <= 540);
        QVERIFY(!shown<QWidget>(dialog, u"monitorType"_qs));  // a text board has none
        QVERIFY(labels(dialog, u"itemsRequired"_qs).isEmpty());
        // The messages come with the first attempt to save and not before, as the empty list above
        // shows. The refused save leaves the task running and the dialog open.
        pressSave(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(noteOf(dialog, u"boardName"_qs), u"At least 2 characters"_qs);
        QCOMPARE(noteOf(dialog, u"boardHeight"_qs), u"Required"_qs);
        QCOMPARE(noteOf(dialog, u"boardWidth"_qs), u"Required"_qs);
        QCOMPARE(labels(dialog, u"itemsRequired"_qs), QStringList{u"Required"_qs});
        // The monitor type field appears after the failed save and carries its message at once,
        // without a second press.
        QVERIFY(choose(dialog, u"graphType"_qs, u"Line"_qs));
        QCOMPARE(noteOf(dialog, u"monitorType"_qs), u"Required"_qs);
        pressCancel(dialog);
        // Waiting runs the event loop until the coroutine has finished; a cancelled editor gives
        // no board at all, not an empty one.
        QCOMPARE(QCoro::waitFor(task), std::optional<ChartBoard>());
    }

    void aNewTextBoard() {
        auto task = showDashboardBoardEditor(m_bench->context(), m_bench->devices(), u"Add Board"_qs);
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(entries(dialog, u"graphType"_qs), (QStringList{u"Text"_qs, u"Line"_qs, u"Column"_qs}));
        // Text board sizes: slots of a 12-slot row as percent, one decimal at most.
        QCOMPARE(entries(dialog, u"boardWidth"_qs),
                 (QStringList{u"16.7"_qs, u"25"_qs, u"33.3"_qs, u"50"_qs, u"66.7"_qs, u"100"_qs}));
        // The blank first entry stands for no choice, so the number of digits can be left unset.
        QCOMPARE(entries(dialog, u"fractionDigits"_qs).first(), QString());
        QVERIFY(typeInto(dialog, u"boardName"_qs, u"用電 Điện"_qs));
        QVERIFY(choose(dialog, u"boardHeight"_qs, u"25"_qs));
        QVERIFY(choose(dialog, u"boardWidth"_qs, u"33.3"_qs));
        QVERIFY(choose(dialog, u"fractionDigits"_qs, u"3"_qs));
        QVERIFY(addItem(dialog, u"Volts"_qs, u"Chiller (ID 3)"_qs, u"V"_qs));
        pressSave(dialog);
        const std::optional<ChartBoard> board = QCoro::waitFor(task);
        QVERIFY(board && std::holds_alternative<TextBoard>(*board));
        const ChartBoardFields& f = chartBoardFields(*board);
        // The editor gives a new dashboard board neither an id nor a position; both come back
        // unset.
        QCOMPARE(f.id, QString());
        QCOMPARE(f.name, u"用電 Điện"_qs);
        QCOMPARE(f.height, 25.0);
        // The entry's label is rounded but the stored width is not: "33.3" stands for 4 of 12
        // slots, which is 33.333... percent. Comparing with 33.3 would fail.
        QCOMPARE(f.width, 4 * 100.0 / 12);
        QCOMPARE(f.fractionDigits, std::optional<qint64>(3));
        QCOMPARE(f.x, std::optional<double>());
        QCOMPARE(f.params.size(), 1);
        QCOMPARE(f.params[0].name, std::optional<QString>(u"Volts"_qs));
    }

    void switchingTheGraphTypeKeepsSizesAndMonitorType() {
        auto task = showDashboardBoardEditor(m_bench->context(), m_bench->devices(), u"Add Board"_qs);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(typeInto(dialog, u"boardName"_qs, u"Flows"_qs));
        // "16.7" is 2 of 12 slots, 16.666... percent. Choosing it while the form is still a text
        // board is what makes the later switches a test, since the new type's size list lacks it.
        QVERIFY(choose(dialog, u"boardWidth"_qs, u"16.7"_qs));  // a text board size only
        QVERIFY(choose(dialog, u"boardHeight"_qs, u"16.7"_qs));
        QVERIFY(choose(dialog, u"graphType"_qs, u"Line"_qs));
        QVERIFY(choose(dialog, u"monitorType"_qs, u"Value"_qs));
        QVERIFY(choose(dialog, u"graphType"_qs, u"Column"_qs));
        // The monitor type was chosen for the line board and has to survive the change to a column
        // board, where the field is shown too.
        QCOMPARE(shown<SelectFieldBase>(dialog, u"monitorType"_qs)->comboBox()->currentText(), u"Value"_qs);
        QVERIFY(addItem(dialog, u"Flow 1"_qs, u"boiler pump (ID 2)"_qs, u"flow"_qs));
        QVERIFY(addItem(dialog, u"Flow 2"_qs, u"冷卻水塔 (ID 4)"_qs, u"Flow"_qs));
        pressSave(dialog);
        const std::optional<ChartBoard> board = QCoro::waitFor(task);
        QVERIFY(board);
        const auto* column = std::get_if<ColumnBoard>(&*board);
        QVERIFY(column);
        // Two items were added, and it is their number that makes this a multi column board;
        // nothing in the form asks for it.
        QCOMPARE(column->columnBoardType(), ColumnBoardType::multi);
        QCOMPARE(column->monitorType, MonitorType::value);
        QCOMPARE(column->width, 2 * 100.0 / 12);  // kept, though column boards do not offer it
        QCOMPARE(column->height, 2 * 100.0 / 12);
    }

    void editingABoardChangesOnlyWhatWasEdited() {
        const ChartBoard stored = chartBoardFromJson(Json::parse(kLineBoard));
        auto task = showDashboardBoardEditor(m_bench->context(), m_bench->devices(), u"Update Board"_qs, stored);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(!shown<QWidget>(dialog, u"boardWidth"_qs));  // sizes are not edited here
        QVERIFY(!shown<QWidget>(dialog, u"boardHeight"_qs));
        pressSave(dialog);
        const std::optional<ChartBoard> edited = QCoro::waitFor(task);
        QVERIFY(edited);
        // The form has no fields for position or markers, so the editor leaves them unset although
        // the stored board has x 12.5 and a marker config. Callers must merge the result onto the
        // stored board, or these values are lost.
        QCOMPARE(chartBoardFields(*edited).x, std::optional<double>());
        QCOMPARE(std::get<LineBoard>(*edited).markerConfig, std::optional<MarkerConfig>());
        // Merged onto the stored board, a save without changes writes the same JSON.
        QCOMPARE(chartBoardToJson(mergeEditedBoard(stored, *edited)).dump(), std::string(kLineBoard));
    }

    void itemsAreReplacedAndRemovedByIdAndCancelKeepsTheBoard() {
        const ChartBoard stored = chartBoardFromJson(Json::parse(kLineBoard));
        auto task = showDashboardBoardEditor(m_bench->context(), m_bench->devices(), u"Update Board"_qs, stored);
        ContentDialog* dialog = dialogAbove();
        auto* field = shown<ItemFieldBase>(dialog, u"paramItemField"_qs);
        QVERIFY(field);
        // A click on an item's box opens the item editor on that item; its clear button, used
        // further down, removes the item.
        click(field->picker()->box());
        ContentDialog* itemDialog = dialogAbove(dialog);
        QVERIFY(typeInto(itemDialog, u"itemName"_qs, u"Renamed"_qs));
        pressSave(itemDialog);
        // The board dialog takes over the new name some time after the item dialog's save, so the
        // label is polled instead of read at once.
        QTRY_VERIFY_WITH_TIMEOUT(labels(dialog, u"itemFieldName"_qs) == QStringList{u"Renamed"_qs}, 3000);
        QVERIFY(addItem(dialog, u"Amps"_qs, u"Main feeder (ID 1)"_qs, u"A"_qs));
        QCOMPARE(labels(dialog, u"itemFieldName"_qs), (QStringList{u"Renamed"_qs, u"Amps"_qs}));
        // The field is looked up again, because the earlier pointer may not outlive the
        // replacement. The lookup gives the first field, "Renamed", so "Amps" is the one left.
        click(shown<ItemFieldBase>(dialog, u"paramItemField"_qs)->picker()->clearButton());
        QTRY_COMPARE_WITH_TIMEOUT(labels(dialog, u"itemFieldName"_qs), QStringList{u"Amps"_qs}, 3000);
        pressCancel(dialog);
        QCOMPARE(QCoro::waitFor(task), std::optional<ChartBoard>());
        // The edits went to the editor's own copy, so the board passed in still writes its
        // original JSON.
        QCOMPARE(chartBoardToJson(stored).dump(), std::string(kLineBoard));
    }

    void replacingAnItemThatIsGoneFails() {
        // The list holds just the id "a", so replacing by "b" finds no match. That throws rather
        // than appending the item, and the list is checked to be unchanged afterwards.
        QList<ParamItem> items{ParamItem{u"a"_qs, {}, {}, {}, u"V"_qs, 1, true, {}}};
        ParamItem other = items[0];
        other.id = u"b"_qs;
        QVERIFY_THROWS_EXCEPTION(InvalidItemReplacement, replaceItemById(items, other, [](const ParamItem& i) {
                                     return i.id;
                                 }));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].id, u"a"_qs);
    }

    void emptyConfiguredListsAreUsedAsTheyAre() {
        // The config goes in before the editor opens, which builds its lists from it. Empty lists
        // are taken literally and not swapped for defaults: the digits keep their blank entry
        // alone, and the text board widths have no entry at all.
        installConfig(AppConfig::fromJson(Json::parse(
            R"({"textBoardSize": {"width": [], "height": [3]}, "lineBoardSize": {"width": [4], "height": [3]},
                "columnBoardSize": {"width": [4], "height": [3]}, "fractionDigit": [], "readInterval": [0, 5]})")));
        auto task = showDashboardBoardEditor(m_bench->context(), m_bench->devices(), u"Add Board"_qs);
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(entries(dialog, u"fractionDigits"_qs), QStringList{QString()});
        QCOMPARE(entries(dialog, u"boardWidth"_qs), QStringList{});
        pressCancel(dialog);
        QCOMPARE(QCoro::waitFor(task), std::optional<ChartBoard>());
    }

    void aNewDiagramBoard() {
        installConfig(AppConfig::fromJson(Json::parse(
            R"({"textBoardSize": {"width": [2], "height": [3]}, "lineBoardSize": {"width": [4], "height": [3]},
                "columnBoardSize": {"width": [4], "height": [3]}, "readInterval": [0, 5, 60]})")));
        // The last two arguments are the position for a new board; they come back below as x and
        // y.
        auto task = showDiagramBoardEditor(m_bench->context(), m_bench->devices(), u"Add Board"_qs, 12.5, 80.0);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog->card()->width() <= 540);
        QCOMPARE(labels(dialog, u"itemsHeading"_qs), QStringList{u"Monitoring *"_qs});
        pressSave(dialog);
        QCOMPARE(noteOf(dialog, u"readInterval"_qs), u"Required"_qs);
        QCOMPARE(labels(dialog, u"itemsRequired"_qs), QStringList{u"Required"_qs});
        // The entry is picked by its place in the configured list [0, 5, 60], so the test does not
        // depend on how intervals are worded. Place 0 is the interval 0, and place 1, chosen
        // later, is the 5 checked at the end.
        QVERIFY(choose(dialog, u"readInterval"_qs, shown<SelectFieldBase>(dialog, u"readInterval"_qs)->entryTexts()[0]));
        pressSave(dialog);
        QVERIFY(dialog->isVisible());  // an interval of 0 is not accepted either
        QCOMPARE(noteOf(dialog, u"readInterval"_qs), u"Required"_qs);
        QVERIFY(choose(dialog, u"readInterval"_qs, shown<SelectFieldBase>(dialog, u"readInterval"_qs)->entryTexts()[1]));
        QVERIFY(addItem(dialog, QString(), u"冷卻水塔 (ID 4)"_qs, u"Total"_qs));  // diagram items need no name
        pressSave(dialog);
        const std::optional<DiagramBoard> board = QCoro::waitFor(task);
        QVERIFY(board);
        QCOMPARE(board->x, 12.5);
        QCOMPARE(board->y, 80.0);
        QCOMPARE(board->interval, qint64(5));
        // Fields that were never touched come back as unset optionals, not as an empty text or a
        // default frame.
        QCOMPARE(board->name, std::optional<QString>());
        QCOMPARE(board->layoutData, std::optional<BoxStyle>());
        QCOMPARE(board->id, QString());
        QCOMPARE(board->params.size(), 1);
    }

    void anEditedDiagramBoardKeepsEverythingUnchanged() {
        const DiagramBoard stored = DiagramBoard::fromJson(Json::parse(kDiagramBoard));
        // The position 1, 2 must give way to the stored 33.5, 7.25, as the comparison at the end
        // proves. No merge is needed here, unlike with dashboard boards: the editor's result is
        // the complete board.
        auto task = showDiagramBoardEditor(m_bench->context(), m_bench->devices(), u"Update Board"_qs, 1, 2, stored);
        ContentDialog* dialog = dialogAbove();
        // A layout without a border color is still a layout, so the field must not look unset.
        QVERIFY(!shown<BoxStyleField>(dialog, u"boardLayout"_qs)->showsEmpty());
        pressSave(dialog);
        const std::optional<DiagramBoard> edited = QCoro::waitFor(task);
        QVERIFY(edited);
        QCOMPARE(edited->toJson().dump(), std::string(kDiagramBoard));
    }

    void controlItemsAreAddedFromTheKindMenu() {
        const ControlBoard stored = ControlBoard::fromJson(Json::parse(kControlBoard));
        auto task = showControlBoardEditor(m_bench->context(), m_bench->devices(), u"Update Board"_qs, 0, 0, stored);
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(labels(dialog, u"itemsHeading"_qs), QStringList{u"Control *"_qs});
        QVERIFY(shown<QWidget>(dialog, u"binaryControlField"_qs));
        QVERIFY(shown<QWidget>(dialog, u"valueControlField"_qs));
        // Prepared before the click, because the answer has to be waiting when the menu opens.
        // Choosing the entry is what brings up the item editor.
        const auto answer = testsupport::answerNextMenu(u"Value control"_qs);
        click(shown<QAbstractButton>(dialog, u"addItem"_qs));
        ContentDialog* itemDialog = dialogAbove(dialog);
        QVERIFY(answer->opened);
        QCOMPARE(answer->entries, (QStringList{u"Binary control"_qs, u"Value control"_qs}));
        QVERIFY(itemDialog);
        QCOMPARE(itemDialog->title(), u"Value control"_qs);
        QVERIFY(choose(itemDialog, u"itemDevice"_qs, u"Chiller (ID 3)"_qs));
        QVERIFY(choose(itemDialog, u"itemParam"_qs, u"kWh"_qs));
        QVERIFY(typeInto(itemDialog, u"minValue"_qs, u"1"_qs));
        QVERIFY(typeInto(itemDialog, u"maxValue"_qs, u"9"_qs));
        pressSave(itemDialog);
        // Two stored items and the new one make three fields; the third arrives only after the
        // item dialog has closed, so saving earlier could miss it.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->findChildren<ItemFieldBase*>().size(), 3, 3000);
        pressSave(dialog);
        const std::optional<ControlBoard> board = QCoro::waitFor(task);
        QVERIFY(board);
        QCOMPARE(board->params.size(), 3);
        // A new item goes to the end of the list, after the two stored ones, hence index 2.
        QCOMPARE(std::get<ValueControlItem>(board->params[2]).maxValue, qint64(9));
        // The stored position and id are kept, although 0, 0 was passed when opening.
        QCOMPARE(board->x, 60.0);
        QCOMPARE(board->id, u"k3"_qs);
    }

    void removingTheLastControlItemMakesTheListRequired() {
        ControlBoard stored = ControlBoard::fromJson(Json::parse(kControlBoard));
        // Leaves the binary "Valve" item alone, so that a single removal empties the list.
        stored.params.removeLast();
        auto task = showControlBoardEditor(m_bench->context(), m_bench->devices(), u"Update Board"_qs, 0, 0, stored);
        ContentDialog* dialog = dialogAbove();
        click(shown<ItemFieldBase>(dialog, u"binaryControlField"_qs)->picker()->clearButton());
        // The removal has to reach the form before saving, or the save could still find an item
        // and succeed.
        QTRY_VERIFY_WITH_TIMEOUT(!shown<QWidget>(dialog, u"binaryControlField"_qs), 3000);
        pressSave(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(labels(dialog, u"itemsRequired"_qs), QStringList{u"Required"_qs});
        pressCancel(dialog);
        QCOMPARE(QCoro::waitFor(task), std::optional<ControlBoard>());
        // Removing the item in the dialog did not touch the caller's board.
        QCOMPARE(stored.params.size(), 1);
    }
};

// The moc include has to follow the class, since a Q_OBJECT class declared in a .cpp file needs
// its generated code in the same unit.
KORVANA_TEST(BoardEditorsTest)
#include "BoardEditorsTest.moc"
