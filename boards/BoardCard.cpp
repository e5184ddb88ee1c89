/*
 * Builds the framed card around a board's body: a painted colour strip and border, a header row
 * whose controls exist only when the settings ask for them, and the body below. One
 * BoardCardSettings feeds the constructor and stays the live state afterwards, which the setters
 * and the painting use. A user's pick in the selector goes through chooseIndex() to
 * onOptionChanged, while setSelected() changes the choice without reporting it. The selector's
 * width is worked out again whenever the header's size, the language or the current entry changes.
 */
#include "boards/BoardCard.h"

#include "charts/TimeRanges.h"
#include "shell/PageTreeEditors.h"
#include "shell/WindowTitleBar.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Serves both as the layout's top margin and as the painted strip's height, so the header starts
// below the strip.
constexpr int kStripHeight = 4;
constexpr qreal kCornerRadius = 6;
}  // namespace

// The preset travels as an int through the selector and comes back that way in onOptionChanged,
// where it has to be cast to AllFilterEnum again. The label is a function of the language, so it
// can be read anew after a language change.
QList<BoardCardOption> chartRangeOptions() {
    QList<BoardCardOption> options;
    for (AllFilterEnum preset : chartRangePresets())
        options.append({int(preset), LocalText([preset](const KVLocalizations& l) { return presetLabel(preset, l); })});
    return options;
}

QList<BoardCardOption> chartComparisonOptions() {
    QList<BoardCardOption> options;
    for (CompareFilter comparison : chartComparisons())
        options.append(
            {int(comparison), LocalText([comparison](const KVLocalizations& l) { return compareLabel(comparison, l); })});
    return options;
}

QColor boardStripColour(bool valid) { return valid ? QColor(54, 146, 84) : kBoardDanger; }

BoardCard::BoardCard(BoardCardSettings settings, QWidget* body, QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)), m_body(body) {
    setObjectName(QStringLiteral("boardCard"));
    // paintEvent() leaves the corners outside the rounded shape unpainted, so the card must not
    // claim to cover its whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kStripHeight, 0, 0);
    column->setSpacing(0);

    // The card's inner part: header and body, under the card's own busy overlay.
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("boardCardSection"));
    auto* inner = new QVBoxLayout(section);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    auto* header = new QWidget(section);
    m_header = header;
    header->setObjectName(QStringLiteral("boardCardHeader"));
    // The header is a plain widget, so its resizes are caught in eventFilter(), which refits the
    // selector.
    header->installEventFilter(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 4);
    row->setSpacing(4);
    // The title: its whole text while it fits, else cut where the header's controls leave it
    // less room (its tooltip then holds the whole text).
    m_title = new ElidedLabel(header);
    m_title->setObjectName(QStringLiteral("boardCardTitle"));
    m_title->setTextFormat(Qt::PlainText);
    // With no minimum and an ignored size hint, a long title cannot force the card wider; the
    // stretch below gives it the room left over.
    m_title->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bindLocalText(m_title, "boardCardTitle", m_settings.title.value_or(LocalText()),
                  [label = m_title](const QString& text) {
                      label->setText(text);
                      label->setToolTip(text);
                  });
    applyTextStyle(m_title, m_settings.titleStyle.value_or(appThemeOf(this).darkHeadlineStyle()));
    row->addWidget(m_title, 1);
    // A value without a handler, or a handler without a value, gives no switch.
    if (m_settings.toggleValue && m_settings.onToggle) {
        row->addSpacing(4);  // 8 px with the row's spacing
        m_toggle = new ToggleSwitch(header);
        m_toggle->setObjectName(QStringLiteral("boardCardToggle"));
        m_toggle->setChecked(*m_settings.toggleValue);
        // clicked comes from the user's action and not from setChecked(), so setting the state in
        // code does not call onToggle.
        connect(m_toggle, &QAbstractButton::clicked, this, [this](bool checked) {
            if (m_settings.onToggle) m_settings.onToggle(checked);
        });
        row->addWidget(m_toggle);
        if (m_settings.toggleLabel) {
            m_toggleLabel = new QLabel(header);
            m_toggleLabel->setObjectName(QStringLiteral("boardCardToggleLabel"));
            m_toggleLabel->setTextFormat(Qt::PlainText);
            setLocalText(m_toggleLabel, *m_settings.toggleLabel);
            applyTextStyle(m_toggleLabel, appThemeOf(this).darkLabelStyle());
            row->addWidget(m_toggleLabel);
            row->addSpacing(8);
        }
    }
    if (m_settings.onExport) {
        m_export = new IconButton(Glyph::download, 18, appThemeOf(this).palette().darkText(), [this] {
            if (m_settings.onExport) m_settings.onExport();
        }, header);
        m_export->setObjectName(QStringLiteral("boardCardExport"));
        row->addWidget(m_export);
    }
    if (!m_settings.options.isEmpty()) {
        auto* selector = new ChevronComboBox(header);
        // Set before the steps below, because setSelected(), fitSelectorWidth() and the language
        // handler all work through the member.
        m_selector = selector;
        selector->setObjectName(QStringLiteral("boardCardSelector"));
        for (const BoardCardOption& option : std::as_const(m_settings.options)) selector->addItem(option.label.text(), option.value);
        // Items are relabelled in place, which keeps the current index and the stored values.
        // Items and options share one order, so index i means the same entry in both.
        whenLanguageChanges(selector, [this] {
            for (int i = 0; i < m_settings.options.size(); ++i)
                m_selector->setItemText(i, m_settings.options.at(i).label.text());
            fitSelectorWidth();
        });
        setSelected(m_settings.selected.value_or(m_settings.options.first().value));
        // activated comes only from the user and is what reports a choice. currentIndexChanged
        // also follows changes made in code, so the width fits the current label in either case.
        connect(selector, &QComboBox::activated, this, [this](int index) { chooseIndex(index); });
        connect(selector, &QComboBox::currentIndexChanged, this, [this] { fitSelectorWidth(); });
        fitSelectorWidth();
        row->addWidget(selector);
    }
    // One of the three actions is enough for the menu; the others are passed on as they are,
    // possibly empty.
    if (m_settings.onEdit || m_settings.onDelete || m_settings.onDuplicate) {
        // The confirmations name the board by its title in the language of the moment.
        m_menu = new ItemActionMenu(m_settings.title.value_or(LocalText()), m_settings.onEdit, m_settings.onDelete,
                                    m_settings.onDuplicate, header);
        row->addWidget(m_menu);
    }
    inner->addWidget(header);

    // The body in a layout of its own, for its margins (a layout, not one more widget).
    auto* bodyLayout = new QVBoxLayout;
    bodyLayout->setContentsMargins(16, 0, 16, 8);
    bodyLayout->setSpacing(0);
    if (m_body) bodyLayout->addWidget(m_body, 1);
    inner->addLayout(bodyLayout, 1);

    m_overlay = new BusyOverlay(section, m_settings.busy, this);
    column->addWidget(m_overlay, 1);
}

