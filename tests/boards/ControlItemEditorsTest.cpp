/*
 * Drives the item editors from the outside: a test opens an editor as a coroutine task, finds its
 * dialog, fills in fields by object name, presses Save or Cancel, then waits for the task to hand
 * back the item or nothing. The order matters, because waiting runs the event loop until the task
 * ends, so a dialog that refused to save has to be cancelled first. One test bypasses the dialog
 * and checks the form object directly, and the last starts from the fields that open an editor on
 * a click. The bench supplies the context and device list to them all.
 */
#include "boards/ItemEditors.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/TestRegistry.h"

#include <QCheckBox>
#include <QTest>

using namespace boardtests;

// The binary and value control editors as an operator drives them.
class ControlItemEditorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EditorBench> m_bench;

    // Device and parameter are picked from lists that narrow each other, so the pair has to exist
    // in the fixture. The name field is left alone, which lets callers check what an untouched
    // name becomes.
    static bool fillDeviceAndParam(ContentDialog* dialog) {
        return choose(dialog, u"itemDevice"_qs, u"Main feeder (ID 1)"_qs) && choose(dialog, u"itemParam"_qs, u"V"_qs);
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for every data row, so no dialog or
    // device state carries over from one row to the next.
    void init() { m_bench = std::make_unique<EditorBench>(); }
    void cleanup() { m_bench.reset(); }

    // Each row gives two texts and the note expected under each field. A row with both notes empty
    // is one that must save.
    void binaryValuesAreRequiredWholeNumbers_data() {
        QTest::addColumn<QString>("onText");
        QTest::addColumn<QString>("offText");
        QTest::addColumn<QString>("onNote");
        QTest::addColumn<QString>("offNote");
        QTest::newRow("both") << "1" << "0" << "" << "";
        QTest::newRow("off missing") << "5" << "" << "" << "Required";
        QTest::newRow("letters are not typed") << "1a2" << "0" << "" << "";
        QTest::newRow("the largest 64-bit number") << "9223372036854775807" << "0" << "" << "";
        // 9223372036854775808 is one more than a signed 64-bit number can hold. Wrapped, it would
        // turn into the lowest negative number, so the editor has to report it instead of
        // converting it.
        QTest::newRow("one above never wraps") << "9223372036854775808" << "0" << "The number is too large" << "";
        QTest::newRow("twenty digits") << "0" << "99999999999999999999" << "" << "The number is too large";
    }
    void binaryValuesAreRequiredWholeNumbers() {
        QFETCH(QString, onText);
        QFETCH(QString, offText);
        QFETCH(QString, onNote);
        QFETCH(QString, offNote);
        auto task = showBinaryControlEditor(m_bench->context(), m_bench->devices(), u"Binary control"_qs);
        // A QCoro task starts running as soon as it is called, so the dialog can be looked up
        // before anything waits on the task.
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(dialog->title(), u"Binary control"_qs);
        QVERIFY(fillDeviceAndParam(dialog));
        QVERIFY(typeInto(dialog, u"onValue"_qs, onText));
        QVERIFY(typeInto(dialog, u"offValue"_qs, offText));
        pressSave(dialog);
        if (onNote.isEmpty() && offNote.isEmpty()) {
            const std::optional<BinaryControlItem> item = QCoro::waitFor(task);
            QVERIFY(item);
            // The expected number is what remains once the characters the field refuses are taken
            // out: "1a2" has to be saved as 12.
            QString digits = onText;
            digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            QCOMPARE(QString::number(item->onValue), digits);
            QCOMPARE(QString::number(item->offValue), offText);
            QCOMPARE(item->name, std::optional<QString>());  // never edited: absent
            QVERIFY(item->enabled);
            return;
        }
        // A refused save leaves the dialog open with the task still pending. Both notes are
        // compared, so the field that was filled in correctly must stay without one.
        QVERIFY(dialog->isVisible());
        QCOMPARE(noteOf(dialog, u"onValue"_qs), onNote);
        QCOMPARE(noteOf(dialog, u"offValue"_qs), offNote);
        pressCancel(dialog);
        QCOMPARE(QCoro::waitFor(task), std::optional<BinaryControlItem>());
    }

    void anEditedBinaryItemDropsShowUnit() {
        BinaryControlItem item;
        item.id = u"b-1"_qs;
        item.name = u"Pump"_qs;
        item.param = u"kWh"_qs;
        item.deviceId = 3;
        item.enabled = false;
        item.showUnit = true;
        item.onValue = 7;
        item.offValue = 2;
        auto task = showBinaryControlEditor(m_bench->context(), m_bench->devices(), u"Binary control"_qs, item);
        ContentDialog* dialog = dialogAbove();
        // The binary editor offers no unit checkbox even though the stored item has showUnit set,
        // and the saved item comes back with that setting absent.
        QVERIFY(!shown<QCheckBox>(dialog, u"itemShowUnit"_qs));
        QCOMPARE(shown<AppTextField>(dialog, u"onValue"_qs)->text(), u"7"_qs);
        // A name cleared is the empty text.
        QVERIFY(typeInto(dialog, u"itemName"_qs, QString()));
        pressSave(dialog);
        std::optional<BinaryControlItem> edited = QCoro::waitFor(task);
        QVERIFY(edited);
        QCOMPARE(edited->showUnit, std::optional<bool>());
        QCOMPARE(edited->name, std::optional<QString>(QString()));
        // The expectation is a copy of the input with just the two changed members replaced, so an
        // editor that loses the id, the device or the disabled state fails here as well.
        BinaryControlItem expected = item;
        expected.showUnit = std::nullopt;
        expected.name = QString();
        QCOMPARE(*edited, expected);
    }

    void valueLimits_data() {
        QTest::addColumn<QString>("minText");
        QTest::addColumn<QString>("maxText");
        QTest::addColumn<QString>("note");  // under both limits; empty: saved
        // Limits of 5 and 5 are accepted; the note is for a maximum below the minimum, such as 10
        // and 3.
        QTest::newRow("equal limits") << "5" << "5" << "";
        QTest::newRow("max below min") << "10" << "3" << "Min value must be less than max value";
        // The text is 2^64 + 1. Wrapped to 64 bits it would become 1, which is above the minimum
        // of 0 and would pass the limits check unnoticed.
        QTest::newRow("a huge max never wraps") << "0" << "18446744073709551617" << "";
    }
    void valueLimits() {
        QFETCH(QString, minText);
        QFETCH(QString, maxText);
        QFETCH(QString, note);
        auto task = showValueControlEditor(m_bench->context(), m_bench->devices(), u"Value control"_qs);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(typeInto(dialog, u"itemName"_qs, u"冷卻水泵 Bơm"_qs));
        QVERIFY(fillDeviceAndParam(dialog));
        QVERIFY(typeInto(dialog, u"minValue"_qs, minText));
        QVERIFY(typeInto(dialog, u"maxValue"_qs, maxText));
        pressSave(dialog);
        // This row has an empty note yet is refused at first, so it must be handled before the
        // empty-note branch, which would wait on a dialog that is still open. Comparing with a
        // QByteArray compares the text of the tag, not pointers.
        if (QTest::currentDataTag() == QByteArray("a huge max never wraps")) {
            QVERIFY(dialog->isVisible());
            QCOMPARE(noteOf(dialog, u"maxValue"_qs), u"The number is too large"_qs);
            QCOMPARE(noteOf(dialog, u"minValue"_qs), QString());
            // Mended to a number that fits, it is saved.
            QVERIFY(typeInto(dialog, u"maxValue"_qs, u"100"_qs));
            QCOMPARE(noteOf(dialog, u"maxValue"_qs), QString());
            pressSave(dialog);
            QCOMPARE(QCoro::waitFor(task)->maxValue, qint64(100));
            return;
        }
        if (note.isEmpty()) {
            const std::optional<ValueControlItem> item = QCoro::waitFor(task);
            QVERIFY(item);
            QCOMPARE(item->minValue, minText.toLongLong());
            QCOMPARE(item->maxValue, maxText.toLongLong());
            // A step that was never typed is absent, not zero.
            QCOMPARE(item->step, std::optional<qint64>());
            QCOMPARE(item->name, std::optional<QString>(u"冷卻水泵 Bơm"_qs));
            return;
        }
        QVERIFY(dialog->isVisible());
        // The limits are judged as a pair, so the same note stands under both fields. With a
        // minimum of 10, typing 12 as the maximum clears both at once, without another press of
        // Save.
        QCOMPARE(noteOf(dialog, u"minValue"_qs), note);
        QCOMPARE(noteOf(dialog, u"maxValue"_qs), note);
        // Raising max mends both.
        QVERIFY(typeInto(dialog, u"maxValue"_qs, u"12"_qs));
        QCOMPARE(noteOf(dialog, u"minValue"_qs), QString());
        QCOMPARE(noteOf(dialog, u"maxValue"_qs), QString());
        pressCancel(dialog);
        QCOMPARE(QCoro::waitFor(task), std::optional<ValueControlItem>());
    }

    void stepAndShowUnit() {
        ValueControlItem item;
        item.id = u"v-1"_qs;
        item.param = u"V"_qs;
        item.deviceId = 1;
        item.enabled = true;
        item.minValue = 0;
        item.maxValue = 100;
        item.step = 5;
        auto task = showValueControlEditor(m_bench->context(), m_bench->devices(), u"Value control"_qs, item);
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(shown<AppTextField>(dialog, u"stepValue"_qs)->text(), u"5"_qs);
        // Clearing the step makes it absent, unlike a cleared name, which is kept as empty text.
        QVERIFY(typeInto(dialog, u"stepValue"_qs, QString()));
        auto* toggle = shown<QCheckBox>(dialog, u"itemShowUnit"_qs);
        // A checkbox reacts only to clicks on its indicator and label, so the click goes near the
        // left edge at mid height instead of the centre of a possibly wider widget. showUnit was
        // not set on the item, and one click makes it true.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
        pressSave(dialog);
        const std::optional<ValueControlItem> edited = QCoro::waitFor(task);
        QVERIFY(edited);
        QCOMPARE(edited->step, std::optional<qint64>());
        QCOMPARE(edited->showUnit, std::optional<bool>(true));
        QCOMPARE(edited->id, u"v-1"_qs);
    }

    void aParameterTheNewDeviceLacksIsRefused() {
        auto task = showValueControlEditor(m_bench->context(), m_bench->devices(), u"Value control"_qs);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(choose(dialog, u"itemParam"_qs, u"A"_qs));  // only Main feeder has A
        // Choosing the parameter first narrows the device list to the empty entry and the one
        // device that has it.
        QCOMPARE(entries(dialog, u"itemDevice"_qs), (QStringList{u""_qs, u"Main feeder (ID 1)"_qs}));
        QVERIFY(choose(dialog, u"itemDevice"_qs, u"Main feeder (ID 1)"_qs));
        // The lists cannot pair a device with a parameter it lacks; a form whose device changed
        // after its parameter was chosen (a stored item) is refused.
        ValueControlForm form = ValueControlForm::of(std::nullopt, m_bench->devices());
        form.param = u"A"_qs;
        form.deviceId = 3;
        // Valid limits are filled in so that the pairing alone decides: with device 3 the form
        // yields no item, and changing nothing but the device to 1 makes it yield one.
        form.minValue = 0;
        form.maxValue = 1;
        QVERIFY(!form.hasValidParam());
        QVERIFY(!form.toItem());
        form.deviceId = 1;
        QVERIFY(form.toItem());
        pressCancel(dialog);
        QCOMPARE(QCoro::waitFor(task), std::optional<ValueControlItem>());
    }

    void controlFieldsShowTheirKind() {
        BinaryControlItem binary;
        binary.id = u"b"_qs;
        binary.name = u"Valve"_qs;
        binary.param = u"V"_qs;
        binary.deviceId = 1;
        binary.enabled = true;
        ValueControlItem value;
        value.id = u"v"_qs;
        value.param = u"Flow"_qs;
        value.deviceId = 4;
        value.enabled = true;
        auto* b = binaryControlField(AppTextStyle{}, m_bench->devices(), binary, {}, {}, m_bench->context());
        auto* v = valueControlField(AppTextStyle{}, m_bench->devices(), value, {}, {}, m_bench->context());
        // The summary shows the device, the kind of control and the parameter; the item's own
        // name, "Valve", does not appear in it.
        QCOMPARE(b->picker()->shownText(), u"Main feeder (ID 1) | Binary control |  V"_qs);
        QCOMPARE(v->picker()->shownText(), u"冷卻水塔 (ID 4) | Value control | Flow"_qs);
        b->show();
        click(b->picker()->box());
        ContentDialog* dialog = dialogAbove();
        QCOMPARE(dialog->title(), u"Binary control"_qs);
        pressCancel(dialog);
        // The field opened this editor itself, so the test holds no task to wait on. It polls
        // until no dialog is left, before cleanup destroys the bench.
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);
    }
};

KORVANA_TEST(ControlItemEditorsTest)
#include "ControlItemEditorsTest.moc"
