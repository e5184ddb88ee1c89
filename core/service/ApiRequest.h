#pragma once
// One back-end call: what it asks (path, method, query, body) and where (base URL), with its
// time-out and its own log. The abstract kinds here fix what a whole family of calls shares:
// the service, signing, sealing. The concrete kinds are in RequestKinds.h.

#include "core/app/JsonFwd.h"
#include "core/app/OptionalJson.h"
#include "core/model/Enums.h"
#include "core/service/ApiLogInterceptor.h"
#include "core/service/ServiceLinks.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ServerClock;

// "GET", "POST", "PUT", "PATCH", "DELETE"
QString apiMethodText(ApiMethod method);

// A file sent as one field of a multipart form.
struct MultipartFile {
    QString field;
    QString fileName;
    QString contentType;
    QByteArray bytes;
};

class ApiRequest {
public:
    static constexpr int kDefaultTimeoutSeconds = 30;
    // An idle time-out restarts whenever a byte moves: a reply that trickles would never end
    // without a limit on the whole call as well.
    static constexpr int kDeadlineFactor = 4;
    // Far above any configuration or history reply.
    static constexpr qint64 kDefaultMaxReplyBytes = 64LL * 1024 * 1024;
    static constexpr const char* kJsonContentType = "application/json; charset=UTF-8";

    virtual ~ApiRequest() = default;

    virtual QString path() const = 0;
    virtual ApiMethod method() const { return ApiMethod::get; }
    virtual QString baseUrl() const = 0;
    // Seconds, used for connecting, sending and receiving alike.
    virtual int timeout() const { return kDefaultTimeoutSeconds; }
    // Seconds the whole call may take, from sending to the last byte of the reply.
    virtual int deadline() const { return timeout() * kDeadlineFactor; }
    // A longer reply is refused (ApiError kBadResponse) without being read to its end.
    virtual qint64 maxReplyBytes() const { return kDefaultMaxReplyBytes; }
    // A JSON object whose values are texts, numbers, booleans or lists of them (a list is sent
    // as the key repeated); null sends no query. May fail (a missing signing key).
    virtual Json queryParameters();
    virtual OptionalJson body() { return std::nullopt; }
    virtual std::optional<MultipartFile> multipartFile() { return std::nullopt; }
    virtual QString contentType() const { return QString::fromLatin1(kJsonContentType); }
    // Whether the caller uses the reply body; a successful reply that is not JSON is then no
    // failure (its data is the body as text).
    virtual bool readsReply() const { return true; }
    // Whether the caller reads the reply's text itself (ApiResult::raw): no document is built.
    virtual bool readsRawReply() const { return false; }
    // Runs before the query and body are asked for (the gateway's signed requests read the
    // gateway's clock here).
    virtual QCoro::Task<void> prepare(ServerClock& /*gatewayClock*/) { co_return; }

    ApiLogInterceptor& logInterceptor() { return m_log; }
    void setLogInterceptor(ApiLogInterceptor log) { m_log = std::move(log); }

    // Reads the reply's text (readsRawReply) within the call, before the call counts as done: a
    // text it cannot read (it throws) fails the call, and the failure is logged with the call
    // like that of any other reply.
    using RawReader = std::function<void(const QByteArray& text)>;
    void setRawReader(RawReader reader) { m_rawReader = std::move(reader); }
    const RawReader& rawReader() const { return m_rawReader; }

private:
    ApiLogInterceptor m_log;
    RawReader m_rawReader;
};

// {"version", "signature", "timestamp"}: the signature of the timestamp's decimal text with the
// service's private key. Fails with ApiError 1009 without a session, 1010 without a key pair.
Json signedQuery(ServiceKind service, qint64 timestamp);

// {"data": the payload sealed under the session secret, "signature": signature of the plain
// payload}, both from the service's session.
Json sealedBody(ServiceKind service, const QString& payload);

class GatewayRequest : public ApiRequest {
public:
    QString baseUrl() const override;
};

class SignedGatewayRequest : public GatewayRequest {
public:
    // Set by callGateway before it sends the request again after a 412: the timestamp then comes
    // from a fresh reading of the gateway's clock.
    bool resync = false;
    QCoro::Task<void> prepare(ServerClock& gatewayClock) override;
    Json queryParameters() override;

private:
    qint64 m_timestamp = 0;
};

class SealedGatewayRequest : public SignedGatewayRequest {
public:
    explicit SealedGatewayRequest(QString payload) : m_payload(std::move(payload)) {}
    ApiMethod method() const override { return ApiMethod::post; }
    OptionalJson body() override;
    const QString& payload() const { return m_payload; }

private:
    QString m_payload;
};

// A gateway request whose reply is a remote configuration envelope.
class RemoteUserRequest : public SealedGatewayRequest {
public:
    using SealedGatewayRequest::SealedGatewayRequest;
};

class MainServiceRequest : public ApiRequest {
public:
    QString baseUrl() const override;
    Json queryParameters() override;
};

class SealedMainRequest : public MainServiceRequest {
public:
    explicit SealedMainRequest(QString payload) : m_payload(std::move(payload)) {}
    ApiMethod method() const override { return ApiMethod::post; }
    OptionalJson body() override;
    const QString& payload() const { return m_payload; }

private:
    QString m_payload;
};

// A main-service request whose reply is a configuration snapshot.
class ConfigUpdateRequest : public SealedMainRequest {
public:
    using SealedMainRequest::SealedMainRequest;
};

// Unsigned query {"deviceId", "param"} of one device's parameters.
class DeviceParamQuery : public MainServiceRequest {
public:
    DeviceParamQuery(qint64 deviceId, Json params);
    Json queryParameters() override;
    qint64 deviceId() const { return m_deviceId; }

protected:
    qint64 m_deviceId;
    OptionalJson m_params;  // one name, or a list of names (always held)
};

// Unsigned query of one page of a time window: {"order", "include", "limit", "from", "to"},
// from and to only when set. Kinds add their own keys with extraQuery().
class PagedQuery : public MainServiceRequest {
public:
    OrderType order = OrderType::asc;
    int limit = 2000;
    std::optional<qint64> from;
    std::optional<qint64> to;

    Json queryParameters() override;
    // Its pages are read straight from the text into records (HistoryPages.h).
    bool readsRawReply() const override { return true; }

protected:
    virtual void addQueryKeys(Json& query) const { (void)query; }
};
