#include "boards/ControlTiles.h"
#include "core/service/ApiError.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/Toast.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace boardtests;

namespace {
// The device as the tiles reach it: answers reads with the value set, after a delay; records
// every write; can fail.
struct FakeDevice {
    std::optional<double> value;
    int readDelayMs = 0;
    int writeDelayMs = 0;
    bool readFails = false;
    std::optional<ApiError> writeFailure;
    int reads = 0;
    QList<std::pair<QString, qint64>> writes;

    void install() {
        tileValueAccess() = TileValueAccess{
            [this](ParamItem) -> QCoro::Task<std::optional<double>> {
                ++reads;
                const std::optional<double> answer = value;
                const int delay = readDelayMs;
                const bool fails = readFails;
                if (delay > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
                if (fails) throw ApiError(502);
                co_return answer;
            },
            [this](ParamItem item, qint64 written) -> QCoro::Task<void> {
                writes.append({item.param, written});
                FakeDevice* self = this;  // the lambda may be replaced while the write waits
                const int delay = writeDelayMs;
                const std::optional<ApiError> failure = writeFailure;
                if (delay > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
                if (failure) throw *failure;
                self->value = double(written);
            }};
    }
};

ParamItem param(const char* id, std::optional<QString> name, const char* p, qint64 deviceId,
                std::optional<bool> showUnit = std::nullopt) {
    ParamItem item;
    item.id = QString::fromLatin1(id);
    item.name = std::move(name);
    item.param = QString::fromLatin1(p);
    item.deviceId = deviceId;
    item.enabled = true;
    item.showUnit = showUnit;
    return item;
}

BinaryControlItem binary(qint64 on = 1, qint64 off = 0) {
    BinaryControlItem item;
    static_cast<ParamItem&>(item) = param("b", u"Pump"_qs, "kWh", 1);
    item.onValue = on;
    item.offValue = off;
    return item;
}

ValueControlItem valueItem(qint64 min, qint64 max, std::optional<qint64> step, std::optional<QString> name = u"Speed"_qs) {
    ValueControlItem item;
    static_cast<ParamItem&>(item) = param("v", std::move(name), "V", 1, true);
    item.minValue = min;
    item.maxValue = max;
    item.step = step;
    return item;
}

QPushButton* sendButton(ContentDialog* dialog) { return dialog->findChild<QPushButton*>(u"writeSend"_qs); }
}  // namespace

// The rows of control and diagram boards: what they show, when they read, and how a write goes
// to the device exactly once and shows its value.
class ControlTilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EditorBench> m_bench;
    FakeDevice m_device;

private Q_SLOTS:
    void init() {
        m_bench = std::make_unique<EditorBench>();
        m_device = FakeDevice{};
        m_device.install();
    }
    void cleanup() {
        m_bench.reset();
        resetTileValueAccess();
    }

    void rowText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("paramName");
        QTest::addColumn<bool>("showUnit");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name, unit shown") << "Energy" << "kWh" << true << 2 << 12.5 << "= 12.50 (kWh)";
        QTest::newRow("unit not shown") << "Energy" << "kWh" << false << 2 << 12.5 << "= 12.50";
        QTest::newRow("no name: bare value") << "" << "kWh" << true << 1 << 3.14159 << "3.1 (kWh)";
        QTest::newRow("no decimals") << "Volts" << "V" << true << 0 << 229.6 << "= 230 (V)";
    }
    void rowText() {
        QFETCH(QString, name);
        QFETCH(QString, paramName);
        QFETCH(bool, showUnit);
        QFETCH(int, digits);
        QFETCH(double, value);
        QFETCH(QString, expected);
        ValueTile tile(param("p", name.isEmpty() ? std::nullopt : std::optional(name), qPrintable(paramName), 1, showUnit),
                       1.0, std::nullopt, digits, {}, {}, m_bench->context());
        QVERIFY(tile.showsProgress());
        tile.setValue(value);
        QVERIFY(!tile.showsProgress());
        QCOMPARE(tile.valueText(), expected);
        QCOMPARE(tile.findChild<QLabel*>(u"valueTileName"_qs)->isVisibleTo(&tile), !name.isEmpty());
    }

