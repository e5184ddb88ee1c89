/*
 * Checks how failures become an ApiError and then a text for the user, and what the request log
 * receives for successful and failed calls. describeError accepts an ApiError or any
 * std::exception_ptr, and ApiError::from turns a caught int or standard exception into an
 * ApiError. An ApiLogInterceptor is first given onRequest, then one of onResponse, onResponseText
 * or onError, and hands a detail and a summary to one of its two sinks. The tests supply sinks
 * that collect into lists in place of a real log.
 */
#include "core/app/Localization.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/service/ApiError.h"
#include "core/service/ApiLogInterceptor.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

class ApiErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix an order of preference for what follows the code: the data, then the localised
    // connection message for 502 and 504, then the error text. With none of these the code stands
    // alone, as in "1009".
    void describesFailures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("data");  // JSON text, empty for none
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // The language column holds an int, so the enum values are converted here and cast back in
        // the test.
        const int en = int(KVLocalizations::Kind::En), vi = int(KVLocalizations::Kind::Vi),
                  zh = int(KVLocalizations::Kind::ZhHant);
        // The error text "Connection error" is given but does not appear in the result: for this
        // code the localised message replaces it.
        QTest::newRow("502 en") << 502 << "Connection error" << "" << en
                                << "502 | Missing connection to service.\nPlease restart service and try again.";
        QTest::newRow("504 vi") << 504 << "Connection timeout" << "" << vi
                                << "504 | Mất kết nối tới dịch vụ.\nVui lòng khởi động lại dịch vụ và thử lại.";
        QTest::newRow("502 zh") << 502 << "" << "" << zh << "502 | 無法連線到服務。\n請重新啟動服務後再試一次。";
        // Data that is an object is shown as compact JSON, while the next row's JSON string is
        // shown without its quotes.
        QTest::newRow("data wins") << 500 << "Error code 500" << R"({"message":"boom"})" << en << R"(500 | {"message":"boom"})";
        QTest::newRow("data wins over connection") << 502 << "" << R"("gateway down")" << en << "502 | gateway down";
        QTest::newRow("error text") << 1010 << "Invalid private key format" << "" << en << "1010 | Invalid private key format";
        QTest::newRow("code only") << 1009 << "" << "" << en << "1009";
    }
    void describesFailures() {
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QString, data);
        QFETCH(int, language);
        QFETCH(QString, expected);
        // Empty columns become absent values, which describeError treats differently from present
        // ones. The check also keeps an empty string away from parseJson, as it is not a JSON
        // document.
        const ApiError failure(code, error.isEmpty() ? std::nullopt : std::optional<QString>(error),
                               data.isEmpty() ? std::nullopt : std::optional<Json>(parseJson(data)));
        const KVLocalizations lang(static_cast<KVLocalizations::Kind>(language));
        // The direct overload and the one taking an exception pointer must give the same text.
        QCOMPARE(describeError(lang, failure), expected);
        QCOMPARE(describeError(lang, std::make_exception_ptr(failure)), expected);
    }

    // A thrown int is taken as the code, with no error text. A standard exception gets code 1010
    // and its what() as the text, yet describeError shows that text without the "1010 | " an
    // ApiError would carry.
    void otherFailuresBecomeApiErrors() {
        QCOMPARE(ApiError::from(std::make_exception_ptr(412)).code, 412);
        QVERIFY(!ApiError::from(std::make_exception_ptr(412)).error);
        const ApiError other = ApiError::from(std::make_exception_ptr(std::runtime_error("bad shape")));
        QCOMPARE(other.code, 1010);
        QCOMPARE(*other.error, QStringLiteral("bad shape"));
        QCOMPARE(describeError(KVLocalizations(), std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain"));
        QCOMPARE(ApiError(404, QStringLiteral("Error code 404"), Json{{"a", 1}}).toString(),
                 QStringLiteral(R"(ApiError(code: 404, error: Error code 404, data: {"a":1}))"));
        // Absent fields are written as null, so the text form has the same three parts in both
        // cases.
        QCOMPARE(ApiError(1009).toString(), QStringLiteral("ApiError(code: 1009, error: null, data: null)"));
    }

    // A code gives its text form, unless the screens that meet it word it (backup, restore, sound).
    void failuresOfOtherKindsGiveTheirText() {
        // Each pointer holds a bare enum value, not an object derived from std::exception, so
        // describeError has to recognise these types one by one.
        const QList<std::pair<std::exception_ptr, QString>> cases{
            {std::make_exception_ptr(DbErrorCode::notPrivileged), QStringLiteral("DbErrorCode.notPrivileged")},
            {std::make_exception_ptr(RestfulCode::conflict), QStringLiteral("RestfulCode.conflict")},
            {std::make_exception_ptr(BackupErrorCode::networkError), QStringLiteral("Lost connection")},
            {std::make_exception_ptr(RestoreDataErrorCode::invalidData), QStringLiteral("Invalid restore data")},
            {std::make_exception_ptr(MediaPlayerError::fileNotFound), QStringLiteral("File not found")},
        };
        for (const auto& [failure, text] : cases) QCOMPARE(describeError(KVLocalizations(), failure), text);
    }

    // A status with no code of its own, such as 418, maps to unknown and does not fail.
    void restfulCodes() {
        QCOMPARE(restfulCodeFromStatus(412), RestfulCode::preconditionFailed);
        QCOMPARE(restfulCodeFromStatus(418), RestfulCode::unknown);
        QCOMPARE(restfulStatus(RestfulCode::timeoutError), 504);
    }

    // A successful call leaves one summary line in the log; a failure writes the whole detail.
    void interceptorWritesSummaryOrDetail() {
        // The interceptors' sinks keep references to these lists. Declared first, the lists are
        // destroyed last and outlive the interceptors.
        QStringList quiet, loud;
        // A sink is passed both texts; wantDetail picks the one it stores. The first sink given to
        // an interceptor serves successful calls and the second serves failures.
        const auto collect = [](QStringList& into, bool wantDetail) {
            return [&into, wantDetail](const QString& detail, const QString& summary) { into << (wantDetail ? detail : summary); };
        };
        ApiLogInterceptor::RequestInfo info;
        // The version holds an encoded plus sign. The summary has to show %2B as sent, not decoded
        // to "+".
        info.uri = QStringLiteral("http://127.0.0.1:8427/api/app/config/version?version=0.7.0%2B2");
        info.method = QStringLiteral("GET");
        info.headers = {{QStringLiteral("content-type"), QStringLiteral("application/json; charset=UTF-8")}};

        ApiLogInterceptor ok(collect(quiet, false), collect(loud, true));
        ok.onRequest(info);
        ok.onResponse(200, Json{{"version", "7"}});
        QCOMPARE(quiet.size(), 1);
        QVERIFY(loud.isEmpty());
        // The two timestamps vary from run to run, so they are matched by shape and the rest
        // literally. Anchoring both ends leaves no room for headers or a body in the summary.
        static const QRegularExpression summaryPattern(
            QStringLiteral(R"(^Request: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \| GET \| http://127\.0\.0\.1:8427/api/app/config/)"
                           R"(version\?version=0\.7\.0%2B2 \* Response: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \| 200$)"));
        QVERIFY2(summaryPattern.match(quiet[0]).hasMatch(), qPrintable(quiet[0]));
        // A sink of its own may write the detail: it holds the reply.
        QVERIFY(ok.detail().split(u'\n').contains(QStringLiteral(R"({"version":"7"})")));

        // The usual sinks write a successful call's summary only: a page read as text is not
        // converted for a detail nobody writes.
        ApiLogInterceptor usual;
        // The default sinks are used here, so the result is read through summary() and detail()
        // and not from the lists.
        usual.onRequest(info);
        usual.onResponseText(200, "[" + QByteArray(20000, '7') + "]");
        QVERIFY(usual.summary().endsWith(QStringLiteral(" | 200")));
        QVERIFY(!usual.detail().contains(QStringLiteral("777")));
        // The same reply again, now with a success sink that wants the detail, so the body's text
        // must be kept.
        ApiLogInterceptor keeping(collect(quiet, true), collect(loud, true));
        keeping.onRequest(info);
        keeping.onResponseText(200, "[" + QByteArray(20000, '7') + "]");
        QVERIFY(quiet.last().contains(QStringLiteral("[777")));
        // The detail closes with the size of the whole reply: 20000 digits and two brackets make
        // 20002 bytes.
        QVERIFY(quiet.last().endsWith(QStringLiteral("(20002 bytes in all)")));

        // Clearing quiet lets the check below prove that a failure writes nothing to the success
        // sink. loud needs no clearing, as the calls before this one succeeded.
        quiet.clear();
        ApiLogInterceptor failed(collect(quiet, false), collect(loud, true));
        info.method = QStringLiteral("POST");
        // info is reused, so the address and headers of the earlier GET stay in place beside the
        // new method and body.
        info.body = Json{{"data", "U2FsdGVkX1..."}, {"signature", "ab"}};
        failed.onRequest(info);
        failed.onError(ApiError(500, QStringLiteral("Error code 500"), Json{{"message", "boom"}}));
        QVERIFY(quiet.isEmpty());
        QCOMPARE(loud.size(), 1);
        // The detail has one item per line and runs from the request block to the error block, so
        // its first and last lines are checked by position.
        const QStringList lines = loud[0].split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("*** Request ***"));
        QVERIFY(lines.contains(QStringLiteral("method: POST")));
        QVERIFY(lines.contains(QStringLiteral("connectTimeout: 30")));
        QVERIFY(lines.contains(QStringLiteral("content-type: application/json; charset=UTF-8")));
        QVERIFY(lines.contains(QStringLiteral(R"({"data":"U2FsdGVkX1...","signature":"ab"})")));
        QVERIFY(lines.contains(QStringLiteral("*** Error ***")));
        QVERIFY(lines.contains(QStringLiteral("code: 500")));
        QCOMPARE(lines.last(), QStringLiteral(R"(data: {"message":"boom"})"));
        // The summary follows the order describeError uses: the data is shown after the code, and
        // "Error code 500" is left out.
        QVERIFY(failed.summary().endsWith(QStringLiteral(R"( | 500 | {"message":"boom"})")));
    }
};

KORVANA_TEST(ApiErrorTest)
#include "ApiErrorTest.moc"
