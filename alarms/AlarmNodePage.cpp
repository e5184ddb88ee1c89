/*
 * Runs the page for one alarm node and stores changes to its rules. rebuild picks the content from
 * the node's type, the edit flag and whether there are rules. A button or card starts a flow
 * coroutine, which asks the user, wraps the answer in a Change and passes it to store. There an
 * AlarmNodeConfigEditor applies the change to a copy of the rule list and sends a new node to the
 * repository, whose answer replaces m_node before the next rebuild. Since the page may be
 * destroyed during any await, the flows hold a QPointer and test it before touching the page
 * again.
 */
#include "alarms/AlarmNodePage.h"

#include "alarms/AlarmEditors.h"
#include "alarms/AlarmExport.h"
#include "alarms/AlarmRecordViews.h"
#include "alarms/AlarmTexts.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigLookups.h"
#include "core/model/RecordIds.h"
#include "shell/PlaceholderPages.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/Toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <stdexcept>

// ---- the change of a node's rules ----------------------------------------------------------

AlarmNodeConfigEditor::AlarmNodeConfigEditor(std::shared_ptr<const AlarmItemNode> node) : m_node(std::move(node)) {}

// Looks the node up again on each call, so a page opened long ago still works on the held state. A
// held node with the same id that is not an alarm item is passed over, and m_node is the fallback.
std::shared_ptr<const AlarmItemNode> AlarmNodeConfigEditor::current() const {
    if (configRepository.isSet()) {
        for (const PageNodePtr& held : configRepository->alarmPages.list())
            if (held->id == m_node->id)
                if (auto item = std::dynamic_pointer_cast<const AlarmItemNode>(held)) return item;
    }
    return m_node;
}

QList<AlarmConfig> AlarmNodeConfigEditor::copyConfigs() const { return current()->content.copyWith().configs; }

// The id the given rule carries is ignored. Ids of range and usage rules go into one set because
// alarmConfigId is compared across both kinds in update and remove, so an id shared between kinds
// would hit the wrong rule.
QCoro::Task<std::shared_ptr<AlarmItemNode>> AlarmNodeConfigEditor::add(AlarmConfig config) {
    QList<AlarmConfig> working = copyConfigs();
    QSet<QString> taken;
    for (const AlarmConfig& c : working) taken.insert(alarmConfigId(c));
    if (configRepository.isSet()) {
        for (const RangeAlarmConfig& c : rangeAlarmConfigs(*configRepository)) taken.insert(c.id);
        for (const UsageAlarmConfig& c : usageAlarmConfigs(*configRepository)) taken.insert(c.id);
    }
    const QString id = newUniqueId([&taken](const QString& candidate) { return taken.contains(candidate); });
    // Either kind of rule has a copy that takes the new id, so one generic visitor serves both.
    std::visit([&working, &id](const auto& rule) { working << AlarmConfig(rule.copy(id)); }, config);
    std::shared_ptr<AlarmItemNode> stored = co_await save(std::move(working));
    co_return stored;
}

// Works on a private copy, so a throw halfway drops the replacements already made; the exception
// comes out at the caller's co_await. When two given rules share an id, the later one wins: for
// ids A, B, A the second A stays.
QCoro::Task<std::shared_ptr<AlarmItemNode>> AlarmNodeConfigEditor::update(QList<AlarmConfig> configs) {
    QList<AlarmConfig> working = copyConfigs();
    for (const AlarmConfig& given : configs) {
        const QString id = alarmConfigId(given);
        const auto found = std::find_if(working.begin(), working.end(),
                                        [&id](const AlarmConfig& c) { return alarmConfigId(c) == id; });
        if (found == working.end()) throw std::runtime_error("config not found");
        *found = given;
    }
    std::shared_ptr<AlarmItemNode> stored = co_await save(std::move(working));
    co_return stored;
}

QCoro::Task<std::shared_ptr<AlarmItemNode>> AlarmNodeConfigEditor::updateOne(AlarmConfig config) {
    QList<AlarmConfig> one{std::move(config)};
    std::shared_ptr<AlarmItemNode> stored = co_await update(std::move(one));
    co_return stored;
}

