/*
 * Shows the selected trend items as a scrolling column of chart cards. The registered factory
 * passes the selected nodes to trendPageOf(), which keeps the trend items and builds the page.
 * Card heights follow the viewport, so they are set once at construction and again on each resize.
 */
#include "trend/TrendPage.h"

#include "shell/PlaceholderPages.h"
#include "trend/TrendChartCard.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

TrendPage::TrendPage(QList<std::shared_ptr<TrendItemNode>> nodes, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("trendPage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    for (const auto& node : nodes) {
        auto* card = new TrendChartCard(node, content);
        m_cards.append(card);
        column->addWidget(card);
    }
    // Takes up spare height, so a few cards stay at the top.
    column->addStretch(1);
    setWidget(content);
    layoutCards();
}

void TrendPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutCards();
}

// A viewport 900 px high gives 450 - 12 = 438 per card; two cards with the 8 px gap and two 8 px
// margins fill exactly 900. At 300 px the result, 138, is raised to 200 and the page scrolls.
void TrendPage::layoutCards() {
    // Six of the grid's twelve rows: half the visible height each.
    const int height = std::max(200, viewport()->height() / 2 - 12);
    for (TrendChartCard* card : std::as_const(m_cards)) card->setFixedHeight(height);
}

TrendPage* trendPageOf(const QList<PageNodePtr>& nodes, QWidget* parent) {
    QList<std::shared_ptr<TrendItemNode>> items;
    for (const PageNodePtr& node : nodes)
        if (auto item = std::dynamic_pointer_cast<TrendItemNode>(node)) items.append(item);
    return new TrendPage(items, parent);
}

void registerTrendPage() {
    registerNodePageFactory(
        FeatureType::trend, [](const QList<PageNodePtr>& nodes, bool, QWidget* parent) { return trendPageOf(nodes, parent); });
}
