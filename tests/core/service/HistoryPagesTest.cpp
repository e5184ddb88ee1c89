#include "core/service/ApiError.h"
#include "core/service/HistoryPages.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTest>

#include <functional>

namespace {
// The outcome of a page reader: the records' JSON, or the failure's type and message.
template <typename Record>
QString outcome(QList<Record> (*read)(const QByteArray&), const QByteArray& text) {
    try {
        QString out;
        for (const Record& r : read(text)) out += jsonText(r.toJson()) + u'\n';
        return out;
    } catch (const JsonReadError& e) {
        return QStringLiteral("JsonReadError: ") + e.message();
    } catch (const ApiError& e) {
        return QStringLiteral("ApiError %1").arg(e.code);
    } catch (const std::exception& e) {
        return QStringLiteral("exception: ") + QString::fromUtf8(e.what());
    }
}
}  // namespace

// The direct page readers give exactly what the ordered document and the record readers give:
// the same records, the same failures with the same messages.
class HistoryPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liveValuePagesReadAsTheRecordReaderReads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"kWh":1.5,"V":230}},{"time":2,"deviceId":4,"data":{}}])");
        QTest::newRow("extra keys and order") << QByteArray(R"([{"data":{"b":1,"a":2},"x":[1],"deviceId":4,"time":9}])");
        QTest::newRow("real time truncated") << QByteArray(R"([{"time":1.9,"deviceId":-4.5,"data":{"a":1}}])");
        QTest::newRow("big unsigned value") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":18446744073709551615}}])");
        QTest::newRow("time beyond 63 bits") << QByteArray(R"([{"time":9223372036854775808,"deviceId":4,"data":{}}])");
        QTest::newRow("time beyond 64 bits") << QByteArray(R"([{"time":123456789012345678901234,"deviceId":4,"data":{}}])");
        QTest::newRow("missing time") << QByteArray(R"([{"deviceId":4,"data":{}}])");
        QTest::newRow("null time") << QByteArray(R"([{"time":null,"deviceId":4,"data":{}}])");
        QTest::newRow("text value") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":"1"}}])");
        QTest::newRow("null value") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":null}}])");
        QTest::newRow("data a list") << QByteArray(R"([{"time":1,"deviceId":4,"data":[1]}])");
        QTest::newRow("record a number") << QByteArray(R"([1])");
        QTest::newRow("repeated time") << QByteArray(R"([{"time":1,"deviceId":4,"data":{},"time":5}])");
        QTest::newRow("repeated parameter") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":1,"b":2,"a":3}}])");
        QTest::newRow("unicode parameter") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"電\u00e9":1}}])");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("not a list") << QByteArray(R"({"time":1})");
        QTest::newRow("empty reply") << QByteArray("");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("cut") << QByteArray(R"([{"time":1,)");
        QTest::newRow("nested deep") << QByteArray(std::string(300, '[').append(300, ']').c_str());
    }
    void liveValuePagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        const QString expected = outcome(&readLiveValuePageOrdered, text);
        QCOMPARE(outcome(&readLiveValuePage, text), expected);
    }

    void aggregatedPagesReadAsTheRecordReaderReads_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray point = R"({"time":5,"value":1.5})";
        const QByteArray aggregate = "{\"beginData\":" + point + ",\"endData\":" + point + ",\"minData\":" + point +
                                     ",\"maxData\":" + point + ",\"avg\":2}";
        QTest::newRow("plain") << "[{\"time\":2025050509,\"deviceId\":3,\"mode\":\"hour\",\"data\":{\"kWh\":" + aggregate + "}}]";
        QTest::newRow("unknown mode") << "[{\"time\":2025050509,\"deviceId\":3,\"mode\":\"week\",\"data\":{\"kWh\":" + aggregate + "}}]";
        QTest::newRow("missing avg") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":{"beginData":{"time":1,"value":1},"endData":{"time":1,"value":1},"minData":{"time":1,"value":1},"maxData":{"time":1,"value":1}}}}])");
        QTest::newRow("point without value") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":{"beginData":{"time":1},"endData":{"time":1,"value":1},"minData":{"time":1,"value":1},"maxData":{"time":1,"value":1},"avg":1}}}])");
        QTest::newRow("aggregate a number") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":1}}])");
        QTest::newRow("repeated mode") << "[{\"time\":2025050509,\"deviceId\":3,\"mode\":\"hour\",\"mode\":\"day\",\"data\":{\"kWh\":" + aggregate + "}}]";
    }
    void aggregatedPagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        const QString expected = outcome(&readAggregatedValuePageOrdered, text);
        QCOMPARE(outcome(&readAggregatedValuePage, text), expected);
    }

    // Pages of every size one after another: the reader's kept buffers serve each.
    void pagesOfChangingSize() {
        for (const int count : {2000, 1, 40000, 3, 0, 2000}) {
            QByteArray text = "[";
            for (int i = 0; i < count; ++i) {
                if (i) text += ',';
                text += "{\"time\":" + QByteArray::number(1700000000000LL + i) + ",\"deviceId\":1,\"data\":{\"kWh\":" +
                        QByteArray::number(i * 0.5) + "}}";
            }
            text += ']';
            const QList<LiveValueRecord> records = readLiveValuePage(text);
            QCOMPARE(records.size(), qsizetype(count));
            if (count) {
                QCOMPARE(records.last().time, 1700000000000LL + count - 1);
                QCOMPARE(records.last().valueOf(QStringLiteral("kWh")), std::optional<double>((count - 1) * 0.5));
            }
        }
    }
};

KORVANA_TEST(HistoryPagesTest)
#include "HistoryPagesTest.moc"