// Matches by id alone, so a rule whose settings changed meanwhile is still removed. When no rule
// has the id, the unchanged list is stored all the same.
QCoro::Task<std::shared_ptr<AlarmItemNode>> AlarmNodeConfigEditor::remove(AlarmConfig config) {
    QList<AlarmConfig> working = copyConfigs();
    const QString id = alarmConfigId(config);
    working.removeIf([&id](const AlarmConfig& c) { return alarmConfigId(c) == id; });
    std::shared_ptr<AlarmItemNode> stored = co_await save(std::move(working));
    co_return stored;
}

// All changes end here. Everything but the rules (parent, name, editable flag, icon) comes from
// the node held now, so a rename made while a dialog was open is not undone by the page's older
// copy.
QCoro::Task<std::shared_ptr<AlarmItemNode>> AlarmNodeConfigEditor::save(QList<AlarmConfig> configs) {
    const AlarmContent content = AlarmContent{}.copyWith(std::move(configs));
    const std::shared_ptr<const AlarmItemNode> old = current();
    if (std::dynamic_pointer_cast<const AlarmSystemNode>(old)) throw std::runtime_error("Do not call this method");
    auto node = std::make_shared<AlarmItemNode>(old->id, old->parentId, old->name, old->editable, old->icon, content);
    PageNodePtr stored = co_await configRepository->updateNode(node);
    // The repository's answer is preferred; if it is not an alarm item, the node that was sent is
    // returned, so the caller does not receive a null pointer.
    if (auto item = std::dynamic_pointer_cast<AlarmItemNode>(stored)) co_return item;
    co_return node;
}

// ---- the rule cards ------------------------------------------------------------------------

