/*
 * Builds the form fields whose value is picked rather than plainly typed: option lists, dates and
 * times, and colours. The picking happens in a flyout under the field, in a dialog awaited as a
 * coroutine, or in the date box itself. The date and colour fields keep their value and report a
 * change through the callback they were given. The date box carries the most state, because Qt's
 * editor has no empty state of its own: m_value says whether there is a value, m_blank is the date
 * that shows as empty, and the typing flags decide what leaving the box means.
 */
#include "shell/ui/PickerFields.h"

#include "core/app/Localization.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

// A popup window closes on a press outside it, and WA_DeleteOnClose then deletes it together with
// the content the layout has adopted, so a pointer to either is valid only while the flyout is
// open. As a child of the anchor it also goes when the anchor is deleted.
Flyout::Flyout(QWidget* anchor, QWidget* content, int padding, int maxHeight)
    : QFrame(anchor, Qt::Popup), m_anchor(anchor) {
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("kvPopup", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    if (maxHeight > 0) setMaximumHeight(maxHeight);
}

void Flyout::popUp() {
    adjustSize();
    move(m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 4)));
    show();
}

void Flyout::popUpCentred() {
    // This has to come first, since the final width goes into the position: a 200 px flyout under
    // a 64 px anchor starts at (64 - 200) / 2 = -68, so it sticks out equally on both sides.
    adjustSize();
    move(m_anchor->mapToGlobal(QPoint((m_anchor->width() - width()) / 2, m_anchor->height() + 4)));
    show();
}

namespace {
// The field's face: the value's label, or an empty box.
class PickerBox : public QAbstractButton {
public:
    explicit PickerBox(QWidget* parent) : QAbstractButton(parent) {
        setMinimumHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        ContentDialog::markAsInput(this);
    }
    QSize sizeHint() const override { return QSize(160, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = appThemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocus() ? theme.palette().accent() : theme.palette().borderGrey(), 1));
        p.setBrush(isEnabled() ? theme.palette().white() : theme.palette().veryLightGrey());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};
}  // namespace

PickerFieldBase::PickerFieldBase(const LocalText& label, bool required, bool enabled, std::function<void()> onClear,
                                 QWidget* parent)
    : FormField(parent), m_enabled(enabled) {
    const AppTheme& theme = appThemeOf(this);
    m_box = new PickerBox(this);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(8, 0, 4, 0);
    m_text = new ElidedLabel(m_box, m_box);  // the face shows the whole text as its tooltip
    applyTextStyle(m_text, theme.darkBodyStyle());
    // Mouse events on the text pass to the box under it, so a press there still clicks the field.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1);
    if (onClear) {
        m_clear = new IconButton(Glyph::remove, 16, theme.palette().danger(), std::move(onClear), m_box);
        row->addWidget(m_clear);
    }
    m_box->setEnabled(enabled);
    setUpFrame(label, m_box, required);
    connect(m_box, &QAbstractButton::clicked, this, [this] {
        if (m_enabled) runPicker();
    });
}

OptionTextStyle optionTextStyleOf(const AppTextStyle& style) {
    return OptionTextStyle{style.size, style.weight, style.italic, style.color};
}

// Sets the style anew for each value and goes back to the body style when the value brings none,
// so a former value's style does not linger. Size and weight are taken as given, but an invalid
// colour keeps the body colour.
void PickerFieldBase::showValue(const LocalText& text, bool hasValue, const std::optional<OptionTextStyle>& style) {
    const AppTheme& theme = appThemeOf(this);
    if (style) {
        AppTextStyle shown = theme.darkBodyStyle();
        shown.size = style->size;
        shown.weight = style->weight;
        if (style->color.isValid()) shown.color = style->color;
        applyTextStyle(m_text, shown);
        QFont font = m_text->font();
        font.setItalic(style->italic);
        m_text->setFont(font);
    } else {
        applyTextStyle(m_text, theme.darkBodyStyle());
    }
    // Binding again under the same key replaces the former value's text, so a later language
    // change does not bring it back.
    setLocalText(m_text, text);
    if (m_clear) m_clear->setVisible(m_enabled && hasValue);
}

QString PickerFieldBase::shownText() const { return m_text->text(); }

