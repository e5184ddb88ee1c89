/*
 * Builds the alarm history pages, which load the alarms of a chosen time range and reload them on
 * a timer. A base page runs the load cycle and holds the state the loads share; its two subclasses
 * decide what to fetch, how to sum it up and when there is nothing to ask for. A load stops the
 * timer, fetches in a coroutine, shows its result only if no newer load has begun, and then arms
 * the timer again. Each subclass calls setUp last in its constructor, which starts the first load.
 */
#include "alarms/AlarmHistories.h"

#include "alarms/ActiveAlarms.h"
#include "alarms/AlarmLevels.h"
#include "alarms/AlarmRecordViews.h"
#include "alarms/AlarmTexts.h"
#include "charts/TimeRanges.h"
#include "core/app/AppGlobals.h"
#include "core/model/Options.h"
#include "core/service/ApiError.h"
#include "core/service/BackendOperations.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

// The stable sort keeps alarms of the same time in the order they came in, so equal times do not
// swap rows between reloads of the same data.
void sortAlarmsNewestFirst(QList<ActiveAlarm>& alarms) {
    std::stable_sort(alarms.begin(), alarms.end(),
                     [](const ActiveAlarm& a, const ActiveAlarm& b) { return activeAlarmTime(a) > activeAlarmTime(b); });
}

QList<AllFilterEnum> alarmHistoryRangeChoices() {
    return {AllFilterEnum::lastHour,  AllFilterEnum::today,    AllFilterEnum::last24h,
            AllFilterEnum::yesterday, AllFilterEnum::thisWeek, AllFilterEnum::last7d};
}

// One object shared by all pages and open to change; reload reads it each time it arms the timer,
// so a new value counts from the next load on.
AlarmHistoryTiming& alarmHistoryTiming() {
    static AlarmHistoryTiming timing;
    return timing;
}

namespace {
SelectOption<AllFilterEnum> rangeOption(AllFilterEnum preset) {
    return SelectOption<AllFilterEnum>{preset, [preset](const KVLocalizations& l) { return presetLabel(preset, l); }, std::nullopt};
}

// The rows of one page: the row view of each alarm (a range or usage alarm without a level
// shows nothing), each at its full height; the page scrolls when they do not fit.
QWidget* alarmRows(const QList<ActiveAlarm>& page) {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(20, 4, 20, 4);
    column->setSpacing(8);
    for (const ActiveAlarm& alarm : page) {
        AlarmRowCard* row = alarmRowView(alarm, nullptr, {});
        // Whether a row has anything to show is known only once its view exists. Both casts give
        // null for a connection alarm, so its row is kept.
        const auto* range = qobject_cast<AlarmRangeView*>(row);
        const auto* usage = qobject_cast<AlarmUsageView*>(row);
        if ((range && !range->isShown()) || (usage && !usage->isShown())) {
            delete row;
            continue;
        }
        column->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top instead of spreading
    // over the page.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("alarmHistoryRows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(rows);
    return scroll;
}

// A missing bound stays missing, so a window open at one side reaches the request that way.
std::optional<qint64> epochOf(const std::optional<QDateTime>& t) {
    return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
}

QLabel* headingLabel(const LocalText& text) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("alarmHistoryHeading"));
    setLocalText(label, text);
    applyTextStyle(label, appThemeOf(label).styles().subtitle.withColor(appThemeOf(label).palette().darkText()));
    return label;
}
}  // namespace

// ---- the page ------------------------------------------------------------------------------

AlarmHistoryPage::AlarmHistoryPage(QWidget* heading, AlarmExportAction onExport, QWidget* parent) : QWidget(parent) {
    // Single shot, because reload arms it only when a load has ended. The pause therefore runs
    // from the end of one load to the start of the next, and a slow request is not overtaken by
    // the timer.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { reload(false); });
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("alarmHistorySummary"));
    applyTextStyle(m_summary, appThemeOf(this).darkBodyStyle());
    QList<SelectOption<AllFilterEnum>> options;
    for (AllFilterEnum preset : alarmHistoryRangeChoices()) options << rangeOption(preset);
    QPointer<AlarmHistoryPage> self(this);
    m_list = new AlarmHistoryList(
        heading, m_summary, {}, &alarmRows, options, rangeOption(m_range),
        [this](const AllFilterEnum& preset) { selectRange(preset); },
        [self, onExport = std::move(onExport)](const QList<ActiveAlarm>& alarms) {
            if (self && onExport) onExport(self, alarms);
        });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);
}

// Reports the failure only while no alarms are held, the same condition under which showLoaded
// puts its text in place of the rows.
std::optional<QString> AlarmHistoryPage::failureShown() const {
    if (!m_failure || !m_alarms.isEmpty()) return std::nullopt;
    return describeError(languageOf(this), m_failure);
}

