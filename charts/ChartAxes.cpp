#include "charts/ChartAxes.h"

#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/model/RecordBounds.h"

#include <QDateTime>
#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

// ---- What Qt Charts gives an axis label ---------------------------------------------------------

namespace {
constexpr double kLabelPadding = 4;      // Qt Charts' padding on either side of a label
constexpr double kLabelMargin = 0.5;     // the document margin of Qt Charts' label items
constexpr double kValueAxisShare = 0.4;  // the most of the chart's width its value axes take
constexpr double kRounding = 1;          // a pixel for rounding on the way
constexpr int kMostTicks = 11;
}  // namespace

QSizeF axisLabelBox(const QFont& font, const QString& text) {
    // An item like those Qt Charts measures and draws its labels with: rich text in a document
    // with a half-pixel margin. It lives as long as the process.
    static QGraphicsTextItem* const measure = [] {
        auto* item = new QGraphicsTextItem;
        item->document()->setDocumentMargin(kLabelMargin);
        return item;
    }();
    measure->setFont(font);
    measure->setHtml(text);
    return measure->boundingRect().size();
}

QMarginsF chartAreaMargins(const QChart& chart) {
    QMarginsF margins = chart.margins().toMarginsF();
    if (const QGraphicsLayout* layout = chart.layout()) {
        qreal left = 0, top = 0, right = 0, bottom = 0;
        layout->getContentsMargins(&left, &top, &right, &bottom);
        margins += QMarginsF(left, top, right, bottom);
    }
    return margins;
}

QSizeF chartAxisArea(const QChart& chart) {
    const QMarginsF margins = chartAreaMargins(chart);
    return {std::max(0.0, chart.size().width() - margins.left() - margins.right()),
            std::max(0.0, chart.size().height() - margins.top() - margins.bottom())};
}

int minimumChartHeight(const QFont& labels, const QMarginsF& chartMargins) {
    const double label = axisLabelBox(labels, QStringLiteral("0")).height();
    // Under the plot a line of time labels, above it half a value label; the value axis, as high
    // as the chart less its bottom margin, gives two labels their room.
    const double timeAxis = label + kLabelPadding + 1;
    const double forPlot = chartMargins.top() + label / 2 + kUsablePlotHeight + timeAxis + chartMargins.bottom();
    const double forTwoLabels = 2 * (label + 2 * kLabelPadding + kRounding) + chartMargins.bottom();
    return int(std::ceil(std::max(forPlot, forTwoLabels))) + 2;
}

// ---- Value axis -------------------------------------------------------------------------------

namespace {

// Significant digits that tell ticks step apart near magnitude, for the %g form.
int significantDigits(double magnitude, double step, bool halfStep) {
    const int digits = int(std::floor(std::log10(magnitude))) - int(std::floor(std::log10(step))) + 1 + (halfStep ? 1 : 0);
    return std::clamp(digits, 1, 15);
}

ValueTicks boundsOnly(double low, double high) {
    ValueTicks ticks;
    ticks.min = low;
    ticks.max = high;
    ticks.step = std::isfinite(high - low) ? high - low : std::numeric_limits<double>::max();
    ticks.count = 2;
    ticks.decimals = 0;
    ticks.labelFormat = QStringLiteral("%.3g");
    return ticks;
}
}  // namespace

int valueTickCapacity(double axisHeight, double plotHeight, double labelHeight) {
    if (!(axisHeight > 0) || !(plotHeight > 0) || !(labelHeight > 0)) return 2;
    const int byRoom = int(axisHeight / (labelHeight + 2 * kLabelPadding + kRounding));
    const int bySpacing = int(plotHeight / (labelHeight + 2)) + 1;
    return std::clamp(std::min(byRoom, bySpacing), 2, kMostTicks);
}

