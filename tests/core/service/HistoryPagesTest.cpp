/*
 * Feeds the same bytes to two readers of each page type, a direct one and one whose name ends in
 * Ordered, and requires equal results. Each result is first flattened to a string, either the
 * records' JSON or a description of the failure, so most rows need only an input and the ordered
 * reader supplies the expectation. Active alarms add the number received and the log lines to that
 * string. Two further tests state their expectations themselves: the lookahead called with a
 * page's last record, and a run of pages of very different sizes.
 */
#include "core/app/Log.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/service/ApiError.h"
#include "core/service/HistoryPages.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
// The outcome of a page reader: the records' JSON, or the failure's type and message.
template <typename Record>
QString outcome(QList<Record> (*read)(const QByteArray&), const QByteArray& text) {
    try {
        QString out;
        // One line for each record, so a difference in number or order shows as well as one in a
        // field.
        for (const Record& r : read(text)) out += jsonText(r.toJson()) + u'\n';
        return out;
    } catch (const JsonReadError& e) {
        // The specific handlers stand before the one for std::exception: handlers are tried in
        // order, and a base class named first would take the failure and lose its type.
        return QStringLiteral("JsonReadError: ") + e.message();
    } catch (const ApiError& e) {
        // Only the code of an ApiError goes into the string, so its message may differ between the
        // readers unnoticed.
        return QStringLiteral("ApiError %1").arg(e.code);
    } catch (const std::exception& e) {
        return QStringLiteral("exception: ") + QString::fromUtf8(e.what());
    }
}

// The same for a page of active alarms: the alarms' JSON, how many records came, and the log.
QString activeOutcome(backend::ReadPage<ActiveAlarm> (*read)(const QByteArray&), const QByteArray& text) {
    // Each call logs to a new folder, so the lines of one reader cannot end up in the other's
    // outcome.
    QTemporaryDir logs;
    initLogger(logs.path());
    QString out;
    try {
        const backend::ReadPage<ActiveAlarm> page = read(text);
        for (const ActiveAlarm& a : page.records) out += jsonText(activeAlarmToJson(a)) + u'\n';
        // Written apart from the records, because a skipped record counts as received but has no
        // JSON line above.
        out += QStringLiteral("received %1\n").arg(page.received);
    } catch (const ApiError& e) {
        out += QStringLiteral("ApiError %1").arg(e.code);
    } catch (const std::exception& e) {
        out += QStringLiteral("exception: ") + QString::fromUtf8(e.what());
    }
    // The logger is reset before the folder is read here, and so also before the temporary folder
    // is removed on return.
    resetLoggerForTests();
    // Each logged line without its time stamp.
    for (const QString& line : testsupport::logFolderText(logs.path()).split(u'\n', Qt::SkipEmptyParts))
        out += QStringLiteral("log: ") + line.mid(line.indexOf(QStringLiteral("Skipped"))) + u'\n';
    // The cut at "Skipped" is what makes two runs comparable, as their time stamps may differ. In
    // a line without that word indexOf gives -1, and mid then keeps the line whole, stamp
    // included.
    return out;
}

