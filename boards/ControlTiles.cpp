/*
 * Shows live device values in rows and lets users write new ones through dialogs. A TileReadCycle
 * polls the device through tileValueAccess() and passes accepted values to its owner, which puts
 * them in a ValueTile row. ControlTile adds writing: its control opens a dialog, the dialog's
 * answer goes to write(), and the outcome is logged, shown as a toast and put in the row. A tile
 * can be replaced while its dialog or write is alive, so those callbacks find the current tile
 * through a shared owner cell, not through a captured this. Code that resumes after a co_await
 * must check that its object still exists before touching members.
 */
#include "boards/ControlTiles.h"

#include "boards/BoardStyles.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"
#include "core/service/ApiError.h"
#include "core/service/BackendOperations.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/InputFormatters.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/Toast.h"
#include "shell/ui/TurningWidget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

// ---- Value access ----

namespace {
// Both functions take the item by value, so a running read or write owns its copy and does not
// depend on the tile that asked for it.
TileValueAccess mainServiceAccess() {
    return TileValueAccess{
        [](ParamItem item) -> QCoro::Task<std::optional<double>> { return readControlValue(item); },
        [](ParamItem item, qint64 value) -> QCoro::Task<void> { return writeControlValue(item, value); }};
}

// Up to this size a double holds every whole number exactly; above it neighbours merge, so a
// rounded value could differ from the device's.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

// Null until the configuration is set. Callers here treat null as "item not valid", so nothing is
// read and the row shows "!!!".
const ConfigRepository* repository() { return configRepository.isSet() ? &*configRepository : nullptr; }
}  // namespace

// One access shared by all tiles, returned by reference so that it can be replaced. Read cycles
// and writes fetch it on each use, so a replacement takes effect from the next read or write, also
// for tiles that already exist.
TileValueAccess& tileValueAccess() {
    static TileValueAccess access = mainServiceAccess();
    return access;
}

void resetTileValueAccess() { tileValueAccess() = mainServiceAccess(); }

// Drops NaN, infinities and magnitudes above 2^53; the limit itself still passes. Whatever passes
// here can be rounded and cast to qint64 without overflow.
std::optional<double> acceptedDeviceValue(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || std::fabs(*value) > kExactIntegerLimit) return std::nullopt;
    return value;
}

// Control tiles work in whole numbers: 2.5 becomes 3, -2.5 becomes -3, and 2.4 becomes 2. A value
// that is not accepted gives nullopt, never 0.
std::optional<qint64> roundedDeviceValue(std::optional<double> value) {
    const std::optional<double> accepted = acceptedDeviceValue(value);
    if (!accepted) return std::nullopt;
    return qint64(std::round(*accepted));  // halves away from zero
}

// Serves both as the page's tap menu title and as the dialog title for items without a name.
LocalText controlTitleText() {
    return tr3(QStringLiteral("控制"), QStringLiteral("Điều khiển"), QStringLiteral("Control"));
}

// ---- Progress ring of a row ----

