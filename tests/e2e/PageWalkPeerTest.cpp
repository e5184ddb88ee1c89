// Every page of the sample plant, opened in the signed-in application, follows each language
// switch in place: after the switch it shows the texts the same page shows when built anew in
// that language (the language menu's own path: stored, announced, every window told). The walk
// goes English → Vietnamese → Traditional Chinese → English, so each page is switched from a
// build in each language. While a page sits idle after loading, the process stays idle too.

#include "tests/e2e/PlantWalk.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTest>

namespace {
// A page that keeps the UI thread busy with nothing to show uses a good part of a core; an idle
// one a fraction of a percent (tests/bench/IdlePagesBench holds the measured figures).
constexpr double kRunawayShareOfACore = 0.2;
constexpr int kIdleMs = 1000;
}  // namespace

class PageWalkPeerTest : public QObject {
    Q_OBJECT

    plantwalk::PlantApp m_app;
    QList<plantwalk::PlantApp::Page> m_pages;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_app.start(), qPrintable(m_app.failure()));
        recordWordings(true);
        m_pages = m_app.pages();
        // Every kind of page of the plant is there, each report and settings item and flyout.
        QStringList names;
        for (const auto& page : m_pages) names << page.name;
        for (const char* expected : {"Dashboard/", "Diagram/", "Control/", "Trend/", "Alarm/Feeder voltage",
                                     "Report/Electricity cost", "Report/Feeder readings", "settings/Device",
                                     "settings/Information", "alarm flyout/"})
            QVERIFY2(names.filter(QString::fromUtf8(expected)).size() >= 1, qPrintable(QString::fromUtf8(expected)));
    }
    void cleanupTestCase() {
        recordWordings(false);
        m_app.stop();
    }

    void pageFollowsEveryLanguageAndIdles_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_pages.size(); ++i) QTest::newRow(qPrintable(m_pages[i].name)) << i;
    }
    void pageFollowsEveryLanguageAndIdles() {
        QFETCH(int, index);
        const plantwalk::PlantApp::Page& page = m_pages[index];
        QVERIFY2(m_app.chooseLanguage(QStringLiteral("en")), "English");
        QVERIFY2(page.open(), "the page did not open");

        const double cpu = plantwalk::idleCpuSeconds(kIdleMs);
        QVERIFY2(cpu <= kRunawayShareOfACore * kIdleMs / 1000.0,
                 qPrintable(QStringLiteral("%1 s of CPU in %2 s idle").arg(cpu).arg(kIdleMs / 1000.0)));

        QStringList differences;
        KVLocalizations former(KVLocalizations::Kind::En);
        for (const auto& [code, kind] : {std::pair{"vi", KVLocalizations::Kind::Vi}, std::pair{"zh_Hant", KVLocalizations::Kind::ZhHant},
                                         std::pair{"en", KVLocalizations::Kind::En}}) {
            const KVLocalizations now(kind);
            QVERIFY2(m_app.chooseLanguage(QString::fromLatin1(code)), code);
            plantwalk::settle(3000, 200);
            const std::set<QString> switched = plantwalk::screenTexts();
            QVERIFY2(page.open(), "the page did not open again");
            const std::set<QString> fresh = plantwalk::screenTexts();
            for (const QString& difference : plantwalk::languageDifferences(switched, fresh, former, now))
                differences << former.localeName() + QStringLiteral(" → ") + now.localeName() + QStringLiteral(": ") + difference;
            former = now;
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
    }
};

KORVANA_TEST(PageWalkPeerTest)
#include "PageWalkPeerTest.moc"