bool BoardCard::isBusy() const { return m_overlay->isBusy(); }

void BoardCard::setBusy(bool busy) {
    m_settings.busy = busy;
    m_overlay->setBusy(busy);
}

void BoardCard::setStripColour(const QColor& colour) {
    if (m_settings.stripColour == colour) return;
    m_settings.stripColour = colour;
    // The strip is painted from y 0.5 to 4.5 and so touches a fifth pixel row, hence the extra
    // pixel.
    update(0, 0, width(), kStripHeight + 1);
}

void BoardCard::setTitleStyle(const AppTextStyle& style) {
    m_settings.titleStyle = style;
    applyTextStyle(m_title, style);
}

// A value that is not among the options is ignored and the previous choice stays. onOptionChanged
// does not run, since setCurrentIndex() does not emit activated.
void BoardCard::setSelected(int value) {
    if (!m_selector) return;
    const int index = m_selector->findData(value);
    if (index < 0) return;
    m_settings.selected = value;
    m_selector->setCurrentIndex(index);
}

std::optional<int> BoardCard::selected() const {
    if (!m_selector || m_selector->currentIndex() < 0) return std::nullopt;
    return m_selector->currentData().toInt();
}

void BoardCard::chooseIndex(int index) {
    if (index < 0 || index >= m_settings.options.size()) return;
    const int value = m_settings.options.at(index).value;
    // activated also fires when the current entry is picked again; this check keeps that from
    // being reported as a change. The new value is stored before the callback runs, so a callback
    // that calls setSelected() has the last word.
    if (m_settings.selected && *m_settings.selected == value) return;
    m_settings.selected = value;
    if (m_settings.onOptionChanged) m_settings.onOptionChanged(value);
}

// Example: a widest label of 90 px gives full = 160, and a current label of 40 px gives least =
// 110. With 32 px of margins, 28 for other controls, 152 for the title and 4 of spacing, a 400 px
// header leaves 184, so the width is 160; a 340 px header leaves 124, which is used; a 300 px
// header leaves 84, so the selector keeps 110 and the title is cut.
void BoardCard::fitSelectorWidth() {
    // As wide as the widest label and 70 px for the padding and the chevron.
    const QFontMetrics metrics(m_selector->font());
    int widest = 0;
    for (const BoardCardOption& option : std::as_const(m_settings.options))
        widest = std::max(widest, metrics.horizontalAdvance(option.label.text()));
    const int full = widest + 70;
    // Capped at full because std::clamp below needs its lower bound not to exceed the upper one.
    const int least = std::min(full, metrics.horizontalAdvance(m_selector->currentText()) + 70);
    // The room the header leaves once the title has its whole text: the selector takes it, up to
    // its full width, and never less than its current label needs.
    int others = 0;
    auto* row = static_cast<QHBoxLayout*>(m_header->layout());
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* entry = row->itemAt(i);
        if (entry->widget() == m_selector || entry->widget() == m_title) continue;
        // A hidden control takes no room in the row. Fixed gaps have no widget and are counted by
        // their own size.
        if (entry->widget() && entry->widget()->isHidden()) continue;
        others += entry->sizeHint().width() + row->spacing();
    }
    const QMargins margins = row->contentsMargins();
    const int titleNeeds = m_title->fontMetrics().horizontalAdvance(m_title->text()) + 2;
    const int room = m_header->width() - margins.left() - margins.right() - others - titleNeeds - row->spacing();
    const int width = m_header->width() > 0 ? std::clamp(room, least, full) : full;
    // Setting a fixed width makes the header lay itself out again, so it is done only on a real
    // change; this also runs from the header's own resize.
    if (m_selector->width() != width || m_selector->minimumWidth() != width) m_selector->setFixedWidth(width);
}

bool BoardCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header && event->type() == QEvent::Resize && m_selector) fitSelectorWidth();
    // The event is passed on, not consumed, so the header still handles its resize.
    return QWidget::eventFilter(watched, event);
}

void BoardCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on pixel centres, which keeps its straight edges
    // sharp.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
    p.setClipPath(shape);
    p.fillRect(card, appThemeOf(this).palette().white());
    p.fillRect(QRectF(card.left(), card.top(), card.width(), kStripHeight), m_settings.stripColour);
    // The fills need the clip to follow the rounded corners, but the outline is centred on that
    // same path and would lose its outer half to it.
    p.setClipping(false);
    p.setPen(QPen(QColor(224, 224, 224), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}
