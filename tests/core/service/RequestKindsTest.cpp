/*
 * Builds request objects and compares what they report about themselves with fixed literals. A
 * data table drives the path, method and timeout checks, one row per request, while the other two
 * tests construct requests directly and compare their payload, query and body as exact text.
 * Because the comparison is on text, a change in key order fails these tests just as a changed
 * value does.
 */
#include "core/service/RequestKinds.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>

// QTest keeps table cells as QVariant, so the pointer type must be declared as a metatype, at
// global scope and ahead of the addColumn and QFETCH calls that use it.
Q_DECLARE_METATYPE(std::shared_ptr<ApiRequest>)

// Where each request kind goes and what it carries (without sending it).
class RequestKindsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathsAndMethods_data() {
        QTest::addColumn<std::shared_ptr<ApiRequest>>("request");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("method");
        // An empty array is enough here, since the rows only have their path, method and timeout
        // read.
        const Json list = Json::array();
        // Takes ownership of the raw pointer: the shared_ptr in the row deletes the request, so
        // pass a fresh new each time and never the same object twice.
        auto add = [](const char* name, ApiRequest* request, const char* path, const char* method) {
            QTest::newRow(name) << std::shared_ptr<ApiRequest>(request) << QString::fromLatin1(path) << QString::fromLatin1(method);
        };
        add("accounts", new AccountsUpdateRequest(list), "/config/account", "POST");
        add("models", new ModelsUpdateRequest(list), "/config/model", "POST");
        add("alarm pages", new PageTreeUpdateRequest(QStringLiteral("alarm"), list), "/config/alarm", "POST");
        add("title", new TitleSettingUpdateRequest(Json{{"title", "t"}}), "/config/setting", "POST");
        add("restore", new RestoreRequest(QStringLiteral("b"), Json::object()), "/config/restore", "POST");
        add("config version", new ConfigVersionRequest, "/config/version", "GET");
        add("serial scan", new SerialScanRequest, "/scan/serial", "GET");
        add("range alarms", new RangeAlarmQuery(list), "/alarm/range", "POST");
        add("active alarms", new ActiveAlarmQuery, "/alarm/active", "GET");
        add("server time", new ServerTimeRequest, "/public/time", "GET");
        add("remote update", new RemoteUserUpdateRequest(Json::object()), "/user/update", "POST");
        add("remote reset", new RemoteUserResetRequest(QStringLiteral("u")), "/user/reset", "POST");
        add("remote restore", new RemoteRestoreRequest(QStringLiteral("b"), Json{{"user", true}}), "/config/restore", "POST");
        add("invite", new RemoteUserInviteRequest(QStringLiteral("u")), "/user/send-invite-email", "POST");
        add("remote version", new RemoteConfigVersionRequest, "/config/version", "GET");
    }
    void pathsAndMethods() {
        QFETCH(std::shared_ptr<ApiRequest>, request);
        QFETCH(QString, path);
        QFETCH(QString, method);
        QCOMPARE(request->path(), path);
        QCOMPARE(apiMethodText(request->method()), method);
        // Holds for each row, so a request with another default timeout can't simply be added to
        // this table.
        QCOMPARE(request->timeout(), 30);
    }

    void sealedPayloads() {
        QCOMPARE(RestoreRequest(QStringLiteral("BACKUP"), Json{{"device", true}}).payload(),
                 QStringLiteral(R"({"data":"BACKUP","option":{"device":true}})"));
        QCOMPARE(RemoteUserResetRequest(QStringLiteral("u1")).payload(), QStringLiteral(R"({"id":"u1"})"));
        // The string comes back as it was given, with no JSON object around it, unlike the two
        // payloads above.
        QCOMPARE(BackupDecodeRequest(QStringLiteral("U2FsdGVkX1+abc")).payload(), QStringLiteral("U2FsdGVkX1+abc"));
    }

    // Value and paged queries carry only their own keys: no version, no signature.
    void unsignedQueries() {
        // With from left unset, its key is missing from the text rather than null.
        ValueListQuery values(7, QStringList{QStringLiteral("kWh"), QStringLiteral("V")});
        values.order = OrderType::desc;
        values.limit = 50;
        values.to = 1000;
        QCOMPARE(jsonText(values.queryParameters()),
                 QStringLiteral(R"({"order":"desc","include":true,"limit":50,"to":1000,"deviceId":7,"param":["kWh","V"]})"));
        // Only from is set, so the limit of 2000 and the five true flags are defaults.
        ActiveAlarmQuery active;
        active.from = 5;
        QCOMPARE(jsonText(active.queryParameters()),
                 QStringLiteral(R"({"order":"asc","include":true,"limit":2000,"from":5,"connection":true,"high":true,)"
                                R"("mid":true,"low":true,"info":true})"));
        ValueWriteRequest write(3, QStringLiteral("SP"), 42);
        QCOMPARE(jsonText(write.queryParameters()), QStringLiteral(R"({"deviceId":3,"param":"SP"})"));
        QCOMPARE(jsonText(*write.body()), QStringLiteral(R"({"value":42})"));
        // The tolerance is scaled by 1000, 0.25 becoming 250, and the single time 99 is sent in
        // the body as an array.
        PointInterpolationRequest point(3, QStringList{QStringLiteral("kWh")}, 0.25, 99);
        QCOMPARE(jsonText(point.queryParameters()), QStringLiteral(R"({"deviceId":3,"param":["kWh"],"tolerance":250})"));
        QCOMPARE(jsonText(*point.body()), QStringLiteral(R"({"times":[99]})"));
        QCOMPARE(ValueReadRequest(1, QStringList{QStringLiteral("a")}, 45).timeout(), 45);
        // Without parameters the result is a null Json, not an empty object.
        QVERIFY(SerialScanRequest().queryParameters().is_null());
    }
};

KORVANA_TEST(RequestKindsTest)
#include "RequestKindsTest.moc"
