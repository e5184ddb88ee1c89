#pragma once
// The alarm rules of every alarm page by rule id, so an alarm finds the rule that raised it
// without a walk over every node. The repository builds one from its alarm page list and
// builds it again whenever that list changes (each applied snapshot).

#include "core/model/AlarmRecords.h"
#include "core/model/PageNodes.h"
#include "core/model/PeriodExpression.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A usage-limit rule with its period read once; none for a period text that does not read.
struct IndexedUsageRule {
    UsageAlarmConfig config;
    std::optional<PeriodExpression> period;
};

class AlarmConfigIndex {
public:
    AlarmConfigIndex() = default;
    // The first rule of each id, in node order and then rule order.
    explicit AlarmConfigIndex(const QList<PageNodePtr>& alarmPages);

    const RangeAlarmConfig* rangeRule(const QString& id) const;
    const IndexedUsageRule* usageRule(const QString& id) const;
    qsizetype size() const { return m_range.size() + m_usage.size(); }

private:
    QHash<QString, RangeAlarmConfig> m_range;
    QHash<QString, IndexedUsageRule> m_usage;
};
