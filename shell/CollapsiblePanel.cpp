/*
 * Shows a foldable column of entries beside a page that is rebuilt from the selected body entries.
 * A tap on a body entry goes through tapBody, which either runs the entry's own action or changes
 * the selection, repaints the marks, reports the change and builds a new page. Folding touches
 * only the pane's width and its buttons, so the page and the selection survive it. The buttons
 * paint themselves and hold no selection logic; the panel's selection list is what counts.
 */
#include "shell/CollapsiblePanel.h"

#include "shell/ui/FocusOrder.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"

#include "core/app/MemoryRelease.h"
#include "shell/PageTreeUiState.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/IconFont.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

PaneEntryButton::PaneEntryButton(const PaneEntry& entry, QWidget* parent)
    : QAbstractButton(parent), m_icon(entry.icon), m_titleColor(entry.titleColor), m_trailing(entry.trailing) {
    setObjectName(entry.objectName);
    setFixedHeight(CollapsiblePanel::kEntryHeight);
    setCursor(Qt::PointingHandCursor);
    setTitle(entry.title);
    // The title is painted, not laid out, so the row holds just a stretch and the trailing widget.
    // The stretch pushes that widget to the right edge, 8 pixels in.
    if (m_trailing) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 8, 0);
        row->addStretch(1);
        m_trailing->setParent(this);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

void PaneEntryButton::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void PaneEntryButton::setTitle(const LocalText& title) {
    // Label, tooltip and accessible name are set together from the bound text, so a folded entry
    // that paints no title still has its name in the tooltip.
    bindLocalText(this, "title", title, [this](const QString& text) {
        m_title = text;
        setToolTip(text);
        setAccessibleName(text);
        update();
    });
}

void PaneEntryButton::setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    if (m_trailing) m_trailing->setVisible(!collapsed);
    update();
}

QSize PaneEntryButton::sizeHint() const { return {CollapsiblePanel::kExpandedWidth, CollapsiblePanel::kEntryHeight}; }

void PaneEntryButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaneEntryButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PaneEntryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = appThemeOf(this);
    // In an expanded entry of 320 × 44 this gives a box of 312 × 40 at (4, 2).
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    if (m_selected || m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? theme.palette().lightGrey() : theme.palette().veryLightGrey());
        painter.drawRoundedRect(box, 4, 4);
    }
    // The pen is already off, because a selected entry has just passed through the branch above.
    // With the 44-pixel height the box centre is at 22, so the bar runs from 14 to 30.
    if (m_selected) {
        painter.setBrush(theme.palette().accent());
        painter.drawRoundedRect(QRectF(box.left(), box.center().y() - 8, 3, 16), 1.5, 1.5);
    }
    // Centred on the collapsed width in both states: (50 - 18) / 2 = 16. The icon therefore stays
    // in place when the pane folds.
    const int iconLeft = (CollapsiblePanel::kCollapsedWidth - 18) / 2;
    if (!m_icon.isNull())
        painter.drawPixmap(QRect(iconLeft, (height() - 18) / 2, 18, 18), m_icon);
    if (m_collapsed || m_title.isEmpty()) return;
    const AppTextStyle style = theme.labelStyleWithColor(m_titleColor.isValid() ? m_titleColor : theme.palette().darkText());
    painter.setFont(style.font());
    painter.setPen(style.color);
    // Without a trailing widget a 320-pixel entry ends its text at 312, which leaves 262 pixels
    // after the icon column. A trailing widget 24 wide starts at 288, so the text ends at 284 and
    // has 234.
    int right = width() - 8;
    if (m_trailing) right = m_trailing->geometry().left() - 4;
    const QRect textRect(CollapsiblePanel::kCollapsedWidth, 0, right - CollapsiblePanel::kCollapsedWidth, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, oneLineName(m_title, style.font(), textRect.width()));
}