// Rows shared by the alarm page tables: shapes every record reader meets.
void addCommonRows(const QByteArray& record) {
    // The record must be a complete JSON object with at least one field and its closing brace as
    // the last byte, since the last row cuts that byte off to add a field. The caller must have
    // added the "text" column already.
    QTest::newRow("plain") << "[" + record + "]";
    QTest::newRow("two") << "[" + record + "," + record + "]";
    QTest::newRow("record a number") << QByteArray("[1]");
    QTest::newRow("record a list") << QByteArray("[[]]");
    QTest::newRow("empty list") << QByteArray("[]");
    QTest::newRow("not a list") << QByteArray(R"({"id":1})");
    QTest::newRow("empty reply") << QByteArray("  ");
    QTest::newRow("not JSON") << QByteArray("<html>");
    // Ends after a comma, inside a record that has been begun but not finished.
    QTest::newRow("cut") << QByteArray(R"([{"id":1,)");
    // Three hundred lists, each inside the one before, to see that both readers treat great depth
    // alike.
    QTest::newRow("nested deep") << QByteArray(std::string(300, '[').append(300, ']').c_str());
    // Dropping the brace, adding "x" and closing again leaves a valid record with one unknown
    // field. Its 24-digit number is far above the largest unsigned 64-bit value, which has 20
    // digits, so even a field nobody reads holds a number that has to be dealt with.
    QTest::newRow("number beyond 64 bits") << "[" + record.chopped(1) + R"(,"x":123456789012345678901234})" + "]";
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
        // The fields come in reverse, with an unknown one among them, so a reader may not count on
        // "time" being first.
        QTest::newRow("extra keys and order") << QByteArray(R"([{"data":{"b":1,"a":2},"x":[1],"deviceId":4,"time":9}])");
        // Both integer fields are given as reals, one of them negative, where rounding down and
        // cutting off the fraction would differ: -4.5 gives -5 or -4.
        QTest::newRow("real time truncated") << QByteArray(R"([{"time":1.9,"deviceId":-4.5,"data":{"a":1}}])");
        // This is 2^64 - 1, the largest unsigned 64-bit number, in a field that otherwise holds
        // measured values.
        QTest::newRow("big unsigned value") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":18446744073709551615}}])");
        // This is 2^63, one more than a signed 64-bit integer can hold.
        QTest::newRow("time beyond 63 bits") << QByteArray(R"([{"time":9223372036854775808,"deviceId":4,"data":{}}])");
        QTest::newRow("time beyond 64 bits") << QByteArray(R"([{"time":123456789012345678901234,"deviceId":4,"data":{}}])");
        QTest::newRow("missing time") << QByteArray(R"([{"deviceId":4,"data":{}}])");
        QTest::newRow("null time") << QByteArray(R"([{"time":null,"deviceId":4,"data":{}}])");
        QTest::newRow("text value") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":"1"}}])");
        QTest::newRow("null value") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":null}}])");
        QTest::newRow("data a list") << QByteArray(R"([{"time":1,"deviceId":4,"data":[1]}])");
        QTest::newRow("record a number") << QByteArray(R"([1])");
        // The second "time" comes after the record already looks complete, so a reader cannot stop
        // looking at keys once it has all it needs.
        QTest::newRow("repeated time") << QByteArray(R"([{"time":1,"deviceId":4,"data":{},"time":5}])");
        QTest::newRow("repeated parameter") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":1,"b":2,"a":3}}])");
        // One character stands in the text as UTF-8, the other as a JSON escape; the raw string
        // literal leaves the escape for the JSON reader to decode.
        QTest::newRow("unicode parameter") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"電\u00e9":1}}])");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("not a list") << QByteArray(R"({"time":1})");
        QTest::newRow("empty reply") << QByteArray("");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("cut") << QByteArray(R"([{"time":1,)");
        QTest::newRow("nested deep") << QByteArray(std::string(300, '[').append(300, ']').c_str());
        // The same depth as in the row above, but in a field no record uses, so skipping a field
        // is put to the test too.
        QTest::newRow("nested deep in a field") << "[{\"time\":1,\"deviceId\":4,\"data\":{},\"x\":" +
                                                       QByteArray(std::string(300, '[').append(300, ']').c_str()) + "}]";
        QTest::newRow("plain extra fields") << QByteArray(R"([{"note":"a\u0022b","ok":true,"gone":null,"n":-1.5e3,"time":1,"deviceId":4,"data":{"a":1}}])");
        // Decoded, the keys are "time" and "kWh". A reader that compared the raw bytes of a key
        // would miss both.
        QTest::newRow("escaped keys") << QByteArray(R"([{"\u0074ime":7,"deviceId":4,"data":{"k\u0057h":1}}])");
        // The list is complete here and in the next row, but something follows it, so the end of
        // the text has to be checked as well.
        QTest::newRow("text after the list") << QByteArray(R"([{"time":1,"deviceId":4,"data":{}}] x)");
        QTest::newRow("second list after the list") << QByteArray(R"([{"time":1,"deviceId":4,"data":{}}][])");
        // The broken literal stands in a field that is otherwise ignored; here and in the next row
        // the readers must agree on it even so.
        QTest::newRow("bad literal in an extra field") << QByteArray(R"([{"time":1,"deviceId":4,"data":{},"ok":tru}])");
        // JSON wants at least one digit after the decimal point.
        QTest::newRow("bad number in an extra field") << QByteArray(R"([{"time":1,"deviceId":4,"data":{},"n":1.}])");
        // The list's bracket comes where a comma or the record's own brace is due.
        QTest::newRow("unclosed record") << QByteArray(R"([{"time":1,"deviceId":4,"data":{}])");
    }
    void liveValuePagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        // The ordered reader sets the expectation, whether that is a list of records or a failure.
        const QString expected = outcome(&readLiveValuePageOrdered, text);
        QCOMPARE(outcome(&readLiveValuePage, text), expected);
    }

    void aggregatedPagesReadAsTheRecordReaderReads_data() {
        QTest::addColumn<QByteArray>("text");
        // An aggregate consists of four such points and an average. The rows below build on these
        // two pieces or write the aggregate out to leave out or add a single field.
        const QByteArray point = R"({"time":5,"value":1.5})";
        const QByteArray aggregate = "{\"beginData\":" + point + ",\"endData\":" + point + ",\"minData\":" + point +
                                     ",\"maxData\":" + point + ",\"avg\":2}";
        QTest::newRow("plain") << "[{\"time\":2025050509,\"deviceId\":3,\"mode\":\"hour\",\"data\":{\"kWh\":" + aggregate + "}}]";
        // The record is whole except for its mode, so the outcome turns on how "week" is treated.
        QTest::newRow("unknown mode") << "[{\"time\":2025050509,\"deviceId\":3,\"mode\":\"week\",\"data\":{\"kWh\":" + aggregate + "}}]";
        QTest::newRow("missing avg") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":{"beginData":{"time":1,"value":1},"endData":{"time":1,"value":1},"minData":{"time":1,"value":1},"maxData":{"time":1,"value":1}}}}])");
        QTest::newRow("point without value") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":{"beginData":{"time":1},"endData":{"time":1,"value":1},"minData":{"time":1,"value":1},"maxData":{"time":1,"value":1},"avg":1}}}])");
        QTest::newRow("aggregate a number") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":1}}])");
        // Both modes are valid words, so the outcome shows which of the two counts.
        QTest::newRow("repeated mode") << "[{\"time\":2025050509,\"deviceId\":3,\"mode\":\"hour\",\"mode\":\"day\",\"data\":{\"kWh\":" + aggregate + "}}]";
        QTest::newRow("mode a number") << "[{\"time\":2025050509,\"deviceId\":3,\"mode\":1,\"data\":{\"kWh\":" + aggregate + "}}]";
        // The extra field holds a list and sits at the innermost level, inside a point; the next
        // row has plain extras in the aggregate and in a point instead.
        QTest::newRow("nested extra field in a point") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":{"beginData":{"time":1,"value":1,"x":[1]},"endData":{"time":1,"value":1},"minData":{"time":1,"value":1},"maxData":{"time":1,"value":1},"avg":1}}}])");
        QTest::newRow("plain extra fields in an aggregate") << QByteArray(R"([{"time":1,"deviceId":3,"mode":"day","data":{"a":{"n":"x","beginData":{"time":1,"value":1,"q":null},"endData":{"time":1,"value":1},"minData":{"time":1,"value":1},"maxData":{"time":1,"value":1},"avg":1}}}])");
    }
    void aggregatedPagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        const QString expected = outcome(&readAggregatedValuePageOrdered, text);
        QCOMPARE(outcome(&readAggregatedValuePage, text), expected);
    }

    void connectionAlarmPagesReadAsTheRecordReaderReads_data() {
        QTest::addColumn<QByteArray>("text");
        // The message holds JSON escapes for characters outside Latin-1, so each common row with
        // this record also checks that they are decoded alike.
        addCommonRows(R"({"id":7,"time":1700000000000,"deviceId":3,"message":"Lost \u8a2d\u5099"})");
        // An unknown object with a list inside it must be stepped over, and "configId" is present
        // but null.
        QTest::newRow("extra keys and order") << QByteArray(R"([{"message":"m","x":{"y":[1]},"deviceId":3,"time":5,"id":7,"configId":null}])");
        QTest::newRow("real id truncated") << QByteArray(R"([{"id":7.9,"time":-5.5,"deviceId":3,"message":"m"}])");
        // Again 2^63, this time in the id, just beyond the signed 64-bit range.
        QTest::newRow("id beyond 63 bits") << QByteArray(R"([{"id":9223372036854775808,"time":5,"deviceId":3,"message":"m"}])");
        QTest::newRow("missing message") << QByteArray(R"([{"id":7,"time":5,"deviceId":3}])");
        QTest::newRow("null time") << QByteArray(R"([{"id":7,"time":null,"deviceId":3,"message":"m"}])");
        QTest::newRow("text id") << QByteArray(R"([{"id":"7","time":5,"deviceId":3,"message":"m"}])");
        QTest::newRow("number message") << QByteArray(R"([{"id":7,"time":5,"deviceId":3,"message":1}])");
        // The ids 7 and 8 stand at the two ends of the record, with the other fields between them.
        QTest::newRow("repeated id") << QByteArray(R"([{"id":7,"time":5,"deviceId":3,"message":"m","id":8}])");
    }
    void connectionAlarmPagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        QCOMPARE(outcome(&readConnectionAlarmPage, text), outcome(&readConnectionAlarmPageOrdered, text));
    }

    void rangeAlarmPagesReadAsTheRecordReaderReads_data() {
        QTest::addColumn<QByteArray>("text");
        addCommonRows(R"({"configId":"r1","id":"a9","time":1700000000000,"deviceId":3,"param":"V","value":231.5})");
        // The value is a whole number at the top of the unsigned 64-bit range, where the common
        // record has a fraction.
        QTest::newRow("integer value") << QByteArray(R"([{"configId":"r1","id":"a9","time":5,"deviceId":3,"param":"V","value":18446744073709551615}])");
        QTest::newRow("missing param") << QByteArray(R"([{"configId":"r1","id":"a9","time":5,"deviceId":3,"value":1}])");
        QTest::newRow("null value") << QByteArray(R"([{"configId":"r1","id":"a9","time":5,"deviceId":3,"param":"V","value":null}])");
        QTest::newRow("text value") << QByteArray(R"([{"configId":"r1","id":"a9","time":5,"deviceId":3,"param":"V","value":"1"}])");
        QTest::newRow("repeated param") << QByteArray(R"([{"configId":"r1","id":"a9","time":5,"deviceId":3,"param":"V","value":1,"param":"A"}])");
        // "r1" occurs in the first and third record and "V" in the first and second. A reader that
        // shares repeated texts between records must still give each record its own combination.
        QTest::newRow("shared names") << QByteArray(R"([{"configId":"r1","id":"a","time":5,"deviceId":3,"param":"V","value":1},{"configId":"r2","id":"b","time":4,"deviceId":3,"param":"V","value":2},{"configId":"r1","id":"c","time":3,"deviceId":3,"param":"A","value":3}])");
    }
    void rangeAlarmPagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        QCOMPARE(outcome(&readRangeAlarmPage, text), outcome(&readRangeAlarmPageOrdered, text));
    }

    void usageAlarmPagesReadAsTheRecordReaderReads_data() {
        QTest::addColumn<QByteArray>("text");
        // The end of the span comes before its start in this record, so "to" and "from" must be
        // matched by key and not by position.
        addCommonRows(R"({"configId":"u1","id":"b2","deviceId":3,"param":"kWh","to":1700003600000,"valueTo":12.5,"from":1700000000000,"valueFrom":2})");
        QTest::newRow("missing from") << QByteArray(R"([{"configId":"u1","id":"b2","deviceId":3,"param":"kWh","to":5,"valueTo":1,"valueFrom":2}])");
        QTest::newRow("real to") << QByteArray(R"([{"configId":"u1","id":"b2","deviceId":3,"param":"kWh","to":5.5,"valueTo":1,"from":1,"valueFrom":2}])");
        // An object where a number belongs, in the middle of the record, with valid fields after
        // it.
        QTest::newRow("object valueTo") << QByteArray(R"([{"configId":"u1","id":"b2","deviceId":3,"param":"kWh","to":5,"valueTo":{},"from":1,"valueFrom":2}])");
    }
    void usageAlarmPagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        QCOMPARE(outcome(&readUsageAlarmPage, text), outcome(&readUsageAlarmPageOrdered, text));
    }

    // Active alarms of every kind: the kind told apart as the record reader tells it; a record
    // that cannot be read is logged and left out but counted.
    void activeAlarmPagesReadAsTheRecordReaderReads_data() {
        QTest::addColumn<QByteArray>("text");
        // These three samples show what tells the kinds apart: a connection alarm has no
        // "configId", a range alarm has one and a "value", and a usage alarm has one but no
        // "value".
        const QByteArray connection = R"({"id":7,"time":9,"deviceId":3,"message":"m"})";
        const QByteArray range = R"({"configId":"r1","id":"a9","time":8,"deviceId":3,"param":"V","value":231.5})";
        const QByteArray usage = R"({"configId":"u1","id":"b2","deviceId":3,"param":"kWh","to":7,"valueTo":12.5,"from":1,"valueFrom":2})";
        addCommonRows(connection);
        QTest::newRow("every kind") << "[" + connection + "," + range + "," + usage + "]";
        QTest::newRow("null configId is a connection alarm") << QByteArray(R"([{"configId":null,"id":7,"time":9,"deviceId":3,"message":"m"}])");
        QTest::newRow("null value is a usage alarm") << QByteArray(R"([{"configId":"u1","value":null,"id":"b2","deviceId":3,"param":"kWh","to":7,"valueTo":1,"from":1,"valueFrom":2}])");
        // The middle record counts as a range alarm because of its "value", but lacks "param". The
        // row's name must keep its ending "skipped", as the test body picks its extra checks by
        // it.
        QTest::newRow("range without its param skipped") << "[" + connection + R"(,{"configId":"r1","id":"a9","time":8,"deviceId":3,"value":1},)" + usage + "]";
        // All the usage fields are there, but the "value" at the very end changes the kind, so it
        // cannot be settled before the record has been read through.
        QTest::newRow("usage with a range value read as range") << QByteArray(R"([{"configId":"u1","id":"b2","deviceId":3,"param":"kWh","to":7,"valueTo":1,"from":1,"valueFrom":2,"value":3}])");
        // The first "configId" points to a range or usage alarm, the later null to a connection
        // alarm.
        QTest::newRow("repeated configId") << QByteArray(R"([{"configId":"r1","id":7,"time":9,"deviceId":3,"message":"m","configId":null}])");
        // The brace is cut off and a second, null "value" added, so the field that marks a range
        // alarm is first set and then withdrawn.
        QTest::newRow("repeated value") << "[" + range.chopped(1) + R"(,"value":null})" + "]";
        QTest::newRow("a number among alarms") << "[" + connection + ",5," + usage + "]";
    }
    void activeAlarmPagesReadAsTheRecordReaderReads() {
        QFETCH(QByteArray, text);
        const QString expected = activeOutcome(&readActiveAlarmPageOrdered, text);
        QCOMPARE(activeOutcome(&readActiveAlarmPage, text), expected);
        if (QByteArray(QTest::currentDataTag()).endsWith("skipped")) {
            // Comparing two readers would not notice both going wrong together, so this row is
            // also checked against fixed text: three records received, one of them logged as
            // skipped. The expected text relies on activeOutcome putting the count directly before
            // the log lines.
            QVERIFY2(expected.contains(QStringLiteral("received 3\nlog: Skipped an active alarm that cannot be read (Missing required key")),
                     qPrintable(expected));
            QCOMPARE(expected.count(QStringLiteral("\"configId\":\"u1\"")), 1);  // the usage alarm after it is kept
        }
    }

    // Before a value page is read, the lookahead learns how many records it holds and its last
    // record, read as the page reads it; a page whose last record does not read as it stands
    // tells nothing (the page is then read the ordered way, and its next page asked after it).
    void lookaheadLearnsCountAndLastRecord_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("received");
        QTest::addColumn<qint64>("lastTime");
        // One call is expected, with the count 3 and the last record's time, 9.
        QTest::newRow("three records") << QByteArray(R"([{"time":1,"deviceId":4,"data":{"a":1}},{"time":2,"deviceId":4,"data":{"a":2}},{"time":9,"deviceId":5,"data":{"a":3}}])")
                                       << 1 << 3 << qint64(9);
        // The only record is first and last at once, and its time comes after its data.
        QTest::newRow("one record") << QByteArray(R"([{"deviceId":4,"data":{},"time":5}])") << 1 << 1 << qint64(5);
        QTest::newRow("empty") << QByteArray("[]") << 0 << 0 << qint64(0);
        // The last time is 2.5, so the lookahead is not called, although the record before it has
        // a whole number.
        QTest::newRow("last record a real time") << QByteArray(R"([{"time":1,"deviceId":4,"data":{}},{"time":2.5,"deviceId":4,"data":{}}])")
                                                 << 0 << 0 << qint64(0);
        QTest::newRow("not a list") << QByteArray(R"({"time":1})") << 0 << 0 << qint64(0);
    }
    void lookaheadLearnsCountAndLastRecord() {
        QFETCH(QByteArray, text);
        QFETCH(int, calls);
        int called = 0;
        // These stay at zero if the lookahead is never called, and the checks on them are then
        // passed over.
        qsizetype received = 0;
        LiveValueRecord last;
        const auto lookahead = [&](qsizetype n, const LiveValueRecord& r) {
            ++called;
            received = n;
            last = r;
        };
        QString read;
        try {
            for (const LiveValueRecord& r : readLiveValuePage(text, lookahead)) read += jsonText(r.toJson()) + u'\n';
        } catch (const std::exception&) {
            // A page that cannot be read is no failure of this test by itself; what counts is how
            // often the lookahead was called.
            read = QStringLiteral("failed");
        }
        QCOMPARE(called, calls);
        if (calls) {
            // QTEST compares with the row's column of the given name, so these two need no QFETCH.
            QTEST(int(received), "received");
            QTEST(last.time, "lastTime");
            // The lookahead's record must equal the last one the page returned. The text ends with
            // a line break, so the search starts at -2, before that break, and finds the end of
            // the line above. With a single record it finds nothing, and -1 + 1 = 0 takes the
            // whole text.
            QCOMPARE(jsonText(last.toJson()) + u'\n', read.mid(read.lastIndexOf(u'\n', -2) + 1));
        }
    }

    // Pages of every size one after another: the reader's kept buffers serve each.
    void pagesOfChangingSize() {
        // Large and small pages alternate, with an empty one before the last, so values left over
        // from a longer page would show up in a shorter one.
        for (const int count : {2000, 1, 40000, 3, 0, 2000}) {
            QByteArray text = "[";
            for (int i = 0; i < count; ++i) {
                if (i) text += ',';
                // Time and value both follow from the index, so the last record can be foretold.
                // number() writes six significant digits by default, which is enough here: the
                // largest value is 39999 * 0.5 = 19999.5. Pages of more than 200001 records would
                // reach 100000.5 and lose the half.
                text += "{\"time\":" + QByteArray::number(1700000000000LL + i) + ",\"deviceId\":1,\"data\":{\"kWh\":" +
                        QByteArray::number(i * 0.5) + "}}";
            }
            text += ']';
            const QList<LiveValueRecord> records = readLiveValuePage(text);
            QCOMPARE(records.size(), qsizetype(count));
            // last() must not be called on an empty list, so the page of size 0 is checked by its
            // size alone.
            if (count) {
                // For 40000 records the last index is 39999, which gives the time 1700000039999.
                QCOMPARE(records.last().time, 1700000000000LL + count - 1);
                QCOMPARE(records.last().valueOf(QStringLiteral("kWh")), std::optional<double>((count - 1) * 0.5));
            }
        }
    }
};

KORVANA_TEST(HistoryPagesTest)
#include "HistoryPagesTest.moc"
