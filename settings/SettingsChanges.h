#pragma once
// How the settings pages change the configuration: the repository call with its log line, and
// the page's run of it under the busy overlay with the toast and the rebuild that follow.

#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/ChangeQueue.h"
#include "core/model/Failure.h"
#include "shell/GateController.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/Toast.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Awaits a repository change. A failure is logged as the prefix and the failure's text, then
// passed on as DbErrorCode::conflict when it is one and as DbErrorCode::unknownError otherwise.
template <typename R>
QCoro::Task<R> loggedChange(QCoro::Task<R> change, QString logPrefix) {
    try {
        R changed = co_await std::move(change);
        co_return changed;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        writeLog(logPrefix + failureText(failure));
        if (isDbError(failure, DbErrorCode::conflict)) throw DbErrorCode::conflict;
        throw DbErrorCode::unknownError;
    }
}

// Awaits a change for its outcome only.
template <typename R>
QCoro::Task<void> outcomeOf(QCoro::Task<R> change) {
    co_await std::move(change);
}

// A page's change: the busy overlay on (through the page's hold), the change, then
// "Successfully" and refresh, or the failure toast: conflictText for DbErrorCode::conflict
// when given, "Failed" for everything else; the overlay off. Nothing is shown on a page that
// went away meanwhile (its hold released the overlay as it went).
QCoro::Task<void> runPageChange(QPointer<QWidget> page, BusyOverlayHold* hold, std::function<QCoro::Task<void>()> change,
                                std::optional<LocalText> conflictText, std::function<void()> refresh);

// The record of a list store that has the id, as the store holds it now; none without one.
template <typename Store>
std::optional<typename Store::Record> storedRecord(const Store& store, const QString& id) {
    for (const auto& record : store.list())
        if (record.id == id) return record;
    return std::nullopt;
}

// Brings the repository up to the main service's current configuration before an editor opens,
// so what it proposes (the next free Database ID, a free bus address) and the record it edits
// come from what the service holds now, another workstation's changes included. A failure (the
// service out of reach) is logged and the editor opens on the list held; the change itself
// catches up again before it is sent.
QCoro::Task<void> catchUpBeforeEditing();

// Runs handler, while the page lives, after each configuration snapshot of a new version the
// repository applies: another workstation's change, a restore, a change of the page's own.
void onRepositoryApplied(QWidget* page, std::function<void()> handler);

// Keeps a list page on what the repository holds now: after each new snapshot the page is
// refreshed when what its build reads from the repository (shown) differs from what it read the
// last time, so a page costs nothing while its records stay as they are.
template <typename Shown>
void followRepository(QWidget* page, std::function<Shown()> shown, std::function<void()> refresh) {
    auto last = std::make_shared<Shown>(shown());
    onRepositoryApplied(page, [shown = std::move(shown), refresh = std::move(refresh), last] {
        Shown now = shown();
        if (now == *last) return;
        *last = std::move(now);
        refresh();
    });
}

// The texts of the delete confirmation's buttons.
LocalText cancelButtonText();
LocalText deleteButtonText();

// The add, update and delete flows of a settings page over one stored list of records (devices,
// models, accounts). The page's flows run one after another: an editor opens only once the
// change before it has landed and the repository has caught up with the service, so what it
// proposes and checks (a free Database ID, a free bus address, a name in use) is built from the
// list the service holds now, never from one a change still in flight is about to replace or
// one another workstation has changed since. An update edits the record the repository holds
// now under the id (not the page's copy of it) and hands the store that record as the one it
// changes, so a record changed meanwhile is refused instead of overwritten.
template <typename R>
class RecordChangeFlows {
public:
    struct Setup {
        // The editor: the record on Save, none on Cancel; a record given is changed, none added.
        std::function<QCoro::Task<std::optional<R>>(QWidget* context, LocalText title, std::optional<R> record)>
            openEditor;
        // The record the repository holds now under the id, or none.
        std::function<std::optional<R>(const QString& id)> stored;
        std::function<QCoro::Task<void>(R record)> add;
        // The edited record and the stored one its editor started from.
        std::function<QCoro::Task<void>(R record, R base)> update;
        std::function<QCoro::Task<void>(QString id)> remove;
        // Why the record may not be deleted now (shown as the failure toast), or none.
        std::function<std::optional<LocalText>(const QString& id)> deleteRefusal;
        // Rebuilds the page after a change (called only while the page lives).
        std::function<void()> refresh;
        LocalText addTitle;
        LocalText updateTitle;
        LocalText deleteTitle;
        // The failure toast of DbErrorCode::conflict for add and update ("Failed" without it).
        std::optional<LocalText> conflictText;
    };

