/*
 * Runs one WebSocket per service as a cycle: connect() opens a socket, onSocketConnected()
 * identifies the client, onMessage() passes decoded messages to the subclass, and a loss goes
 * through disconnect() to a timer that calls connect() again. m_channel names the socket of the
 * current attempt, and signals from any other socket are ignored. The main listener reloads the
 * configuration on connecting and posts alarms. The gateway listener tracks a status and merges
 * refresh requests so that they do not overlap.
 */
#include "core/service/ServiceListener.h"

#include "core/app/Json.h"
#include "core/app/Crypto.h"
#include "core/app/JsonValue.h"
#include "core/app/NotificationCenter.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/service/BackendOperations.h"
#include "core/service/ServicePollers.h"

#include <QDateTime>
#include <QTimer>
#include <QWebSocket>

ServiceListener::ServiceListener(ServiceKind service, QObject* parent) : QObject(parent), m_service(service) {}

void ServiceListener::start() {
    if (m_started) return;
    m_started = true;
    connect();
}

void ServiceListener::log(const QString& text) const { writeLog(serviceName(m_service) + u' ' + text); }

QString ServiceListener::identifyMessage() const {
    const auto session = sessionCredentials(m_service);
    if (!session) throw std::runtime_error("No session");
    if (!session->privateKey) throw std::runtime_error("The session has no key pair");
    const qint64 timestamp = QDateTime::currentMSecsSinceEpoch();
    Json message = Json::object();
    message["type"] = "identifier";
    message["data"] = "app";
    // The signature covers the decimal text of the timestamp, so the "timestamp" field must carry
    // this same reading; asking the clock twice could make them differ.
    message["signature"] = signText(QString::number(timestamp), *session->privateKey);
    message["timestamp"] = timestamp;
    return jsonText(message);
}

void ServiceListener::connect() {
    // m_channel is set from the moment an attempt begins, so a call during a pending or open
    // connection cannot create a second socket.
    if (!m_started || m_channel) return;
    // Without a session there is nothing to identify with, so no socket is opened and the check
    // repeats after the reconnect delay, with no log line or status post.
    if (!sessionCredentials(m_service)) {
        scheduleReconnect();
        return;
    }
    if (m_reconnectTimer) m_reconnectTimer->stop();

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Both limits are needed because one message may arrive in several frames: the frame limit
    // bounds each piece, the message limit their sum.
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
    m_channel = socket;
    // The handlers capture their own socket so they can compare it with m_channel and recognise a
    // late signal from an earlier attempt.
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] { onSocketConnected(socket); });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == m_channel && m_connected) onMessage(text);
    });
    // A loss may be reported by an error, by the end of the stream, or by both (in either
    // order): the first report handles it, later ones of the same socket are ignored.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) { onSocketFailure(socket, failureLine(socket)); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketFailure(socket, failureLine(socket)); });
    // Opened only after the handlers are attached, so that no outcome goes unreported.
    socket->open(serviceSocketUrl(m_service));
}

void ServiceListener::onSocketConnected(QWebSocket* socket) {
    if (socket != m_channel) return;
    try {
        socket->sendTextMessage(identifyMessage());
    } catch (const std::exception&) {
        // A missing session or key pair is treated as a failed connection, so the socket is
        // dropped and a retry is scheduled.
        onSocketFailure(socket, QStringLiteral("unable to connect to socket server: ") + failureText(std::current_exception()) +
                                    QStringLiteral(" (") + serviceSocketUrl(m_service).toString() + u')');
        return;
    }
    log(QStringLiteral("connected to socket server"));
    // Set before onConnected(), because the main listener posts isConnected() from there and would
    // otherwise announce false.
    m_connected = true;
    onConnected();
}

QString ServiceListener::failureLine(QWebSocket* socket) const {
    // Each line names the address tried, so a wrong host or port shows in the log.
    const QString address = QStringLiteral(" (") + serviceSocketUrl(m_service).toString() + u')';
    // The wording depends on m_connected, so the line has to be built before disconnect() clears
    // the flag; the signal handlers do this by passing it as an argument.
    if (m_connected) {
        if (socket->error() == QAbstractSocket::UnknownSocketError)
            return QStringLiteral("socket connection closed") + address;
        return QStringLiteral("socket error: ") + socket->errorString() + address;
    }
    if (socket->error() == QAbstractSocket::ConnectionRefusedError)
        return QStringLiteral("the remote computer refused the network connection") + address;
    return QStringLiteral("unable to connect to socket server: ") + socket->errorString() + address;
}

void ServiceListener::onSocketFailure(QWebSocket* socket, const QString& logLine) {
    if (socket != m_channel) return;  // this loss was reported already
    log(logLine);
    disconnect();
}

void ServiceListener::disconnect() {
    // A service that closes the socket right after our identification may have refused it: when
    // it restarted and wrote a new session file, the next connect identifies with the new keys.
    if (m_connected) rereadChangedSession(m_service);
    if (QWebSocket* socket = m_channel) {
        m_channel = nullptr;  // later signals of this socket belong to a loss already handled
        socket->abort();
        // disconnect() can run inside one of this socket's own signals, so deletion is left to the
        // event loop.
        socket->deleteLater();
    }
    m_connected = false;
    // Comes before postStatus() so that the gateway listener posts noGateway and not its last
    // reported status. Failed attempts pass through here too, so while a service refuses
    // connections the status is posted again after each try.
    onLost();
    postStatus();
    scheduleReconnect();
}

