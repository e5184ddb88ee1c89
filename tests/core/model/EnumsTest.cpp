#include "core/model/Enums.h"
#include "core/app/Json.h"
#include "core/model/JsonReadValue.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <functional>

// Enumeration names, their JSON reading with the exact failure texts, and the HTTP statuses.
class EnumsTest : public QObject {
    Q_OBJECT

    // Reads a JSON value as the named enumeration and answers the value name or the error text.
    static QString readAs(const QString& kind, const Json& json) {
        static const QMap<QString, std::function<QString(const Json&)>> readers{
            {QStringLiteral("BufferType"), [](const Json& j) { return enumName(enumFromJson<BufferType>(j)); }},
            {QStringLiteral("AccountRole"), [](const Json& j) { return enumName(enumFromJson<AccountRole>(j)); }},
            {QStringLiteral("ApiMethod"), [](const Json& j) { return enumName(enumFromJson<ApiMethod>(j)); }},
            {QStringLiteral("TimeMode"), [](const Json& j) { return enumName(enumFromJson<TimeMode>(j)); }},
        };
        try {
            return readers.value(kind)(json);
        } catch (const JsonReadError& e) {
            return QStringLiteral("error: ") + e.message();
        }
    }

private Q_SLOTS:
    void namesFollowDeclaredOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("BufferType") << enumNames<BufferType>()
                                    << "int8,uint8,int16BE,int16LE,uint16BE,uint16LE,int32BE,int32LE,uint32BE,"
                                       "uint32LE,bigintBE,bigintLE,biguintBE,biguintLE,floatBE,floatLE,doubleBE,"
                                       "doubleLE";
        QTest::newRow("keyword auto") << enumNames<IntervalType>()
                                      << "auto,years,months,days,hours,minutes,seconds,milliseconds";
        QTest::newRow("keyword delete") << enumNames<ApiMethod>() << "get,post,put,patch,delete";
        QTest::newRow("AlarmLevel") << enumNames<AlarmLevel>() << "high,mid,low,info";
        QTest::newRow("SettingPermission")
            << enumNames<SettingPermission>()
            << "information,device,model,dashboard,diagram,control,trend,alarm,report,backup,account,user";
        QTest::newRow("AllFilterEnum")
            << enumNames<AllFilterEnum>()
            << "latest,lastHour,today,last24h,last3d,thisWeek,last7d,thisMonth,last30d,last90d,thisYear,last12m,"
               "yesterday,lastWeek,lastMonth,lastYear,sameDayLastWeek,previous24h,previous7d,previous12m";
        QTest::newRow("TimeMode") << enumNames<TimeMode>() << "month,day,hour,quarter,fiveMin,tenMin,halfHour";
    }
    void namesFollowDeclaredOrder() {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QCOMPARE(names.join(u','), expected);
    }

    void valuesAndIndexesAgree() {
        const auto values = enumValues<RestfulCode>();
        QCOMPARE(values.size(), std::size_t(21));
        QCOMPARE(values.front(), RestfulCode::success);
        QCOMPARE(values.back(), RestfulCode::unknown);
        QCOMPARE(enumIndex(AlarmLevel::info), 3);
        QCOMPARE(enumAt<AccountRole>(1), std::optional(AccountRole::admin));
        QCOMPARE(enumAt<AccountRole>(3), std::nullopt);
        QCOMPARE(enumAt<AccountRole>(-1), std::nullopt);
    }

    void readsFromJson_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        const QString bufferNames = QStringLiteral(
            "int8, uint8, int16BE, int16LE, uint16BE, uint16LE, int32BE, int32LE, uint32BE, uint32LE, bigintBE, "
            "bigintLE, biguintBE, biguintLE, floatBE, floatLE, doubleBE, doubleLE");
        QTest::newRow("known name") << "BufferType" << R"("int16BE")" << "int16BE";
        QTest::newRow("case matters") << "BufferType" << R"("INT16BE")"
                                      << "error: `INT16BE` is not one of the supported values: " + bufferNames;
        QTest::newRow("null") << "BufferType" << "null"
                              << "error: A value must be provided. Supported values: " + bufferNames;
        QTest::newRow("unknown role") << "AccountRole" << R"("owner")"
                                      << "error: `owner` is not one of the supported values: root, admin, user";
        QTest::newRow("empty text") << "AccountRole" << R"("")"
                                    << "error: `` is not one of the supported values: root, admin, user";
        QTest::newRow("number") << "AccountRole" << "3"
                                << "error: `3` is not one of the supported values: root, admin, user";
        QTest::newRow("keyword value") << "ApiMethod" << R"("delete")" << "delete";
        QTest::newRow("no underscore form") << "ApiMethod" << R"("delete_")"
                                            << "error: `delete_` is not one of the supported values: get, post, "
                                               "put, patch, delete";
        QTest::newRow("camel case") << "TimeMode" << R"("fiveMin")" << "fiveMin";
        QTest::newRow("padded") << "TimeMode" << R"(" day")"
                                << "error: ` day` is not one of the supported values: month, day, hour, quarter, "
                                   "fiveMin, tenMin, halfHour";
    }
    void readsFromJson() {
        QFETCH(QString, kind);
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(readAs(kind, parseJson(json)), expected);
    }

    void writesNames() {
        QCOMPARE(enumToJson(IntervalType::auto_).dump(), std::string(R"("auto")"));
        QCOMPARE(enumToJson(SwapType::byteWord).dump(), std::string(R"("byteWord")"));
        QCOMPARE(optionalEnumJson<SwapType>(std::nullopt).dump(), std::string("null"));
        for (BufferType v : enumValues<BufferType>()) QCOMPARE(enumFromJson<BufferType>(enumToJson(v)), v);
    }

    void fieldsOfRecords() {
        const Json j = parseJson(QStringLiteral(R"({"role":"admin","swap":null,"bad":"x","list":["user","model"]})"));
        QCOMPARE(readEnum<AccountRole>(j, "role"), AccountRole::admin);
        QCOMPARE(readOptionalEnum<SwapType>(j, "swap"), std::nullopt);
        QCOMPARE(readOptionalEnum<SwapType>(j, "absent"), std::nullopt);
        QCOMPARE(readEnumList<SettingPermission>(j, "list"),
                 (QList<SettingPermission>{SettingPermission::user, SettingPermission::model}));
        try {
            readEnum<AccountRole>(j, "absent");
            QFAIL("a missing required value was accepted");
        } catch (const JsonReadError& e) {
            QCOMPARE(e.message(), QStringLiteral("A value must be provided. Supported values: root, admin, user"));
        }
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readOptionalEnum<SwapType>(j, "bad"));
        // A failure is an argument error for callers that catch the standard kind.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readEnum<AccountRole>(j, "bad"));
    }

    void textForms() {
        QCOMPARE(enumText(FeatureType::dashboard), QStringLiteral("FeatureType.dashboard"));
        QCOMPARE(enumText(AlarmType::high), QStringLiteral("AlarmType.high"));
        QCOMPARE(enumText(DbErrorCode::notPrivileged), QStringLiteral("DbErrorCode.notPrivileged"));
        QCOMPARE(enumText(ItemAction::delete_), QStringLiteral("ItemAction.delete"));
        QCOMPARE(enumDisplayName(AccountRole::root), QStringLiteral("Root"));
        QCOMPARE(enumDisplayName(BufferMode::swap), QStringLiteral("Swap"));
        QCOMPARE(enumDisplayName(BoardType::column), QStringLiteral("Column"));
        QCOMPARE(enumFromName<TimeMode>(u"halfHour"), std::optional(TimeMode::halfHour));
        QCOMPARE(enumFromName<TimeMode>("HalfHour"), std::nullopt);
    }

    void restfulCodes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<RestfulCode>("code");
        QTest::newRow("200") << 200 << RestfulCode::success;
        QTest::newRow("204") << 204 << RestfulCode::noContent;
        QTest::newRow("302") << 302 << RestfulCode::found;
        QTest::newRow("403") << 403 << RestfulCode::forbidden;
        QTest::newRow("404") << 404 << RestfulCode::notFound;
        QTest::newRow("412") << 412 << RestfulCode::preconditionFailed;
        QTest::newRow("418") << 418 << RestfulCode::unknown;
        QTest::newRow("502") << 502 << RestfulCode::connectionError;
        QTest::newRow("504") << 504 << RestfulCode::timeoutError;
        QTest::newRow("999") << 999 << RestfulCode::unknown;
        QTest::newRow("0") << 0 << RestfulCode::unknown;
    }
    void restfulCodes() {
        QFETCH(int, status);
        QFETCH(RestfulCode, code);
        QCOMPARE(restfulCodeFromStatus(status), code);
    }

    void everyCodeHasItsOwnStatus() {
        for (RestfulCode c : enumValues<RestfulCode>()) QCOMPARE(restfulCodeFromStatus(restfulStatus(c)), c);
        QCOMPARE(restfulStatus(RestfulCode::unknown), 999);
        QCOMPARE(restfulStatus(RestfulCode::upgradeRequired), 426);
    }
};

KORVANA_TEST(EnumsTest)
#include "EnumsTest.moc"
