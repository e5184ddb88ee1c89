/*
 * Drives the parameter item editor through its real widgets and checks what it offers, refuses and
 * hands back. Most tests start the editor as a task, pick up the dialog it opened, fill it in by
 * field name, press save or cancel, and wait for the task only after that, since its result exists
 * once the dialog is done. A refused save leaves the dialog open, so those tests read the note
 * under a field and then cancel or correct the entry. The last test reaches the same dialog
 * through the field on a page, where results arrive by callbacks instead of a task.
 */
#include "boards/ItemEditors.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/TestRegistry.h"

#include <QCheckBox>
#include <QTest>

using namespace boardtests;

namespace {
// Disabled and with showUnit set, unlike a newly made item, which comes back enabled: an editor
// that filled in its own defaults on save would show up in a comparison.
ParamItem stored(qint64 deviceId, const char* param) {
    ParamItem item;
    item.id = QStringLiteral("item-1");
    item.name = QStringLiteral("Energy");
    item.param = QString::fromLatin1(param);
    item.deviceId = deviceId;
    item.enabled = false;
    item.showUnit = true;
    item.icon = QStringLiteral("pump.png");
    return item;
}
}  // namespace

// The parameter item editor as its users drive it.
class ParamItemEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EditorBench> m_bench;

private Q_SLOTS:
    // Runs before each data row too, so no dialog or device state carries over from one row to the
    // next.
    void init() { m_bench = std::make_unique<EditorBench>(); }
    void cleanup() { m_bench.reset(); }

    void namesAreCountedInCharacters_data() {
        QTest::addColumn<bool>("nameRequired");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::newRow("one letter") << true << "A" << "At least 2 characters";
        QTest::newRow("one Chinese character") << true << "電" << "At least 2 characters";
        // 0x96FB is 電, three bytes in UTF-8: twenty of them are 60 bytes, so a limit counted in
        // bytes would refuse this name.
        QTest::newRow("twenty Chinese characters") << true << QString(20, QChar(0x96FB)) << "";
        QTest::newRow("twenty-one Chinese characters")
            << true << QString(21, QChar(0x96FB)) << "Exceeds the maximum length of 20 characters";
        QTest::newRow("Vietnamese, twenty") << true << QStringLiteral("Điện năng tòa nhà 12") << "";
        QTest::newRow("Vietnamese, twenty-one") << true << QStringLiteral("Điện năng tòa nhà 123")
                                                << "Exceeds the maximum length of 20 characters";
        // The empty name is not typed at all, so the field stays as it opened.
        QTest::newRow("no name, not required") << false << "" << "";
    }
    void namesAreCountedInCharacters() {
        QFETCH(bool, nameRequired);
        QFETCH(QString, name);
        QFETCH(QString, message);
        auto task = showParamItemEditor(m_bench->context(), m_bench->devices(), nameRequired, false, u"Monitoring"_qs);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Monitoring"_qs);
        if (!name.isEmpty()) QVERIFY(typeInto(dialog, u"itemName"_qs, name));
        // Device and parameter are both chosen, which leaves the name as the one entry that can
        // stop the save.
        QVERIFY(choose(dialog, u"itemDevice"_qs, u"Main feeder (ID 1)"_qs));
        QVERIFY(choose(dialog, u"itemParam"_qs, u"V"_qs));
        QCOMPARE(noteOf(dialog, u"itemName"_qs), QString());  // silent until a save failed
        pressSave(dialog);
        if (message.isEmpty()) {
            // Waiting is right only where the save is accepted; after a refused one the dialog is
            // still open and the task unfinished, so the other branch cancels first.
            const std::optional<ParamItem> item = QCoro::waitFor(task);
            QVERIFY(item);
            // An item saved without a name may hold no value or an empty string; both pass.
            QCOMPARE(item->name.value_or(QString()), name);
            QCOMPARE(item->deviceId, qint64(1));
            QCOMPARE(item->param, u"V"_qs);
            QVERIFY(item->enabled);
            QVERIFY(!item->id.isEmpty());
        } else {
            QVERIFY(dialog->isVisible());
            QCOMPARE(noteOf(dialog, u"itemName"_qs), message);
            pressCancel(dialog);
            QCOMPARE(QCoro::waitFor(task), std::optional<ParamItem>());
        }
    }

    // The two lists limit each other: a parameter leaves the devices that have it, a device leaves
    // its own parameters. Case is ignored only for sorting the parameters, so "flow" and "Flow"
    // both stay as separate entries.
    void devicesAndParametersNarrowEachOther() {
        auto task = showParamItemEditor(m_bench->context(), m_bench->devices(), true, false, u"Monitoring"_qs);
        ContentDialog* dialog = dialogAbove();
        // Devices by name, letter case counting; the one whose model is gone is not offered.
        QCOMPARE(entries(dialog, u"itemDevice"_qs),
                 (QStringList{u""_qs, u"Chiller (ID 3)"_qs, u"Main feeder (ID 1)"_qs, u"boiler pump (ID 2)"_qs,
                              u"冷卻水塔 (ID 4)"_qs}));
        // Every device's parameters once, without regard to case; "gone" has no register.
        QCOMPARE(entries(dialog, u"itemParam"_qs),
                 (QStringList{u""_qs, u"A"_qs, u"flow"_qs, u"Flow"_qs, u"kWh"_qs, u"Total"_qs, u"V"_qs}));
        QVERIFY(choose(dialog, u"itemParam"_qs, u"Total"_qs));
        QCOMPARE(entries(dialog, u"itemDevice"_qs),
                 (QStringList{u""_qs, u"boiler pump (ID 2)"_qs, u"冷卻水塔 (ID 4)"_qs}));
        QVERIFY(choose(dialog, u"itemDevice"_qs, u"boiler pump (ID 2)"_qs));
        // One device: its own order.
        QCOMPARE(entries(dialog, u"itemParam"_qs), (QStringList{u""_qs, u"flow"_qs, u"Total"_qs, u"kWh"_qs}));
        // The empty choice clears the device and keeps the parameter.
        QVERIFY(choose(dialog, u"itemDevice"_qs, u""_qs));
        QCOMPARE(shown<SelectFieldBase>(dialog, u"itemParam"_qs)->comboBox()->currentText(), u"Total"_qs);
        // With a name typed and "Total" still chosen, the cleared device is the one thing missing,
        // so only its note may appear.
        QVERIFY(typeInto(dialog, u"itemName"_qs, u"Water"_qs));
        pressSave(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(noteOf(dialog, u"itemDevice"_qs), u"Required"_qs);
        QCOMPARE(noteOf(dialog, u"itemParam"_qs), QString());
        pressCancel(dialog);
        QCOMPARE(QCoro::waitFor(task), std::optional<ParamItem>());
    }

    void editingKeepsWhatTheEditorDoesNotShow() {
        const ParamItem item = stored(1, "kWh");
        auto task = showParamItemEditor(m_bench->context(), m_bench->devices(), true, false, u"Monitoring"_qs, item);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(!shown<QCheckBox>(dialog, u"itemShowUnit"_qs));  // no show-unit option here
        pressSave(dialog);
        const std::optional<ParamItem> edited = QCoro::waitFor(task);
        QCOMPARE(edited, std::optional<ParamItem>(item));  // same id, disabled, showUnit passed through
    }

    void theShowUnitSwitch() {
        ParamItem item = stored(1, "kWh");
        // An unset showUnit opens as an unchecked box, and one click must turn it into an explicit
        // true.
        item.showUnit = std::nullopt;
        auto task = showParamItemEditor(m_bench->context(), m_bench->devices(), false, true, u"Monitoring"_qs, item);
        ContentDialog* dialog = dialogAbove();
        auto* toggle = shown<QCheckBox>(dialog, u"itemShowUnit"_qs);
        QVERIFY(toggle && !toggle->isChecked());
        // Clicks near the left edge, on the indicator: QCheckBox ignores clicks beyond its
        // indicator and text, where the centre of a wide box can lie.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
        pressSave(dialog);
        QCOMPARE(QCoro::waitFor(task)->showUnit, std::optional<bool>(true));
    }

    // The stored "gone" is not among the parameters offered, so saving untouched is refused.
    void aParameterRemovedFromTheModelMustBeChosenAgain() {
        const ParamItem item = stored(4, "gone");
        auto task = showParamItemEditor(m_bench->context(), m_bench->devices(), true, false, u"Monitoring"_qs, item);
        ContentDialog* dialog = dialogAbove();
        pressSave(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(noteOf(dialog, u"itemParam"_qs), u"Required"_qs);
        QVERIFY(choose(dialog, u"itemParam"_qs, u"Flow"_qs));
        // The note goes as soon as a parameter is chosen, before the next save.
        QCOMPARE(noteOf(dialog, u"itemParam"_qs), QString());
        pressSave(dialog);
        const std::optional<ParamItem> edited = QCoro::waitFor(task);
        QVERIFY(edited);
        QCOMPARE(edited->param, u"Flow"_qs);
        QCOMPARE(edited->id, u"item-1"_qs);
    }

    void theFieldShowsItsItemAndOpensTheEditor() {
        ParamItem item = stored(1, "kWh");
        // The item's own style wins over the base style passed below: 20 pixels instead of 18,
        // bold instead of weight 400, and the opaque red C62828, which the icon must take as well.
        item.style = TextStyleSetting{0xFFC62828, 20.0, std::nullopt, FontWeightEnum::bold};
        std::optional<ParamItem> changed;
        int removed = 0;
        auto* field = paramItemField(AppTextStyle{18, 24, 400, QColor(33, 33, 33)}, m_bench->devices(), item, true,
                                     false, [&](const ParamItem& i) { changed = i; }, [&] { ++removed; },
                                     m_bench->context());
        field->show();
        QCOMPARE(field->picker()->shownText(), u"Main feeder (ID 1) | Monitoring |  kWh"_qs);
        QCOMPARE(field->header()->nameLabel()->text(), u"Energy"_qs);
        QCOMPARE(field->header()->nameLabel()->font().pixelSize(), 20);
        QVERIFY(field->header()->nameLabel()->font().bold());
        QVERIFY(field->header()->iconLabel()->isVisibleTo(field));
        QCOMPARE(field->header()->iconLabel()->pixmap().toImage().pixelColor(10, 10), QColor(0xC6, 0x28, 0x28));
        click(field->picker()->box());
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Monitoring"_qs);
        QVERIFY(typeInto(dialog, u"itemName"_qs, u"Energía"_qs));
        QVERIFY(choose(dialog, u"itemDevice"_qs, u"Chiller (ID 3)"_qs));
        pressSave(dialog);
        // There is no task to wait for here, so the event loop runs until the callback has stored
        // the item, for at most three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(changed.has_value(), 3000);
        QCOMPARE(changed->name, std::optional<QString>(u"Energía"_qs));
        QCOMPARE(changed->deviceId, qint64(3));
        // The callback only records the item, so the field has updated its own text and header.
        // "kWh" outlives the change of device.
        QCOMPARE(field->picker()->shownText(), u"Chiller (ID 3) | Monitoring |  kWh"_qs);
        QCOMPARE(field->header()->nameLabel()->text(), u"Energía"_qs);
        click(field->picker()->clearButton());
        QCOMPARE(removed, 1);
        // 99 is no device the editor offers, so the field says so instead of showing a device
        // name. Empty callbacks do here, as nothing is clicked.
        ParamItem lost = item;
        lost.deviceId = 99;
        auto* invalid = paramItemField(AppTextStyle{}, m_bench->devices(), lost, true, false, {}, {}, m_bench->context());
        QCOMPARE(invalid->picker()->shownText(), u"Invalid device"_qs);
    }
};

KORVANA_TEST(ParamItemEditorTest)
#include "ParamItemEditorTest.moc"
