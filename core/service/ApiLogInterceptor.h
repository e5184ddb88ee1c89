#pragma once
// The log of one back-end call. The request and its outcome are collected in a detail text and
// a one-line summary; a successful call writes the summary to the log, a failed one writes the
// whole detail to the log and the console. The reply's data is added to the detail only where a
// sink may write it: the usual quiet sink writes the summary alone, so a successful page of
// thousands of records is never rendered back to text. Bodies in the detail are cut to kLogTextLimit
// characters. Everything logged is what went over the wire: a
// sealed body appears sealed, and nothing of a session file (private key, session secret) is
// ever part of a request.

#include "core/app/OptionalJson.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ApiError;

class ApiLogInterceptor {
public:
    using Sink = std::function<void(const QString& detail, const QString& summary)>;

    // Writes the summary with writeLog.
    static void quietSink(const QString& detail, const QString& summary);
    // Writes the detail with writeLog, echoed to the console.
    static void loudSink(const QString& detail, const QString& summary);

    ApiLogInterceptor() = default;
    ApiLogInterceptor(Sink quiet, Sink loud) : m_quiet(std::move(quiet)), m_loud(std::move(loud)) {}

    struct RequestInfo {
        QString uri;
        QString method;  // upper case
        int connectTimeoutSeconds = 30;
        int receiveTimeoutSeconds = 30;
        std::vector<std::pair<QString, QString>> extra;
        std::vector<std::pair<QString, QString>> headers;
        OptionalJson body;  // left out when the body is not JSON
    };

    void onRequest(const RequestInfo& request);
    // receivedBytes, when known, is noted after a reply text cut for the log.
    void onResponse(int status, const OptionalJson& data, qint64 receivedBytes = -1);
    // A reply read as text by its caller: the text is logged as received, cut.
    void onResponseText(int status, const QByteArray& text);
    // A reply whose text its caller could not read: the text is added to the detail, cut, and
    // nothing is written; the failure that follows (onError) writes the whole detail.
    void onUnreadableText(int status, const QByteArray& text);
    void onError(const ApiError& error);

    const QString& detail() const { return m_detail; }
    const QString& summary() const { return m_summary; }

    // "yyyy-MM-dd HH:mm:ss.zzz" of the local time.
    static QString timeText(const QDateTime& time = QDateTime::currentDateTime());

private:
    // The response's header lines and its part of the summary.
    void beginResponse(int status);
    void addLine(const QString& line);
    void addEntry(const QString& key, const std::optional<QString>& value);
    // The first kLogTextLimit characters of a reply's text, with its size when cut.
    void addTextHead(const QByteArray& text);
    // Whether the sink of a successful call is one that may write the detail (not quietSink).
    bool quietSinkWritesDetail() const;

    Sink m_quiet = quietSink;
    Sink m_loud = loudSink;
    QString m_detail;
    QString m_summary;
};