ValueTicks niceValueTicks(double low, double high, int maxTicks) {
    if (!std::isfinite(low) || !std::isfinite(high)) return ValueTicks{};
    if (low > high) std::swap(low, high);
    if (low == high) {
        const double around = low == 0 ? 1 : std::abs(low) / 10;
        const double most = std::numeric_limits<double>::max();
        low = std::max(low - around, -most);
        high = std::min(high + around, most);
        if (low == high) return boundsOnly(low, std::nextafter(high, most));
        // A single value of 0 stands at the bottom: its unit goes up, not below.
        if (low < 0 && low == -1 && high == 1) low = 0;
    }
    maxTicks = std::max(maxTicks, 2);
    const double span = high - low;
    const double rawStep = span / (maxTicks - 1);
    // Spans beyond the doubles' range or below their normal precision keep their bounds.
    if (!std::isfinite(span) || !(rawStep >= std::numeric_limits<double>::min())) return boundsOnly(low, high);
    static constexpr std::array<double, 4> kMantissas{1, 2, 2.5, 5};
    // Start one decade below the raw step: the first round step that fits wins.
    int exponent = int(std::floor(std::log10(rawStep))) - 1;
    for (int decade = 0; decade < 4; ++decade, ++exponent) {
        for (double mantissa : kMantissas) {
            const double step = mantissa * std::pow(10.0, exponent);
            const double first = std::floor(low / step) * step;
            const double last = std::ceil(high / step) * step;
            if (!std::isfinite(step) || !std::isfinite(first) || !std::isfinite(last) || !(step > 0))
                return boundsOnly(low, high);
            const double count = std::round((last - first) / step) + 1;
            if (count > maxTicks) continue;
            ValueTicks ticks;
            ticks.min = first;
            ticks.max = last;
            ticks.step = step;
            ticks.count = std::max(2, int(count));
            const bool halfStep = mantissa == 2.5;
            ticks.decimals = std::max(0, -exponent + (halfStep ? 1 : 0));
            const double magnitude = std::max(std::abs(ticks.min), std::abs(ticks.max));
            if (magnitude >= 1e15 || ticks.decimals > 15)
                ticks.labelFormat = QStringLiteral("%.") + QString::number(significantDigits(magnitude, step, halfStep)) +
                                    QStringLiteral("g");
            else
                ticks.labelFormat = QStringLiteral("%.") + QString::number(ticks.decimals) + QStringLiteral("f");
            return ticks;
        }
    }
    return boundsOnly(low, high);
}

QStringList valueTickLabels(const ValueTicks& ticks) {
    // As the value axis writes them: the printf form of each tick, the ticks spread evenly.
    QStringList labels;
    const QByteArray format = ticks.labelFormat.toLatin1();
    for (int i = 0; i < ticks.count; ++i) {
        const double value = ticks.min + i * (ticks.max - ticks.min) / std::max(1, ticks.count - 1);
        labels.append(QString::asprintf(format.constData(), value));
    }
    return labels;
}

ValueTicks fittedValueTicks(double low, double high, const QChart& chart, const QFont& font) {
    const double labelHeight = axisLabelBox(font, QStringLiteral("0")).height();
    const double axisHeight = chart.size().height() - chartAreaMargins(chart).bottom();
    const int capacity = valueTickCapacity(axisHeight, chart.plotArea().height(), labelHeight);
    // The axis is as wide as its widest label, its padding and 2 px, within its share of the
    // chart's width.
    const double widest = kValueAxisShare * chartAxisArea(chart).width() - kLabelPadding - 2 - kRounding;
    const auto fits = [&](const ValueTicks& ticks) {
        const QStringList labels = valueTickLabels(ticks);
        return std::all_of(labels.cbegin(), labels.cend(),
                           [&](const QString& label) { return axisLabelBox(font, label).width() <= widest; });
    };
    for (int count = capacity; count >= 2; --count) {
        const ValueTicks ticks = niceValueTicks(low, high, count);
        if (fits(ticks)) return ticks;
    }
    ValueTicks ticks = niceValueTicks(low, high, 2);
    ticks.labelFormat = QStringLiteral("%.3g");
    return ticks;
}

void applyValueTicks(QValueAxis* axis, const ValueTicks& ticks) {
    if (axis->labelFormat() != ticks.labelFormat) axis->setLabelFormat(ticks.labelFormat);
    if (axis->tickType() != QValueAxis::TicksFixed) axis->setTickType(QValueAxis::TicksFixed);
    if (axis->minorTickCount() != 0) axis->setMinorTickCount(0);
    if (axis->min() != ticks.min || axis->max() != ticks.max) axis->setRange(ticks.min, ticks.max);
    if (axis->tickCount() != ticks.count) axis->setTickCount(ticks.count);
}