void ServiceListener::scheduleReconnect() {
    // Restarting replaces a pending wait, so several calls still lead to one connect() counted
    // from the last of them.
    if (m_reconnectTimer) m_reconnectTimer->stop();
    if (!m_started) return;
    if (!m_reconnectTimer) {
        m_reconnectTimer = new QTimer(this);
        m_reconnectTimer->setSingleShot(true);
        QObject::connect(m_reconnectTimer, &QTimer::timeout, this, [this] { connect(); });
    }
    m_reconnectTimer->start(kReconnectDelayMs);
}

void ServiceListener::onMessage(const QString& text) {
    try {
        JsonLimits limits;
        // The parser gets the same size limit as the socket.
        limits.maxBytes = std::size_t(kMaxMessageBytes);
        const Json message = parseJson(text, limits);
        if (!message.is_object()) throw std::runtime_error("The message is not a JSON object");
        const auto type = message.find("type");
        if (type == message.end() || !type->is_string()) throw std::runtime_error("The message type is not a text");
        // A message without "data" is handled with a null value: "alarm" and the gateway's "data"
        // do not look at it, while "status" rejects it as not a text.
        static const Json none;
        const auto data = message.find("data");
        handleMessage(type->get<QString>(), data == message.end() ? none : *data);
    } catch (const std::exception&) {
        log(QStringLiteral("error parsing message: ") + cutLogText(text) + QStringLiteral(", error: ") +
            cutLogText(failureText(std::current_exception())));
    }
}

// ---- Main service -----------------------------------------------------------------------

void ListenMainService::postStatus() { postNotification(notifications::kMainServiceStatusChanged, isConnected()); }

// The payload is unused, and types other than "alarm" are ignored without a log line.
void ListenMainService::handleMessage(const QString& type, const Json&) {
    if (type == QLatin1String("alarm")) postNotification(notifications::kMainServiceAlarmChanged);
}

namespace {
QCoro::Task<void> reloadAfterConnect() {
    try {
        co_await reloadMainConfig();
    } catch (...) {
        // logged by the reload; the next connection or version check tries again
    }
}
}  // namespace

void ListenMainService::onConnected() {
    // Not awaited: the task starts at once and carries on after the returned object is dropped, so
    // the connected status does not wait for the reload to finish.
    reloadAfterConnect();
    postStatus();
}

// ---- Gateway ----------------------------------------------------------------------------

void ListenGatewayService::postStatus() {
    postNotification(notifications::kGatewayStatusChanged, QVariant::fromValue(m_status.value_or(GatewayStatus::noGateway)));
}

void ListenGatewayService::setStatus(const QString& text) {
    // Starting from noGateway makes it the result for any text that matches none of the known
    // names.
    GatewayStatus status = GatewayStatus::noGateway;
    for (const GatewayStatus known : {GatewayStatus::ok, GatewayStatus::noDomain, GatewayStatus::badDomain, GatewayStatus::noService}) {
        if (text == enumName(known)) status = known;
    }
    // An empty m_status equals no value, so the first status is posted even when it is noGateway.
    if (m_status == status) return;
    m_status = status;
    postStatus();
}

void ListenGatewayService::handleMessage(const QString& type, const Json& data) {
    if (type == QLatin1String("status")) {
        if (!data.is_string()) throw std::runtime_error("The status is not a text");
        setStatus(data.get<QString>());
    } else if (type == QLatin1String("data")) {
        requestRefresh();
    }
}

// Posts no status, since being connected does not tell the gateway's state; that arrives in a
// "status" message.
void ListenGatewayService::onConnected() { requestRefresh(); }

void ListenGatewayService::requestRefresh() {
    if (m_refreshRunning) {
        m_refreshQueued = true;
        return;
    }
    runRefreshes();
}

QCoro::Task<void> ListenGatewayService::runRefreshes() {
    // The listener may be destroyed while a refresh is awaited, so this is tested before any
    // member is touched again.
    QPointer<ListenGatewayService> self(this);
    m_refreshRunning = true;
    do {
        // Cleared before the refresh starts, so a request made while it waits is kept. Three
        // requests during one run set the flag three times and cause one further run; clearing it
        // afterwards would lose them.
        m_refreshQueued = false;
        // A local copy keeps the function alive through the await even if setRefresh() replaces
        // the member meanwhile.
        const Refresh refresh = m_refresh ? m_refresh : Refresh(&refreshRemoteConfig);
        // An exception leaving the loop would keep m_refreshRunning true, and later requests would
        // only be queued and never run.
        try {
            co_await refresh();
        } catch (...) {
            // a refresh reports its own failures; the next request tries again
        }
        if (!self) co_return;
    } while (m_refreshQueued);
    m_refreshRunning = false;
}
