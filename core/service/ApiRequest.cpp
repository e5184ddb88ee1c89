/*
 * Supplies the addresses, signed queries and sealed bodies that families of requests share.
 * Session values are asked for each time a query or body is built, so a request sent again uses
 * the session held at that time.
 */
#include "core/service/ApiRequest.h"

#include "core/app/Crypto.h"
#include "core/app/JsonValue.h"
#include "core/service/ApiError.h"
#include "core/service/ServerClock.h"

#include <QDateTime>

QString apiMethodText(ApiMethod method) { return enumName(method).toUpper(); }

Json ApiRequest::queryParameters() { return Json{{"version", clientVersionText()}}; }

namespace {
SessionCredentials requireSession(ServiceKind service) {
    auto session = sessionCredentials(service);
    if (!session) throw ApiError(apicode::kNoSession);
    return *session;
}

QString requireKey(const SessionCredentials& session) {
    if (!session.privateKey) throw ApiError(apicode::kOther, QStringLiteral("The session has no key pair"));
    return *session.privateKey;
}
}  // namespace

Json signedQuery(ServiceKind service, qint64 timestamp) {
    const QString key = requireKey(requireSession(service));
    Json query = Json::object();
    query["version"] = clientVersionText();
    // The signed text and the number sent must come from the same value: for 1700 the text "1700"
    // is signed and 1700 is sent.
    query["signature"] = signText(QString::number(timestamp), key);
    query["timestamp"] = timestamp;
    return query;
}

Json sealedBody(ServiceKind service, const QString& payload) {
    const SessionCredentials session = requireSession(service);
    if (!session.secret) throw ApiError(apicode::kOther, QStringLiteral("The session has no session secret"));
    const QString key = requireKey(session);
    Json body = Json::object();
    body["data"] = aesEncryptSalted(payload, *session.secret);
    body["signature"] = signText(payload, key);
    return body;
}

QString GatewayRequest::baseUrl() const { return serviceBaseUrl(ServiceKind::gateway); }

QCoro::Task<void> SignedGatewayRequest::prepare(ServerClock& gatewayClock) {
    // Kept in a member because queryParameters cannot wait for the clock. Without this step it
    // would sign 0.
    m_timestamp = co_await gatewayClock.now(resync);
}

Json SignedGatewayRequest::queryParameters() { return signedQuery(ServiceKind::gateway, m_timestamp); }

OptionalJson SealedGatewayRequest::body() { return sealedBody(ServiceKind::gateway, m_payload); }

QString MainServiceRequest::baseUrl() const { return serviceBaseUrl(ServiceKind::main); }

Json MainServiceRequest::queryParameters() {
    // The main service's timestamp is this machine's time in milliseconds, so no prepare step is
    // needed.
    return signedQuery(ServiceKind::main, QDateTime::currentMSecsSinceEpoch());
}

OptionalJson SealedMainRequest::body() { return sealedBody(ServiceKind::main, m_payload); }

DeviceParamQuery::DeviceParamQuery(qint64 deviceId, Json params) : m_deviceId(deviceId), m_params(std::move(params)) {}

// Replaces the inherited signed query entirely, so no session is needed to build it.
Json DeviceParamQuery::queryParameters() {
    Json query = Json::object();
    query["deviceId"] = m_deviceId;
    query["param"] = *m_params;
    return query;
}

Json PagedQuery::queryParameters() {
    Json query = Json::object();
    query["order"] = enumName(order);
    query["include"] = true;
    query["limit"] = limit;
    if (from) query["from"] = *from;
    if (to) query["to"] = *to;
    // Called last, so a kind can also overwrite the keys set above.
    addQueryKeys(query);
    return query;
}
