#pragma once
// What a chart view really draws beside its plot, read from its scene: the axis label texts Qt
// Charts lays out (its text items left of the plot and under it) and the plot's size; and what
// is wrong with it for an operator.

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStringList>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include <algorithm>

namespace chartstests {

// A plot an operator can read a line in.
constexpr double kReadablePlotHeight = 40;

// The labels a chart view shows beside its plot, as drawn.
struct DrawnAxes {
    QRectF plot;  // in the view's coordinates
    QList<std::pair<QString, QRectF>> values;
    QList<std::pair<QString, QRectF>> times;
};

inline DrawnAxes drawnAxes(QChartView* view) {
    DrawnAxes drawn;
    QChart* chart = view->chart();
    const QRectF plotScene = chart->mapToScene(chart->plotArea()).boundingRect();
    drawn.plot = view->mapFromScene(plotScene).boundingRect();
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        const QRectF at = text->sceneBoundingRect();
        if (at.right() <= plotScene.left() + 2) drawn.values.append({text->toPlainText(), at});
        else if (at.top() >= plotScene.bottom() - 2) drawn.times.append({text->toPlainText(), at});
    }
    return drawn;
}

inline bool elided(const QString& text) { return text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)); }

// What is wrong with what a chart draws, or nothing.
inline QString faultsOf(QChartView* view) {
    const DrawnAxes drawn = drawnAxes(view);
    QStringList faults;
    if (drawn.plot.height() < kReadablePlotHeight)
        faults << QStringLiteral("plot %1 px high in a view %2 px high").arg(drawn.plot.height()).arg(view->height());
    if (drawn.values.size() < 2) faults << QStringLiteral("%1 value labels").arg(drawn.values.size());
    if (drawn.times.size() < 2) faults << QStringLiteral("%1 time labels").arg(drawn.times.size());
    const QRectF viewRect = view->mapToScene(view->viewport()->rect()).boundingRect();
    for (const auto* labels : {&drawn.values, &drawn.times})
        for (qsizetype i = 0; i < labels->size(); ++i) {
            const auto& [text, at] = labels->at(i);
            if (elided(text)) faults << QStringLiteral("cut label \"%1\"").arg(text);
            if (!viewRect.adjusted(-1, -1, 1, 1).contains(at)) faults << QStringLiteral("label \"%1\" outside the view").arg(text);
            for (qsizetype j = i + 1; j < labels->size(); ++j)
                if (at.adjusted(1, 1, -1, -1).intersects(labels->at(j).second))
                    faults << QStringLiteral("\"%1\" over \"%2\"").arg(text, labels->at(j).first);
        }
    return faults.join(QStringLiteral("; "));
}

// Lets the charts lay themselves out (layout requests, deferred redraws) until what they draw
// holds still.
inline void settle(const QList<QChartView*>& views) {
    QStringList before;
    for (int round = 0; round < 20; ++round) {
        QTest::qWait(30);
        QStringList now;
        for (QChartView* view : views) {
            const DrawnAxes drawn = drawnAxes(view);
            QString line = QString::number(drawn.plot.height());
            for (const auto& [text, at] : drawn.values + drawn.times) line += u'|' + text;
            now << line;
        }
        if (now == before) return;
        before = now;
    }
}

// The line series a chart draws flat along the bottom of its plot: all their values within a
// twentieth of the value axis's span above its least value, beside a series that sets the span,
// so that an operator reads them as zero (a 30 % pump speed beside an energy counter in the
// hundred thousands).
inline QStringList seriesFlatAtTheFloor(QChartView* view) {
    QStringList flat;
    QChart* chart = view->chart();
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Vertical);
    auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
    if (!axis || axis->max() <= axis->min()) return flat;
    const double floor = axis->min() + (axis->max() - axis->min()) / 20;
    for (QAbstractSeries* series : chart->series()) {
        auto* line = qobject_cast<QXYSeries*>(series);
        if (!line || !line->isVisible() || line->count() == 0) continue;
        const QList<QPointF> points = line->points();
        const bool low = std::all_of(points.cbegin(), points.cend(), [floor](const QPointF& p) { return p.y() < floor; });
        if (low) flat << line->name();
    }
    return flat;
}

}  // namespace chartstests