// ---- multi-select ----

class MultiSelectDialog : public ContentDialog {
public:
    // m_selected, a sorted list of distinct option indexes, is the one source for what is ticked;
    // the click handlers change it and sync() writes it to the boxes.
    MultiSelectDialog(QWidget* context, const LocalText& title, const QList<LocalText>& labels, const QList<int>& selected,
                      const LocalText& cancelText, const LocalText& confirmText)
        : ContentDialog(context) {
        setTitle(title);
        setDismissible(false);
        // Bad and repeated indexes are dropped: with 4 labels {3, 1, 3, 9} becomes {1, 3}. A
        // repeat would make the list longer than the number of ticked boxes, and the comparison of
        // sizes that finds "all ticked" would go wrong.
        for (int i : selected)
            if (i >= 0 && i < labels.size() && !m_selected.contains(i)) m_selected << i;
        std::sort(m_selected.begin(), m_selected.end());

        const AppTheme& theme = appThemeOf(this);
        m_all = new QCheckBox(card());
        setLocalText(m_all, tr3(QStringLiteral("全部"), QStringLiteral("Tất cả"), QStringLiteral("All")));
        m_all->setObjectName(QStringLiteral("kvSelectAll"));
        m_all->setFont(theme.darkLabelStyle().font());
        m_all->setTristate(true);
        body()->addWidget(m_all);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 4, 0, 0);
        for (int i = 0; i < labels.size(); ++i) {
            auto* box = new QCheckBox(list);
            setLocalText(box, labels[i]);
            box->setFont(theme.darkBodyStyle().font());
            column->addWidget(box);
            m_boxes << box;
            // clicked fires for the user only, while toggled would also fire for the setChecked
            // calls in sync() and run this handler again from there.
            connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
                if (on && !m_selected.contains(i)) m_selected << i;
                if (!on) m_selected.removeAll(i);
                std::sort(m_selected.begin(), m_selected.end());
                sync();
            });
        }
        column->addStretch(1);
        auto* scroll = new QScrollArea(card());
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        body()->addWidget(scroll, 1);
        // The click has already changed the box's own state, so the decision is taken from
        // m_selected: of 3 options {0} becomes {0, 1, 2}, and the next click gives an empty list.
        connect(m_all, &QCheckBox::clicked, this, [this] {
            // From empty or partly ticked, select all; from all, clear.
            const bool all = m_selected.size() == m_boxes.size() && !m_boxes.isEmpty();
            m_selected.clear();
            if (!all)
                for (int i = 0; i < m_boxes.size(); ++i) m_selected << i;
            sync();
        });
        auto* cancel = new QPushButton(card());
        setLocalText(cancel, cancelText);
        cancel->setObjectName(QStringLiteral("kvCancel"));
        auto* confirm = new PrimaryButton(confirmText, std::nullopt, {}, card());
        confirm->setObjectName(QStringLiteral("kvConfirm"));
        confirm->setDefault(true);  // Enter confirms the selection
        cancel->setFixedHeight(32);
        actions()->addWidget(cancel);
        actions()->addWidget(confirm);
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(confirm, &QPushButton::clicked, this, [this] {
            // Set before accept() so that the awaiting code can tell this button from the other
            // ways the dialog ends.
            m_confirmed = true;
            accept();
        });
        sync();
    }
    bool confirmed() const { return m_confirmed; }
    QList<int> selection() const { return m_selected; }

private:
    void sync() {
        for (int i = 0; i < m_boxes.size(); ++i) m_boxes[i]->setChecked(m_selected.contains(i));
        // An empty selection is tested first, so a dialog without options shows an unticked box
        // although both sizes are 0.
        m_all->setCheckState(m_selected.isEmpty() ? Qt::Unchecked
                             : m_selected.size() == m_boxes.size() ? Qt::Checked
                                                                   : Qt::PartiallyChecked);
    }

    QCheckBox* m_all;
    QList<QCheckBox*> m_boxes;
    QList<int> m_selected;
    bool m_confirmed = false;
};

