/*
 * Carries an ApiRequest through one HTTP exchange and back as an ApiResult or a thrown ApiError.
 * callMainService and callGateway check the session and decide about resending; they go through
 * executeRequest, which logs and converts failures, and that runs sendHttpRequest, which does the
 * network work. Signed gateway requests need the gateway's time, so sendHttpRequest hands
 * gatewayClock to prepare, while the clock itself is fed by fetchServerTime through
 * executeRequest. The functions at the end check the shape of a reply before its values are used.
 */
#include "core/service/ApiClient.h"

#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/app/MemoryRelease.h"
#include "core/service/RequestKinds.h"
#include "core/service/ServerClock.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcoronetworkreply.h>

#include <stdexcept>

// The first call creates the manager in the calling thread, and Qt allows its use from that thread
// alone.
QNetworkAccessManager& networkAccess() {
    static QNetworkAccessManager* manager = new QNetworkAccessManager;  // lives until the process ends
    return *manager;
}

namespace {

// A string is taken out of its JSON form, because jsonText would send it with its quotes.
QString queryValueText(const Json& value) {
    if (value.is_string()) return value.get<QString>();
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return jsonText(value);
}

// key=value pairs joined by "&", every key and value percent-encoded (a "+" in the version text
// must not reach the service as a blank); a list repeats its key once per element.
QString encodeQuery(const Json& query) {
    // For example {"param": ["a b", "c"]} becomes "param=a%20b&param=c". An empty list adds no
    // pair, so its key is not sent.
    QStringList pairs;
    if (!query.is_object()) return {};
    for (const auto& [key, value] : query.items()) {
        const QByteArray encodedKey = QUrl::toPercentEncoding(QString::fromStdString(key));
        const auto add = [&](const Json& element) {
            pairs << QString::fromLatin1(encodedKey + '=' + QUrl::toPercentEncoding(queryValueText(element)));
        };
        if (value.is_array()) {
            for (const Json& element : value) add(element);
        } else {
            add(value);
        }
    }
    return pairs.join(u'&');
}

// A blank body counts as no data, not as a failure. With lenient set, text that does not parse
// comes back as a JSON string; otherwise it raises an error that executeRequest turns into an
// ApiError.
std::optional<Json> decodeBody(const QByteArray& bytes, bool lenient) {
    if (bytes.trimmed().isEmpty()) return std::nullopt;
    try {
        return parseJson(bytes);
    } catch (const Json::exception& e) {
        if (lenient) return Json(QString::fromUtf8(bytes));
        throw std::runtime_error("The reply is not JSON: " + cutLogText(QString::fromUtf8(e.what()), 300).toStdString());
    }
}

// Used when the exchange ended without an HTTP status. Errors not listed here fall to the default,
// which keeps Qt's message when there is one.
ApiError transportError(QNetworkReply::NetworkError error, const QString& message) {
    switch (error) {
    case QNetworkReply::TimeoutError:
        return ApiError(apicode::kTimeout, QStringLiteral("Connection timeout"));
    case QNetworkReply::SslHandshakeFailedError:
        return ApiError(apicode::kBadCertificate, QStringLiteral("Bad certificate"));
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return ApiError(apicode::kConnectionError, QStringLiteral("Connection error"));
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return ApiError(apicode::kBadResponse, message.isEmpty() ? QStringLiteral("Bad response") : message);
    default:
        return ApiError(apicode::kOther,
                        message.isEmpty() ? QStringLiteral("Error code %1").arg(apicode::kOther) : message);
    }
}

QCoro::Task<ApiResult> sendHttpRequest(ApiRequest& request) {
    // Must come before queryParameters: a signed gateway request stores its timestamp here and
    // signs it there.
    co_await request.prepare(gatewayClock());
    const int timeoutSeconds = request.timeout();
    // Asked for once, so that the log and the payload show the same body.
    const OptionalJson body = request.body();
    const std::optional<MultipartFile> file = request.multipartFile();
    // May throw when there is no session or key. Nothing has been sent or logged by then, so the
    // error log has no request part.
    const Json query = request.queryParameters();
    const QString contentType = request.contentType();

    QString uri = request.baseUrl() + request.path();
    const QString encodedQuery = encodeQuery(query);
    if (!encodedQuery.isEmpty()) uri += u'?' + encodedQuery;

    QNetworkRequest http{QUrl(uri, QUrl::StrictMode)};
    // Every call has its connection to itself.
    http.setRawHeader("Connection", "close");
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    ApiLogInterceptor::RequestInfo info;
    info.uri = uri;
    info.method = apiMethodText(request.method());
    info.connectTimeoutSeconds = timeoutSeconds;
    info.receiveTimeoutSeconds = timeoutSeconds;
    // For a multipart form Qt sets the content type itself, including the boundary that separates
    // the parts. A value set here would take its place and the boundary would be missing.
    if (!file) {
        http.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        info.headers.emplace_back(QStringLiteral("content-type"), contentType);
    }
    info.body = body;
    // Logged before sending, so the detail of a failed connection still shows what was asked.
    request.logInterceptor().onRequest(info);

    QNetworkAccessManager& manager = networkAccess();
    QNetworkReply* reply = nullptr;
    const QByteArray payload = body ? jsonText(*body).toUtf8() : QByteArray();
    QHttpMultiPart* multipart = nullptr;
    if (file) {
        multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, file->contentType);
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file->field, file->fileName));
        part.setBody(file->bytes);
        multipart->append(part);
    }
    switch (request.method()) {
    case ApiMethod::get: reply = manager.get(http); break;
    case ApiMethod::delete_: reply = manager.deleteResource(http); break;
    case ApiMethod::post: reply = multipart ? manager.post(http, multipart) : manager.post(http, payload); break;
    case ApiMethod::put: reply = multipart ? manager.put(http, multipart) : manager.put(http, payload); break;
    case ApiMethod::patch:
        reply = multipart ? manager.sendCustomRequest(http, "PATCH", multipart)
                          : manager.sendCustomRequest(http, "PATCH", payload);
        break;
    }
    // Qt reads the parts while it sends, so the multipart object has to live as long as the reply.
    // As its child it is deleted with it.
    if (multipart) multipart->setParent(reply);
    // The coroutine can resume from within one of the reply's own signals, where deleting the
    // reply directly would destroy an object still in use. deleteLater waits for the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });

    // The time-out covers connecting, sending and receiving: it runs while nothing moves. The
    // deadline runs from the start and is never restarted.
    bool timedOut = false;
    // Both limits end the call through abort(), which looks the same from outside. The two flags
    // remember which one it was.
    bool tooLarge = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(timeoutSeconds * 1000);
    QTimer deadline;
    deadline.setSingleShot(true);
    // With the default time-out of 30 seconds the idle timer is set to 30000 ms and the deadline,
    // four times as long, to 120000 ms.
    deadline.setInterval(request.deadline() * 1000);
    const auto expire = [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    };
    QObject::connect(&timer, &QTimer::timeout, reply, expire);
    QObject::connect(&deadline, &QTimer::timeout, reply, expire);
    // start() on a running timer begins its interval anew. The timer is also the connection's
    // context object, so the connection ends with it and a late signal cannot reach a destroyed
    // local.
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, [&timer] { timer.start(); });
    const qint64 maxBytes = request.maxReplyBytes();
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer,
                     [&timer, &tooLarge, reply, maxBytes](qint64 received, qint64 total) {
                         // Qt reports a total of -1 when the length is unknown, and then the
                         // received count decides. With a known length of 100 MiB and the default
                         // limit of 64 MiB, the first progress signal already ends the call.
                         if (received > maxBytes || total > maxBytes) {
                             // A further progress signal after the abort must neither abort again
                             // nor restart the idle timer.
                             if (!tooLarge) {
                                 tooLarge = true;
                                 reply->abort();
                             }
                             return;
                         }
                         timer.start();
                     });
    timer.start();
    deadline.start();

    co_await qCoro(reply).waitForFinished();
    timer.stop();
    deadline.stop();

    // The flags are checked before the status: an aborted reply may already carry status 200, and
    // its partial text would otherwise be read as a complete answer.
    if (tooLarge)
        throw ApiError(apicode::kBadResponse,
                       QStringLiteral("The reply is larger than the limit of %1 bytes").arg(maxBytes));
    if (timedOut) throw ApiError(apicode::kTimeout, QStringLiteral("Connection timeout"));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The text is taken out of the reply's buffer whole and dropped as soon as it is read, so a
    // large reply's text and what is built from it are not held together longer than that;
    // the memory they took goes back to the system shortly after (a large reply's alone would
    // stay with the process).
    QByteArray bytes = reply->readAll();
    const qint64 replyBytes = bytes.size();
    // Runs on every way out below, by return or by exception. It holds the size by value because
    // bytes may have been moved away or emptied by then.
    const auto released = qScopeGuard([replyBytes] { releaseMemoryAfterReply(replyBytes); });
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        if (status < 200 || status > 299) {
            // Decoded leniently, since an error page is often not JSON: a 502 with an HTML body
            // gives code 502 with the page's text as data.
            throw ApiError(status, QStringLiteral("Error code %1").arg(status), decodeBody(bytes, true));
        }
        if (request.readsRawReply()) {
            if (const ApiRequest::RawReader& read = request.rawReader()) {
                try {
                    read(bytes);
                } catch (...) {
                    // Logged as a failed call: the reply's text (cut), then the failure.
                    request.logInterceptor().onUnreadableText(status, bytes);
                    throw;
                }
                // Logged after the reader has succeeded, so a call is not written as successful
                // and then as failed.
                request.logInterceptor().onResponseText(status, bytes);
                co_return ApiResult{status, std::nullopt, {}};  // read: the text is not kept
            }
            request.logInterceptor().onResponseText(status, bytes);
            co_return ApiResult{status, std::nullopt, std::move(bytes)};
        }
        // A body of plain "OK" fails a request that reads its reply; for one that does not, it
        // becomes the string "OK".
        std::optional<Json> data = decodeBody(bytes, !request.readsReply());
        bytes = QByteArray();
        ApiResult result{status, std::move(data), {}};
        request.logInterceptor().onResponse(result.code, result.data, replyBytes);
        co_return result;
    }
    throw transportError(reply->error(), reply->errorString());
}

}  // namespace

