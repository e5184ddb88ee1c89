/*
 * Files the alarm pages' rules into two hash tables, one per kind of rule, and answers lookups by
 * id from them.
 */
#include "core/model/AlarmConfigIndex.h"

AlarmConfigIndex::AlarmConfigIndex(const QList<PageNodePtr>& alarmPages) {
    for (const PageNodePtr& node : alarmPages) {
        const auto* page = dynamic_cast<const AlarmItemNode*>(node.get());
        // A null node or one of another type casts to null and is skipped.
        if (!page) continue;
        for (const AlarmConfig& config : page->content.configs) {
            if (const auto* range = std::get_if<RangeAlarmConfig>(&config)) {
                // insert would replace an earlier entry, so this test is what keeps the first
                // rule.
                if (!m_range.contains(range->id)) m_range.insert(range->id, *range);
            } else {
                const auto& usage = std::get<UsageAlarmConfig>(config);
                if (!m_usage.contains(usage.id))
                    m_usage.insert(usage.id, IndexedUsageRule{usage, parsePeriodExpression(usage.expression)});
            }
        }
    }
}

const RangeAlarmConfig* AlarmConfigIndex::rangeRule(const QString& id) const {
    const auto it = m_range.constFind(id);
    // The pointer leads into the table and lasts no longer than this index's contents.
    return it == m_range.cend() ? nullptr : &*it;
}

const IndexedUsageRule* AlarmConfigIndex::usageRule(const QString& id) const {
    const auto it = m_usage.constFind(id);
    return it == m_usage.cend() ? nullptr : &*it;
}