// The arguments are taken by value because the coroutine goes on after the caller's temporaries
// are gone. A missing result means not confirmed; an empty list means confirmed with nothing
// ticked, so the caller must keep the two apart.
QCoro::Task<std::optional<QList<int>>> runMultiSelectDialog(QWidget* context, LocalText title,
                                                            QList<LocalText> labels, QList<int> selected,
                                                            LocalText cancelText, LocalText confirmText) {
    // The dialog can be destroyed while the coroutine waits; QPointer then turns null and the
    // function ends without touching it.
    QPointer<MultiSelectDialog> dialog = new MultiSelectDialog(context, title, labels, selected, cancelText, confirmText);
    co_await execDialog(dialog);
    if (!dialog || dialog->isBeingDestroyed()) co_return std::nullopt;
    std::optional<QList<int>> result;
    if (dialog->confirmed()) result = dialog->selection();
    dialog->deleteLater();
    co_return result;
}

LocalText multiSelectConfirmText(const LocalText& confirmText) {
    if (!confirmText.isEmpty()) return confirmText;
    return tr3(QStringLiteral("完成"), QStringLiteral("Hoàn thành"), QStringLiteral("Done"));
}

MultiSelectField* multiSelectField(const LocalText& cancelText, const QStringList& selected, bool required,
                                   const LocalText& label, const QStringList& options,
                                   std::function<void(const QStringList&)> onChanged,
                                   std::function<bool(const QStringList&)> check, const LocalText& message,
                                   const LocalText& confirmText, bool enabled) {
    QList<SelectOption<QString>> texts;
    for (const QString& t : options) texts << SelectOption<QString>{t, [t](const KVLocalizations&) { return t; }};
    return multiSelectOptionField<QString>(cancelText, texts, selected, required, label, std::move(onChanged),
                                           std::move(check), message, confirmText, enabled);
}

// ---- date and time ----

namespace {
// A date-time editor whose minute section steps by the minute step.
class SteppedDateTimeEdit : public QDateTimeEdit {
public:
    // A step below 1 counts as 1, since 0 would stop the minutes and a negative one would turn the
    // direction round.
    SteppedDateTimeEdit(int minuteStep, QWidget* parent) : QDateTimeEdit(parent), m_step(qMax(1, minuteStep)) {}
    void stepBy(int steps) override {
        // The step is added, not rounded to: with a step of 5 one step up from 10:07 gives 10:12.
        // Other sections keep steps of one.
        if (currentSection() == MinuteSection) steps *= m_step;
        QDateTimeEdit::stepBy(steps);
    }

protected:
    // With its calendar the box is hit-tested as a combo box, and the combo box's frame shares
    // its sub-control value with the spin box's up button: a press on the padding beside the
    // text would step the value up. Anywhere but the drop-down it puts the cursor in the text.
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        QLineEdit* text = lineEdit();
        if (calendarPopup() && event->button() == Qt::LeftButton && !text->geometry().contains(at)) {
            QStyleOptionComboBox option;
            option.initFrom(this);
            option.editable = true;
            option.subControls = QStyle::SC_All;
            // A press on the arrow falls through to the base class, which opens the calendar.
            if (style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, this) != QStyle::SC_ComboBoxArrow) {
                event->accept();
                setFocus(Qt::MouseFocusReason);
                const QRect field = text->geometry();
                // Moves the press to the nearest column of the text and into its coordinates: with
                // a field from x 8 to 120 a press at 3 gives 0 and one at 130 gives 112. The
                // middle height keeps the point on the line of text.
                const QPoint inside(std::clamp(at.x(), field.left(), field.right()) - field.left(), field.height() / 2);
                text->setCursorPosition(text->cursorPositionAt(inside));
                return;
            }
        }
        QDateTimeEdit::mousePressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        QDateTimeEdit::paintEvent(event);
        if (!calendarPopup()) return;
        QPainter p(this);
        const QColor color = isEnabled() ? appThemeOf(this).palette().grey() : appThemeOf(this).palette().borderGrey();
        p.drawPixmap(QRect(width() - 26, (height() - 16) / 2, 16, 16),
                     iconPixmap(Glyph::calendar, 16, color, devicePixelRatioF()));
    }

private:
    int m_step;
};

