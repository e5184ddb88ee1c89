#pragma once
// A store of one list of records that carry a text id (accounts, devices, device models, the
// page tree of one page kind). The store never edits its list in place: a change builds the
// complete new list, validates it, sends it to the main service, and the service's answer, a
// configuration snapshot, is applied through the repository. So the held list is always one
// the main service has stored and handed out.
//
// Two rules keep the service's records safe:
//  - a snapshot whose list fails validation is held as the service sent it (its fault is logged
//    and kept in invalidReason()), never replaced by an empty or an older list, so its records
//    stay on screen; a change is sent only when the whole list it would make passes
//    validation, so deleting or fixing the offending record goes out and anything that keeps
//    the fault is refused with its DbErrorCode;
//  - changes to one store run one after another: each builds its list once the previous
//    change's answer has been applied, so two quick changes cannot drop one another;
//  - before a change builds its list, the store catches up with the service's current version
//    (another client's change, or an earlier change of ours whose answer never came, is applied
//    first), so the list sent never erases what the service stored meanwhile. A change to a
//    record that changed meanwhile fails with DbErrorCode::conflict instead of overwriting it;
//  - a change's own test (ChangeCheck: the right of the account making it) runs on the lists
//    as they stand after that catch-up, so a right removed on another workstation refuses the
//    change before anything is built or sent.
//
// The members that build documents are defined in core/model/ListStoreJson.h, which the unit
// that instantiates a record type's store includes.

#include "core/app/JsonFwd.h"
#include "core/app/Log.h"
#include "core/model/ChangeQueue.h"
#include "core/model/Failure.h"
#include "core/model/Enums.h"
#include "core/model/RecordIds.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A change's test of the configuration it is built on, run once the store has caught up with
// the service and before it builds its list; refuses by throwing (DbErrorCode::notPrivileged,
// or whatever the caller's test finds).
using ChangeCheck = std::function<void()>;

// Sends one section of the configuration to the main service and applies the snapshot it
// answers with. section is the last part of the path: "account", "device", "model", "setting"
// or a page kind's name.
class ConfigChangeSender {
public:
    virtual ~ConfigChangeSender() = default;
    virtual QCoro::Task<void> sendAndApply(QString section, Json payload) = 0;
    // Makes sure the lists held are the service's current ones before a change builds on them
    // (see ConfigRepository::catchUp). Fails with the call's error.
    virtual QCoro::Task<void> catchUp() { co_return; }
};

// How a store reads and copies its records; records with `id`, `copyWithId` and `toJson`.
template <typename T>
struct StoreRecordTraits {
    // Records held by pointer are copied one by one for callers; value records need not be.
    static constexpr bool kSharedRecords = false;
    static const T& copyOf(const T& record) { return record; }
    static QString idOf(const T& record) { return record.id; }
    static T withId(const T& record, const QString& id) { return record.copyWithId(id); }
    static Json jsonOf(const T& record);
};

template <typename T>
class ListStore {
public:
    using Record = T;
    using List = QList<T>;
    using Traits = StoreRecordTraits<T>;

    ListStore(ConfigChangeSender& sender, QString recordTypeName)
        : m_sender(sender), m_typeName(std::move(recordTypeName)) {}
    virtual ~ListStore() = default;
    ListStore(const ListStore&) = delete;
    ListStore& operator=(const ListStore&) = delete;

    // A copy of the held list, whose records callers may change without touching the store's.
    List list() const {
        if constexpr (Traits::kSharedRecords) {
            List copy;
            copy.reserve(m_list.size());
            for (const T& record : m_list) copy.push_back(Traits::copyOf(record));
            return copy;
        } else {
            return m_list;
        }
    }
    // The name of the record type in log lines ("Device", "Account", ...).
    const QString& recordTypeName() const { return m_typeName; }
    // Counts the lists held so far: it changes each time a list is committed, so a cache built
    // over the list knows when to build again.
    quint64 generation() const { return m_generation; }
    // Why the held list fails validation (the service sent it so), or none.
    const std::optional<QString>& invalidReason() const { return m_invalid; }

    // The store's check of a whole list: a DbErrorCode, or nothing. May throw for data that
    // no code describes.
    virtual std::optional<DbErrorCode> validate(const List& list) const = 0;

    // Adds a copy of the record under a fresh id (the given id is ignored); returns the copy.
    QCoro::Task<T> add(T record, ChangeCheck check = {});

    // Replaces the record that has the same id; returns the record as given.
    // Fails with conflict when the service's record changed since this store last held it, and
    // when the held record is not `expected` (the stored record an editor started from).
    QCoro::Task<T> update(T record, std::optional<T> expected = std::nullopt, ChangeCheck check = {});

    // Removes every record with the id and returns the first of them; none, and nothing sent,
    // when no record has it. While the held list is invalid, removing an id that is not there
    // would leave the fault in place: it fails with the list's DbErrorCode.
    QCoro::Task<std::optional<T>> removeById(QString id, ChangeCheck check = {});

    // Validates the list (a DbErrorCode is thrown) and sends it. The list replaces the whole
    // held one, so it fails with conflict when the service's list changed since it was held.
    QCoro::Task<void> save(List list, ChangeCheck check = {});