namespace {
// A small turning ring in a square of the given side.
class SmallRing : public TurningWidget {
public:
    SmallRing(int side, QColor color, QWidget* parent) : TurningWidget(parent), m_color(std::move(color)) {
        setObjectName(QStringLiteral("valueTileProgress"));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A side of 16 gives a stroke of 2; small rings keep at least 1.5 so that they stay
        // visible. The pen is centred on its path, so the box is inset by half a stroke to keep
        // the arc inside the widget.
        const double stroke = std::max(1.5, width() / 8.0);
        const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        QPen pen(m_color, stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // drawArc counts in sixteenths of a degree, counter-clockwise. The negated angle makes the
        // ring turn clockwise as turnAngle() grows, and 270 * 16 draws three quarters of a circle.
        const int start = int(-turnAngle() * 16);
        p.drawArc(box, start, 270 * 16);
    }

private:
    QColor m_color;
};

// A spacer as wide as one space in the given style. It is a widget rather than layout spacing so
// that redraw() can hide it together with the part it separates.
QWidget* gapOf(const AppTextStyle& style, QWidget* parent) {
    auto* gap = new QWidget(parent);
    gap->setFixedWidth(std::max(1, int(std::ceil(measureText(QStringLiteral(" "), style).width()))));
    gap->setFixedHeight(1);
    return gap;
}
}  // namespace

// ---- ValueTile ----

ValueTile::ValueTile(ParamItem item, double scale, std::optional<double> value, std::optional<int> fractionDigits,
                     Builder valueBuilder, Builder trailingBuilder, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_scale(scale), m_value(value), m_fractionDigits(fractionDigits) {
    setObjectName(QStringLiteral("valueTile"));
    const AppTheme& theme = appThemeOf(this);
    m_style = scaledItemTextStyle(m_item, theme.darkLabelStyle(), scale);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("valueTileIcon"));
    m_iconGap = gapOf(m_style, this);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("valueTileName"));
    applyTextStyle(m_name, m_style);
    m_name->setText(m_item.name.value_or(QString()));
    m_invalid = new QLabel(QStringLiteral("!!!"), this);
    m_invalid->setObjectName(QStringLiteral("valueTileInvalid"));
    applyTextStyle(m_invalid, m_style.withColor(QColor(198, 40, 40)));
    const double nameHeight = measureText(m_item.name.value_or(QString()), m_style).height();
    // The ring takes three quarters of the name's height, so a name 20 pixels high gets a ring of
    // 15, with 6 as the least. Without a name there is no text to measure against and the side is
    // 16.
    m_ring = new SmallRing(m_item.name && !m_item.name->isEmpty() ? std::max(6, int(std::lround(nameHeight * 0.75))) : 16,
                           theme.palette().accent(), this);
    m_valueGap = gapOf(m_style, this);
    m_valueLabel = new QLabel(this);
    m_valueLabel->setObjectName(QStringLiteral("valueTileValue"));
    applyTextStyle(m_valueLabel, m_style);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_iconGap, 0, Qt::AlignVCenter);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    row->addWidget(m_invalid, 0, Qt::AlignVCenter);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    row->addWidget(m_valueGap, 0, Qt::AlignVCenter);
    row->addWidget(m_valueLabel, 0, Qt::AlignVCenter);
    // A built value view takes the place of the text: valueText() then stays empty and redraw()
    // shows the view instead of the label. The builder runs inside this constructor, so it must
    // not rely on a finished row.
    if (valueBuilder) {
        m_valueView = valueBuilder(m_style, this);
        row->addWidget(m_valueView, 0, Qt::AlignVCenter);
    }
    if (trailingBuilder) {
        m_trailingGap = gapOf(m_style, this);
        m_trailing = trailingBuilder(m_style, this);
        row->addWidget(m_trailingGap, 0, Qt::AlignVCenter);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    // A newly applied configuration can change the validity, unit and icon of the item, so all
    // three are looked up again.
    if (configRepository.isSet())
        connect(configRepository->events(), &ConfigRepositoryEvents::applied, this, &ValueTile::refresh);
    refresh();
}

// Takes over what depends on the configuration and then redraws. The value is left alone, so an
// item that turns invalid and later valid again shows its last value at once.
void ValueTile::refresh() {
    const ConfigRepository* repo = repository();
    m_valid = repo && isParamItemValid(*repo, m_item);
    m_unit = repo ? paramUnitOfItem(*repo, m_item) : std::nullopt;
    std::optional<QPixmap> icon = repo ? buildMonitorIcon(*repo, m_item, appThemeOf(this).darkLabelStyle(), m_scale)
                                       : std::nullopt;
    m_icon->setVisible(icon.has_value());
    m_iconGap->setVisible(icon.has_value());
    if (icon) m_icon->setPixmap(*icon);
    redraw();
}

// Two empty values also compare equal, so repeated reads of an unchanged value cost no redraw.
// Passing nullopt brings the ring back for a valid item.
void ValueTile::setValue(std::optional<double> value) {
    if (value == m_value) return;
    m_value = value;
    redraw();
}