// Monday is 1.
Tr3Text weekdayName(int day) {
    static const char* const names[7][3] = {
        {"星期一", "Thứ Hai", "Monday"},   {"星期二", "Thứ Ba", "Tuesday"},   {"星期三", "Thứ Tư", "Wednesday"},
        {"星期四", "Thứ Năm", "Thursday"}, {"星期五", "Thứ Sáu", "Friday"},   {"星期六", "Thứ Bảy", "Saturday"},
        {"星期日", "Chủ Nhật", "Sunday"}};
    // Clamping keeps the index in the table: 0 gives the first row and 9 the last. The columns
    // stand in the argument order of tr3.
    const auto& n = names[std::clamp(day, 1, 7) - 1];
    return tr3(QString::fromUtf8(n[0]), QString::fromUtf8(n[1]), QString::fromUtf8(n[2]));
}

// Joins only the parts asked for, so no stray separator is left: year and month give "yyyy-MM",
// and a dateTime with the three date parts and the hour gives "yyyy-MM-dd HH". The date kind
// ignores the time parts and the time kind the date parts. In Qt's format MM is the month and mm
// the minutes.
QString displayFormat(SmartPickerType kind, int parts) {
    QStringList date;
    if (parts & DateTimeField::year) date << QStringLiteral("yyyy");
    if (parts & DateTimeField::month) date << QStringLiteral("MM");
    if (parts & DateTimeField::day) date << QStringLiteral("dd");
    QStringList time;
    if (parts & DateTimeField::hour) time << QStringLiteral("HH");
    if (parts & DateTimeField::minute) time << QStringLiteral("mm");
    const QString d = date.join(u'-'), t = time.join(u':');
    switch (kind) {
    case SmartPickerType::date: return d;
    case SmartPickerType::time: return t;
    case SmartPickerType::dateTime:
    case SmartPickerType::week: return d.isEmpty() ? t : t.isEmpty() ? d : d + u' ' + t;
    }
    return d;
}
}  // namespace

DateTimeField::DateTimeField(const LocalText& label, std::optional<QDateTime> value,
                             std::function<void(const QDateTime&)> onChanged, Options options, QWidget* parent)
    : FormField(parent), m_value(std::move(value)), m_onChanged(std::move(onChanged)) {
    const AppTheme& theme = appThemeOf(this);
    const QDateTime start = m_value.value_or(QDateTime(QDate::currentDate(), QTime(0, 0)));
    if (options.kind == SmartPickerType::week) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        QList<int> days{1, 2, 3, 4, 5, 6, 7};
        auto* time = new SteppedDateTimeEdit(options.minuteStep, row);
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        time->setTime(start.time());
        // A week value is a day in a reference week: day d is stored as weekReference() plus d - 1
        // days, so Wednesday, 3, is two days on. When a value is read in, only its day of the week
        // and its time count.
        auto* weekday = new EnumComboBox<int>(
            days, m_value ? std::optional<int>(start.date().dayOfWeek()) : std::nullopt,
            [](const int& d) { return weekdayName(d).text(); },
            [this, time](const int& d) { pick(QDateTime(weekReference().addDays(d - 1), time->time())); }, std::nullopt, row);
        if (!m_value) setHint(time, true);
        connect(time, &QDateTimeEdit::timeChanged, this, [this, weekday, time](QTime t) {
            setHint(time, false);
            // Without a weekday there is no value yet; the time waits for the day.
            if (const std::optional<int> d = weekday->value()) pick(QDateTime(weekReference().addDays(*d - 1), t));
        });
        layout->addWidget(weekday, 1);
        layout->addWidget(time, 1);
        m_editor = row;
    } else {
        auto* edit = new SteppedDateTimeEdit(options.minuteStep, this);
        edit->setDisplayFormat(displayFormat(options.kind, options.partsShown));
        edit->setCalendarPopup(options.kind != SmartPickerType::time);
        // The limits are set first because setDateTime and showBlank work within them, and the
        // pick handler is connected after both so that filling the box reports nothing.
        if (options.earliestDate) edit->setMinimumDate(*options.earliestDate);
        if (options.latestDate) edit->setMaximumDate(*options.latestDate);
        edit->setDateTime(start);
        // A date box can spare a day to mean empty, but in a time box each time of the day is a
        // real choice, so that one uses the hint instead.
        if (!m_value && options.kind != SmartPickerType::time) showBlank(edit);
        // A time box without a value shows its midnight as a hint until something is picked.
        if (!m_value && options.kind == SmartPickerType::time) setHint(edit, true);
        edit->installEventFilter(this);
        edit->setFont(theme.darkBodyStyle().font());
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dt) {
            if (m_blank && dt == m_blank) return;  // back on the blank day: still no value
            pick(dt);
        });
        if (QCalendarWidget* calendar = edit->calendarPopup() ? edit->calendarWidget() : nullptr) {
            // A day chosen in the calendar is a pick even when it is the day the box shows
            // already (today, highlighted, over an empty box): the box's own signal stays
            // silent then. The box's handler runs first, so a changed day is picked once.
            auto chosen = [this, edit](QDate date) {
                if (!date.isValid()) return;
                const QDateTime dt(date, edit->time());
                // clicked and activated can both arrive for one choice, after the box's own
                // signal; comparing with m_value keeps the same choice from being reported again.
                if (!m_value || *m_value != dt) pick(dt);
            };
            connect(calendar, &QCalendarWidget::clicked, this, chosen);
            connect(calendar, &QCalendarWidget::activated, this, chosen);
        }
        m_editor = edit;
    }
    m_editor->setEnabled(options.enabled);
    setUpFrame(label, m_editor, options.required);
    // The check reads m_value when it runs, so it judges the current value and receives an empty
    // optional when there is none.
    if (options.check) setCurrentCheck([this, check = options.check] { return check(m_value); });
    setMessage(options.message);
}

