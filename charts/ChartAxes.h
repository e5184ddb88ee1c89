#pragma once
// The axes every chart shares (dashboard line and column boards, trend cards): value ticks at
// round steps, and time labels at the starts of whole calendar units.

#include "core/model/Enums.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <utility>

class QCategoryAxis;
class QChart;
class QFont;
class QValueAxis;

// ---- What Qt Charts gives an axis label ---------------------------------------------------------
//
// Qt Charts lays each axis label out in a text item of the axis' font and cuts it short ("...")
// when the label's box is larger than the room the axis gives it:
//  - under the plot, each label gets the axis' width (the chart's, less its margins) divided by
//    one more than the number of labels, less 4 px on either side;
//  - beside the plot, each label gets the axis' height divided by the number of ticks, less 4 px
//    above and below; the axis is as wide as its widest label and 6 px, unless that passes 40 %
//    of the chart's width, where it is squeezed and every label cut.
// A label whose box reaches past the axis' ends, or over the label before it, is not drawn.
// The axes here choose their labels from those boxes, measured as Qt Charts measures them, so
// that every label is drawn whole: fewer labels where room is short, never a cut one.

// The box Qt Charts lays a label's text out in with that font.
QSizeF axisLabelBox(const QFont& font, const QString& text);

// What a chart keeps free around its axes: its margins and its layout's contents margins.
QMarginsF chartAreaMargins(const QChart& chart);
// The area its axes span: the chart's size less chartAreaMargins.
QSizeF chartAxisArea(const QChart& chart);

// The height of the smallest chart view whose plot keeps a usable height with two value labels
// beside it and one line of time labels under it, in that label font and with those margins
// around the axes.
int minimumChartHeight(const QFont& labels, const QMarginsF& areaMargins);
// The height a plot must keep to be read.
constexpr double kUsablePlotHeight = 40;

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

// The most ticks a value axis beside a plot takes, at least 2 and at most 11: each label has the
// room Qt Charts gives it (axisHeight over the count, less its padding, holds labelHeight) and
// the ticks stand a label's height apart on a plot plotHeight high.
int valueTickCapacity(double axisHeight, double plotHeight, double labelHeight);

// Ticks at a round step (1, 2, 2.5 or 5 × 10^n) covering [low, high] with at most maxTicks of them,
// the smallest such step. An empty range gets a unit around its value; a range that is not
// finite, or whose round bounds would overflow, keeps its bounds with two ticks.
ValueTicks niceValueTicks(double low, double high, int maxTicks);

// The label texts of the ticks, as the value axis writes them.
QStringList valueTickLabels(const ValueTicks& ticks);

// Round ticks over [low, high] for the value axis beside a chart's plot, in that label font: as
// many as valueTickCapacity allows for the chart's axis area and plot, and labels no wider than
// the axis may be: fewer ticks (a coarser step has fewer digits) where they are wider, and at
// last three significant digits.
ValueTicks fittedValueTicks(double low, double high, const QChart& chart, const QFont& font);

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

// The most labels a time axis axisWidth wide holds whole when its widest label is labelWidth
// wide (the box Qt Charts lays it out in).
int timeLabelCapacity(double axisWidth, double labelWidth);

// The labels over [from, to] on a plot plotWidth wide with leftRoom and rightRoom pixels of the
// axis beside it (the axis being axisWidth wide), their texts in the configuration's date
// pattern (with the fields their unit needs) in that font: a label stands only where all of it
// fits on the axis, and no more labels than the axis holds whole.
struct TimeAxisLabelTexts {
    QList<qint64> times;
    QStringList texts;
};
TimeAxisLabelTexts timeAxisLabelTexts(qint64 from, qint64 to, double plotWidth, double leftRoom, double rightRoom,
                                      double axisWidth, const QString& pattern, IntervalType type, const QFont& font);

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

    // Labels over [from, to] for the chart's plot, in the configuration's date pattern, on the
    // units of type; no labels while shown is false. A label stands only where the axis has room
    // for all of it.
    void apply(qint64 from, qint64 to, const QChart& chart, const QString& pattern, IntervalType type, bool shown);
    QCategoryAxis* axis() const { return m_axis; }
    const QList<qint64>& times() const { return m_times; }
    const QStringList& texts() const { return m_texts; }

private:
    QCategoryAxis* m_axis;
    QString m_key;
    QList<qint64> m_times;
    QStringList m_texts;
};