AlarmConfigList::AlarmConfigList(const AlarmItemNode& node, std::function<void(const AlarmConfig&)> onEdit,
                                 std::function<void(const AlarmConfig&)> onDelete, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("alarmConfigList"));
    auto* cards = new QWidget;
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(20, 8, 20, 8);
    column->setSpacing(8);
    for (const AlarmConfig& config : node.content.configs) {
        std::function<void()> edit, remove;
        // Each action carries its own copy of the rule, as the node reference may be gone by the
        // time of the click. Without a callback the action stays empty, and the card then has no
        // delete button.
        if (onEdit) edit = [onEdit, config] { onEdit(config); };
        if (onDelete) remove = [onDelete, config] { onDelete(config); };
        if (const auto* r = std::get_if<RangeAlarmConfig>(&config)) column->addWidget(new RangeAlarmConfigCard(*r, edit, remove));
        else if (const auto* u = std::get_if<UsageAlarmConfig>(&config))
            column->addWidget(new UsageAlarmConfigCard(*u, edit, remove));
        else column->addWidget(new QWidget);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(cards);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

// ---- the page ------------------------------------------------------------------------------

namespace {
void exportAlarms(QWidget* context, const QList<ActiveAlarm>& alarms) { exportAlarmsToSpreadsheet(context, alarms); }

bool isSystemNode(const AlarmItemNode& node) { return dynamic_cast<const AlarmSystemNode*>(&node) != nullptr; }
}  // namespace

AlarmNodePage::AlarmNodePage(std::shared_ptr<AlarmItemNode> node, bool canEdit, QWidget* parent)
    : QWidget(parent), m_node(std::move(node)), m_canEdit(canEdit) {
    setObjectName(QStringLiteral("alarmNodePage"));
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    // The overlay wraps a fixed holder, and rebuild swaps only what lies inside it. The busy state
    // therefore outlives a change of content, and the overlay has to exist before the first
    // rebuild.
    m_overlay = new BusyOverlay(holder, false, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_overlay);
    rebuild();
}

// Replaces the whole content from m_node and m_canEdit; called by the constructor and by store
// after a successful change.
void AlarmNodePage::rebuild() {
    QWidget* holder = m_overlay->child();
    if (m_content) {
        holder->layout()->removeWidget(m_content);
        // Deletion waits for the event loop because code of the old content may still be running,
        // so the widget is hidden now to keep it from showing beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    // Both point into the content just discarded and would dangle if the new content did not set
    // them.
    m_add = nullptr;
    m_history = nullptr;
    // The order of the cases matters. The system node comes first, even in edit mode, because save
    // refuses it and rule cards would be of no use there. The last branch is then edit mode for an
    // ordinary node, with or without rules.
    if (isSystemNode(*m_node)) {
        m_history = new ConnectionAlarmHistory(&exportAlarms);
        m_content = m_history;
    } else if (!m_canEdit && !m_node->content.configs.isEmpty()) {
        m_history = new ParamAlarmHistory(m_node, &exportAlarms);
        m_content = m_history;
    } else if (!m_canEdit) {
        auto* empty = new QLabel;
        empty->setObjectName(QStringLiteral("alarmPageSetup"));
        setLocalText(empty, alarmText::pleaseSetup());
        applyTextStyle(empty, appThemeOf(this).darkBodyStyle());
        empty->setAlignment(Qt::AlignCenter);
        m_content = empty;
    } else {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(20, 8, 20, 8);
        auto* title = new QLabel(m_node->name);
        title->setObjectName(QStringLiteral("alarmPageTitle"));
        applyTextStyle(title, appThemeOf(this).styles().subtitle.withColor(appThemeOf(this).palette().darkText()));
        row->addWidget(title);
        row->addStretch(1);
        // The handlers start a flow and drop its task; the coroutine keeps running without it,
        // which is why each flow guards itself.
        QPointer<AlarmNodePage> self(this);
        AppButton::Options options;
        options.icon = Glyph::add;
        options.bordered = true;
        options.height = 32;
        auto* add = new AppButton(
            alarmText::addAlarm(),
            [self] {
                if (self) self->addFlow();
            },
            options);
        add->setObjectName(QStringLiteral("alarmAdd"));
        row->addWidget(add);
        m_add = add;
        column->addWidget(header);
        column->addWidget(new AlarmConfigList(
            *m_node,
            [self](const AlarmConfig& config) {
                if (self) self->updateFlow(config);
            },
            [self](const AlarmConfig& config) {
                if (self) self->deleteFlow(config);
            }));
        m_content = page;
    }
    holder->layout()->addWidget(m_content);
    m_content->show();
}

// The change and the editor live in this coroutine's frame, so both last until the awaited task
// ends. If the page goes away meanwhile, the change still completes and a failure is still logged;
// only the toasts, the rebuild and the busy state are skipped.
QCoro::Task<> AlarmNodePage::store(Change change, QString logText, bool conflictText) {
    QPointer<AlarmNodePage> self(this);
    m_overlay->setBusy(true);
    try {
        AlarmNodeConfigEditor editor(m_node);
        std::shared_ptr<AlarmItemNode> stored = co_await change(editor);
        if (self) {
            // The page's node takes the stored rules, so the list and the next change see them.
            m_node = stored;
            rebuild();
            showSuccessToast(self);
        }
    } catch (...) {
        const FailureDescription failure = describeFailure(std::current_exception());
        writeLog(logText + failure.log);
        if (self) {
            // A conflict gets its own text only when the caller asked for it: adding and updating
            // do, deleting does not.
            if (failure.is(DbErrorCode::conflict) && conflictText) showFailureToast(self, LocalText(alarmText::configConflict()));
            else showFailureToast(self);
        }
    }
    // Reached after success and failure alike, so the overlay cannot stay busy on a living page.
    if (self) m_overlay->setBusy(false);
}

QCoro::Task<> AlarmNodePage::addFlow() {
    QPointer<AlarmNodePage> self(this);
    AppDialogBuilder<QString> chooser = [](QWidget* where, AppDialogCloser<QString> closer) -> ContentDialog* {
        auto* dialog = new ContentDialog(where);
        dialog->setObjectName(QStringLiteral("addAlarmChooser"));
        dialog->setTitle(alarmText::addAlarm());
        // An empty value marks the cancel entry: it dismisses the dialog instead of returning a
        // choice, and its button also answers Escape.
        for (const auto& [text, value] : {std::pair{LocalText(alarmText::addRangeAlarm()), QStringLiteral("addAlarmRange")},
                                          std::pair{LocalText(alarmText::addUsageLimitAlarm()), QStringLiteral("addAlarmUsage")},
                                          std::pair{LocalText(alarmText::cancel()), QString()}}) {
            auto* button = new QPushButton;
            setLocalText(button, text);
            QObject::connect(button, &QPushButton::clicked, dialog, [closer, value] {
                if (value.isEmpty()) closer.dismiss();
                else closer.close(value);
            });
            dialog->body()->addWidget(button);
            if (value.isEmpty()) dialog->setEscapeButton(button);
        }
        return dialog;
    };
    const std::optional<QString> choice = co_await showAppDialog<QString>(this, chooser);
    // The QPointer is tested first, since the page may have been destroyed while the dialog was
    // open. No choice means the dialog was dismissed.
    if (!self || !choice) co_return;
    const QList<Device> devices = configRepository->devicesWithParams();
    std::optional<AlarmConfig> config;
    if (*choice == u"addAlarmRange") {
        std::optional<RangeAlarmConfig> range = co_await openRangeAlarmEditor(self, devices, alarmText::addRangeAlarm());
        if (range) config = std::move(*range);
    } else {
        std::optional<UsageAlarmConfig> usage = co_await openUsageAlarmEditor(self, devices, alarmText::addUsageLimitAlarm());
        if (usage) config = std::move(*usage);
    }
    // An editor closed without a result leaves config empty, and nothing is stored.
    if (!self || !config) co_return;
    Change change = [rule = *config](AlarmNodeConfigEditor& editor) { return editor.add(rule); };
    co_await store(std::move(change), QStringLiteral("add config error: "), true);
}

// The rule is taken by value on purpose: r and u point into this parameter across the await, when
// the card that supplied the rule may already be gone.
QCoro::Task<> AlarmNodePage::updateFlow(AlarmConfig config) {
    QPointer<AlarmNodePage> self(this);
    const QList<Device> devices = configRepository->devicesWithParams();
    std::optional<AlarmConfig> edited;
    if (const auto* r = std::get_if<RangeAlarmConfig>(&config)) {
        std::optional<RangeAlarmConfig> range = co_await openRangeAlarmEditor(self, devices, alarmText::updateRangeAlarm(), *r);
        if (range) edited = std::move(*range);
    } else if (const auto* u = std::get_if<UsageAlarmConfig>(&config)) {
        // The usage-limit editor has one title for adding and updating.
        std::optional<UsageAlarmConfig> usage = co_await openUsageAlarmEditor(self, devices, alarmText::addUsageLimitAlarm(), *u);
        if (usage) edited = std::move(*usage);
    }
    if (!self || !edited) co_return;
    Change change = [rule = *edited](AlarmNodeConfigEditor& editor) { return editor.updateOne(rule); };
    co_await store(std::move(change), QStringLiteral("update config error: "), true);
}

QCoro::Task<> AlarmNodePage::deleteFlow(AlarmConfig config) {
    QPointer<AlarmNodePage> self(this);
    const std::optional<bool> answer =
        co_await showConfirmDialog(this, alarmText::cancel(), alarmText::deleteText(), alarmText::deleteAlarm());
    // Covers both a dialog closed without an answer and an explicit no; only a clear yes deletes.
    if (!self || answer != true) co_return;
    Change change = [rule = std::move(config)](AlarmNodeConfigEditor& editor) { return editor.remove(rule); };
    co_await store(std::move(change), QStringLiteral("delete config error: "), false);
}

// The first alarm item in the list gets the page, and the system node passes the same cast. Nodes
// of other types are skipped.
void registerAlarmNodePage() {
    registerNodePageFactory(
        FeatureType::alarm, [](const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) -> QWidget* {
            for (const PageNodePtr& node : nodes)
                if (auto alarm = std::dynamic_pointer_cast<AlarmItemNode>(node)) return new AlarmNodePage(alarm, editable, parent);
            return new QWidget(parent);  // a folder: nothing to show
        });
}
