#pragma once
// The WebSocket of each service, kept open for the whole run. A listener connects once its
// service's session file can be read, identifies itself with a signed message, turns incoming
// messages into notifications or refreshes, reports its state through the notification centre
// and connects again one second after any loss. Each loss (a failed connection, an error, the
// end of the stream, or an error followed by the end of the stream) is reported once.

#include "core/app/JsonFwd.h"
#include "core/model/Enums.h"
#include "core/service/ServiceLinks.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QTimer;
class QWebSocket;

class ServiceListener : public QObject {
    Q_OBJECT
public:
    static constexpr int kReconnectDelayMs = 1000;
    // A longer message closes the connection (no record sent over a socket comes near it).
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;

    // Starts connecting in the background; a second start does nothing.
    void start();

    bool isStarted() const { return m_started; }
    bool isConnected() const { return m_connected; }

    // {"type": "identifier", "data": "app", "signature", "timestamp"}, signed with the service's
    // private key over the local time; fails without a session or key pair.
    QString identifyMessage() const;

    // Decodes {"type", "data"} and hands it to handleMessage; a failure is logged and the
    // connection stays open.
    void onMessage(const QString& text);

    void log(const QString& text) const;

protected:
    explicit ServiceListener(ServiceKind service, QObject* parent = nullptr);

    virtual void handleMessage(const QString& type, const Json& data) = 0;
    virtual void postStatus() = 0;
    // After the identification went out.
    virtual void onConnected() = 0;
    // Before the lost connection is posted.
    virtual void onLost() {}

    ServiceKind service() const { return m_service; }

    // Internal steps, in the order of a connection's life.
    void connect();
    void disconnect();
    void scheduleReconnect();

private:
    void onSocketConnected(QWebSocket* socket);
    void onSocketFailure(QWebSocket* socket, const QString& logLine);
    QString failureLine(QWebSocket* socket) const;

    ServiceKind m_service;
    QPointer<QWebSocket> m_channel;  // the socket of the current attempt, connected or not
    QTimer* m_reconnectTimer = nullptr;
    bool m_started = false;
    bool m_connected = false;
};

class ListenMainService : public ServiceListener {
    Q_OBJECT
public:
    explicit ListenMainService(QObject* parent = nullptr) : ServiceListener(ServiceKind::main, parent) {}

    // Posts ListenMainService.statusChangedNotification with the connected flag (bool); an
    // "alarm" message posts ListenMainService.alarmChangedNotification without payload.
    void postStatus() override;

protected:
    void handleMessage(const QString& type, const Json& data) override;
    void onConnected() override;
};

class ListenGatewayService : public ServiceListener {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<void>()>;

    explicit ListenGatewayService(QObject* parent = nullptr) : ServiceListener(ServiceKind::gateway, parent) {}

    // Replaces the remote configuration refresh that "data" messages and connections start.
    void setRefresh(Refresh refresh) { m_refresh = std::move(refresh); }

    // Starts a refresh; while one runs, at most one more is queued, whatever the number of
    // requests (a flood of "data" messages costs one refresh after the running one).
    void requestRefresh();
    bool isRefreshing() const { return m_refreshRunning; }

    // The status last reported by the gateway; none before the first.
    std::optional<GatewayStatus> status() const { return m_status; }

    // "ok", "noDomain", "badDomain", "noService"; any other text is noGateway. Posts only a change.
    void setStatus(const QString& text);

    // Posts ListenGatewayService.statusChangedNotification with the status
    // (QVariant::fromValue(GatewayStatus)), noGateway while there is none.
    void postStatus() override;

protected:
    void handleMessage(const QString& type, const Json& data) override;
    void onConnected() override;
    void onLost() override { m_status = GatewayStatus::noGateway; }

private:
    QCoro::Task<void> runRefreshes();

    std::optional<GatewayStatus> m_status;
    Refresh m_refresh;
    bool m_refreshRunning = false;
    bool m_refreshQueued = false;
};