    // A value read from the device: rounded for control tiles, kept as it is on diagram rows;
    // what is no exact number is not shown.
    void valuesRead_data() {
        QTest::addColumn<double>("read");
        QTest::addColumn<QString>("tileText");
        QTest::addColumn<QString>("rowText");
        QTest::newRow("rounds up") << 12.5 << "= 13 (V)" << "= 12.50 (V)";
        QTest::newRow("rounds down") << 12.4 << "= 12 (V)" << "= 12.40 (V)";
        QTest::newRow("halves away from zero") << -2.5 << "= -3 (V)" << "= -2.50 (V)";
        QTest::newRow("beyond 2^53: ignored") << 1e300 << "" << "";
        QTest::newRow("not a number: ignored") << std::nan("") << "" << "";
    }
    void valuesRead() {
        QFETCH(double, read);
        QFETCH(QString, tileText);
        QFETCH(QString, rowText);
        m_device.value = read;
        ValueControlTile tile(valueItem(0, 100, 5), 60, 1.0, m_bench->context());
        DiagramValueRow row(param("d", u"Volts"_qs, "V", 1, true), 60, 2, 1.0, m_bench->context());
        QTRY_COMPARE_WITH_TIMEOUT(m_device.reads, 2, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(row.cycle()->timer().isActive(), true, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(tile.cycle()->timer().isActive(), true, 2000);
        QCOMPARE(tile.row()->valueText(), tileText);
        QCOMPARE(row.row()->valueText(), rowText);
        QCOMPARE(tile.row()->showsProgress(), tileText.isEmpty());
    }

    // The first read comes 100 ms after set-up, the next one the interval after it ended, never
    // sooner than 1 s; failures are silent and keep the shown value.
    void readSchedule() {
        m_device.value = 7;
        DiagramValueRow row(param("d", u"Volts"_qs, "V", 1), 0, 0, 1.0, m_bench->context());
        QCOMPARE(row.cycle()->interval(), std::chrono::milliseconds(1000));
        QCOMPARE(m_device.reads, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_device.reads, 1, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(row.row()->valueText(), u"= 7"_qs, 1000);
        m_device.readFails = true;
        QTRY_COMPARE_WITH_TIMEOUT(m_device.reads, 2, 2500);
        QTRY_VERIFY_WITH_TIMEOUT(row.cycle()->timer().isActive(), 1000);
        QCOMPARE(row.row()->valueText(), u"= 7"_qs);
        QVERIFY(visibleToasts(m_bench->context()).isEmpty());
    }

    // An item whose device is gone shows "!!!", offers no edit button and is not read, while its
    // timer keeps running; once the device is back, reading starts by itself.
    void invalidItemIsNotReadUntilValid() {
        m_device.value = 5;
        ValueControlItem item = valueItem(0, 10, 1);
        item.deviceId = 77;
        ValueControlTile tile(item, 1, 1.0, m_bench->context());
        QTRY_VERIFY_WITH_TIMEOUT(tile.cycle()->timer().isActive() && tile.cycle()->timer().interval() == 1000, 1000);
        QVERIFY(tile.row()->showsInvalid());
        QVERIFY(!tile.editButton()->isVisibleTo(&tile));
        QCOMPARE(m_device.reads, 0);
        Json config = m_bench->fixture.service->config;
        config["device"].push_back(device("d77", 77, "Late meter", "m-energy", Json::array({"V"})));
        m_bench->fixture.service->config = config;
        ++m_bench->fixture.service->version;
        configRepository->applySnapshot(m_bench->fixture.service->envelope());
        QVERIFY(!tile.row()->showsInvalid());
        QTRY_COMPARE_WITH_TIMEOUT(m_device.reads, 1, 2500);
        QTRY_COMPARE_WITH_TIMEOUT(tile.value(), std::optional<qint64>(5), 1000);
    }

    // The switch shows on only for onValue; the dialog starts at the switch's position, and
    // "Send" writes offValue once, even when pressed again while the write runs.
    void binaryWriteGoesOutOnce() {
        m_device.value = 3;  // neither on nor off
        m_device.writeDelayMs = 300;
        BinaryControlTile tile(binary(1, 0), 60, 1.0, m_bench->context());
        tile.show();
        QTRY_COMPARE_WITH_TIMEOUT(tile.value(), std::optional<qint64>(3), 1000);
        QVERIFY(tile.toggle()->isVisible());
        QVERIFY(!tile.toggle()->isChecked());
        QTest::mouseClick(tile.toggle(), Qt::LeftButton);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Pump"_qs);
        auto* dialogSwitch = dialog->findChild<ToggleSwitch*>(u"writeSwitch"_qs);
        QVERIFY(!dialogSwitch->isChecked());
        QVERIFY(!tile.toggle()->isChecked());  // moving the tile's switch does not move it
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        QVERIFY(!sendButton(dialog)->isEnabled());
        QVERIFY(!tile.toggle()->isEnabled());
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        QCOMPARE(tile.send(true).isReady(), true);  // a second send while writing does nothing
        QPointer<ContentDialog> open = dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!open, 2000);
        QCOMPARE(m_device.writes, (QList<std::pair<QString, qint64>>{{u"kWh"_qs, 0}}));
        QCOMPARE(tile.value(), std::optional<qint64>(0));
        QVERIFY(tile.toggle()->isEnabled());
        QCOMPARE(visibleToasts(m_bench->context()).last()->title(), u"Successfully"_qs);

        // On: the switch moves in the dialog, onValue is written and shown.
        QTest::mouseClick(tile.toggle(), Qt::LeftButton);
        dialog = dialogAbove();
        QTest::mouseClick(dialog->findChild<ToggleSwitch*>(u"writeSwitch"_qs), Qt::LeftButton);
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tile.value(), std::optional<qint64>(1), 2000);
        QVERIFY(tile.toggle()->isChecked());
        QCOMPARE(m_device.writes.size(), 2);
    }

    // A read that was under way when the write started does not overwrite the written value.
    void readOvertakenByWriteIsDropped() {
        m_device.value = 10;
        ValueControlTile tile(valueItem(0, 100, std::nullopt), 1, 1.0, m_bench->context());
        QTRY_COMPARE_WITH_TIMEOUT(tile.value(), std::optional<qint64>(10), 1000);
        m_device.readDelayMs = 600;
        QTRY_VERIFY_WITH_TIMEOUT(tile.cycle()->reading(), 2500);  // the next read is running, answering 10
        auto write = tile.send(42);
        QTRY_VERIFY_WITH_TIMEOUT(write.isReady(), 1000);
        QCOMPARE(tile.value(), std::optional<qint64>(42));
        m_device.value = 10;  // the device answers the stale value to the read under way
        QTRY_VERIFY_WITH_TIMEOUT(!tile.cycle()->reading(), 2000);
        QCOMPARE(tile.value(), std::optional<qint64>(42));
        QCOMPARE(tile.row()->valueText(), u"= 42 (V)"_qs);
    }

    // From the keyboard alone: the dialog opens with the keys in its number box; typed 55, two
    // steps up and Enter write 57 (Enter is "Send", never "Cancel"); Escape is "Cancel" and
    // writes nothing.
    void valueWriteFromTheKeyboard() {
        m_device.value = 20;
        ValueControlTile tile(valueItem(0, 100, std::nullopt), 60, 1.0, m_bench->context());
        tile.show();
        QVERIFY(QTest::qWaitForWindowActive(m_bench->context()->window()));
        QTRY_COMPARE_WITH_TIMEOUT(tile.value(), std::optional<qint64>(20), 1000);
        QTest::mouseClick(tile.editButton(), Qt::LeftButton);
        QPointer<ContentDialog> dialog = dialogAbove();
        QVERIFY(dialog);
        auto* box = dialog->findChild<WholeNumberBox*>();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(static_cast<QWidget*>(nullptr), u"55"_qs);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Up);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Up);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 2000);
        QCOMPARE(m_device.writes, (QList<std::pair<QString, qint64>>{{u"V"_qs, 57}}));
        QCOMPARE(tile.value(), std::optional<qint64>(57));

        QTest::mouseClick(tile.editButton(), Qt::LeftButton);
        dialog = dialogAbove();
        QVERIFY(dialog);
        QTest::keyClicks(static_cast<QWidget*>(nullptr), u"9"_qs);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 2000);
        QCOMPARE(m_device.writes.size(), 1);
        QCOMPARE(tile.value(), std::optional<qint64>(57));
    }

    // A failed write shows the error toast, closes the dialog and keeps the old value.
    void failedWriteKeepsValue() {
        m_device.value = 4;
        m_device.writeFailure = ApiError(502);
        ValueControlTile tile(valueItem(0, 10, 2), 60, 1.0, m_bench->context());
        tile.show();
        QTRY_COMPARE_WITH_TIMEOUT(tile.value(), std::optional<qint64>(4), 1000);
        QTest::mouseClick(tile.editButton(), Qt::LeftButton);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        auto* box = dialog->findChild<WholeNumberBox*>();
        QCOMPARE(box->number(), std::optional<qint64>(4));
        box->stepBy(1);
        QCOMPARE(box->number(), std::optional<qint64>(6));
        QPointer<ContentDialog> open = dialog;
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!open, 2000);
        QCOMPARE(m_device.writes.size(), 1);
        QCOMPARE(tile.value(), std::optional<qint64>(4));
        const ToastBar* toast = visibleToasts(m_bench->context()).last();
        QCOMPARE(toast->kind(), MessageType::error);
        QCOMPARE(toast->title(), u"502 | Missing connection to service.\nPlease restart service and try again."_qs);
    }

    // The number box: step (1 without one) on the arrows, 10 on Page Up/Down, the limits hold,
    // "Send" only with a number; a value outside the limits is not offered.
    void valueDialogBox_data() {
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<qint64>("step");  // 0: none
        QTest::addColumn<qint64>("initial");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<qint64>("afterUp");
        QTest::addColumn<qint64>("afterPageUp");
        QTest::newRow("no step spins by 1") << qint64(0) << qint64(100) << qint64(0) << qint64(50) << true << qint64(51) << qint64(61);
        QTest::newRow("step 5, page 10") << qint64(0) << qint64(100) << qint64(5) << qint64(50) << true << qint64(55) << qint64(65);
        QTest::newRow("stops at max") << qint64(0) << qint64(58) << qint64(5) << qint64(50) << true << qint64(55) << qint64(58);
        QTest::newRow("read above max: empty") << qint64(0) << qint64(10) << qint64(1) << qint64(25) << false << qint64(0) << qint64(10);
    }
    void valueDialogBox() {
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(qint64, step);
        QFETCH(qint64, initial);
        QFETCH(bool, offered);
        QFETCH(qint64, afterUp);
        QFETCH(qint64, afterPageUp);
        std::optional<qint64> sent;
        QPointer<ContentDialog> dialog = makeValueWriteDialog(
            m_bench->context(), u"Speed"_qs, min, max, step ? std::optional(step) : std::nullopt, initial,
            [&](qint64 v) { sent = v; }, {});
        dialog->open();
        auto* box = dialog->findChild<WholeNumberBox*>();
        QCOMPARE(box->number().has_value(), offered);
        QCOMPARE(sendButton(dialog)->isEnabled(), offered);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->number(), std::optional<qint64>(afterUp));
        QTest::keyClick(box, Qt::Key_PageUp);
        QCOMPARE(box->number(), std::optional<qint64>(afterPageUp));
        QVERIFY(sendButton(dialog)->isEnabled());
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        QCOMPARE(sent, std::optional<qint64>(afterPageUp));
        delete dialog.data();
    }

    // The number box shows its spin buttons inline, each with its arrow drawn (greyed at a
    // limit); a press on them and the up and down keys step by the item's step.
    void valueDialogSpinButtons() {
        QPointer<ContentDialog> dialog =
            makeValueWriteDialog(m_bench->context(), u"Speed"_qs, 0, 100, 5, 95, {}, {});
        dialog->open();
        auto* box = dialog->findChild<WholeNumberBox*>();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 1000);
        QCOMPARE(box->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
        const QRect up = box->spinButtonRect(true);
        const QRect down = box->spinButtonRect(false);
        QVERIFY2(up.width() >= 12 && up.height() >= 8 && box->rect().contains(up), qPrintable(QStringLiteral("%1 %2").arg(up.width()).arg(up.height())));
        QVERIFY(down.width() >= 12 && down.height() >= 8 && box->rect().contains(down));
        QVERIFY(up.bottom() <= down.top());
        // Pixels of the text colour inside each button: its arrow.
        const auto arrowPixels = [box](const QRect& area, QPalette::ColorGroup group) {
            const QImage image = box->grab().toImage();
            const QColor ink = box->palette().color(group, QPalette::Text);
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x * image.width() / box->width(), y * image.height() / box->height());
                    count += std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 40;
                }
            return count;
        };
        QVERIFY(arrowPixels(up, QPalette::Active) >= 4);
        QVERIFY(arrowPixels(down, QPalette::Active) >= 4);
        QTest::mouseClick(box, Qt::LeftButton, {}, up.center());
        QCOMPARE(box->number(), std::optional<qint64>(100));
        QCOMPARE(arrowPixels(up, QPalette::Active), 0);  // at the maximum: greyed
        QVERIFY(arrowPixels(up, QPalette::Disabled) >= 4);
        QTest::mouseClick(box, Qt::LeftButton, {}, down.center());
        QCOMPARE(box->number(), std::optional<qint64>(95));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->number(), std::optional<qint64>(90));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->number(), std::optional<qint64>(95));
        delete dialog.data();
    }

    // Typing: a leading "-" only when the minimum is negative; nothing beyond the limits.
    void valueDialogTyping_data() {
        QTest::addColumn<qint64>("min");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("minus refused") << qint64(0) << "-5" << "5";
        QTest::newRow("minus taken") << qint64(-20) << "-15" << "-15";
        QTest::newRow("beyond max cut") << qint64(0) << "1234" << "123";
    }
    void valueDialogTyping() {
        QFETCH(qint64, min);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QPointer<ContentDialog> dialog =
            makeValueWriteDialog(m_bench->context(), u"Speed"_qs, min, 500, std::nullopt, std::nullopt, {}, {});
        dialog->open();
        auto* box = dialog->findChild<WholeNumberBox*>();
        QVERIFY(!sendButton(dialog)->isEnabled());  // opened before any value was read: empty
        box->setFocus();
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), shown);
        delete dialog.data();
    }

    // A tile opened before its first read offers the edit button and an empty box.
    void editBeforeFirstRead() {
        m_device.readDelayMs = 5000;
        ValueControlTile tile(valueItem(-5, 5, 1, std::nullopt), 60, 1.0, m_bench->context());
        tile.show();
        QVERIFY(tile.row()->showsProgress());
        QVERIFY(tile.editButton()->isVisibleTo(&tile));
        QTest::mouseClick(tile.editButton(), Qt::LeftButton);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Control"_qs);
        QVERIFY(!dialog->findChild<WholeNumberBox*>()->number());
        QVERIFY(!sendButton(dialog)->isEnabled());
        QPointer<ContentDialog> open = dialog;
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"writeCancel"_qs), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!open, 1000);
        QVERIFY(m_device.writes.isEmpty());
    }
};

KORVANA_TEST(ControlTilesTest)
#include "ControlTilesTest.moc"