// ---- Time axis --------------------------------------------------------------------------------

namespace {
// The units from the coarsest to the finest.
constexpr std::array<IntervalType, 7> kUnits{IntervalType::years,   IntervalType::months,  IntervalType::days,
                                             IntervalType::hours,   IntervalType::minutes, IntervalType::seconds,
                                             IntervalType::milliseconds};

// The usual steps of each interval type, in its units.
QList<int> unitSteps(IntervalType type) {
    switch (type) {
    case IntervalType::years: return {1, 2, 5, 10, 20, 50, 100};
    case IntervalType::months: return {1, 2, 3, 6, 12};
    case IntervalType::days: return {1, 2, 7, 14};
    case IntervalType::hours: return {1, 2, 3, 6, 12, 24};
    case IntervalType::minutes:
    case IntervalType::seconds: return {1, 2, 5, 10, 15, 30, 60};
    case IntervalType::milliseconds: return {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    case IntervalType::auto_: break;
    }
    return {1};
}

// The usual length of one unit, for spacing the labels.
double unitMillis(IntervalType type) {
    switch (type) {
    case IntervalType::years: return 365.25 * 86'400'000.0;
    case IntervalType::months: return 30.44 * 86'400'000.0;
    case IntervalType::days: return 86'400'000.0;
    case IntervalType::hours: return 3'600'000.0;
    case IntervalType::minutes: return 60'000.0;
    case IntervalType::seconds: return 1000.0;
    case IntervalType::milliseconds:
    case IntervalType::auto_: break;
    }
    return 1.0;
}

// The start of the unit that holds t, in t's time spec.
QDateTime unitStart(const QDateTime& t, IntervalType type) {
    const QDate d = t.date();
    const QTime c = t.time();
    const Qt::TimeSpec spec = t.timeSpec();
    switch (type) {
    case IntervalType::years: return QDateTime(QDate(d.year(), 1, 1), QTime(0, 0), spec);
    case IntervalType::months: return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0), spec);
    case IntervalType::days: return QDateTime(d, QTime(0, 0), spec);
    case IntervalType::hours: return QDateTime(d, QTime(c.hour(), 0), spec);
    case IntervalType::minutes: return QDateTime(d, QTime(c.hour(), c.minute()), spec);
    case IntervalType::seconds: return QDateTime(d, QTime(c.hour(), c.minute(), c.second()), spec);
    case IntervalType::milliseconds:
    case IntervalType::auto_: break;
    }
    return t;
}

QDateTime nextUnit(const QDateTime& t, IntervalType type, int count) {
    switch (type) {
    case IntervalType::years: return t.addYears(count);
    case IntervalType::months: return t.addMonths(count);
    case IntervalType::days: return t.addDays(count);
    case IntervalType::hours: return t.addSecs(3600LL * count);
    case IntervalType::minutes: return t.addSecs(60LL * count);
    case IntervalType::seconds: return t.addSecs(count);
    case IntervalType::milliseconds:
    case IntervalType::auto_: break;
    }
    return t.addMSecs(count);
}

// Whether a unit start lies on the step's grid.
bool onStep(const QDateTime& t, IntervalType type, int step) {
    const QDate d = t.date();
    const QTime c = t.time();
    switch (type) {
    case IntervalType::years: return d.year() % step == 0;
    case IntervalType::months: return (d.month() - 1) % step == 0;
    case IntervalType::days: return step == 7 || step == 14 ? true : (d.day() - 1) % step == 0;
    case IntervalType::hours: return c.hour() % step == 0;
    case IntervalType::minutes: return (c.hour() * 60 + c.minute()) % step == 0;
    case IntervalType::seconds: return c.msecsSinceStartOfDay() / 1000 % step == 0;
    case IntervalType::milliseconds: return c.msecsSinceStartOfDay() % step == 0;
    case IntervalType::auto_: break;
    }
    return true;
}

