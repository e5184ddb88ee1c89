#pragma once
// The rows of control boards and diagram boards: ValueTile draws one item (icon, name, value,
// unit), the binary and value control tiles read their item's live value and write a new one
// through their write dialogs, and the diagram value row only reads.
//
// Each tile reads once 100 ms after it is set up, then again the board interval (at least 1 s)
// after the previous read ended; reads of one tile never overlap. A write in flight disables the
// tile's switch or edit button and the dialog's "Send", so nothing is sent twice; a read that
// started before the last completed write is dropped, so the value shown after "Successfully" is
// the one written.

#include "core/app/Localization.h"
#include "core/model/BoardRecords.h"
#include "shell/ui/AppTheme.h"
#include "shell/WindowTitleBar.h"
#include "shell/ui/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QPointer>
#include <QTimer>
#include <QValidator>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

// How the tiles reach the device values: the application reads and writes through the main
// service (readControlValue, writeControlValue); tests and benchmarks put their own here.
struct TileValueAccess {
    std::function<QCoro::Task<std::optional<double>>(ParamItem item)> read;
    std::function<QCoro::Task<void>(ParamItem item, qint64 value)> write;
};
TileValueAccess& tileValueAccess();
// Puts the main-service operations back.
void resetTileValueAccess();

// A value read from a device as the tiles take it: none when it is not a finite number or lies
// beyond ±2^53 (where a JSON number no longer holds an exact integer).
std::optional<double> acceptedDeviceValue(std::optional<double> value);
// The value rounded to the nearest integer, halves away from zero (none as above).
std::optional<qint64> roundedDeviceValue(std::optional<double> value);

// ---- The row ----

// One item on one line, vertically centred: its icon and a space, its name, then "!!!" in red
// for an item that is not valid (nothing else), or a small progress ring until a value is known,
// or " " + the value ("= " first when the name is shown, exactly fractionDigits decimals, and
// " (unit)" when showUnit is set and the unit is not empty), or the value builder's view; then
// the trailing builder's view (also before a value is known). Validity and unit follow the
// configuration repository; builders are made once.
class ValueTile : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const AppTextStyle& style, QWidget* parent)>;
    ValueTile(ParamItem item, double scale, std::optional<double> value, std::optional<int> fractionDigits,
              Builder valueBuilder = {}, Builder trailingBuilder = {}, QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return m_value; }
    const ParamItem& item() const { return m_item; }
    AppTextStyle rowStyle() const { return m_style; }
    // The text shown for the value ("" while none is shown).
    QString valueText() const;
    bool showsInvalid() const;
    bool showsProgress() const;
    QWidget* valueView() const { return m_valueView; }
    QWidget* trailingView() const { return m_trailing; }
    // Reads validity and unit again and redraws (after a configuration change).
    void refresh();

private:
    void redraw();

    ParamItem m_item;
    double m_scale;
    std::optional<double> m_value;
    std::optional<int> m_fractionDigits;
    AppTextStyle m_style;
    bool m_valid = false;
    std::optional<QString> m_unit;
    QLabel* m_icon;
    QWidget* m_iconGap;
    QLabel* m_name;
    QLabel* m_invalid;
    QWidget* m_ring;
    QWidget* m_valueGap;
    QLabel* m_valueLabel;
    QWidget* m_valueView = nullptr;
    QWidget* m_trailingGap = nullptr;
    QWidget* m_trailing = nullptr;
};

// ---- Read schedule ----

// The read cycle of one tile: the first read 100 ms after start, the next one interval seconds
// after a read ended; a read that ends after the owner is gone, or that started before the last
// completed write, changes nothing.
class TileReadCycle : public QObject {
    Q_OBJECT
public:
    TileReadCycle(ParamItem item, qint64 intervalSeconds, std::function<bool()> isValid,
                  std::function<void(double)> onValue, QObject* parent);
    void start();
    QCoro::Task<> refresh();
    void writeStarted() { ++m_writesStarted; }
    void writeEnded() { ++m_writesEnded; }
    bool reading() const { return m_reading; }
    const QTimer& timer() const { return m_timer; }
    std::chrono::milliseconds interval() const { return m_interval; }

private:
    ParamItem m_item;
    std::chrono::milliseconds m_interval;
    std::function<bool()> m_isValid;
    std::function<void(double)> m_onValue;
    QTimer m_timer;
    bool m_reading = false;
    quint64 m_writesStarted = 0;
    quint64 m_writesEnded = 0;
};

// ---- Controls ----

// The switch of a binary tile: it shows the value (on for onValue) and does not move when
// pressed; the press opens the write dialog.
class TileSwitch : public ToggleSwitch {
    Q_OBJECT
public:
    explicit TileSwitch(QWidget* parent = nullptr) : ToggleSwitch(parent) { setObjectName(QStringLiteral("controlSwitch")); }

protected:
    void nextCheckState() override {}
};

// A whole-number box over the full 64-bit range: spin buttons inline (their arrows drawn by the
// box, as the theme's style sheet draws none), the buttons and the arrow keys step by the small change, Page Up and Page Down by the large change, typed text restricted to what can
// still become a number within the limits. Empty is a state of its own (no value).
class WholeNumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    WholeNumberBox(qint64 minimum, qint64 maximum, qint64 smallChange, qint64 largeChange, std::optional<qint64> value,
                   QWidget* parent = nullptr);
    std::optional<qint64> number() const;
    void setNumber(std::optional<qint64> value);
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    // Where the up and down buttons are.
    QRect spinButtonRect(bool up) const;

Q_SIGNALS:
    void numberChanged(std::optional<qint64> value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    StepEnabled stepEnabled() const override;

private:
    void moveBy(qint64 delta);

    qint64 m_minimum;
    qint64 m_maximum;
    qint64 m_small;
    qint64 m_large;
};