void DateTimeField::showBlank(QDateTimeEdit* edit) {
    // The day before the first selectable one stands for "no value" and shows as an empty box;
    // the calendar still opens on the current month.
    const QDate first = edit->minimumDate();
    m_blank = QDateTime(first.addDays(-1), QTime(0, 0));
    // The minimum has to go down first, or setDateTime would be pulled up to the first selectable
    // day. With an earliest date of 1 March the blank is the last day of February at 00:00.
    edit->setMinimumDateTime(*m_blank);
    // Qt shows the special text while the box holds its minimum. It is a space because an empty
    // string turns the feature off.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDateTime(*m_blank);
    if (QCalendarWidget* calendar = edit->calendarWidget()) {
        const QDate today = QDate::currentDate();
        calendar->setCurrentPage(today.year(), today.month());
        connect(edit, &QDateTimeEdit::dateTimeChanged, calendar, [this, calendar](const QDateTime& dt) {
            if (dt != m_blank) return;
            const QDate today = QDate::currentDate();
            calendar->setCurrentPage(today.year(), today.month());
        });
    }
}

namespace {
LocalText incompleteDateText() {
    return tr3(QStringLiteral("日期不完整"), QStringLiteral("Ngày chưa đầy đủ"), QStringLiteral("Incomplete date"));
}
}  // namespace

// Style rules that depend on a property are looked up when the widget is polished, so a changed
// property needs a new polish to show. The early return spares this work when the hint stays as it
// is.
void DateTimeField::setHint(QDateTimeEdit* edit, bool hint) {
    if (edit->property("kvHint").toBool() == hint) return;
    edit->setProperty("kvHint", hint);
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
    edit->update();
}

