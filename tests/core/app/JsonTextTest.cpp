/*
 * Checks parseJson against the JSON library's own parser, then its limits on depth, container
 * density and size, its speed on wide objects, and the shortened texts made for long values. For
 * sound and malformed input the expected result is taken from the library at run time, so the
 * tests follow its values and its error messages. The limit tests pass a JsonLimits with one field
 * lowered, or use the defaults, and expect a parse_error beyond the limit.
 */
#include "core/app/JsonValue.h"
#include "core/app/Json.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFloat16>
#include <QTest>

#include <string>

namespace {
// nested(3) gives [[[]]]. The count must not be negative, since the cast to size_t would turn it
// into a huge length.
std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(std::size_t(levels), open) + std::string(std::size_t(levels), close);
}

// {"k0":0,"k1":1,...}
QByteArray wideObject(int keys) {
    QByteArray text = "{";
    for (int i = 0; i < keys; ++i) {
        // The comma goes before each member but the first, so no trailing comma is left, and 0
        // keys give {}.
        if (i) text += ',';
        text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    return text + '}';
}
}  // namespace

// The reader of outside text: the same documents as the library's own parser, within a depth
// and size limit, at a cost linear in the text.
class JsonTextTest : public QObject {
    Q_OBJECT
private slots:
    void readsWhatTheLibraryReads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("object order") << QByteArray(R"({"z":1,"a":[true,false,null],"m":{"x":"y"}})");
        // These are the largest unsigned and the lowest signed 64-bit integers; the last number
        // fits neither and has to become a double. 1.0 must stay a real and not turn into an
        // integer.
        QTest::newRow("numbers") << QByteArray(R"([0,-1,18446744073709551615,-9223372036854775808,1.0,2.5e3,1e300,123456789012345678901])");
        QTest::newRow("texts") << QByteArray("[\"\\u00e9\\ud83d\\ude00\",\"a\\\"b\\\\c\\n\",\"二\"]");
        QTest::newRow("scalar root") << QByteArray("  42 ");
        QTest::newRow("repeated key") << QByteArray(R"({"a":1,"b":2,"a":3})");
        // k1 comes again after k8 with a value of another type. It must stay second in the order
        // and hold the object, also in an object of many keys.
        QTest::newRow("repeated key in a wide object")
            << QByteArray(R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k1":{"n":[1]},"k9":9})");
        QTest::newRow("empty containers") << QByteArray(R"({"a":{},"b":[],"c":[{}]})");
    }
    void readsWhatTheLibraryReads() {
        QFETCH(QByteArray, text);
        const Json expected = Json::parse(text.begin(), text.end());
        const Json read = parseJson(text);
        QCOMPARE(QString::fromStdString(read.dump()), QString::fromStdString(expected.dump()));
        QCOMPARE(read, expected);
        // Equality takes 1 and 1.0 as the same, and neither it nor the dumped text tells a signed
        // from an unsigned integer, so the types are compared too.
        QCOMPARE(read.type(), expected.type());
        if (read.is_array())
            for (std::size_t i = 0; i < read.size(); ++i) QCOMPARE(read[i].type(), expected[i].type());
        // A repeated key keeps its first place and its last value.
        if (read.is_object()) QCOMPARE(read.size(), expected.size());
    }

    // Malformed text fails as the library fails, at the same place.
    void malformedTextFailsWithItsPlace_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("cut") << QByteArray(R"({"a":[1,2)");
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)");
        QTest::newRow("bad literal") << QByteArray(R"([tru])");
        QTest::newRow("empty") << QByteArray();
        // 1e400 is well-formed but too large for a double. The library reports that as out of
        // range, not as a parse error, which is why the test catches the common base
        // Json::exception.
        QTest::newRow("number overflow") << QByteArray("[1e400]");
    }
    void malformedTextFailsWithItsPlace() {
        QFETCH(QByteArray, text);
        std::string expected;
        try {
            const Json j = Json::parse(text.begin(), text.end());
            QFAIL(qPrintable(QString::fromStdString(j.dump())));
        } catch (const Json::exception& e) {
            expected = e.what();
        }
        QVERIFY(!expected.empty());
        try {
            parseJson(text);
            QFAIL("no failure");
        } catch (const Json::exception& e) {
            // The whole message is compared, so the position named in it must match as well.
            QCOMPARE(QString::fromStdString(e.what()), QString::fromStdString(expected));
        }
    }

    // Nesting beyond the limit is refused before it can exhaust the stack, whatever the kind of
    // container; at the limit it is read.
    void nestingIsLimited_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("readable");
        QTest::newRow("at the limit") << JsonLimits::kDefaultMaxDepth << true;
        QTest::newRow("one beyond") << JsonLimits::kDefaultMaxDepth + 1 << false;
        QTest::newRow("100000 levels") << 100000 << false;
    }
    void nestingIsLimited() {
        QFETCH(int, levels);
        QFETCH(bool, readable);
        // Lists and objects are both tried, so a depth count that misses one kind is noticed.
        for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
            std::string text;
            if (open == '[') {
                text = nested(levels);
            } else {
                // {"a":{"a":...{}...}}
                for (int i = 0; i < levels - 1; ++i) text += "{\"a\":";
                text += "{}" + std::string(std::size_t(levels - 1), '}');
            }
            if (readable) {
                const Json j = parseJson(text.data(), text.size());
                // The input has no spaces and dump writes none, so equal lengths show that no
                // level was lost.
                QCOMPARE(j.dump().size(), text.size());
            } else {
                // Named as too deep, also where the text is too dense as well.
                try {
                    parseJson(text.data(), text.size());
                    QFAIL("read");
                } catch (const Json::parse_error& e) {
                    QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("nested deeper than 256 levels")), e.what());
                }
            }
        }
        JsonLimits shallow;
        // The scalar inside does not count as a level: [[[1]]] is 3 deep and passes, [[[[1]]]] is
        // 4 deep and fails.
        shallow.maxDepth = 3;
        QVERIFY_THROWS_EXCEPTION(Json::parse_error, parseJson(QByteArray("[[[[1]]]]"), shallow));
        QCOMPARE(parseJson(QByteArray("[[[1]]]"), shallow).dump(), std::string("[[[1]]]"));
    }

    // Lists and objects packed denser than any record are refused before a tree is built;
    // brackets inside strings (escaped quotes included) are text, not containers.
    void denseContainersAreRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        QTest::newRow("within: 4 in 10 bytes") << QByteArray("[[],[],[]]") << true;
        QTest::newRow("beyond: 11 in 31 bytes") << QByteArray("[[],[],[],[],[],[],[],[],[],[]]") << false;
        QTest::newRow("objects count too") << QByteArray("[{},{},{},{},{},{},{},{},{},{}]") << false;
        QTest::newRow("brackets in a string") << QByteArray("[\"[[[[[[[[[[[[{{{{{{{{{{{{{{{{\"]") << true;
        // The escaped quote does not end the string, so the brackets after it are still text.
        QTest::newRow("after an escaped quote") << QByteArray("[\"\\\"[[[[[[[[[[[[{{{{{{{{{{{{{{\"]") << true;
        // Here the backslash is itself escaped, so the next quote does end the string. The ten
        // lists after it count, 11 with the outer one.
        QTest::newRow("after an escaped backslash") << QByteArray("[\"\\\\\",[],[],[],[],[],[],[],[],[],[]]") << false;
    }
    void denseContainersAreRefused() {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        JsonLimits limits;
        limits.containerAllowance = 4;
        // The rows rely on this default as well as on the allowance set above, so a changed
        // default shows up here first.
        QCOMPARE(limits.bytesPerContainer, std::size_t(8));
        if (readable) {
            QCOMPARE(QString::fromStdString(parseJson(text, limits).dump()), QString::fromUtf8(text));
        } else {
            try {
                parseJson(text, limits);
                QFAIL("read");
            } catch (const Json::parse_error& e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("lists and objects")), e.what());
            }
        }
    }

    void sizeIsLimited() {
        JsonLimits small;
        // The first text is exactly 10 bytes long and passes; one more digit makes 11 and fails,
        // for the QString overload too.
        small.maxBytes = 10;
        QCOMPARE(parseJson(QByteArray("[1,2,3,45]"), small).size(), std::size_t(4));
        QVERIFY_THROWS_EXCEPTION(Json::parse_error, parseJson(QByteArray("[1,2,3,456]"), small));
        QVERIFY_THROWS_EXCEPTION(Json::parse_error, parseJson(QStringLiteral("[1,2,3,456]"), small));
    }

    // The library's ordered object searches its keys on every insertion (quadratic in the keys
    // of one object); this reader is not. 80,000 keys took the library seconds.
    void wideObjectsAreReadInLinearTime() {
        // The text is built before the clock starts, so only the reading is timed.
        const QByteArray text = wideObject(80000);
        QElapsedTimer clock;
        clock.start();
        const Json j = parseJson(text);
        const qint64 ms = clock.elapsed();
        QCOMPARE(j.size(), std::size_t(80000));
        QCOMPARE(j.begin().key(), std::string("k0"));
        QCOMPARE(j["k79999"].get<int>(), 79999);
        // A generous bound on a shared machine: the quadratic reader needs several seconds.
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    }

    void cutTextNotesItsLength() {
        const Json j = Json::parse(R"({"text":"0123456789","list":[1,2,3]})");
        const QString whole = jsonText(j);
        QCOMPARE(jsonTextCut(j, 1000), whole);
        QCOMPARE(jsonTextHead(j, 1000), whole);
        // The text is plain ASCII, so its QString length equals the byte count in the note.
        // jsonTextHead cuts at the same place but leaves the note out.
        QCOMPARE(jsonTextCut(j, 10), whole.left(10) + QStringLiteral("… (%1 bytes in all)").arg(whole.size()));
        QCOMPARE(jsonTextHead(j, 10), whole.left(10) + QStringLiteral("…"));
        const Json wide = parseJson(wideObject(100000));
        // The brace, two members of 7 characters with their commas and "k2": of 5 make exactly 20.
        QCOMPARE(jsonTextHead(wide, 20), QStringLiteral(R"({"k0":0,"k1":1,"k2":…)"));
        const QString cut = jsonTextCut(wide, 20);
        // The total is the length of the full text, although only 20 characters of it are kept.
        QVERIFY2(cut.endsWith(QStringLiteral(" (%1 bytes in all)").arg(wide.dump().size())), qPrintable(cut));
    }
};

KORVANA_TEST(JsonTextTest)
#include "JsonTextTest.moc"