    RecordChangeFlows(QWidget* page, Setup setup)
        : m_page(page), m_busy(page), m_setup(std::make_shared<const Setup>(std::move(setup))) {}

    void add() { runAdd(QPointer<QWidget>(m_page), this, m_setup, m_queue); }
    void update(const QString& id) { runUpdate(QPointer<QWidget>(m_page), this, m_setup, m_queue, id); }
    void remove(const QString& id) { runRemove(QPointer<QWidget>(m_page), this, m_setup, m_queue, id); }

    // The page's hold of the busy overlay (its other work shows the overlay through it too).
    BusyOverlayHold& busy() { return m_busy; }
    // Whether a flow runs or waits now.
    bool busyChanging() const { return m_queue->busy(); }

private:
    using SetupPtr = std::shared_ptr<const Setup>;
    using QueuePtr = std::shared_ptr<ChangeQueue>;

    // The flows hold the page's turn from before their editor opens until their change landed.
    // The queue is shared with them so a turn outlives a page that went meanwhile; the flows
    // object itself is touched only while the page lives.
    static QCoro::Task<> runAdd(QPointer<QWidget> page, RecordChangeFlows* self, SetupPtr setup, QueuePtr queue) {
        auto turn = co_await queue->next();
        if (!page) co_return;
        co_await catchUpBeforeEditing();
        if (!page) co_return;
        const LocalText title = setup->addTitle;
        std::optional<R> edited = co_await setup->openEditor(page, title, std::nullopt);
        if (!page || !edited) co_return;
        std::function<QCoro::Task<void>()> change = [setup, record = std::move(*edited)] { return setup->add(record); };
        co_await self->run(page, std::move(change), setup->conflictText);
    }

    static QCoro::Task<> runUpdate(QPointer<QWidget> page, RecordChangeFlows* self, SetupPtr setup, QueuePtr queue,
                                   QString id) {
        auto turn = co_await queue->next();
        if (!page) co_return;
        co_await catchUpBeforeEditing();
        if (!page) co_return;
        const std::optional<R> base = setup->stored(id);
        if (!base) {  // deleted meanwhile: the page shows what is left
            if (setup->refresh) setup->refresh();
            co_return;
        }
        const LocalText title = setup->updateTitle;
        std::optional<R> edited = co_await setup->openEditor(page, title, base);
        if (!page || !edited) co_return;
        std::function<QCoro::Task<void>()> change = [setup, record = std::move(*edited), stored = *base] {
            return setup->update(record, stored);
        };
        co_await self->run(page, std::move(change), setup->conflictText);
    }

    static QCoro::Task<> runRemove(QPointer<QWidget> page, RecordChangeFlows* self, SetupPtr setup, QueuePtr queue,
                                   QString id) {
        auto turn = co_await queue->next();
        if (!page) co_return;
        const LocalText cancel = cancelButtonText();
        const LocalText confirm = deleteButtonText();
        const LocalText title = setup->deleteTitle;
        const std::optional<bool> answer = co_await showConfirmDialog(page, cancel, confirm, title);
        if (!answer.value_or(false) || !page) co_return;
        if (setup->deleteRefusal) {
            if (const std::optional<LocalText> refusal = setup->deleteRefusal(id)) {
                showFailureToast(page, refusal);
                co_return;
            }
        }
        std::function<QCoro::Task<void>()> change = [setup, id] { return setup->remove(id); };
        co_await self->run(page, std::move(change), std::nullopt);
    }

    QCoro::Task<> run(QPointer<QWidget> page, std::function<QCoro::Task<void>()> change,
                      std::optional<LocalText> conflictText) {
        std::function<void()> refresh = m_setup->refresh;
        co_await runPageChange(page, &m_busy, std::move(change), std::move(conflictText), std::move(refresh));
    }

    QWidget* m_page;
    BusyOverlayHold m_busy;
    SetupPtr m_setup;
    QueuePtr m_queue = std::make_shared<ChangeQueue>();
};
