#pragma once
// The axes every chart shares (dashboard line and column boards, trend cards): value ticks at
// round steps, and time labels at the starts of whole calendar units.

#include "core/model/Enums.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>

class QCategoryAxis;
class QFontMetrics;
class QValueAxis;

// ---- Value axis -------------------------------------------------------------------------------

// Ticks from min to max, count of them step apart; decimals digits after the point in the labels
// (labelFormat is the printf form the axis takes: fixed-point, or %g for very large magnitudes).
struct ValueTicks {
    double min = 0;
    double max = 1;
    double step = 1;
    int count = 2;
    int decimals = 0;
    QString labelFormat = QStringLiteral("%.0f");
    bool operator==(const ValueTicks&) const = default;
};

// The most ticks a value axis of that height (pixels of the chart view, 56 of them outside the
// plot) takes with labels 20 px apart, at least 2 (closer, the axis cuts its labels short). The chart view's height does not depend on the language or on the labels.
int valueTickCapacity(double viewHeight);

// Ticks at a round step (1, 2, 2.5 or 5 × 10^n) covering [low, high] with at most maxTicks of them,
// the smallest such step. An empty range gets a unit around its value; a range that is not
// finite, or whose round bounds would overflow, keeps its bounds with two ticks.
ValueTicks niceValueTicks(double low, double high, int maxTicks);

// Sets range, tick count and label format of the axis (each only when it changes).
void applyValueTicks(QValueAxis* axis, const ValueTicks& ticks);

// ---- Time axis --------------------------------------------------------------------------------

// The times (epoch milliseconds) of a time axis' labels over [from, to], in local time, and the
// unit they stand on.
//
// Labels stand at the starts of the interval type's units (whole hours, days, months, ...),
// every n-th one, with n the first of the unit's usual steps (3 hours, 7 days, 6 months, ...) at
// which labels labelWidth wide keep 12 px apart over a plot plotWidth wide. Steps below a day
// count from midnight, days from the 1st, months from January. A unit that leaves fewer than two
// labels over the range (a zoom into part of an hour) gives way to the next finer unit. Auto
// takes the coarsest unit of which the range spans at least two.
struct TimeAxisLabelPlan {
    IntervalType unit = IntervalType::auto_;
    QList<qint64> times;
};
TimeAxisLabelPlan timeAxisLabelPlan(qint64 from, qint64 to, IntervalType type, double plotWidth, int labelWidth);
QList<qint64> timeAxisLabelTimes(qint64 from, qint64 to, IntervalType type, double plotWidth, int labelWidth);

// The label pattern (in the configuration's date pattern language) for labels on a unit: the
// given one, with the fields the unit needs added when it lacks them (a day pattern zoomed into
// hours gains " HH:mm"), so that neighbouring labels never read alike.
QString timeAxisPatternFor(const QString& pattern, IntervalType unit);

// The labels over [from, to] on a plot plotWidth wide with leftRoom and rightRoom pixels of the
// chart beside it, their texts in the configuration's date pattern (with the fields their unit
// needs) and the font's widths: a label stands only where all of it fits on the chart.
struct TimeAxisLabelTexts {
    QList<qint64> times;
    QStringList texts;
};
TimeAxisLabelTexts timeAxisLabelTexts(qint64 from, qint64 to, double plotWidth, double leftRoom, double rightRoom,
                                      const QString& pattern, IntervalType type, const QFontMetrics& metrics);

// Replaces a category axis' labels with the given (text, position) pairs; a text that repeats
// gets zero-width spaces, as the axis keeps one label per text.
void setCategoryLabels(QCategoryAxis* axis, const QList<std::pair<QString, double>>& labels);

// The time labels of a chart whose lines are mapped by a hidden date-time axis: a category axis
// under the plot with its labels on their values, built again only when what they depend on
// changed (building them may lay the chart out again).
class TimeAxisLabels {
public:
    // The axis shows its labels on their values; it belongs to the chart it is added to.
    explicit TimeAxisLabels(QCategoryAxis* axis);

    // Labels over [from, to] for the plot (in the chart's coordinates; the chart is chartWidth
    // wide), in the configuration's date pattern, on the units of type; no labels while shown is
    // false. A label stands only where the chart has room for all of it.
    void apply(qint64 from, qint64 to, const QRectF& plot, double chartWidth, const QString& pattern, IntervalType type,
               bool shown);
    QCategoryAxis* axis() const { return m_axis; }
    const QList<qint64>& times() const { return m_times; }
    const QStringList& texts() const { return m_texts; }

private:
    QCategoryAxis* m_axis;
    QString m_key;
    QList<qint64> m_times;
    QStringList m_texts;
};