// The labels on one unit over [from, to]; to > from.
QList<qint64> labelsOnUnit(qint64 from, qint64 to, IntervalType type, double plotWidth, int labelWidth) {
    QList<qint64> times;
    // The first usual step whose labels do not crowd; past the last, its multiples.
    const double pixelsPerMs = plotWidth > 0 ? plotWidth / double(to - from) : 0;
    const double wanted = labelWidth + 12;
    const QList<int> steps = unitSteps(type);
    int step = steps.last();
    bool found = false;
    for (int candidate : steps)
        if (candidate * unitMillis(type) * pixelsPerMs >= wanted) {
            step = candidate;
            found = true;
            break;
        }
    if (!found) {
        const double stepPixels = steps.last() * unitMillis(type) * pixelsPerMs;
        const double factor = stepPixels > 0 ? std::ceil(wanted / stepPixels) : double(to - from);
        step = int(std::min(double(steps.last()) * factor, 1e6));
    }
    const bool weekly = type == IntervalType::days && (step == 7 || step == 14);
    // Labels step on the wall clock (kept as UTC, which has no daylight-saving changes), so a
    // clock change moves no label off its grid; a wall time that the clock skips has no label.
    const QDateTime fromLocal = QDateTime::fromMSecsSinceEpoch(from);
    QDateTime wall = unitStart(QDateTime(fromLocal.date(), fromLocal.time(), Qt::UTC), type);
    const auto local = [](const QDateTime& w) { return QDateTime(w.date(), w.time()); };
    const auto exists = [](const QDateTime& l, const QDateTime& w) {
        return l.isValid() && l.date() == w.date() && l.time() == w.time();
    };
    if (!wall.isValid()) return times;
    for (int guard = 0; wall.isValid() && local(wall).isValid() && local(wall).toMSecsSinceEpoch() < from && guard < 4; ++guard)
        wall = nextUnit(wall, type, 1);
    // Weeks start at the first whole day in range; other steps at the first unit on their grid.
    for (int guard = 0; !weekly && wall.isValid() && !onStep(wall, type, step) && guard < 1000; ++guard)
        wall = nextUnit(wall, type, 1);
    for (int guard = 0; wall.isValid() && guard < 10'000; ++guard, wall = nextUnit(wall, type, step)) {
        const QDateTime at = local(wall);
        if (!exists(at, wall)) continue;
        const qint64 ms = at.toMSecsSinceEpoch();
        if (ms > to) break;
        if (ms >= from) times.append(ms);
    }
    return times;
}
}  // namespace

TimeAxisLabelPlan timeAxisLabelPlan(qint64 from, qint64 to, IntervalType type, double plotWidth, int labelWidth) {
    TimeAxisLabelPlan plan;
    // Dates outside 1970-9999 have no labels: the span stays small enough for any arithmetic.
    from = std::clamp(from, kEarliestRecordMs, kLatestRecordMs);
    to = std::clamp(to, kEarliestRecordMs, kLatestRecordMs);
    if (to <= from) return plan;
    auto unit = std::find(kUnits.cbegin(), kUnits.cend(), type);
    if (unit == kUnits.cend()) {
        // Auto: the coarsest unit the range spans twice.
        const double span = double(to) - double(from);
        unit = std::find_if(kUnits.cbegin(), kUnits.cend(), [span](IntervalType u) { return span >= 2 * unitMillis(u); });
        if (unit == kUnits.cend()) unit = kUnits.cend() - 1;
    }
    for (; unit != kUnits.cend(); ++unit) {
        plan.unit = *unit;
        plan.times = labelsOnUnit(from, to, *unit, plotWidth, labelWidth);
        if (plan.times.size() >= 2) break;
    }
    return plan;
}

QList<qint64> timeAxisLabelTimes(qint64 from, qint64 to, IntervalType type, double plotWidth, int labelWidth) {
    return timeAxisLabelPlan(from, to, type, plotWidth, labelWidth).times;
}

