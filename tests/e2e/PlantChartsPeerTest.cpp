// The sample plant's Energy dashboard and its trend pages as a user sees them: the signed-in
// application's window at 1100x700 and 1600x900, in the three languages. Each picture is written
// to <build>/screenshots for a look, and on each, every chart that has data draws its axis
// labels whole, two value and two time labels at least, beside a plot that can be read
// (tests/charts/DrawnAxes.h), and no line of the sample lies flat along the bottom of its plot
// beside another that sets the scale; the board titles are cut only where their header is full; every
// text board line stands whole in its card without a scroll bar (tests/boards/DrawnTextBoard.h).

#include "boards/BoardCard.h"
#include "boards/ColumnChartBoard.h"
#include "boards/LineChartBoard.h"
#include "boards/TextBoard.h"
#include "tests/boards/DrawnTextBoard.h"
#include "tests/charts/DrawnAxes.h"
#include "tests/e2e/PlantWalk.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"
#include "trend/TrendChartCard.h"

#include <QComboBox>
#include <QDir>
#include <QTest>

Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
// The chart views on screen that show data.
QList<QChartView*> chartsWithData(QWidget* window) {
    QList<QChartView*> views;
    for (LineBoardView* board : window->findChildren<LineBoardView*>())
        if (board->isVisible() && board->hasData()) views << board->chartView();
    for (ColumnChart* chart : window->findChildren<ColumnChart*>())
        if (chart->isVisible() && chart->hasData()) views << chart->chartView();
    for (TrendChartCard* card : window->findChildren<TrendChartCard*>())
        if (card->isVisible() && card->hasPlottableSeries()) views << card->chartView();
    return views;
}

// Whether every chart board and trend card on screen has finished its first load.
bool loaded(QWidget* window) {
    for (LineBoardView* board : window->findChildren<LineBoardView*>())
        if (board->isVisible() && board->isLoading()) return false;
    for (ColumnBoardView* board : window->findChildren<ColumnBoardView*>())
        if (board->isVisible() && board->isLoading()) return false;
    for (TrendChartCard* card : window->findChildren<TrendChartCard*>())
        if (card->isVisible() && card->isBusy()) return false;
    for (TextBoardValueRow* row : window->findChildren<TextBoardValueRow*>())
        if (row->isVisible() && !row->value()) return false;
    return true;
}
}  // namespace

class PlantChartsPeerTest : public QObject {
    Q_OBJECT
    plantwalk::PlantApp m_app;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_app.start(), qPrintable(m_app.failure())); }
    void cleanupTestCase() { m_app.stop(); }

    void chartsReadAtWindowSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        for (const QSize& size : {QSize(1100, 700), QSize(1600, 900)})
            for (const char* language : {"en", "vi", "zh_Hant"})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(QLatin1String(language))))
                    << size << QString::fromLatin1(language);
    }
    void chartsReadAtWindowSizes() {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        m_app.window()->resize(size);
        QVERIFY(m_app.chooseLanguage(language));
        QStringList faults;
        int pages = 0;
        for (const plantwalk::PlantApp::Page& page : m_app.pages()) {
            if (page.name != u"Dashboard/Energy" && !page.name.startsWith(u"Trend/")) continue;
            ++pages;
            QVERIFY2(page.open(), qPrintable(page.name));
            QTRY_VERIFY_WITH_TIMEOUT(loaded(m_app.window()), 15000);
            const QList<QChartView*> views = chartsWithData(m_app.window());
            QVERIFY2(!views.isEmpty(), qPrintable(page.name));
            chartstests::settle(views);
            for (QChartView* view : views) {
                if (const QString fault = chartstests::faultsOf(view); !fault.isEmpty())
                    faults << page.name + u' ' + view->objectName() + QStringLiteral(": ") + fault;
                for (const QString& series : chartstests::seriesFlatAtTheFloor(view))
                    faults << page.name + QStringLiteral(": \"%1\" drawn flat along the bottom of its plot").arg(series);
            }
            // Text boards: every line whole in its card, no scroll bar.
            for (TextBoardView* board : m_app.window()->findChildren<TextBoardView*>())
                if (board->isVisible())
                    for (const QString& fault : boardtests::textBoardFaults(board, false)) faults << page.name + u' ' + fault;
            // A title is cut only where the selector beside it holds its current choice alone.
            for (BoardCard* card : m_app.window()->findChildren<BoardCard*>()) {
                QLabel* title = card->titleLabel();
                if (!card->isVisible() || !card->selector() || title->width() >= title->fontMetrics().horizontalAdvance(title->text()))
                    continue;
                const int least = card->selector()->fontMetrics().horizontalAdvance(card->selector()->currentText()) + 70;
                if (card->selector()->width() > least)
                    faults << page.name + QStringLiteral(": title \"%1\" cut beside a selector %2 px wide")
                                              .arg(title->text())
                                              .arg(card->selector()->width());
            }
            QString name = page.name;
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
            QVERIFY(testsupport::saveScreenshot(
                m_app.window(),
                QStringLiteral("plant-%1-%2x%3-%4").arg(name.toLower()).arg(size.width()).arg(size.height()).arg(language)));
        }
        QCOMPARE(pages, 6);  // the Energy dashboard and the plant's five trend pages
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

KORVANA_TEST(PlantChartsPeerTest)
#include "PlantChartsPeerTest.moc"
