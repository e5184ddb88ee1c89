/*
 * Feeds small JSON texts through parseJson into the shared field readers and compares the values
 * they return or the JsonReadError they throw. The integer cases are a table: each row goes
 * through intOf, which turns success and failure alike into text, so one expected column serves
 * both. The optional readers and the writing of absent values are checked directly on one document
 * each.
 */
#include "core/model/JsonRead.h"
#include "core/app/Json.h"
#include "core/model/JsonReadValue.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// The shared field readers: required and optional keys, JSON types, integer truncation.
class JsonReadTest : public QObject {
    Q_OBJECT

    static QString intOf(const Json& j) {
        // Only JsonReadError becomes text; an exception of another type leaves the helper and
        // fails the row.
        try {
            return QString::number(readInt(j, "n"));
        } catch (const JsonReadError& e) {
            return QStringLiteral("error: ") + e.message();
        }
    }

private Q_SLOTS:
    void integers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << R"({"n":7})" << "7";
        QTest::newRow("real keeps integer part") << R"({"n":7.9})" << "7";
        QTest::newRow("negative truncates toward zero") << R"({"n":-7.9})" << "-7";
        // This is 2^53 + 1, which a double cannot hold, so the row passes only if the integer is
        // read without a detour through double.
        QTest::newRow("64-bit exact") << R"({"n":9007199254740993})" << "9007199254740993";
        QTest::newRow("int64 max") << R"({"n":9223372036854775807})" << "9223372036854775807";
        QTest::newRow("int64 min") << R"({"n":-9223372036854775808})" << "-9223372036854775808";
        // One more than the int64 maximum of the row above; a plain cast would wrap it to the
        // minimum instead of failing.
        QTest::newRow("unsigned beyond int64") << R"({"n":9223372036854775808})" << "error: Key `n` is out of range";
        QTest::newRow("huge real") << R"({"n":1e300})" << "error: Key `n` is out of range";
        // The int64 maximum itself rounds to 2^63 as a double, so a range check that merely
        // refuses values greater than that maximum would let this one through.
        QTest::newRow("real at 2^63") << R"({"n":9.223372036854775808e18})" << "error: Key `n` is out of range";
        QTest::newRow("text") << R"({"n":"7"})" << "error: Key `n` must be a number, found string";
        QTest::newRow("boolean") << R"({"n":true})" << "error: Key `n` must be a number, found boolean";
        QTest::newRow("missing") << R"({"m":1})" << "error: Missing required key `n`";
        // A required key that holds null counts as missing, not as a wrong type.
        QTest::newRow("null") << R"({"n":null})" << "error: Missing required key `n`";
        QTest::newRow("not an object") << R"([1])" << "error: Expected an object, found list";
    }
    void integers() {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(intOf(parseJson(json)), expected);
    }

    void optionalValues() {
        const Json j = parseJson(QStringLiteral(R"({"a":null,"s":"x","r":2,"l":["p","q"],"o":{}})"));
        QCOMPARE(readOptionalString(j, "a"), std::nullopt);
        QCOMPARE(readOptionalString(j, "missing"), std::nullopt);
        QCOMPARE(readOptionalString(j, "s"), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(readOptionalDouble(j, "r"), std::optional(2.0));
        QCOMPARE(readOptionalInt(j, "a"), std::nullopt);
        QCOMPARE(readOptionalStringList(j, "l"), std::optional(QStringList{QStringLiteral("p"), QStringLiteral("q")}));
        QVERIFY(readOptionalObject(j, "o"));
        QVERIFY(!readOptionalObject(j, "a"));
        // An optional key that holds another type still fails.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readOptionalString(j, "r"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readOptionalBool(j, "s"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readOptionalObject(j, "l"));
        // One element of another type fails the whole list; the valid "a" is not returned on its
        // own.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, readStringList(parseJson(QStringLiteral(R"({"l":["a",1]})")), "l"));
    }

    void writesAbsentAsNull() {
        Json j;
        j["a"] = optionalJson<qint64>(std::nullopt);
        j["b"] = optionalJson<double>(1.0);
        j["c"] = optionalJson<QString>(QStringLiteral("é"));
        QCOMPARE(jsonText(j), QStringLiteral(R"({"a":null,"b":1.0,"c":"é"})"));
    }
};

KORVANA_TEST(JsonReadTest)
#include "JsonReadTest.moc"