class ControlTile;

// What a control tile hands to the tile built for the same item when the boards are built again
// (at a new scale): the value it showed, its open write dialog with what was typed or switched
// in it, and a write still running, whose end the new tile then shows.
struct ControlTileHandover {
    std::optional<qint64> value;
    QPointer<ContentDialog> dialog;
    // The tile the dialog's buttons and a running write answer to: the newest of the item's tiles.
    std::shared_ptr<QPointer<ControlTile>> owner;
    bool writing = false;
};

// What the binary and value tiles share: the row, the read cycle, the value shown, the write
// dialog and the one write at a time. The tile's control (switch or edit button) and the
// dialog's "Send" are disabled while the write runs; the value is shown once written, the
// outcome reported and the dialog closed.
class ControlTile : public QWidget {
    Q_OBJECT
public:
    ~ControlTile() override;

    const ControlItem& controlItem() const { return m_item; }
    ValueTile* row() const { return m_row; }
    std::optional<qint64> value() const { return m_value; }
    TileReadCycle* cycle() const { return m_cycle; }
    bool writing() const { return m_writing; }
    // Opens the write dialog (what the tile's switch or edit button does); the open dialog.
    ContentDialog* openDialog();
    ContentDialog* dialog() const { return m_dialog; }
    // Gives the value, the open dialog and a running write to the tile built in this one's
    // place; the dialog then answers that tile, and this one keeps no dialog.
    ControlTileHandover handOver();
    bool handedOver() const { return m_handedOver; }

protected:
    ControlTile(ControlItem item, ControlTileHandover handover, QWidget* parent);
    // Lays the row out as the tile's only content and starts reading.
    void setUp(ValueTile* row, qint64 intervalSeconds);
    // Writes the value; nothing while a write runs.
    QCoro::Task<> write(qint64 value);
    virtual void showValue() = 0;
    // The switch or edit button (none until the row has built it).
    virtual QWidget* control() const = 0;
    // The kind's write dialog; send and cancel go to the item's newest tile.
    virtual ContentDialog* makeDialog(std::function<void(qint64)> send, std::function<void()> cancel) = 0;

    ControlItem m_item;
    std::optional<qint64> m_value;
    ValueTile* m_row = nullptr;

private:
    bool m_writing = false;
    bool m_handedOver = false;
    TileReadCycle* m_cycle = nullptr;
    QPointer<ContentDialog> m_dialog;
    std::shared_ptr<QPointer<ControlTile>> m_owner;
};

// The binary tile: its row's value is a switch, on when the value equals onValue. The switch
// opens the binary write dialog; "Send" writes onValue or offValue.
class BinaryControlTile : public ControlTile {
    Q_OBJECT
public:
    // handover: from the tile of the item before the boards were built again at a new scale (its
    // value shown at once; the tile reads again 100 ms later all the same).
    BinaryControlTile(BinaryControlItem item, qint64 intervalSeconds, double scale, QWidget* parent = nullptr,
                      ControlTileHandover handover = {});

    ToggleSwitch* toggle() const { return m_switch; }
    // Writes onValue (on) or offValue (off); nothing while a write runs.
    QCoro::Task<> send(bool on);

protected:
    void showValue() override;
    QWidget* control() const override { return m_switch; }
    ContentDialog* makeDialog(std::function<void(qint64)> send, std::function<void()> cancel) override;

private:
    BinaryControlItem m_binary;
    ToggleSwitch* m_switch = nullptr;
};

// The value tile: its row shows the value without decimals and, after it, an edit button that
// opens the value write dialog; "Send" writes the entered number.
class ValueControlTile : public ControlTile {
    Q_OBJECT
public:
    ValueControlTile(ValueControlItem item, qint64 intervalSeconds, double scale, QWidget* parent = nullptr,
                     ControlTileHandover handover = {});

    QAbstractButton* editButton() const { return m_edit; }
    QCoro::Task<> send(qint64 value);

protected:
    void showValue() override;
    QWidget* control() const override { return m_edit; }
    ContentDialog* makeDialog(std::function<void(qint64)> send, std::function<void()> cancel) override;

private:
    ValueControlItem m_valueItem;
    QAbstractButton* m_edit = nullptr;
};

// One parameter item of a diagram board: reads like a tile, shows the value as read with the
// board's decimals, and never writes.
class DiagramValueRow : public QWidget {
    Q_OBJECT
public:
    DiagramValueRow(ParamItem item, qint64 intervalSeconds, int fractionDigits, double scale, QWidget* parent = nullptr,
                    std::optional<double> value = std::nullopt);
    ValueTile* row() const { return m_row; }
    TileReadCycle* cycle() const { return m_cycle; }

private:
    ValueTile* m_row;
    TileReadCycle* m_cycle;
};

// The modal write dialogs (not closed by a tap outside): the title, the control, "Cancel" and
// "Send" in this order. "Send" calls onSend, "Cancel" onCancel; the dialog stays open while the
// write runs and is closed by its tile.
ContentDialog* makeBinaryWriteDialog(QWidget* context, const LocalText& title, bool initialOn,
                                     std::function<void(bool)> onSend, std::function<void()> onCancel);
// initial: shown only when within the limits (a read value outside them is never offered, so it
// cannot be written back clamped).
ContentDialog* makeValueWriteDialog(QWidget* context, const LocalText& title, qint64 minValue, qint64 maxValue,
                                    std::optional<qint64> step, std::optional<qint64> initial,
                                    std::function<void(qint64)> onSend, std::function<void()> onCancel);
// Disables the dialog's "Send" (and its control) while a write runs.
void setWriteDialogSending(ContentDialog* dialog, bool sending);

// "Control" in the current language: the dialog title of an item without a name.
LocalText controlTitleText();
