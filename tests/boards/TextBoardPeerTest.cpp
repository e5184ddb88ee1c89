// Text board lines against the peer of the main service (device 1 "Main feeder" with kWh and V):
// the value with its fraction digits and unit, the wait before the next read after a read, after
// a failed one and for an item that cannot be read (which sends nothing and shows "!!!"), and a
// read that ends after its board is gone.
#include "boards/BoardCard.h"
#include "boards/TextBoard.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "tests/boards/PeerItems.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using testsupport::awaitTask;

namespace {
ParamItem item(const char* id, qint64 deviceId, const char* param) { return boardtests::peerItem(id, deviceId, param); }
}  // namespace

class TextBoardPeerTest : public QObject {
    Q_OBJECT
    testsupport::PeerClient m_peer;

    int readsOf(const char* param) {
        int count = 0;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == "/value/read" && entry["query"]["param"][0] == param) ++count;
        return count;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_peer.start()); }
    void init() { m_peer.clearRequestsAndFaults(); }
    void cleanupTestCase() { m_peer.stop(); }

    void linesShowValueAndUnit_data() {
        QTest::addColumn<std::optional<qint64>>("fractionDigits");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("two digits without a setting") << std::optional<qint64>() << "^= \\d+\\.\\d{2} \\(kWh\\)$";
        QTest::newRow("none with 0") << std::optional<qint64>(0) << "^= \\d+ \\(kWh\\)$";
        QTest::newRow("four") << std::optional<qint64>(4) << "^= \\d+\\.\\d{4} \\(kWh\\)$";
    }
    void linesShowValueAndUnit() {
        QFETCH(std::optional<qint64>, fractionDigits);
        QFETCH(QString, pattern);
        TextBoard board;
        board.id = QStringLiteral("t");
        board.name = QStringLiteral("Feeder");
        board.fractionDigits = fractionDigits;
        board.params = {item("k", 1, "kWh")};
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        TextBoardView view(board, {});
        // Everything the view builds belongs to it: no window of its own is left beside it.
        QWidgetList newWindows = QApplication::topLevelWidgets();
        newWindows.removeIf([&windowsBefore](QWidget* w) { return windowsBefore.contains(w); });
        QCOMPARE(newWindows, QWidgetList{&view});
        view.resize(400, 200);
        view.show();
        QCOMPARE(view.rows().size(), 1);
        TextBoardValueRow* row = view.rows().first();
        QCOMPARE(row->nameText(), u"Item k"_qs);
        QVERIFY(row->showsProgress() || !row->valueText().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(row->value().has_value(), 5000);
        QVERIFY(!row->showsProgress());
        QVERIFY2(QRegularExpression(pattern).match(row->valueText()).hasMatch(), qPrintable(row->valueText()));
        QCOMPARE(row->nextReadInMs(), std::optional<int>(kTextRowReadMs));
        QCOMPARE(readsOf("kWh"), 1);
        // No item menu, selector or export on a text board of a page that is not editable.
        QVERIFY(!view.card()->itemMenu() && !view.card()->selector() && !view.card()->exportButton());
        QCOMPARE(view.card()->stripColour(), boardStripColour(true));
    }

    void aFailedReadKeepsTheRingAndRetriesSooner() {
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/value/read"}, {"status", 500}, {"body", "broken"}});
        TextBoardValueRow row(item("v", 1, "V"), 2);
        row.show();
        QTRY_COMPARE_WITH_TIMEOUT(row.nextReadInMs(), std::optional<int>(kTextRowRetryMs), 5000);
        QVERIFY(row.showsProgress());
        QVERIFY(!row.value());
        QCOMPARE(readsOf("V"), 1);
    }

    void anUnusableItemSendsNothing() {
        TextBoard board;
        board.id = QStringLiteral("t");
        board.name = QStringLiteral("Mixed");
        board.params = {item("gone", 99, "kWh"), item("k", 1, "kWh")};
        TextBoardView view(board, {});
        view.show();
        TextBoardValueRow* gone = view.rows().first();
        QCOMPARE(gone->valueText(), u"!!!"_qs);
        QCOMPARE(gone->nextReadInMs(), std::optional<int>(kTextRowRetryMs));
        QCOMPARE(gone->readsStarted(), 0);
        QCOMPARE(view.card()->stripColour(), boardStripColour(false));
        QTRY_VERIFY_WITH_TIMEOUT(view.rows().at(1)->value().has_value(), 5000);
        QCOMPARE(readsOf("kWh"), 1);  // only the usable line's
    }

    void aReadEndingAfterTheLineIsGoneChangesNothing() {
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/value/read"}, {"delayMs", 300}});
        auto row = std::make_unique<TextBoardValueRow>(item("k", 1, "kWh"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(readsOf("kWh"), 1, 3000);
        row.reset();
        QTest::qWait(600);  // the reply arrives and finds no line
        QCOMPARE(readsOf("kWh"), 1);
    }

    void anEmptyBoardHasAnEmptyBody() {
        TextBoard board;
        board.id = QStringLiteral("t");
        board.name = QStringLiteral("Nothing");
        TextBoardView view(board, {});
        QVERIFY(view.rows().isEmpty());
        QVERIFY(view.card()->body());
        QCOMPARE(view.card()->stripColour(), boardStripColour(true));
    }
};

KORVANA_TEST(TextBoardPeerTest)
#include "TextBoardPeerTest.moc"