bool ValueTile::showsInvalid() const { return !m_valid; }
bool ValueTile::showsProgress() const { return m_valid && !m_value; }

// A named item with value 21.46, one digit and unit "V" gives "= 21.5 (V)"; without a name the "=
// " is left out. The text is empty while the item is invalid, has no value yet or uses a built
// value view.
QString ValueTile::valueText() const {
    if (!m_valid || !m_value || m_valueView) return QString();
    const bool named = m_item.name && !m_item.name->isEmpty();
    QString text = named ? QStringLiteral("= ") : QString();
    text += QString::number(*m_value, 'f', std::clamp(m_fractionDigits.value_or(0), 0, 15));
    if (m_item.showUnit.value_or(false) && m_unit && !m_unit->isEmpty()) text += QStringLiteral(" (") + *m_unit + u')';
    return text;
}

// Exactly one of three states is visible after the name: "!!!" for an invalid item, the ring for a
// valid one without a value, or the value itself. Validity comes first, so a held value is hidden
// while the item is invalid.
void ValueTile::redraw() {
    const bool named = m_item.name && !m_item.name->isEmpty();
    m_name->setVisible(named);
    m_invalid->setVisible(!m_valid);
    m_ring->setVisible(m_valid && !m_value);
    const bool hasValue = m_valid && m_value.has_value();
    m_valueGap->setVisible(hasValue);
    m_valueLabel->setVisible(hasValue && !m_valueView);
    if (m_valueView) m_valueView->setVisible(hasValue);
    if (hasValue && !m_valueView) {
        const QString text = valueText();
        if (m_valueLabel->text() != text) m_valueLabel->setText(text);
    }
    // The trailing widget depends on validity alone, so an edit button is already there while the
    // first value is still being read.
    if (m_trailing) {
        m_trailingGap->setVisible(m_valid);
        m_trailing->setVisible(m_valid);
    }
}

// ---- Read cycle ----

TileReadCycle::TileReadCycle(ParamItem item, qint64 intervalSeconds, std::function<bool()> isValid,
                             std::function<void(double)> onValue, QObject* parent)
    : QObject(parent),
      m_item(std::move(item)),
      m_interval(std::chrono::seconds(boardReadInterval(intervalSeconds))),
      m_isValid(std::move(isValid)),
      m_onValue(std::move(onValue)) {
    // Single shot, because refresh() arms the next tick only after its read has ended. A slow
    // device therefore stretches the cycle instead of piling up reads.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { refresh(); });
}

// The first read comes after 100 ms rather than after a full interval, and outside the constructor
// of the tile that calls this.
void TileReadCycle::start() { m_timer.start(std::chrono::milliseconds(100)); }

// Does one read and arms the next. A direct call also cancels the waiting tick, so there are not
// two chains of reads. The cycle may be destroyed during the await, which is why self is checked
// before any member is used again.
QCoro::Task<> TileReadCycle::refresh() {
    m_timer.stop();
    if (m_reading) co_return;  // one read at a time; the running one arms the next
    m_reading = true;
    QPointer<TileReadCycle> self(this);
    const quint64 writesBefore = m_writesStarted;
    std::optional<double> value;
    // An invalid item skips the read but still arms the timer below, so reading starts by itself
    // once the item becomes valid.
    if (m_isValid()) {
        try {
            const ParamItem item = m_item;
            value = co_await tileValueAccess().read(item);
        } catch (...) {
            value.reset();  // silent: the shown value stays, the next tick tries again
        }
    }
    if (!self) co_return;
    m_reading = false;
    // A write started meanwhile (or still running) decides what is shown.
    const bool overtaken = m_writesStarted != writesBefore || m_writesEnded != m_writesStarted;
    if (const std::optional<double> accepted = acceptedDeviceValue(value); accepted && !overtaken) m_onValue(*accepted);
    // The callback runs outside code that may delete this cycle, so the check is repeated before
    // the timer is touched.
    if (!self) co_return;
    m_timer.start(m_interval);
}

