/*
 * Shows one page of a longer list between a header that stays and a footer that appears only when
 * there are several pages. The constructor builds the header once and ends in showPage, which
 * throws away the former body and footer and builds new ones from m_config and m_page. Pager
 * clicks, a new item count and a changed empty text lead back to showPage, while the item rows
 * themselves come from the owner's rowsBuilder.
 */
#include "shell/ui/PagedList.h"

#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/Pager.h"
#include "shell/ui/SelectFields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PagedListView::PagedListView(Config config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_page(std::max(0, m_config.initialPage)) {
    const AppTheme& theme = appThemeOf(this);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* header = new QWidget(content);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 8, 20, 8);
    if (m_config.title) row->addWidget(m_config.title);
    row->addStretch(1);
    if (m_config.subtitle) row->addWidget(m_config.subtitle);
    row->addStretch(1);
    m_export = new IconButton(Glyph::download, 20, theme.palette().darkText(), m_config.onExport, header);
    row->addWidget(m_export);
    auto* filter = new ChevronComboBox(header);
    for (int i = 0; i < m_config.filterLabels.size(); ++i) {
        // The item must exist before its text is bound, because the binding writes at once and
        // skips an index beyond the count.
        filter->addItem(QString());
        setLocalItemText(filter, i, m_config.filterLabels[i]);
    }
    filter->setCurrentIndex(m_config.selectedFilter);
    // As wide as the widest label of the current language.
    auto fitFilter = [filter, labels = m_config.filterLabels, font = theme.darkBodyStyle().font()] {
        int widest = 0;
        const QFontMetrics metrics(font);
        for (const LocalText& label : labels) widest = std::max(widest, metrics.horizontalAdvance(label.text()));
        filter->setFixedWidth(labels.isEmpty() ? 0 : widest + 70);
    };
    fitFilter();
    whenLanguageChanges(filter, fitFilter);
    // activated comes from the user's choice and not from setCurrentIndex, so the owner's
    // setSelectedFilter does not call back into onFilterChanged. The stored filter is left alone
    // here; it changes when the owner sets it.
    connect(filter, &QComboBox::activated, this, [this](int index) {
        if (index != m_config.selectedFilter && m_config.onFilterChanged) m_config.onFilterChanged(index);
    });
    m_filter = filter;
    row->addWidget(filter);
    m_column->addWidget(header);

    m_overlay = new BusyOverlay(content, m_config.busy, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_overlay);
    showPage(m_page);
}

void PagedListView::setBusy(bool busy) {
    m_config.busy = busy;
    m_overlay->setBusy(busy);
}

void PagedListView::setEmptyText(std::optional<LocalText> text) {
    m_emptyText = std::move(text);
    if (m_config.itemCount == 0) showPage(m_page);
}

void PagedListView::setItemCount(int count) {
    m_config.itemCount = count;
    showPage(m_page);
}

void PagedListView::setSelectedFilter(int index) {
    m_config.selectedFilter = index;
    m_filter->setCurrentIndex(index);
}

// Rounds up: 21 items give (21 + 9) / 10 = 3 pages, 20 give 2, and 0 give 0, which leaves out the
// pager.
int PagedListView::pageCount() const { return (m_config.itemCount + kPageSize - 1) / kPageSize; }

void PagedListView::showPage(int index) {
    m_page = std::max(0, index);
    // The former page goes off screen at once; it is deleted when the event loop next runs.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    if (m_footer) {
        m_column->removeWidget(m_footer);
        m_footer->hide();
        // A pager click runs this function from inside one of the pager's own buttons, so deleting
        // the footer outright would destroy the button during its signal.
        m_footer->deleteLater();
        m_footer = nullptr;
        m_pager = nullptr;
    }
    if (m_config.itemCount == 0) {
        auto* empty = new QLabel;
        empty->setObjectName(QStringLiteral("pagedListEmpty"));
        empty->setWordWrap(true);
        if (m_emptyText) {
            setLocalText(empty, *m_emptyText);
            applyTextStyle(empty, appThemeOf(this).dangerBodyStyle());
        } else {
            setLocalText(empty, tr3(QStringLiteral("沒有數據"), QStringLiteral("Không có dữ liệu"), QStringLiteral("No data")));
            applyTextStyle(empty, appThemeOf(this).darkBodyStyle());
        }
        empty->setAlignment(Qt::AlignCenter);
        m_body = empty;
    } else {
        // Only the lower bound of m_page is enforced, so begin is capped too: with 25 items page 2
        // gives [20, 25), and page 5 gives the empty range [25, 25).
        const int begin = std::min(m_page * kPageSize, m_config.itemCount);
        const int end = std::min(begin + kPageSize, m_config.itemCount);
        m_body = m_config.rowsBuilder ? m_config.rowsBuilder(begin, end) : new QWidget;
    }
    // Index 1 is the place under the header; the stretch of 1 gives the body the free height, and
    // the footer, added after it, stays at the bottom.
    m_column->insertWidget(1, m_body, 1);
    if (pageCount() > 1) {
        m_footer = new QWidget;
        auto* row = new QHBoxLayout(m_footer);
        row->setContentsMargins(20, 8, 20, 8);
        m_pager = new Pager(m_page, pageCount(), kWindowSize, [this](int page) { showPage(page); }, m_footer);
        row->addWidget(m_pager);
        m_column->addWidget(m_footer);
    }
}