// Kept out of the base constructor, where virtual calls would not reach the subclass. It uses
// summaryOf, nothingToAsk and fetch, so the fields these read must be set before it is called.
void AlarmHistoryPage::setUp() {
    m_summary->setText(summaryOf({}).text());
    selectRange(AllFilterEnum::last24h);
}

void AlarmHistoryPage::selectRange(AllFilterEnum range) {
    m_range = range;
    // The selection is set here too because setUp also comes this way, without a choice made in
    // the list.
    m_list->setSelectedFilter(rangeOption(range));
    reload(true);
}

void AlarmHistoryPage::setBusy(bool busy) {
    m_busy = busy;
    m_list->setBusy(busy);
}

void AlarmHistoryPage::showLoaded(QList<ActiveAlarm> alarms, std::exception_ptr failure) {
    m_alarms = std::move(alarms);
    m_failure = failure;
    if (failure && m_alarms.isEmpty()) {
        m_list->setEmptyText(describeFailure(failure).user);
    } else {
        // Clears the text of an earlier failure, which would otherwise stand in for a later result
        // that is merely empty.
        m_list->setEmptyText(std::nullopt);
    }
    m_list->setItems(m_alarms);
    setLocalText(m_summary, summaryOf(m_alarms));
}

QCoro::Task<> AlarmHistoryPage::reload(bool showBusy) {
    m_timer.stop();
    // Marks this load as the newest. If load 1 still waits when the user picks another range, load
    // 2 raises the counter to 2; load 1 then finds 1 != 2 and its result is dropped.
    const quint64 generation = ++m_generation;
    QPointer<AlarmHistoryPage> self(this);
    const bool ok = co_await load(generation, showBusy);
    // A page gone, or a newer load started meanwhile: this one arms nothing.
    if (!self || generation != m_generation) co_return;
    m_timer.start(ok ? alarmHistoryTiming().afterSuccess : alarmHistoryTiming().afterFailure);
    Q_EMIT loadFinished(ok);
}

// Gives false only when the fetch throws. A result that came too late to be shown still counts as
// a success, and reload sorts that case out itself.
QCoro::Task<bool> AlarmHistoryPage::load(quint64 generation, bool showBusy) {
    QPointer<AlarmHistoryPage> self(this);
    // Having nothing to ask for counts as a success with an empty list: no request is made, and
    // the timer checks again later.
    if (nothingToAsk()) {
        showLoaded({}, nullptr);
        co_return true;
    }
    if (showBusy) setBusy(true);
    // Worked out anew for each load, so that a range such as the last hour moves along with the
    // clock.
    const TimeWindow window = presetWindow(m_range);
    bool ok = true;
    try {
        QList<ActiveAlarm> fetched = co_await fetch(epochOf(window.start), epochOf(window.end));
        // The pointer is tested first because the page may have been deleted during the wait, and
        // m_generation is a member of it.
        if (self && generation == m_generation) showLoaded(std::move(fetched), nullptr);
    } catch (...) {
        ok = false;
        // The request layer logs its own failures. A load the user asked for shows the failure
        // in place of the rows; a timer's load keeps them.
        if (self && generation == m_generation && showBusy) showLoaded({}, std::current_exception());
    }
    // The busy ring belongs to the newest load that asked for it.
    if (self && showBusy && generation == m_generation) setBusy(false);
    co_return ok;
}

// ---- connection alarms ---------------------------------------------------------------------

ConnectionAlarmHistory::ConnectionAlarmHistory(AlarmExportAction onExport, QWidget* parent)
    : AlarmHistoryPage(headingLabel(alarmText::deviceConnectionError()), std::move(onExport), parent) {
    setObjectName(QStringLiteral("connectionAlarmHistory"));
    setUp();
}

bool ConnectionAlarmHistory::nothingToAsk() const { return configRepository->devices.list().isEmpty(); }

QCoro::Task<QList<ActiveAlarm>> ConnectionAlarmHistory::fetch(std::optional<qint64> from, std::optional<qint64> to) {
    // The ids are collected before the wait; after it only local values are used, so a page
    // deleted meanwhile is not touched here.
    std::vector<qint64> deviceIds;
    for (const Device& device : configRepository->devices.list()) deviceIds.push_back(device.deviceId);
    QList<ConnectionAlarm> alarms = co_await fetchConnectionAlarms(std::move(deviceIds), from, to);
    QList<ActiveAlarm> out;
    out.reserve(alarms.size());
    for (ConnectionAlarm& alarm : alarms) out << std::move(alarm);
    co_return out;
}

// Only the number is captured, so the text can be made again in another language without keeping
// the alarms.
LocalText ConnectionAlarmHistory::summaryOf(const QList<ActiveAlarm>& alarms) const {
    const qsizetype total = alarms.size();
    return LocalText([total](const KVLocalizations& l) {
        return alarmText::total().wordings().in(l) + QStringLiteral(": ") + QString::number(total);
    });
}

// ---- range and usage alarms ----------------------------------------------------------------

