#pragma once
// The page of the selected trend items: one chart card per item, each the full width and half
// the visible height, one under another.

#include "core/model/PageNodes.h"

#include <QScrollArea>

class TrendChartCard;

class TrendPage : public QScrollArea {
    Q_OBJECT
public:
    explicit TrendPage(QList<std::shared_ptr<TrendItemNode>> nodes, QWidget* parent = nullptr);
    const QList<TrendChartCard*>& cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCards();
    QList<TrendChartCard*> m_cards;
};

// The trend page of the trend items among the nodes, in their order.
TrendPage* trendPageOf(const QList<PageNodePtr>& nodes, QWidget* parent = nullptr);

// Registers the trend page for trend items and folders of the page tree.
void registerTrendPage();