// Catches whatever sendHttpRequest throws, from preparing to decoding, and logs it once. Callers
// therefore need to handle ApiError alone.
QCoro::Task<ApiResult> executeRequest(ApiRequest& request) {
    std::exception_ptr failure;
    try {
        co_return co_await sendHttpRequest(request);
    } catch (...) {
        failure = std::current_exception();
    }
    const ApiError error = ApiError::from(failure);
    request.logInterceptor().onError(error);
    throw error;
}

namespace {
// The service refused the session the call was signed or sealed with.
bool refusesSession(const ApiError& error) {
    return error.code == restfulStatus(RestfulCode::unAuthorized) || error.code == restfulStatus(RestfulCode::forbidden);
}
}  // namespace

// A service that restarted writes new session files; the one read at the first call would be
// refused for the rest of the run. So a refused call reads the file again when it changed and
// is sent once more with the new session.
QCoro::Task<ApiResult> callMainService(std::unique_ptr<ApiRequest> request) {
    // The coroutine owns the request, which keeps it alive over both attempts. This flag limits
    // the call to one resend.
    bool reread = false;
    while (true) {
        // Thrown outside executeRequest, so a missing session leaves no entry in the call's log.
        if (!sessionCredentials(ServiceKind::main)) throw ApiError(apicode::kNoSession);
        try {
            co_return co_await executeRequest(*request);
        } catch (const ApiError& error) {
            // The session file is looked at last, and just for a refusal. If it has not changed,
            // the same session would be refused again, so the error goes to the caller.
            if (reread || !refusesSession(error) || !rereadChangedSession(ServiceKind::main)) throw;
        }
        reread = true;
        // The log only ever grows, and the failed attempt has already been written. A new one,
        // with the default sinks, keeps that attempt out of the next entry.
        request->setLogInterceptor(ApiLogInterceptor());
    }
}

