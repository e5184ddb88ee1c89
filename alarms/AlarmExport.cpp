/*
 * Turns a list of alarm records into worksheets and writes them to a file the user picks. The
 * alarms are first split into connection alarms and one group per rule id; a builder then makes a
 * sheet of each group, taking names, bands and levels from the configuration as it stands at that
 * moment. The export action sits on top: it asks for a path, waits for the answer, writes and
 * reports the outcome. The groups hold pointers into the caller's list, so that list must stay
 * unchanged until the sheets are built.
 */
#include "alarms/AlarmExport.h"

#include "alarms/AlarmLevels.h"
#include "alarms/AlarmTexts.h"
#include "core/app/AppGlobals.h"
#include "core/model/Failure.h"
#include "core/app/Formatting.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "core/model/Options.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"

#include <QHash>
#include <QPointer>

#include <exception>

namespace {
// Rows and columns count from 0 here, so the title sits in the first row of the sheet.
constexpr int kTitleRow = 0;
constexpr int kFirstColumn = 1;  // column 2 of the sheet

// Given no zone, Qt uses the computer's local time, so the same alarm exports with another clock
// time on a machine in another zone.
QDateTime localTime(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// A sheet's frame: the empty title row (the merge covers it), the headers in every other column
// from column 2, then the rows.
SpreadsheetSheet frameSheet(const QString& title, const QStringList& headers) {
    SpreadsheetSheet sheet;
    sheet.headerRows = 2;
    sheet.centred = true;
    // Three headers end at column 1 + 2 * 2 = 5, five at 1 + 2 * 4 = 9. An empty header list would
    // give -1, so callers pass at least one.
    const int lastColumn = kFirstColumn + 2 * int(headers.size() - 1);
    sheet.merges << SpreadsheetMerge{kTitleRow, kFirstColumn, kTitleRow, lastColumn, title};
    SpreadsheetRow header(lastColumn + 1);
    for (int i = 0; i < headers.size(); ++i) header[kFirstColumn + 2 * i] = headers[i];
    sheet.rows << SpreadsheetRow{} << header;
    return sheet;
}

// The fraction digits of a rule; 2 without a rule or without digits.
template <typename Rule>
int digitsOf(const std::optional<Rule>& rule) {
    if (!rule || !rule->fractionDigits) return 2;
    return int(*rule->fractionDigits);
}

// Rows carry the enum name whatever the language, while the sheet titles use the translated label;
// no level leaves the text empty.
QString levelValue(const std::optional<AlarmLevel>& level) { return level ? enumName(*level) : QString(); }

// Holds what the sheets share, so that they agree on names and levels. The language is kept by
// reference and must outlive the builder.
class SheetBuilder {
public:
    explicit SheetBuilder(const KVLocalizations& language) : m_l(language), m_levels(*configRepository) {
        for (const Device& device : configRepository->devices.list()) {
            // Without this check a repeated id would take the name of the last device instead of
            // the first.
            if (!m_deviceNames.contains(device.deviceId)) m_deviceNames.insert(device.deviceId, device.name);
        }
    }

    SpreadsheetSheet connectionSheet(const QList<const ConnectionAlarm*>& alarms) const {
        SpreadsheetSheet sheet = frameSheet(
            alarmText::deviceConnectionError().wordings().in(m_l),
            {text(alarmText::time()), text(alarmText::device()), text(alarmText::message())});
        // The 2 stands for the title and header rows that frameSheet has already added.
        sheet.rows.reserve(alarms.size() + 2);
        for (const ConnectionAlarm* alarm : alarms)
            sheet.rows << SpreadsheetRow{{}, localTime(alarm->time), {}, deviceName(alarm->deviceId), {}, alarm->message};
        return sheet;
    }

    // Needs a non-empty list of alarms from one rule, since the first alarm is used to find the
    // rule for the whole sheet. If the rule is not found, device and parameter come from that
    // alarm and the title has no level lines.
    SpreadsheetSheet rangeSheet(const QList<const RangeAlarm*>& alarms) const {
        const RangeAlarm& first = *alarms.first();
        const std::optional<RangeAlarmConfig> rule = findRangeConfigOfAlarm(*configRepository, first);
        QStringList title{text(alarmText::type()) + u'=' + text(alarmText::rangeAlarm())};
        title << text(alarmText::device()) + QStringLiteral(": ") + deviceName(rule ? rule->deviceId : first.deviceId);
        title << text(alarmText::parameter()) + u':' + (rule ? rule->param : first.param);
        if (rule)
            for (AlarmLevel level : {AlarmLevel::high, AlarmLevel::mid, AlarmLevel::low})
                title << levelTitle(level) + u'=' + levelRangeExportLabel(levelSetting(*rule, level), m_l);
        SpreadsheetSheet sheet = frameSheet(
            title.join(u'\n'), {text(alarmText::time()), text(alarmText::value()), text(alarmText::alarmLevel())});
        const int digits = digitsOf(rule);
        sheet.rows.reserve(alarms.size() + 2);
        for (const RangeAlarm* alarm : alarms)
            sheet.rows << SpreadsheetRow{{}, localTime(alarm->time), {}, roundToDigits(alarm->value, digits), {},
                                         levelValue(m_levels.of(*alarm))};
        return sheet;
    }

    // Has the same precondition and fallback as rangeSheet. Each row holds two moments with their
    // readings, so the time header occurs twice.
    SpreadsheetSheet usageSheet(const QList<const UsageAlarm*>& alarms) const {
        const UsageAlarm& first = *alarms.first();
        const std::optional<UsageAlarmConfig> rule = findUsageConfigOfAlarm(*configRepository, first);
        QStringList title{text(alarmText::type()) + u'=' + text(alarmText::usageAlarm())};
        title << text(alarmText::device()) + u'=' + deviceName(rule ? rule->deviceId : first.deviceId);
        title << text(alarmText::parameter()) + u'=' + (rule ? rule->param : first.param);
        if (rule)
            for (AlarmLevel level : {AlarmLevel::high, AlarmLevel::mid, AlarmLevel::low}) {
                // With the rule found, each of the three levels gets a line; one without a
                // threshold says so instead of being left out.
                const std::optional<double>& threshold = levelSetting(*rule, level);
                title << levelTitle(level) + u'=' + (threshold ? shortestRealText(*threshold) : text(alarmText::notSet()));
            }
        SpreadsheetSheet sheet =
            frameSheet(title.join(u'\n'), {text(alarmText::time()), text(alarmText::fromValue()), text(alarmText::time()),
                                           text(alarmText::toValue()), text(alarmText::alarmLevel())});
        const int digits = digitsOf(rule);
        sheet.rows.reserve(alarms.size() + 2);
        for (const UsageAlarm* alarm : alarms)
            sheet.rows << SpreadsheetRow{{}, localTime(alarm->from), {}, roundToDigits(alarm->valueFrom, digits), {},
                                         localTime(alarm->to), {}, roundToDigits(alarm->valueTo, digits), {},
                                         levelValue(m_levels.of(*alarm))};
        return sheet;
    }

private:
    QString text(const Tr3Text& wording) const { return wording.wordings().in(m_l); }
    QString levelTitle(AlarmLevel level) const { return alarmLevelLabel(level, m_l); }
    QString deviceName(qint64 deviceId) const {
        const auto it = m_deviceNames.constFind(deviceId);
        return it != m_deviceNames.cend() ? *it : text(alarmText::unknown());
    }

    const KVLocalizations& m_l;
    AlarmLevels m_levels;
    QHash<qint64, QString> m_deviceNames;  // the first device of each deviceId
};
}  // namespace

// No band and a band without bounds differ: the first gives the "not set" wording, the second
// joins no parts and gives an empty string. With one bound there is one part and no comma.
QString levelRangeExportLabel(const std::optional<LevelRange>& band, const KVLocalizations& language) {
    if (!band) return alarmText::notSet().wordings().in(language);
    QStringList parts;
    if (band->min) parts << alarmText::min().wordings().in(language) + QStringLiteral(": ") + shortestRealText(*band->min);
    if (band->max) parts << alarmText::max().wordings().in(language) + QStringLiteral(": ") + shortestRealText(*band->max);
    return parts.join(QStringLiteral(", "));
}

QList<SpreadsheetSheet> buildAlarmSheets(const QList<ActiveAlarm>& alarms, const KVLocalizations& language) {
    QList<const ConnectionAlarm*> connection;
    // The rule groups in the order of their first alarm; a range and a usage rule never share a
    // group, even under one id.
    struct Group {
        QList<const RangeAlarm*> range;
        QList<const UsageAlarm*> usage;
    };
    QList<Group> groups;
    // Maps a rule key to a position in groups. A position stays valid when the list grows, which a
    // pointer to a group might not.
    QHash<QString, qsizetype> groupOf;
    const auto groupFor = [&](const QString& key) -> Group& {
        auto it = groupOf.constFind(key);
        // The position is taken before the append, so the first new key gets 0 and the next 1. The
        // returned reference holds only until the next append, and callers use it at once.
        if (it == groupOf.cend()) it = groupOf.insert(key, groups.size()), groups.append(Group{});
        return groups[*it];
    };
    for (const ActiveAlarm& alarm : alarms) {
        // The prefix keeps the kinds apart: a range and a usage alarm with id 7 get the keys
        // "R\n7" and "U\n7", hence two sheets.
        if (const auto* c = std::get_if<ConnectionAlarm>(&alarm)) connection << c;
        else if (const auto* r = std::get_if<RangeAlarm>(&alarm)) groupFor(QStringLiteral("R\n") + r->configId).range << r;
        else if (const auto* u = std::get_if<UsageAlarm>(&alarm)) groupFor(QStringLiteral("U\n") + u->configId).usage << u;
    }
    const SheetBuilder builder(language);
    QList<SpreadsheetSheet> sheets;
    if (!connection.isEmpty()) sheets << builder.connectionSheet(connection);
    for (const Group& group : groups) {
        if (!group.range.isEmpty()) sheets << builder.rangeSheet(group.range);
        if (!group.usage.isEmpty()) sheets << builder.usageSheet(group.usage);
    }
    return sheets;
}

void writeAlarmWorkbook(const QString& path, const QList<ActiveAlarm>& alarms, const KVLocalizations& language) {
    writeSpreadsheet(path, buildAlarmSheets(alarms, language), appConfigHolder->dateTimeFormat());
}

// The list is taken by value because the coroutine still needs it after the wait for the path,
// when the caller's own list may be gone.
QCoro::Task<> exportAlarmsToSpreadsheet(QWidget* context, QList<ActiveAlarm> alarms) {
    QPointer<QWidget> view(context);
    if (alarms.isEmpty()) {
        showMessageDialog(context, alarmText::close(), alarmText::nothingToExport());
        co_return;
    }
    const std::optional<QString> path = co_await pickSavePath(QStringLiteral("xlsx"));
    // The widget can be destroyed while the picker is open, so it is checked again before its
    // language is read. A cancelled picker and an empty path end without a message.
    if (!path || path->isEmpty() || !view) co_return;
    try {
        writeAlarmWorkbook(*path, alarms, languageOf(view));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        writeLog(QStringLiteral("export alarms error: ") + failureText(failure));
        if (view) showFailureToast(view, diskFailureMessage(failure));
        co_return;
    }
    if (view) showSuccessToast(view);
}