namespace {
QWidget* paramHeading(const QString& name, std::function<void(QWidget*)> onInfo) {
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(headingLabel(LocalText(name)));
    auto* button = new IconButton(Glyph::info, 20, appThemeOf(heading).palette().darkText(), {}, heading);
    button->setObjectName(QStringLiteral("alarmNodeInfo"));
    // The heading is the context of the connection, which therefore ends with it, and also the
    // widget handed to the callback.
    QObject::connect(button, &QAbstractButton::clicked, heading, [heading, onInfo] { onInfo(heading); });
    row->addWidget(button);
    return heading;
}
}  // namespace

// The base class is initialised before m_node, so node is still set when the heading is built and
// is moved from only afterwards. The lambda holds its own shared pointer, which keeps the node
// alive for the button.
ParamAlarmHistory::ParamAlarmHistory(std::shared_ptr<const AlarmItemNode> node, AlarmExportAction onExport,
                                     QWidget* parent)
    : AlarmHistoryPage(paramHeading(node->name, [node](QWidget* where) { showNodeConfigsDialog(where, *node); }),
                       std::move(onExport), parent),
      m_node(std::move(node)) {
    setObjectName(QStringLiteral("paramAlarmHistory"));
    // Found by the object name that paramHeading gives the button, so the two names must change
    // together.
    m_info = findChild<QAbstractButton*>(QStringLiteral("alarmNodeInfo"));
    setUp();
}

bool ParamAlarmHistory::nothingToAsk() const { return m_node->content.configs.isEmpty(); }

QCoro::Task<QList<ActiveAlarm>> ParamAlarmHistory::fetch(std::optional<qint64> from, std::optional<qint64> to) {
    // Both lists are copied from the node before the first wait, and the code after it does not go
    // back to the page.
    QList<RangeAlarmConfig> ranges;
    QList<UsageAlarmConfig> usages;
    for (const AlarmConfig& config : m_node->content.configs) {
        if (const auto* r = std::get_if<RangeAlarmConfig>(&config)) ranges << *r;
        else if (const auto* u = std::get_if<UsageAlarmConfig>(&config)) usages << *u;
    }
    QList<ActiveAlarm> out;
    if (!ranges.isEmpty()) {
        QList<RangeAlarm> alarms = co_await fetchRangeAlarms(std::move(ranges), from, to);
        for (RangeAlarm& alarm : alarms) out << std::move(alarm);
    }
    // The two requests run one after the other. If this one throws, the range alarms already
    // fetched are dropped as well and the whole load counts as failed.
    if (!usages.isEmpty()) {
        QList<UsageAlarm> alarms = co_await fetchUsageAlarms(std::move(usages), from, to);
        for (UsageAlarm& alarm : alarms) out << std::move(alarm);
    }
    // The kinds were appended one after the other, so only the sort mixes them by time; at equal
    // times range alarms come before usage alarms.
    sortAlarmsNewestFirst(out);
    co_return out;
}

LocalText ParamAlarmHistory::summaryOf(const QList<ActiveAlarm>& alarms) const {
    const qsizetype total = alarms.size();
    // The counts are taken once per load: levels follow the rules as they stand now.
    const std::array<qsizetype, 4> byLevel = alarmCountsByLevel(alarms, AlarmLevels(*configRepository));
    // Filled as information, low, mid, high, the same sequence as the order array below; a change
    // to one alone would put numbers under the wrong label. The total is the size of the list, not
    // the sum of these four.
    QList<qsizetype> counts;
    for (AlarmLevel level : {AlarmLevel::info, AlarmLevel::low, AlarmLevel::mid, AlarmLevel::high})
        counts << byLevel[static_cast<std::size_t>(level)];
    return LocalText([total, counts](const KVLocalizations& l) {
        QString text = alarmText::total().wordings().in(l) + QStringLiteral(": ") + QString::number(total);
        const AlarmLevel order[] = {AlarmLevel::info, AlarmLevel::low, AlarmLevel::mid, AlarmLevel::high};
        for (int i = 0; i < 4; ++i)
            text += QStringLiteral(" | ") + alarmLevelLabel(order[i], l) + QStringLiteral(" : ") + QString::number(counts[i]);
        return text;
    });
}

void showNodeConfigsDialog(QWidget* context, const AlarmItemNode& node) {
    auto* dialog = new ContentDialog(context, QSize(540, 756));
    dialog->setObjectName(QStringLiteral("nodeConfigsDialog"));
    dialog->setDismissible(true);
    auto* cards = new QWidget;
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const AlarmConfig& config : node.content.configs) {
        if (const auto* r = std::get_if<RangeAlarmConfig>(&config)) column->addWidget(new RangeAlarmConfigCard(*r));
        else if (const auto* u = std::get_if<UsageAlarmConfig>(&config)) column->addWidget(new UsageAlarmConfigCard(*u));
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(cards);
    scroll->setMinimumWidth(480);
    dialog->body()->addWidget(scroll);
    // The call to open returns at once and no pointer is kept here, so the dialog has to delete
    // itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