QString timeAxisPatternFor(const QString& pattern, IntervalType unit) {
    const auto finerThan = [unit](IntervalType coarse) {
        const auto at = [](IntervalType u) { return std::find(kUnits.cbegin(), kUnits.cend(), u) - kUnits.cbegin(); };
        return unit != IntervalType::auto_ && at(unit) >= at(coarse);
    };
    // The pattern's letters outside quoted literals.
    QString letters;
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'') quoted = !quoted;
        else if (!quoted) letters.append(c);
    }
    QString adapted = pattern;
    const bool hasHour = letters.contains(u'H') || letters.contains(u'h');
    // A time-of-day pattern is meant for spans within a day; a date pattern without the day
    // gains it.
    const bool timeOfDay = hasHour || letters.contains(u'm') || letters.contains(u's');
    if (finerThan(IntervalType::days) && !letters.contains(u'd') && !timeOfDay) adapted = QStringLiteral("dd/") + adapted;
    if (finerThan(IntervalType::hours) && !hasHour) adapted += QStringLiteral(" HH:mm");
    else if (finerThan(IntervalType::minutes) && !letters.contains(u'm')) adapted += QStringLiteral(":mm");
    if (finerThan(IntervalType::seconds) && !letters.contains(u's')) adapted += QStringLiteral(":ss");
    if (finerThan(IntervalType::milliseconds) && !letters.contains(u'S') && !letters.contains(u'z'))
        adapted += QStringLiteral(".SSS");
    return adapted;
}

int timeLabelCapacity(double axisWidth, double labelWidth) {
    if (!(axisWidth > 0) || !(labelWidth > 0)) return 0;
    return std::max(0, int(axisWidth / (labelWidth + 2 * kLabelPadding + kRounding)) - 1);
}

TimeAxisLabelTexts timeAxisLabelTexts(qint64 from, qint64 to, double plotWidth, double leftRoom, double rightRoom,
                                      double axisWidth, const QString& pattern, IntervalType type, const QFont& font) {
    TimeAxisLabelTexts labels;
    if (to <= from) return labels;
    const auto boxWidth = [&](const QString& text) { return axisLabelBox(font, text).width() + kRounding; };
    // Labels stand centred on their time: near an edge of the plot, only where half of the widest
    // fits between the time and the axis' end. Neighbours stand gap px apart at least.
    const auto planFor = [&](IntervalType unit, double widest, double gap) {
        const double msPerPixel = plotWidth > 0 ? (double(to) - double(from)) / plotWidth : 0;
        const qint64 first = from + qint64(std::ceil(std::max(0.0, widest / 2.0 - leftRoom) * msPerPixel));
        const qint64 last = to - qint64(std::ceil(std::max(0.0, widest / 2.0 - rightRoom) * msPerPixel));
        // The plan keeps labels of the width it is given 12 px apart.
        return timeAxisLabelPlan(first, last, unit, plotWidth * (double(last) - double(first)) / (double(to) - double(from)),
                                 int(std::ceil(widest + gap - 12)));
    };
    struct Candidate {
        TimeAxisLabelPlan plan;
        QStringList texts;
        double widest = 0;
        int capacity = 0;
        bool fits() const { return texts.size() >= 2 && texts.size() <= capacity; }
    };
    // The labels of a pattern, unit and gap: the end's label stands for the widest at first, then
    // the labels' own boxes do (a finer unit may bring a longer pattern).
    const auto candidate = [&](const QString& labelPattern, IntervalType unit, double gap) {
        const auto formatOf = [&](IntervalType u) { return qtDateTimeFormat(timeAxisPatternFor(labelPattern, u)); };
        Candidate c;
        c.widest = boxWidth(QDateTime::fromMSecsSinceEpoch(to).toString(formatOf(unit)));
        for (int round = 0; round < 4; ++round) {
            c.plan = planFor(unit, c.widest, gap);
            c.texts.clear();
            double drawn = 0;
            for (qint64 t : std::as_const(c.plan.times)) {
                c.texts.append(QDateTime::fromMSecsSinceEpoch(t).toString(formatOf(c.plan.unit)));
                drawn = std::max(drawn, boxWidth(c.texts.last()));
            }
            if (drawn <= c.widest) break;
            c.widest = drawn;
        }
        c.capacity = timeLabelCapacity(axisWidth, c.widest);
        return c;
    };
    const auto choose = [&](const QString& labelPattern, IntervalType unit) {
        // 12 px between labels; further apart while the axis holds fewer than the plan has (as
        // long as two remain on the same unit); 4 px where 12 leave fewer than two, or only a
        // finer unit. What is left over the axis' room is picked from below.
        Candidate chosen = candidate(labelPattern, unit, 12);
        for (double gap = 12; chosen.texts.size() > chosen.capacity && gap < axisWidth;) {
            gap = gap * 1.5 + 8;
            const Candidate further = candidate(labelPattern, unit, gap);
            if (further.texts.size() < 2 || further.plan.unit != chosen.plan.unit) break;
            chosen = further;
        }
        if (!chosen.fits() || chosen.plan.unit != unit) {
            const Candidate close = candidate(labelPattern, unit, 4);
            const bool closeHolds = close.texts.size() >= 2 && close.capacity >= 2;
            if (closeHolds && (!chosen.fits() || close.plan.unit == unit)) chosen = close;
        }
        return chosen;
    };
    Candidate chosen = choose(pattern, type);
    // Where labels with the time of day cannot stand twice, labels on whole days say the date
    // alone.
    const qsizetype hourAt = pattern.indexOf(QRegularExpression(QStringLiteral("[Hh]")));
    if (chosen.capacity < 2 && hourAt > 0 && pattern.left(hourAt).contains(u'd')) {
        const Candidate days = choose(pattern.left(hourAt).trimmed(), IntervalType::days);
        if (days.fits()) chosen = days;
    }
    // An axis too short for the labels the plan keeps shows those it holds, evenly picked.
    if (chosen.texts.size() > chosen.capacity) {
        QList<qint64> times;
        QStringList kept;
        const qsizetype count = chosen.texts.size();
        for (int i = 0; i < chosen.capacity; ++i) {
            const qsizetype at = chosen.capacity == 1 ? count / 2 : i * (count - 1) / (chosen.capacity - 1);
            times.append(chosen.plan.times.at(at));
            kept.append(chosen.texts.at(at));
        }
        chosen.plan.times = times;
        chosen.texts = kept;
    }
    labels.times = chosen.plan.times;
    labels.texts = chosen.texts;
    return labels;
}