    // Applying a snapshot, in two steps so the repository can read every list before it
    // replaces any: stage checks, commit holds the list as sent (a list that failed its check
    // too, with its fault logged).
    struct Staged {
        List list;
        std::optional<QString> failure;
    };
    Staged stage(List incoming) const;
    void commit(Staged staged);
    void set(List list) { commit(stage(std::move(list))); }

protected:
    // The path section the list is sent to.
    virtual QString section() const = 0;
    // The body sent for a list: the JSON array of its records.
    virtual Json payloadOf(const List& list) const;
    // Throws DbErrorCode::invalidData for a record this store cannot hold.
    virtual void checkRecordKind(const T&) const {}

    // Holds the store's turn while it runs; nothing local changes but through the answer.
    QCoro::Task<void> validateAndPersist(List list);
    QCoro::Task<void> persist(List list);
    // Whether the two records have the same JSON.
    static bool sameJson(const T& a, const T& b);

    static qsizetype indexOf(const List& list, const QString& id) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (Traits::idOf(list[i]) == id) return i;
        return -1;
    }
    static bool containsId(const List& list, const QString& id) { return indexOf(list, id) >= 0; }

    ChangeQueue& changes() { return m_changes; }
    ConfigChangeSender& sender() { return m_sender; }
    const List& heldList() const { return m_list; }

private:
    // Logs "<operation> <record type> error: <what>" for the change that failed.
    void logFailure(const QString& operation, const QString& what) const {
        writeLog(operation + QLatin1Char(' ') + m_typeName + QStringLiteral(" error: ") + what);
    }

    ConfigChangeSender& m_sender;
    QString m_typeName;
    List m_list;
    std::optional<QString> m_invalid;
    ChangeQueue m_changes;
    quint64 m_generation = 0;  // lists held so far
};

// The members below are defined outside the class so that the stores of the configuration
// (RecordStores.h, PageNodeStore.h) can instantiate them once, in their own units; those that
// build documents are in core/model/ListStoreJson.h.

template <typename T>
QCoro::Task<T> ListStore<T>::add(T record, ChangeCheck check) {
    auto turn = co_await m_changes.next();
    try {
        checkRecordKind(record);
        co_await m_sender.catchUp();
        if (check) check();
        List next = m_list;
        const QString id = newUniqueId([&next](const QString& candidate) { return containsId(next, candidate); });
        const T added = Traits::withId(record, id);
        next.push_back(added);
        co_await validateAndPersist(std::move(next));
        co_return added;
    } catch (...) {
        logFailure(QStringLiteral("add"), failureText(std::current_exception()));
        throw;
    }
}

template <typename T>
QCoro::Task<T> ListStore<T>::update(T record, std::optional<T> expected, ChangeCheck check) {
    auto turn = co_await m_changes.next();
    const QString id = Traits::idOf(record);
    const auto notFound = [this] {
        logFailure(QStringLiteral("update"), QStringLiteral("not found"));
        return DbErrorCode::notFound;
    };
    const qsizetype before = indexOf(m_list, id);
    if (before < 0) throw notFound();
    // The record as held now (a copy: what it is compared with after catching up).
    const T base = Traits::copyOf(m_list[before]);
    try {
        co_await m_sender.catchUp();
        if (check) check();
    } catch (...) {
        logFailure(QStringLiteral("update"), failureText(std::current_exception()));
        throw;
    }
    List next = m_list;
    const qsizetype at = indexOf(next, id);
    if (at < 0) throw notFound();  // another client removed it meanwhile
    try {
        if (!sameJson(next[at], base)) throw DbErrorCode::conflict;
        if (expected && !sameJson(*expected, base)) throw DbErrorCode::conflict;
        checkRecordKind(record);
        next[at] = record;
        co_await validateAndPersist(std::move(next));
        co_return record;
    } catch (...) {
        logFailure(QStringLiteral("update"), failureText(std::current_exception()));
        throw;
    }
}

template <typename T>
QCoro::Task<std::optional<T>> ListStore<T>::removeById(QString id, ChangeCheck check) {
    auto turn = co_await m_changes.next();
    if (indexOf(m_list, id) >= 0) {
        co_await m_sender.catchUp();
        if (check) check();
    }
    const qsizetype at = indexOf(m_list, id);
    if (at < 0) {
        if (m_invalid) {
            if (const auto code = validate(m_list)) throw *code;
        }
        co_return std::nullopt;
    }
    const T removed = m_list[at];
    List next = m_list;
    next.removeIf([&id](const T& r) { return Traits::idOf(r) == id; });
    co_await validateAndPersist(std::move(next));
    co_return removed;
}

template <typename T>
QCoro::Task<void> ListStore<T>::save(List list, ChangeCheck check) {
    auto turn = co_await m_changes.next();
    const quint64 held = m_generation;
    co_await m_sender.catchUp();
    if (check) check();
    if (m_generation != held) throw DbErrorCode::conflict;
    co_await validateAndPersist(std::move(list));
}

template <typename T>
typename ListStore<T>::Staged ListStore<T>::stage(List incoming) const {
    std::optional<QString> failure;
    try {
        if (const auto code = validate(incoming)) failure = enumText(*code);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    return {std::move(incoming), std::move(failure)};
}

template <typename T>
void ListStore<T>::commit(Staged staged) {
    if (staged.failure)
        logFailure(QStringLiteral("set"), *staged.failure);
    m_list = std::move(staged.list);
    m_invalid = std::move(staged.failure);
    ++m_generation;
}

template <typename T>
QCoro::Task<void> ListStore<T>::validateAndPersist(List list) {
    if (const auto code = validate(list)) throw *code;
    co_await persist(std::move(list));
}