QCoro::Task<ApiResult> callGateway(std::unique_ptr<SignedGatewayRequest> request) {
    // The two reasons for resending are counted apart, so a request can go out three times at
    // most: a 412, then a refused session, then the last attempt.
    bool reread = false;
    while (true) {
        if (!sessionCredentials(ServiceKind::gateway)) throw ApiError(apicode::kNoSession);
        try {
            co_return co_await executeRequest(*request);
        } catch (const ApiError& error) {
            if (error.code == restfulStatus(RestfulCode::preconditionFailed) && !request->resync) {
                // Stays set for later attempts, so each of them asks the clock for a fresh reading
                // and signs the new timestamp.
                request->resync = true;
            } else if (!reread && refusesSession(error) && rereadChangedSession(ServiceKind::gateway)) {
                reread = true;
            } else {
                throw;
            }
        }
        request->setLogInterceptor(ApiLogInterceptor());
    }
}

// Goes straight to executeRequest, because a signed call would have to wait for the very clock
// this reading supplies.
QCoro::Task<qint64> fetchServerTime() {
    ServerTimeRequest request;
    const ApiResult result = co_await executeRequest(request);
    const Json& object = replyObject(result);
    const auto now = object.find("now");
    // A fraction such as 1.5 or a number sent as text is refused, not converted.
    if (now == object.end() || !now->is_number_integer()) throw std::runtime_error("The server time is not an integer");
    co_return now->get<qint64>();
}

ServerClock& gatewayClock() {
    static ServerClock* clock = new ServerClock(fetchServerTime);  // lives until the process ends
    return *clock;
}

// The reference points into the result, so the result has to outlive it. Passing a temporary
// leaves it dangling after the statement.
const Json& replyObject(const ApiResult& result) {
    if (!result.data || !result.data->is_object()) throw std::runtime_error("The reply is not a JSON object");
    return *result.data;
}

const Json& replyList(const ApiResult& result) {
    if (!result.data || !result.data->is_array()) throw std::runtime_error("The reply is not a JSON list");
    return *result.data;
}

// A missing key and a value of another type fail with the same message; an empty text is accepted.
QString replyText(const Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || !value->is_string())
        throw std::runtime_error(std::string("The reply's \"") + key + "\" is not a text");
    return value->get<QString>();
}
