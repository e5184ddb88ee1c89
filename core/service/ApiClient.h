#pragma once
// Sending back-end calls. executeRequest sends one ApiRequest and turns every failure into an
// ApiError; callMainService and callGateway first require the service's session, and
// callGateway sends a request that the gateway refused with 412 once more with a freshly read
// gateway clock.

#include "core/service/ApiError.h"
#include "core/service/ApiRequest.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;
class ServerClock;

// The one network access manager of the UI thread.
QNetworkAccessManager& networkAccess();

// Sends the request; the request must stay alive until the call completes.
QCoro::Task<ApiResult> executeRequest(ApiRequest& request);

// Fails with ApiError 1009 when the main session file gives no session.
QCoro::Task<ApiResult> callMainService(std::unique_ptr<ApiRequest> request);

// Fails with ApiError 1009 when the gateway session file gives no session; a 412 is answered by
// setting the request's resync flag and sending it once more.
QCoro::Task<ApiResult> callGateway(std::unique_ptr<SignedGatewayRequest> request);

// The gateway's time ("now" of "/public/time"), needing no session.
QCoro::Task<qint64> fetchServerTime();

// The gateway's clock, synchronised through fetchServerTime; one per process, created at first
// use. Signed gateway requests read it before they are sent.
ServerClock& gatewayClock();

// Shape checks of a reply; a reply of another shape fails with std::runtime_error.
const Json& replyObject(const ApiResult& result);
const Json& replyList(const ApiResult& result);
QString replyText(const Json& object, const char* key);