void setCategoryLabels(QCategoryAxis* axis, const QList<std::pair<QString, double>>& labels) {
    for (const QString& label : axis->categoriesLabels()) axis->remove(label);
    std::map<QString, int> seen;
    for (const auto& [text, position] : labels) {
        const int repeats = seen[text]++;
        axis->append(text + QString(repeats, QChar(0x200B)), position);
    }
}

TimeAxisLabels::TimeAxisLabels(QCategoryAxis* axis) : m_axis(axis) {
    m_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
}

void TimeAxisLabels::apply(qint64 from, qint64 to, const QChart& chart, const QString& pattern, IntervalType type,
                           bool shown) {
    if (m_axis->min() != double(from) || m_axis->max() != double(to)) m_axis->setRange(double(from), double(to));
    const QRectF plot = chart.plotArea();
    const QSizeF area = chartAxisArea(chart);
    const QMarginsF margins = chartAreaMargins(chart);
    const QFont font = m_axis->labelsFont();
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                            .arg(from).arg(to)
                            .arg(QStringLiteral("%1,%2").arg(int(plot.left())).arg(int(plot.right())))
                            .arg(int(area.width())).arg(int(margins.left()))
                            .arg(pattern, enumName(type)).arg(shown).arg(int(currentLanguage().kind())) + font.key();
    if (key == m_key) return;
    m_key = key;
    m_times.clear();
    m_texts.clear();
    QList<std::pair<QString, double>> labels;
    if (shown && to > from) {
        const double axisLeft = margins.left(), axisRight = margins.left() + area.width();
        const TimeAxisLabelTexts shownLabels = timeAxisLabelTexts(from, to, plot.width(), plot.left() - axisLeft,
                                                                  axisRight - plot.right(), area.width(), pattern, type, font);
        m_times = shownLabels.times;
        m_texts = shownLabels.texts;
        for (qsizetype i = 0; i < m_times.size(); ++i) labels.append({m_texts.at(i), double(m_times.at(i))});
    }
    setCategoryLabels(m_axis, labels);
}
