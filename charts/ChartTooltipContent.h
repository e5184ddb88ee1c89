#pragma once
// The body of a chart tooltip, shared by the trend cards and the dashboard chart boards: a header
// with the time of the first pair, a green rule, then one line per series with its value.

#include "core/model/BoardRecords.h"
#include "core/model/Enums.h"
#include "core/model/ValueRecords.h"
#include "shell/ui/AppTheme.h"

#include <QFrame>
#include <QList>

#include <variant>

using ChartRecord = std::variant<LiveValueRecord, AggregatedValueRecord>;

struct ChartTooltipPair {
    ParamItem item;
    ChartRecord record;
};

// The value a board shows for a record: the reading (an aggregate's average) for the value
// kind, the interval's last minus first reading for consumption; none when the record lacks
// the parameter.
std::optional<double> chartValueOf(const ChartRecord& record, MonitorType kind, const ParamItem& item);

class ChartTooltipContent : public QFrame {
    Q_OBJECT
public:
    struct Options {
        MonitorType kind = MonitorType::value;
        AppTextStyle headerStyle;
        AppTextStyle lineStyle;
        int decimals = 2;
        QString dateTimePattern;
    };
    ChartTooltipContent(const QList<ChartTooltipPair>& pairs, const Options& options, QWidget* parent = nullptr);

    // The header and line texts, in order (for tests and accessibility).
    QStringList texts() const;

    // One line: name + ": " + the value with the decimals + " " + unit when it has one.
    static QString row(const ChartTooltipPair& pair, MonitorType kind, int decimals);
};