// ---- Number box ----

WholeNumberBox::WholeNumberBox(qint64 minimum, qint64 maximum, qint64 smallChange, qint64 largeChange,
                               std::optional<qint64> value, QWidget* parent)
    : QAbstractSpinBox(parent),
      m_minimum(minimum),
      m_maximum(maximum),
      m_small(std::max<qint64>(1, smallChange)),
      m_large(std::max<qint64>(1, largeChange)) {
    setObjectName(QStringLiteral("writeValueBox"));
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setNumber(value);
    // textEdited fires only for typing, not for setText(). Changes made in code are therefore
    // silent unless the caller emits numberChanged itself, as moveBy() does.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Q_EMIT numberChanged(number()); });
}

// Empty text, text that is no number and numbers outside the limits all give nullopt. The Send
// button relies on this to know whether there is something to send.
std::optional<qint64> WholeNumberBox::number() const {
    bool ok = false;
    const qint64 v = text().toLongLong(&ok);
    if (!ok || v < m_minimum || v > m_maximum) return std::nullopt;
    return v;
}

// Does not check the limits: a number outside them is shown, but number() then gives nullopt.
void WholeNumberBox::setNumber(std::optional<qint64> value) {
    lineEdit()->setText(value ? QString::number(*value) : QString());
    update();
}

// Text that the formatter lets through but that is not yet a number within the limits is
// Intermediate, so the user can go on typing. Only what the formatter refuses is blocked.
QValidator::State WholeNumberBox::validate(QString& input, int&) const {
    const IntRangeInputFormatter formatter{m_minimum, m_maximum};
    if (!formatter.accepts(input)) return QValidator::Invalid;
    bool ok = false;
    const qint64 v = input.toLongLong(&ok);
    return ok && v >= m_minimum && v <= m_maximum ? QValidator::Acceptable : QValidator::Intermediate;
}

// Without a valid number, a step up starts at the minimum and a step down at the maximum.
// Otherwise the result stops at the limits: 95 plus 10 with a maximum of 100 gives 100. The sum is
// formed in 128 bits, so it cannot overflow even near the ends of qint64.
void WholeNumberBox::moveBy(qint64 delta) {
    const std::optional<qint64> current = number();
    qint64 next;
    if (!current) {
        next = delta > 0 ? m_minimum : m_maximum;
    } else {
        // Saturating, within the limits.
        __int128 wide = __int128(*current) + delta;
        wide = std::clamp<__int128>(wide, m_minimum, m_maximum);
        next = qint64(wide);
    }
    setNumber(next);
    Q_EMIT numberChanged(number());
}

void WholeNumberBox::stepBy(int steps) { moveBy(qint64(steps) * m_small); }

void WholeNumberBox::keyPressEvent(QKeyEvent* event) {
    // Handled here because the base class turns a page key into ten single steps. With a small
    // change of 5 and a large change of 10 that would move by 50 instead of 10.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        moveBy(event->key() == Qt::Key_PageUp ? m_large : -m_large);
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

QRect WholeNumberBox::spinButtonRect(bool up) const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, this);
}

