#include "core/app/NotificationCenter.h"

#include "core/app/Log.h"

#include <exception>

NotificationCenter& NotificationCenter::instance() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::dropDeadObservers(QList<Observer>& list) {
    list.removeIf([](const Observer& o) { return o.owner.isNull(); });
}

void NotificationCenter::addObserver(const QString& name, QObject* owner, const QByteArray& key, Callback callback) {
    Q_ASSERT(owner);
    QList<Observer>& list = m_observers[name];
    dropDeadObservers(list);
    for (const Observer& o : list)
        if (o.ownerAddress == owner && o.key == key) return;
    list.append(Observer{owner, owner, key, std::move(callback)});
}

void NotificationCenter::removeObserver(const QString& name, QObject* owner, const QByteArray& key) {
    const auto it = m_observers.find(name);
    if (it == m_observers.end()) return;
    it->removeIf([&](const Observer& o) { return o.ownerAddress == owner && o.key == key; });
    dropDeadObservers(*it);
}

void NotificationCenter::removeObservers(QObject* owner) {
    for (auto& list : m_observers) list.removeIf([&](const Observer& o) { return o.ownerAddress == owner; });
}

qsizetype NotificationCenter::observerCount(const QString& name) const {
    const auto it = m_observers.constFind(name);
    if (it == m_observers.constEnd()) return 0;
    return std::count_if(it->cbegin(), it->cend(), [](const Observer& o) { return !o.owner.isNull(); });
}

QCoro::Task<> NotificationCenter::pushNotification(QString name, QVariant payload) {
    const auto it = m_observers.constFind(name);
    if (it == m_observers.constEnd()) co_return;
    // A copy: observers added or removed while this post runs count from the next post on.
    const QList<Observer> observers = *it;
    for (const Observer& observer : observers) {
        // An owner destroyed before its turn (even during this post) is never called.
        if (observer.owner.isNull()) continue;
        try {
            co_await observer.callback(payload);
        } catch (const std::exception& e) {
            // The base knows no error model (that is the model's): an observer's failure is
            // written as its message.
            writeLog(QStringLiteral("NotificationCenter pushNotification error: ") + QString::fromUtf8(e.what()), true);
        } catch (...) {
            writeLog(QStringLiteral("NotificationCenter pushNotification error: unknown error"), true);
        }
    }
}

void postNotification(const QString& name, const QVariant& payload) {
    // The task runs on by itself and frees itself when the last observer has finished.
    NotificationCenter::instance().pushNotification(name, payload);
}
