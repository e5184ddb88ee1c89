/*
 * Builds the log of one attempt as text that grows with each event and is passed to a sink at the
 * end. onRequest comes first, then at most one of the response methods, then onError if the call
 * failed. Nothing resets the texts, so each further attempt needs a new object.
 */
#include "core/service/ApiLogInterceptor.h"

#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/service/ApiError.h"

void ApiLogInterceptor::quietSink(const QString&, const QString& summary) { writeLog(summary); }

void ApiLogInterceptor::loudSink(const QString& detail, const QString&) { writeLog(detail, true); }

QString ApiLogInterceptor::timeText(const QDateTime& time) {
    // The clock has millisecond resolution, so the microsecond digits are always zero and left out.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void ApiLogInterceptor::addLine(const QString& line) {
    // The line break goes before each line but the first, so the finished detail does not end in
    // an empty line.
    if (!m_detail.isEmpty()) m_detail += u'\n';
    m_detail += line;
}

void ApiLogInterceptor::addEntry(const QString& key, const std::optional<QString>& value) {
    addLine(key + QStringLiteral(": ") + (value ? *value : QStringLiteral("null")));
}

void ApiLogInterceptor::onRequest(const RequestInfo& request) {
    const QString time = timeText();
    addLine(QStringLiteral("*** Request ***"));
    addEntry(QStringLiteral("time"), time);
    addEntry(QStringLiteral("uri"), request.uri);
    addEntry(QStringLiteral("method"), request.method);
    // The summary is assigned here and extended by the later events. When a call fails before this
    // point, it starts with the error part.
    m_summary = QStringLiteral("Request: ") + time + QStringLiteral(" | ") + request.method + QStringLiteral(" | ") +
                request.uri;
    addEntry(QStringLiteral("responseType"), QStringLiteral("ResponseType.json"));
    addEntry(QStringLiteral("followRedirects"), QStringLiteral("true"));
    addEntry(QStringLiteral("connectTimeout"), QString::number(request.connectTimeoutSeconds));
    addEntry(QStringLiteral("receiveTimeout"), QString::number(request.receiveTimeoutSeconds));
    addLine(QStringLiteral("extra:"));
    for (const auto& [key, value] : request.extra) addEntry(key, value);
    addLine(QStringLiteral("headers:"));
    for (const auto& [key, value] : request.headers) addEntry(key, value);
    addLine(QStringLiteral("body:"));
    if (request.body) addLine(jsonTextHead(*request.body, kLogTextLimit));
}

void ApiLogInterceptor::beginResponse(int status) {
    const QString time = timeText();
    addLine(QStringLiteral("*** Response ***"));
    addEntry(QStringLiteral("time"), time);
    addEntry(QStringLiteral("statusCode"), QString::number(status));
    m_summary += QStringLiteral(" * Response: ") + time + QStringLiteral(" | ") + QString::number(status);
    addLine(QStringLiteral("data:"));
}

bool ApiLogInterceptor::quietSinkWritesDetail() const {
    // target() gives null unless the sink holds exactly this function pointer type. A lambda is
    // therefore counted as a sink that may write the detail, and the reply is rendered for it.
    const auto* sink = m_quiet.target<void (*)(const QString&, const QString&)>();
    return !sink || *sink != &ApiLogInterceptor::quietSink;
}

void ApiLogInterceptor::onResponse(int status, const OptionalJson& data, qint64 receivedBytes) {
    beginResponse(status);
    // The usual sink of a successful call writes the summary alone: the reply is not rendered for it.
    if (!quietSinkWritesDetail()) {
        m_quiet(m_detail, m_summary);
        return;
    }
    // A reply can be a page of thousands of records: no more of it is rendered than is kept.
    QString text = data ? jsonTextHead(*data, kLogTextLimit) : QStringLiteral("null");
    // A closing "…" is taken as the mark of a cut text. The default of -1 means the size is
    // unknown, and no note is added.
    if (receivedBytes >= 0 && text.endsWith(u'…')) text += QStringLiteral(" (%1 bytes in all)").arg(receivedBytes);
    addLine(text);
    m_quiet(m_detail, m_summary);
}

void ApiLogInterceptor::onResponseText(int status, const QByteArray& text) {
    beginResponse(status);
    if (!quietSinkWritesDetail()) {
        m_quiet(m_detail, m_summary);
        return;
    }
    addTextHead(text);
    m_quiet(m_detail, m_summary);
}

// The sink is not checked as in onResponseText, because the onError that follows passes on the
// whole detail.
void ApiLogInterceptor::onUnreadableText(int status, const QByteArray& text) {
    beginResponse(status);
    addTextHead(text);
}

// A UTF-8 character takes at most four bytes, so four times the limit in bytes is enough to fill
// the limit in characters.
void ApiLogInterceptor::addTextHead(const QByteArray& text) {
    // The first characters only: a page of thousands of records is not converted for the log.
    QString head = QString::fromUtf8(text.left(kLogTextLimit * 4)).left(kLogTextLimit);
    // Sizes are compared in bytes, not characters. Five "é" are 10 bytes: the head of 5 characters
    // encodes to 10 again, so it is rightly not marked as cut.
    if (head.toUtf8().size() < text.size()) head += QStringLiteral("… (%1 bytes in all)").arg(text.size());
    addLine(head);
}

void ApiLogInterceptor::onError(const ApiError& error) {
    const QString time = timeText();
    addLine(QStringLiteral("*** Error ***"));
    addEntry(QStringLiteral("time"), time);
    addLine(QStringLiteral("code: ") + QString::number(error.code));
    // The reason: the client's message, the transport's or the reader's failure.
    if (error.error && !error.error->isEmpty()) addLine(QStringLiteral("error: ") + cutLogText(*error.error));
    m_summary += QStringLiteral(" * Error: ") + time + QStringLiteral(" | ") + QString::number(error.code);
    // A JSON null is treated like absent data and adds nothing to either text.
    if (error.data && !error.data->is_null()) {
        addLine(QStringLiteral("data: ") + jsonValueText(error.data));
        m_summary += QStringLiteral(" | ") + jsonValueText(error.data);
    }
    // Has to stay last, since the sink receives the texts as they are at this moment.
    m_loud(m_detail, m_summary);
}
