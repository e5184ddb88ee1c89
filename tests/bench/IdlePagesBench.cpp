// What each page of the sample plant costs while nothing happens on it: the application signed
// in against the peer (tests/e2e/PlantWalk.h), each page opened and loaded, then the process's
// CPU time over 10 s of idle event loop. The baseline is the same shell with an empty working
// area, measured in the same run. A page may use at most 1 % of one core. KORVANA_IDLE_PAGES
// limits the run to the pages whose name holds that text (to look at one under a profiler).

#include "tests/e2e/PlantWalk.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTest>

namespace {
constexpr int kIdleMs = 10000;
constexpr double kLimitShareOfACore = 0.01;

QString figures(const QString& name, double cpu, double baseline) {
    const double share = cpu / (kIdleMs / 1000.0);
    return QStringLiteral("%1 %2 s CPU in %3 s idle, %4 % of a core, %5 x the empty page")
        .arg(name, -48)
        .arg(cpu, 6, 'f', 3)
        .arg(kIdleMs / 1000)
        .arg(share * 100, 5, 'f', 2)
        .arg(baseline > 0 ? cpu / baseline : 0.0, 5, 'f', 1);
}
}  // namespace

class IdlePagesBench : public QObject {
    Q_OBJECT

    plantwalk::PlantApp m_app;
    QList<plantwalk::PlantApp::Page> m_pages;
    double m_baseline = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_app.start(), qPrintable(m_app.failure()));
        QVERIFY(m_app.openEmptyPage());
        m_baseline = plantwalk::idleCpuSeconds(kIdleMs);
        qInfo().noquote() << figures(QStringLiteral("empty page (baseline)"), m_baseline, m_baseline);
        QVERIFY2(m_baseline <= kLimitShareOfACore * kIdleMs / 1000.0, "the empty page");
        const QString only = qEnvironmentVariable("KORVANA_IDLE_PAGES");
        for (const plantwalk::PlantApp::Page& page : m_app.pages())
            if (page.name.contains(only)) m_pages << page;
    }
    void cleanupTestCase() { m_app.stop(); }

    void idleCpuOfPage_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_pages.size(); ++i) QTest::newRow(qPrintable(m_pages[i].name)) << i;
    }
    void idleCpuOfPage() {
        QFETCH(int, index);
        const plantwalk::PlantApp::Page& page = m_pages[index];
        QVERIFY2(page.open(), "the page did not open");
        const double cpu = plantwalk::idleCpuSeconds(kIdleMs);
        qInfo().noquote() << figures(page.name, cpu, m_baseline);
        QVERIFY2(cpu <= kLimitShareOfACore * kIdleMs / 1000.0, "over 1 % of a core");
    }
};

KORVANA_TEST(IdlePagesBench)
#include "IdlePagesBench.moc"
