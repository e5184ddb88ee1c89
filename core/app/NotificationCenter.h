#pragma once
// The application's named publish/subscribe hub. Services post events under fixed names; views
// register observers when they are set up and remove them when they go away.
//
// Every observer is bound to an owner QObject and identified by (owner, key); for a member
// function the member itself is the key. An observer whose owner has been destroyed is never
// called again, so a view that forgets to remove its observers leaves no dangling callback.
//
//     NotificationCenter::instance().addObserver(kLanguageDidChange, this, &RootView::onLanguageChanged);
//     NotificationCenter::instance().removeObserver(kLanguageDidChange, this, &RootView::onLanguageChanged);
//     postNotification(kLanguageDidChange);                    // fire and forget
//     co_await NotificationCenter::instance().pushNotification(name, payload);  // wait for observers

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <cstring>
#include <functional>
#include <type_traits>

// Names posted through the centre: the owner's name, a dot and an event ending in Notification.
namespace notifications {
inline const QString kLanguageDidChange = QStringLiteral("AppData.languageDidChangeNotification");
inline const QString kActiveAlarmDidChange = QStringLiteral("AppData.activeAlarmDidChangeNotification");
inline const QString kMainServiceStatusChanged = QStringLiteral("ListenMainService.statusChangedNotification");
inline const QString kMainServiceAlarmChanged = QStringLiteral("ListenMainService.alarmChangedNotification");
inline const QString kGatewayStatusChanged = QStringLiteral("ListenGatewayService.statusChangedNotification");
inline const QString kMainServiceDataChangedUnexpected = QStringLiteral("mainService.dataChangedUnExpectedNotification");
inline const QString kGatewayDataChanged = QStringLiteral("gatewayService.dataChangedNotification");
inline const QString kAppWindowBarDataChanged = QStringLiteral("AppWindowBar.dataChangedNotification");
inline const QString kShiftPress = QStringLiteral("shiftPressNotification");
}  // namespace notifications

class NotificationCenter {
public:
    // An observer: takes the payload (invalid QVariant when none) and may complete later.
    using Callback = std::function<QCoro::Task<>(QVariant)>;

    static NotificationCenter& instance();

    // Appends the observer to the name's list unless (owner, key) is already there.
    void addObserver(const QString& name, QObject* owner, const QByteArray& key, Callback callback);
    // The same with a synchronous observer (returning void).
    template <typename F>
        requires(!std::is_convertible_v<F, Callback> && std::is_invocable_v<F, QVariant>)
    void addObserver(const QString& name, QObject* owner, const QByteArray& key, F observer) {
        addObserver(name, owner, key, Callback([observer = std::move(observer)](QVariant payload) -> QCoro::Task<> {
                        observer(std::move(payload));
                        co_return;
                    }));
    }
    // Removes the observer (owner, key) from the name's list; anything unknown is ignored.
    void removeObserver(const QString& name, QObject* owner, const QByteArray& key);
    // Removes every observer the owner registered, under every name.
    void removeObservers(QObject* owner);

    // Member-function observers; the member is the key. The member returns QCoro::Task<> (an
    // asynchronous observer) or void, and takes the payload (QVariant) or nothing.
    template <typename Owner, typename Method>
        requires std::is_member_function_pointer_v<Method>
    void addObserver(const QString& name, Owner* owner, Method method) {
        addObserver(name, owner, memberKey(method), [owner, method](QVariant payload) -> QCoro::Task<> {
            if constexpr (std::is_invocable_v<Method, Owner*, QVariant>) {
                co_await invokeObserver([&] { return std::invoke(method, owner, std::move(payload)); });
            } else {
                co_await invokeObserver([&] { return std::invoke(method, owner); });
            }
        });
    }
    template <typename Owner, typename Method>
        requires std::is_member_function_pointer_v<Method>
    void removeObserver(const QString& name, Owner* owner, Method method) {
        removeObserver(name, owner, memberKey(method));
    }

    // Calls each observer of the name, in registration order, awaiting each. Observers added or
    // removed meanwhile take effect from the next post. A failing observer is written to the
    // application log and the console ("NotificationCenter pushNotification error: ...") and the
    // next one runs.
    QCoro::Task<> pushNotification(QString name, QVariant payload = {});

    // Number of live observers under the name.
    qsizetype observerCount(const QString& name) const;

    // Wraps a synchronous observer (returning void) as an asynchronous one.
    template <typename F>
    static QCoro::Task<> invokeObserver(F&& f) {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            f();
            co_return;
        } else {
            co_await f();
        }
    }

    template <typename Method>
    static QByteArray memberKey(Method method) {
        QByteArray key("member:");
        key.append(reinterpret_cast<const char*>(&method), sizeof method);
        return key;
    }

private:
    NotificationCenter() = default;

    struct Observer {
        QPointer<QObject> owner;
        QObject* ownerAddress = nullptr;  // identity, also once the owner is gone
        QByteArray key;
        Callback callback;
    };
    void dropDeadObservers(QList<Observer>& list);

    QHash<QString, QList<Observer>> m_observers;
};

// Posts without waiting for the observers.
void postNotification(const QString& name, const QVariant& payload = {});