CollapsiblePanel::CollapsiblePanel(Config config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_expanded(m_config.expanded) {
    QList<bool> selectable;
    // One flag per body entry, in body order, so that the flags and the initial selection use the
    // same positions.
    for (const PaneEntry& entry : m_config.body) selectable.append(entry.selectable);
    m_selection = initialPaneSelection(m_config.initialSelection, selectable, m_config.multiSelect);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_pane = new QWidget(this);
    m_pane->setObjectName(QStringLiteral("pageTreePane"));
    markFocusRegion(m_pane);  // Tab goes through the whole pane before the page beside it
    m_pane->setAutoFillBackground(true);
    QPalette pal = m_pane->palette();
    pal.setColor(QPalette::Window, appThemeOf(this).palette().white());
    m_pane->setPalette(pal);
    auto* column = new QVBoxLayout(m_pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toggle = new QToolButton(m_pane);
    toggle->setObjectName(QStringLiteral("paneToggle"));
    toggle->setFixedSize(50, 44);
    toggle->setAutoRaise(true);
    toggle->setIcon(iconOf(Glyph::navigation, 18, appThemeOf(this).palette().darkText()));
    toggle->setIconSize(QSize(18, 18));
    connect(toggle, &QToolButton::clicked, this, &CollapsiblePanel::toggleExpanded);
    m_toggle = toggle;
    column->addWidget(toggle, 0, Qt::AlignLeft);

    auto* scroll = new QScrollArea(m_pane);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    for (const PaneEntry& entry : m_config.header) {
        PaneEntryButton* button = makeEntry(entry, list);
        // The action is copied into the handler, so it does not depend on the loop's entry
        // reference.
        connect(button, &QAbstractButton::clicked, this, [onTap = entry.onTap] {
            if (onTap) onTap();
        });
        m_headerButtons.append(button);
        listColumn->addWidget(button);
    }
    for (int position = 0; position < m_config.body.size(); ++position) {
        const PaneEntry& entry = m_config.body[position];
        PaneEntryButton* button = makeEntry(entry, list);
        // The handler keeps the position, not the entry. Buttons are appended in body order, so
        // the same number indexes m_config.body, m_bodyButtons and m_selection; inserting or
        // reordering entries later would break that match.
        connect(button, &QAbstractButton::clicked, this, [this, position] { tapBody(position); });
        m_bodyButtons.append(button);
        listColumn->addWidget(button);
    }
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // Footer entries go into the pane's own column below the scroll area, so they stay in view
    // however long the list is.
    for (const PaneEntry& entry : m_config.footer) {
        PaneEntryButton* button = makeEntry(entry, m_pane);
        connect(button, &QAbstractButton::clicked, this, [onTap = entry.onTap] {
            if (onTap) onTap();
        });
        m_footerButtons.append(button);
        column->addWidget(button);
    }
    m_row->addWidget(m_pane);
    // Positions index the button list directly, so the starting selection must hold valid body
    // positions only. The selection callback is not called for it.
    for (int position : m_selection) m_bodyButtons[position]->setSelected(true);
    applyExpansion();
    rebuildPage();
}

PaneEntryButton* CollapsiblePanel::makeEntry(const PaneEntry& entry, QWidget* parent) {
    return new PaneEntryButton(entry, parent);
}

void CollapsiblePanel::applyExpansion() {
    // The width is fixed in both states; the page has the row's stretch and takes up whatever the
    // pane gives or frees.
    m_pane->setFixedWidth(m_expanded ? kExpandedWidth : kCollapsedWidth);
    for (auto* list : {&m_headerButtons, &m_bodyButtons, &m_footerButtons}) {
        for (PaneEntryButton* button : *list) button->setCollapsed(!m_expanded);
    }
}

void CollapsiblePanel::toggleExpanded() {
    m_expanded = !m_expanded;
    applyExpansion();
    if (m_config.onExpansionChanged) m_config.onExpansionChanged(m_expanded);
}

void CollapsiblePanel::tapBody(int position) {
    // The method is public, so a position from outside the body is ignored.
    if (position < 0 || position >= m_config.body.size()) return;
    if (!m_config.body[position].selectable) {
        if (m_config.body[position].onTap) m_config.body[position].onTap();
        return;
    }
    // An empty result means the tap changed nothing: no callback runs and the page keeps its
    // state.
    const auto change = tapPaneEntry(m_selection, position, m_config.multiSelect);
    if (!change) return;
    // All marks are set again, since one tap can deselect one entry and select another.
    for (int i = 0; i < m_bodyButtons.size(); ++i) m_bodyButtons[i]->setSelected(m_selection.contains(i));
    // The callback may destroy this panel; the guarded pointer then turns null and the page is not
    // rebuilt.
    QPointer<CollapsiblePanel> self(this);
    if (m_config.onSelectionChanged) m_config.onSelectionChanged(change->deselected, change->selected);
    if (self) rebuildPage();
}

void CollapsiblePanel::rebuildPage() {
    // The old page leaves the layout now but is deleted later, from the event loop, so it still
    // exists while its successor is built. Memory is released only once it is really destroyed.
    if (m_page) {
        m_row->removeWidget(m_page);
        m_page->deleteLater();
        // What the page held (charts, pictures, loaded histories) goes back to the system.
        connect(m_page, &QObject::destroyed, [] { releaseMemorySoon(); });
    }
    // The builder is not asked when nothing is selected. That case, a missing builder and a
    // builder that returns null all end in an empty widget, so the row always has a page.
    QWidget* page = m_config.pageBuilder && !m_selection.isEmpty() ? m_config.pageBuilder(m_selection, this) : nullptr;
    if (!page) page = new QWidget(this);
    // A name given by the builder is kept; only an unnamed page gets the default.
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("pageArea") : page->objectName());
    markFocusRegion(page);
    m_page = page;
    m_row->addWidget(page, 1);
}