// Follows one visit to a date box: focus in may put a date into the empty box to type over, keys
// record that the user typed, and focus out decides between a pick, a message and the empty box.
// The result comes from the base class, so nothing is swallowed here.
bool DateTimeField::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QDateTimeEdit*>(watched);
    // In the week kind m_editor is the row and not a date-time edit, so nothing below applies to
    // it.
    if (!edit || edit != m_editor) return FormField::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Opening and closing the calendar moves the focus with PopupFocusReason. That is no real
    // visit, so it must not fill the box, empty it or reset the flags.
    const bool popupFocus = (type == QEvent::FocusIn || type == QEvent::FocusOut) &&
                            static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
    if (type == QEvent::KeyPress) {
        // Typed characters and steps count; moving about and leaving do not.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Tab has a text too, but not a printable one, so leaving by keyboard does not count as
        // typing; neither do the left and right arrows.
        const bool typing = (!text.isEmpty() && text.at(0).isPrint()) || key->key() == Qt::Key_Up ||
                            key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                            key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Backspace ||
                            key->key() == Qt::Key_Delete;
        if (typing) {
            m_typed = true;
            setHint(edit, false);
            setOverridingNote(LocalText());
        }
    } else if (type == QEvent::FocusIn && !popupFocus && m_blank && !m_value && edit->dateTime() == *m_blank) {
        // The empty box cannot be typed into (its text is no date): while it has the keyboard it
        // shows today at midnight (or the nearest day it allows), in the hint colour, to type
        // over; it is empty again when left untouched.
        const QSignalBlocker blocker(edit);
        // Signals are off, so showing today reports no pick and m_value stays empty. setDateTime
        // moves the date into the allowed range when today lies outside it.
        edit->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        setHint(edit, true);
        m_typingIntoBlank = true;
        m_typed = false;
    } else if (type == QEvent::FocusOut && !popupFocus) {
        // The box gets the event after this filter: a text still half typed has not been read.
        // Complete text is a pick; a half-typed one is refused with a message, and the box goes
        // back to what it held (empty when it held nothing).
        const bool complete = edit->hasAcceptableInput();
        if (m_typed && !complete) setOverridingNote(incompleteDateText());
        // A typed date that differs from the one shown is normally picked through dateTimeChanged,
        // and m_value is set by now. What is left are the visits where nothing was typed, the text
        // is incomplete, or the typing ended on the date already shown, which need not emit a
        // signal.
        if (m_typingIntoBlank && !m_value) {
            const QDateTime shown = edit->dateTime();
            if (m_typed && complete && shown != *m_blank) {
                setHint(edit, false);
                pick(shown);
            } else {
                const QSignalBlocker blocker(edit);
                edit->setDateTime(*m_blank);
                setHint(edit, false);
            }
        }
        m_typingIntoBlank = false;
        m_typed = false;
    }
    return FormField::eventFilter(watched, event);
}

void DateTimeField::pick(const QDateTime& value) {
    // Stored before the callback runs, so code called from there that reads the field sees the new
    // value.
    m_value = value;
    if (auto* edit = qobject_cast<QDateTimeEdit*>(m_editor)) setHint(edit, false);
    // In the week kind the cast above fails, and the time box is found here as a child of the row.
    for (QDateTimeEdit* edit : m_editor->findChildren<QDateTimeEdit*>()) setHint(edit, false);
    setOverridingNote(LocalText());
    if (m_onChanged) m_onChanged(value);
}

// ---- colours ----