// The base class draws the box first and the arrows go on top, inside the button areas the style
// reports. An arrow gets the disabled colour when the box is disabled or stepEnabled() rules out
// its direction.
void WholeNumberBox::paintEvent(QPaintEvent* event) {
    QAbstractSpinBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const StepEnabled enabled = stepEnabled();
    for (const bool up : {true, false}) {
        const QRectF button = spinButtonRect(up);
        if (button.isEmpty()) continue;
        const bool active = isEnabled() && enabled.testFlag(up ? StepUpEnabled : StepDownEnabled);
        p.setBrush(palette().color(active ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        // A small triangle in the middle of the button, pointing up or down.
        const double half = std::min(button.width(), button.height() * 2) * 0.22;
        const QPointF c = button.center();
        // y grows downwards, so a negative tip puts the point above the centre and the base below
        // it. A button of 16 by 10 gives half = 3.52, a triangle about 7 wide and 3.5 high.
        const double tip = up ? -half / 2 : half / 2;
        p.drawPolygon(QPolygonF{QPointF(c.x() - half, c.y() - tip), QPointF(c.x() + half, c.y() - tip), QPointF(c.x(), c.y() + tip)});
    }
}

// With no valid number both directions stay open, since moveBy() can start from either limit.
// Limits the wrong way round allow no step at all.
QAbstractSpinBox::StepEnabled WholeNumberBox::stepEnabled() const {
    if (m_minimum > m_maximum) return StepNone;
    const std::optional<qint64> current = number();
    if (!current) return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (*current < m_maximum) enabled |= StepUpEnabled;
    if (*current > m_minimum) enabled |= StepDownEnabled;
    return enabled;
}

// ---- Write dialogs ----

namespace {
LocalText sendText() { return tr3(QStringLiteral("發送"), QStringLiteral("Gửi"), QStringLiteral("Send")); }
LocalText cancelText() { return tr3(QStringLiteral("取消"), QStringLiteral("Hủy"), QStringLiteral("Cancel")); }

// The frame both dialogs share; gives the "Send" button.
QPushButton* frameWriteDialog(ContentDialog* dialog, const LocalText& title, QWidget* control,
                              std::function<void()> onSend, std::function<void()> onCancel) {
    // Escape must not close the dialog directly; it goes through the Cancel button below, so
    // onCancel runs either way. Neither button closes the dialog here: that is left to the
    // callbacks.
    dialog->setDismissible(false);
    dialog->setEscapeCloses(false);
    dialog->setTitle(title);
    dialog->body()->addWidget(control);
    const AppTheme& theme = appThemeOf(dialog);
    auto* cancel = new QPushButton(dialog->card());
    cancel->setObjectName(QStringLiteral("writeCancel"));
    setLocalText(cancel, cancelText());
    cancel->setFont(theme.darkLabelStyle().font());
    auto* send = new PrimaryButton(sendText(), std::nullopt, std::move(onSend), dialog->card());
    send->setObjectName(QStringLiteral("writeSend"));
    for (QPushButton* b : {cancel, static_cast<QPushButton*>(send)}) {
        b->setMinimumWidth(96);
        dialog->actions()->addWidget(b);
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    // Enter sends, Escape cancels, whichever control has the focus.
    dialog->setPrimaryButton(send);
    dialog->setEscapeButton(cancel);
    return send;
}

QPushButton* sendButtonOf(ContentDialog* dialog) {
    return dialog ? dialog->findChild<QPushButton*>(QStringLiteral("writeSend")) : nullptr;
}
}  // namespace

// onSend gets the switch position at the moment of sending, not initialOn. The caller maps it to
// the device's on and off values.
ContentDialog* makeBinaryWriteDialog(QWidget* context, const LocalText& title, bool initialOn,
                                     std::function<void(bool)> onSend, std::function<void()> onCancel) {
    auto* dialog = new ContentDialog(context);
    dialog->setObjectName(QStringLiteral("binaryWriteDialog"));
    auto* holder = new QWidget(dialog->card());
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 8, 0, 8);
    auto* toggle = new ToggleSwitch(holder);
    toggle->setObjectName(QStringLiteral("writeSwitch"));
    toggle->setChecked(initialOn);
    toggle->setFixedSize(48, 24);
    line->addWidget(toggle);
    line->addStretch(1);
    frameWriteDialog(
        dialog, title, holder,
        [toggle, onSend = std::move(onSend)] {
            if (onSend) onSend(toggle->isChecked());
        },
        std::move(onCancel));
    return dialog;
}

// An initial value outside the limits is dropped, so the box starts empty and Send stays disabled
// until a number within them is entered. The step falls back to 1, and page keys move by 10.
ContentDialog* makeValueWriteDialog(QWidget* context, const LocalText& title, qint64 minValue, qint64 maxValue,
                                    std::optional<qint64> step, std::optional<qint64> initial,
                                    std::function<void(qint64)> onSend, std::function<void()> onCancel) {
    auto* dialog = new ContentDialog(context);
    dialog->setObjectName(QStringLiteral("valueWriteDialog"));
    if (initial && (*initial < minValue || *initial > maxValue)) initial.reset();
    auto* box = new WholeNumberBox(minValue, maxValue, step.value_or(1), 10, initial, dialog->card());
    box->setFont(appThemeOf(dialog).darkLabelStyle().font());
    QPushButton* send = frameWriteDialog(
        dialog, title, box,
        [box, onSend = std::move(onSend)] {
            // The number is checked again at sending, so nothing goes out if the box holds no
            // valid number, whatever state the button is in.
            if (const std::optional<qint64> value = box->number(); value && onSend) onSend(*value);
        },
        std::move(onCancel));
    send->setEnabled(box->number().has_value());
    QObject::connect(box, &WholeNumberBox::numberChanged, send, [send, dialog](std::optional<qint64> value) {
        // The writeSending property keeps a change in the box from enabling Send while a write is
        // running.
        send->setEnabled(value.has_value() && !dialog->property("writeSending").toBool());
    });
    return dialog;
}

// Accepts null, because a write can start without a dialog. When sending ends, a value dialog
// enables Send only if its box holds a valid number; the binary dialog has no box and always
// enables it.
void setWriteDialogSending(ContentDialog* dialog, bool sending) {
    if (!dialog) return;
    dialog->setProperty("writeSending", sending);
    QPushButton* send = sendButtonOf(dialog);
    if (auto* box = dialog->findChild<WholeNumberBox*>()) {
        box->setEnabled(!sending);
        if (send) send->setEnabled(!sending && box->number().has_value());
    } else if (send) {
        send->setEnabled(!sending);
    }
    if (auto* toggle = dialog->findChild<ToggleSwitch*>(QStringLiteral("writeSwitch"))) toggle->setEnabled(!sending);
}

// ---- Writes ----

namespace {
QString writeLogLine(const ParamItem& item, qint64 value, const QString& result) {
    return QStringLiteral("Value write: device ") + QString::number(item.deviceId) + QStringLiteral(", param ") +
           item.param + QStringLiteral(", value ") + QString::number(value) + QStringLiteral(": ") + result;
}

// How a write ended: no failure when the device took the value.
struct WriteOutcome {
    std::exception_ptr failure;
};

// Writes the value and logs it. The caller's views may be gone on return.
QCoro::Task<WriteOutcome> writeAndLog(ParamItem item, qint64 value) {
    std::exception_ptr failure;
    try {
        co_await tileValueAccess().write(item, value);
    } catch (...) {
        failure = std::current_exception();
    }
    writeLog(writeLogLine(item, value, failure ? failureText(failure) : QStringLiteral("ok")));
    co_return WriteOutcome{failure};
}

void reportWrite(QWidget* tile, const std::exception_ptr& failure) {
    if (!failure) {
        showSuccessToast(tile);
        return;
    }
    showToast(tile, describeFailure(failure).user, MessageType::error);
}

bool isControlValid(const ControlItem& item) {
    const ConfigRepository* repo = repository();
    return repo && isControlItemValid(*repo, item);
}

// Only a missing name falls back to the general title; a name that is present but empty is used as
// it is.
LocalText titleOf(const ParamItem& item) {
    return item.name ? LocalText(*item.name) : controlTitleText();
}
}  // namespace

// ---- ControlTile ----

ControlTile::ControlTile(ControlItem item, ControlTileHandover handover, QWidget* parent)
    : QWidget(parent),
      m_item(std::move(item)),
      m_value(handover.value),
      m_writing(handover.writing),
      m_dialog(handover.dialog),
      m_owner(handover.owner ? std::move(handover.owner) : std::make_shared<QPointer<ControlTile>>()) {
    *m_owner = this;
}

// An open dialog goes with its tile. After handOver() the pointer is null, so the dialog lives on
// with the new tile.
ControlTile::~ControlTile() {
    if (m_dialog) delete m_dialog.data();
}

// Called at the end of the derived constructors, not from the base one: showValue() and control()
// need the derived tile and its widgets to exist.
void ControlTile::setUp(ValueTile* row, qint64 intervalSeconds) {
    m_row = row;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(row);
    const ControlItem asControl = m_item;
    m_cycle = new TileReadCycle(
        paramItemOf(m_item), intervalSeconds, [asControl] { return isControlValid(asControl); },
        [this](double read) {
            m_value = roundedDeviceValue(read);
            showValue();
        },
        this);
    if (m_writing) {
        // A write handed over runs on: reads that start before it ends are dropped.
        m_cycle->writeStarted();
        if (QWidget* c = control()) c->setEnabled(false);
    }
    showValue();
    m_cycle->start();
}

// Gives away the dialog, the owner cell and the write state, and marks the tile so that a later
// rebuild does not pick it as a source again. The new tile must be built from the result for the
// callbacks to reach it.
ControlTileHandover ControlTile::handOver() {
    ControlTileHandover handover{m_value, m_dialog, m_owner, m_writing};
    m_dialog = nullptr;
    m_handedOver = true;
    return handover;
}

// At most one dialog per tile: if one is open it is returned, and while a write runs without a
// dialog the result is null.
ContentDialog* ControlTile::openDialog() {
    if (m_writing || m_dialog) return m_dialog;
    const std::shared_ptr<QPointer<ControlTile>> owner = m_owner;
    m_dialog = makeDialog(
        [owner](qint64 value) {
            if (ControlTile* tile = *owner) tile->write(value);
        },
        [owner] {
            if (ControlTile* tile = *owner; tile && tile->m_dialog) tile->m_dialog->close();
        });
    // The dialog deletes itself on closing, which clears the guarded m_dialog and lets the next
    // click open a new one.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->open();
    return m_dialog;
}

// One write at a time; a second call during a write returns without doing anything. After the
// await this tile may be gone, so only the local copies and the tile found through the owner cell
// are used.
QCoro::Task<> ControlTile::write(qint64 value) {
    if (m_writing) co_return;
    m_writing = true;
    // The tile may be built again while the write runs: its end goes to the item's newest tile.
    const std::shared_ptr<QPointer<ControlTile>> owner = m_owner;
    m_cycle->writeStarted();
    if (QWidget* c = control()) c->setEnabled(false);
    setWriteDialogSending(m_dialog, true);
    const ParamItem item = paramItemOf(m_item);
    const WriteOutcome outcome = co_await writeAndLog(item, value);
    const std::exception_ptr failure = outcome.failure;
    ControlTile* tile = *owner;
    // Empty when no tile took over, for example after the page closed or the item changed. The
    // write is already logged, and there is nothing left to update.
    if (!tile) co_return;
    tile->m_writing = false;
    tile->m_cycle->writeEnded();
    if (QWidget* c = tile->control()) c->setEnabled(true);
    // A successful write shows its value at once without waiting for the next read; after a
    // failure the former value stays. The dialog closes in both cases, and the toast tells which
    // it was.
    if (!failure) {
        tile->m_value = value;
        tile->showValue();
    }
    reportWrite(tile, failure);
    if (tile->m_dialog) tile->m_dialog->close();
}

// ---- BinaryControlTile ----

BinaryControlTile::BinaryControlTile(BinaryControlItem item, qint64 intervalSeconds, double scale, QWidget* parent,
                                     ControlTileHandover handover)
    : ControlTile(item, std::move(handover), parent), m_binary(std::move(item)) {
    setObjectName(QStringLiteral("binaryControlTile"));
    auto* row = new ValueTile(
        m_binary, scale, std::nullopt, 0,
        [this](const AppTextStyle& style, QWidget* where) -> QWidget* {
            auto* toggle = new TileSwitch(where);
            // The switch follows the height of a digit and is twice as wide as high: a height of
            // 20 gives 36 by 18, and 12 is the least height.
            const int height = std::max(12, int(std::lround(measureText(QStringLiteral("0"), style).height() * 0.9)));
            toggle->setFixedSize(2 * height, height);
            connect(toggle, &QAbstractButton::clicked, this, [this] { openDialog(); });
            m_switch = toggle;
            return toggle;
        },
        {}, this);
    setUp(row, intervalSeconds);
}

void BinaryControlTile::showValue() {
    m_row->setValue(m_value ? std::optional<double>(double(*m_value)) : std::nullopt);
    // Only the exact onValue shows as on. With on = 1 and off = 0, a device value of 2 shows as
    // off, as does a missing value.
    if (m_switch) m_switch->setChecked(m_value && *m_value == m_binary.onValue);
}

ContentDialog* BinaryControlTile::makeDialog(std::function<void(qint64)> send, std::function<void()> cancel) {
    const qint64 on = m_binary.onValue;
    const qint64 off = m_binary.offValue;
    return makeBinaryWriteDialog(
        this, titleOf(m_binary), m_switch && m_switch->isChecked(),
        [send = std::move(send), on, off](bool switchedOn) { send(switchedOn ? on : off); }, std::move(cancel));
}

// Writes directly, without a dialog; the same path through write() applies, including its refusal
// while another write runs.
QCoro::Task<> BinaryControlTile::send(bool on) { return write(on ? m_binary.onValue : m_binary.offValue); }

// ---- ValueControlTile ----

ValueControlTile::ValueControlTile(ValueControlItem item, qint64 intervalSeconds, double scale, QWidget* parent,
                                   ControlTileHandover handover)
    : ControlTile(item, std::move(handover), parent), m_valueItem(std::move(item)) {
    setObjectName(QStringLiteral("valueControlTile"));
    auto* row = new ValueTile(
        m_valueItem, scale, std::nullopt, 0, {},
        [this](const AppTextStyle& style, QWidget* where) -> QWidget* {
            const int size = std::max(8, int(std::lround(style.size)));
            // The button goes in as the trailing widget, so the value itself stays plain text,
            // shown without decimals because control values are whole numbers.
            m_edit = new IconButton(Glyph::edit, size, style.color, [this] { openDialog(); }, where);
            m_edit->setObjectName(QStringLiteral("controlEdit"));
            return m_edit;
        },
        this);
    setUp(row, intervalSeconds);
}

void ValueControlTile::showValue() { m_row->setValue(m_value ? std::optional<double>(double(*m_value)) : std::nullopt); }

ContentDialog* ValueControlTile::makeDialog(std::function<void(qint64)> send, std::function<void()> cancel) {
    // The last known value is the starting number. If none has been read yet, or it lies outside
    // the item's limits, the box opens empty.
    return makeValueWriteDialog(this, titleOf(m_valueItem), m_valueItem.minValue, m_valueItem.maxValue, m_valueItem.step,
                                m_value, std::move(send), std::move(cancel));
}

QCoro::Task<> ValueControlTile::send(qint64 value) { return write(value); }

// ---- DiagramValueRow ----

DiagramValueRow::DiagramValueRow(ParamItem item, qint64 intervalSeconds, int fractionDigits, double scale,
                                 QWidget* parent, std::optional<double> value)
    : QWidget(parent) {
    setObjectName(QStringLiteral("diagramValueRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A given value is shown from the start; without one the ring turns until the first read
    // succeeds.
    m_row = new ValueTile(item, scale, value, fractionDigits, {}, {}, this);
    column->addWidget(m_row);
    m_cycle = new TileReadCycle(
        item, intervalSeconds,
        [item] {
            const ConfigRepository* repo = repository();
            return repo && isParamItemValid(*repo, item);
        },
        [this](double read) { m_row->setValue(read); }, this);
    m_cycle->start();
}
