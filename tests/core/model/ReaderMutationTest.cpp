#include "tests/core/model/GoldenDocuments.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "tests/core/model/RecordKinds.h"
#include "tests/support/TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>

// Every reader, fed thousands of damaged variants of its canonical document (keys dropped,
// types changed, numbers out of range, texts cut, enumeration names altered, whole texts
// truncated), either reads or fails with a read error; it never crashes, hangs or throws
// anything else. What it reads writes back in a form that reads again to the same text.
class ReaderMutationTest : public QObject {
    Q_OBJECT

    static constexpr int kVariantsPerDocument = 3000;

    // Pointers to every value of the document, the document itself included.
    static void collect(Json& node, QList<Json*>& out) {
        out << &node;
        if (node.is_object() || node.is_array())
            for (auto& child : node) collect(child, out);
    }

    static Json replacementValue(QRandomGenerator& random) {
        static const QList<Json> values{
            Json(nullptr), Json(true), Json(0), Json(-1), Json(1.5), Json("x"), Json(""), Json::array(),
            Json::object(), Json::parse(R"([1,"a",null])"), Json::parse(R"({"k":1})"),
            Json(std::numeric_limits<qint64>::max()), Json(std::numeric_limits<quint64>::max()),
            Json(std::numeric_limits<qint64>::min()), Json(1e308), Json(-1e308), Json(9.3e18), Json(-0.0),
            Json("0x"), Json("Weekly Mon|08:00-Fri|18:00"), Json("dashboard"), Json("hour")};
        return values[random.bounded(int(values.size()))];
    }

    static void mutate(Json& document, QRandomGenerator& random) {
        QList<Json*> nodes;
        collect(document, nodes);
        Json& node = *nodes[random.bounded(int(nodes.size()))];
        switch (random.bounded(6)) {
        case 0:  // drop a key
            if (node.is_object() && !node.empty()) {
                auto it = node.begin();
                std::advance(it, random.bounded(int(node.size())));
                node.erase(it.key());
            }
            break;
        case 1:  // another type or an extreme value
            node = replacementValue(random);
            break;
        case 2:  // a cut text
            if (node.is_string()) {
                const std::string s = node.get<std::string>();
                node = s.substr(0, random.bounded(int(s.size()) + 1));
            } else {
                node = replacementValue(random);
            }
            break;
        case 3:  // an altered enumeration name or text
            if (node.is_string()) {
                std::string s = node.get<std::string>();
                if (!s.empty()) s[random.bounded(int(s.size()))] ^= 0x20;
                node = s + (random.bounded(2) ? "" : "_");
            }
            break;
        case 4:  // a number moved out of range
            if (node.is_number()) node = random.bounded(2) ? Json(1e300) : Json(-9.9e18);
            break;
        case 5:  // an empty or emptied container
            if (node.is_array() && !node.empty()) node.erase(node.begin() + random.bounded(int(node.size())));
            else if (node.is_object()) node[std::string("extra")] = replacementValue(random);
            break;
        }
    }

    // "" when the reader behaved; else what went wrong.
    static QString check(const recordkinds::RoundTrip& reader, const Json& input) {
        try {
            const Json written = reader(input);
            const Json again = reader(written);
            if (again != written) return QStringLiteral("unstable write: ") + jsonText(written);
            return {};
        } catch (const JsonReadError&) {
            return {};
        } catch (const std::exception& e) {
            return QStringLiteral("unexpected failure: ") + QString::fromUtf8(e.what()) + QStringLiteral(" for ") +
                   jsonText(input);
        }
    }

private Q_SLOTS:
    void damagedDocumentsReadOrFail_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("document");
        QTest::addColumn<quint32>("seed");
        quint32 seed = 20250505;
        for (const auto& [kind, document] : golden::documents()) {
            QTest::addRow("%s seed %u", qPrintable(kind), seed) << kind << document << seed;
            ++seed;
        }
    }
    void damagedDocumentsReadOrFail() {
        QFETCH(QString, kind);
        QFETCH(QString, document);
        QFETCH(quint32, seed);
        const auto reader = recordkinds::all().value(kind);
        QVERIFY(reader);
        const Json original = parseJson(document);
        QRandomGenerator random(seed);
        int readable = 0;
        int failed = 0;
        for (int i = 0; i < kVariantsPerDocument; ++i) {
            Json variant = original;
            const int mutations = 1 + random.bounded(3);
            for (int m = 0; m < mutations; ++m) mutate(variant, random);
            const QString problem = check(reader, variant);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            try {
                reader(variant);
                ++readable;
            } catch (const JsonReadError&) {
                ++failed;
            }
        }
        // The variants exercise both outcomes.
        QVERIFY(failed > 0);
        QVERIFY(readable > 0);
    }

    // Truncated texts either do not parse or read like any other document.
    void truncatedTextsReadOrFail_data() { damagedDocumentsReadOrFail_data(); }
    void truncatedTextsReadOrFail() {
        QFETCH(QString, kind);
        QFETCH(QString, document);
        const auto reader = recordkinds::all().value(kind);
        const QByteArray utf8 = document.toUtf8();
        for (int cut = 0; cut < utf8.size(); ++cut) {
            Json parsed;
            try {
                parsed = parseJson(utf8.left(cut));
            } catch (const Json::parse_error&) {
                continue;
            }
            const QString problem = check(reader, parsed);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
};

KORVANA_TEST(ReaderMutationTest)
#include "ReaderMutationTest.moc"