namespace {
// A swatch of a preset colour; the current one is marked with a dark ring.
class Swatch : public QAbstractButton {
public:
    Swatch(const QColor& color, QWidget* parent) : QAbstractButton(parent), m_color(color) {
        setFixedSize(24, 24);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = appThemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme.palette().borderGrey(), 1));
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
        if (isChecked()) {
            p.setPen(QPen(theme.palette().darkText(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

private:
    QColor m_color;
};
}  // namespace

ColorGrid::ColorGrid(std::optional<QColor> value, QList<QColor> presets, std::function<void(std::optional<QColor>)> onChanged,
                     QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_presets(std::move(presets)), m_onChanged(std::move(onChanged)) {
    setFixedWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_presetBlock = new QWidget(this);
    auto* grid = new QGridLayout(m_presetBlock);
    grid->setContentsMargins(0, 0, 0, 16);
    grid->setSpacing(5);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int perRow = 10;
    for (int i = 0; i < m_presets.size(); ++i) {
        auto* swatch = new Swatch(m_presets[i], m_presetBlock);
        // Row by row, ten to a row: preset 13 lands in row 1, column 3, counting from 0.
        grid->addWidget(swatch, i / perRow, i % perRow);
        m_presetButtons << swatch;
        connect(swatch, &QAbstractButton::clicked, this, [this, i] { setValue(m_presets[i], true); });
    }
    column->addWidget(m_presetBlock);
    m_more = new QCheckBox(this);
    setLocalText(m_more, tr3(QStringLiteral("更多"), QStringLiteral("Thêm"), QStringLiteral("More")));
    m_more->setFont(appThemeOf(this).darkLabelStyle().font());
    column->addWidget(m_more);
    column->addSpacing(16);
    m_clear = new QPushButton(this);
    setLocalText(m_clear, tr3(QStringLiteral("清除"), QStringLiteral("Xóa"), QStringLiteral("Clear")));
    column->addWidget(m_clear, 0, Qt::AlignLeft);
    connect(m_clear, &QPushButton::clicked, this, [this] { setValue(std::nullopt, true); });
    connect(m_more, &QCheckBox::toggled, this, [this, column](bool on) {
        m_presetBlock->setVisible(!on);
        if (on && !m_free) {
            auto* picker = new QColorDialog(this);
            // As a plain widget the dialog sits inside the grid instead of opening a window of its
            // own. Native dialogs cannot be embedded like this, and the buttons are left out
            // because each change is reported at once.
            picker->setWindowFlags(Qt::Widget);
            picker->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
            // Set before the signal is connected, so the starting colour, transparent when there
            // is no value, is not reported as a choice.
            picker->setCurrentColor(m_value.value_or(QColor(0, 0, 0, 0)));
            connect(picker, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { setValue(c, true); });
            column->insertWidget(0, picker);
            m_free = picker;
        }
        if (m_free) m_free->setVisible(on);
        adjustSize();
    });
    rebuildMarks();
}

// With report false the value and the marks change without a call of onChanged. The marks are
// renewed even for an unchanged value, because clicking the current swatch has just toggled its
// mark off.
void ColorGrid::setValue(std::optional<QColor> value, bool report) {
    m_value = std::move(value);
    rebuildMarks();
    if (report && m_onChanged) m_onChanged(m_value);
}

// Compares with alpha, so a half-transparent red does not mark an opaque red preset. Without a
// value no swatch is marked.
void ColorGrid::rebuildMarks() {
    for (int i = 0; i < m_presetButtons.size(); ++i)
        m_presetButtons[i]->setChecked(m_value && m_value->rgba() == m_presets[i].rgba());
}

namespace {
// The colour field's face: a 36×32 box of the colour with rounded left corners, then a chevron.
class ColorFace : public QAbstractButton {
public:
    explicit ColorFace(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(64, 32);
        setCursor(Qt::PointingHandCursor);
        ContentDialog::markAsInput(this);
    }
    void setColor(std::optional<QColor> c) {
        m_color = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = appThemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme.palette().borderGrey(), 1));
        p.setBrush(theme.palette().white());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        if (m_color) {
            QPainterPath path;
            path.addRoundedRect(QRectF(0.5, 0.5, 36, 31), 4, 4);
            // This plain rectangle ends at 20 + 16.5 = 36.5, the right edge of the rounded one,
            // and covers its right corners, so only the left ones stay round.
            path.addRect(QRectF(20, 0.5, 16.5, 31));
            p.fillPath(path.simplified(), *m_color);
        }
        p.drawPixmap(QRect(42, 8, 16, 16), iconPixmap(Glyph::chevronDown, 16, theme.palette().grey(), devicePixelRatioF()));
    }

private:
    std::optional<QColor> m_color;
};
}  // namespace

ColorField::ColorField(const LocalText& label, std::optional<QColor> value, QList<QColor> presets,
                       std::function<void(std::optional<QColor>)> onChanged, QWidget* parent)
    : FormField(parent), m_value(std::move(value)), m_presets(std::move(presets)), m_onChanged(std::move(onChanged)) {
    auto* face = new ColorFace(this);
    face->setColor(m_value);
    m_button = face;
    setUpFrame(label, face, false);
    connect(face, &QAbstractButton::clicked, this, [this] { openFlyout(); });
}

// The grid starts from the current value and passes each change back at once: the field stores it,
// repaints the face and then tells the owner. The returned grid belongs to the flyout and is
// deleted when that closes.
ColorGrid* ColorField::openFlyout() {
    auto* grid = new ColorGrid(m_value, m_presets, [this](std::optional<QColor> c) {
        m_value = c;
        static_cast<ColorFace*>(m_button)->setColor(c);
        if (m_onChanged) m_onChanged(c);
    });
    auto* flyout = new Flyout(m_button, grid, 8);
    flyout->setMinimumWidth(118);
    flyout->popUp();
    return grid;
}
