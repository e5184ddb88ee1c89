// The client's resident memory against the sample plant (tests/e2e/PlantWalk.h: the application
// signed in as a user runs it, at 1600x900), beside a bare Qt Widgets window of the same size
// measured in the same run (tests/reference/MinimalQtWindow, a child process on the same
// platform): after login at most 1.9 times the window's, and after every page of the plant was
// opened once at most 2.5 times. The walk prints each page's figure as it goes, and what stays
// once the shell is back on an empty page. After login and at the end of the walk it prints what
// holds the memory, per mapped file and anonymous kind (/proc/PID/smaps), beside the bare
// window's; KORVANA_MEMORY_MAPS=<file> keeps the process's whole memory map at the end.

#include "tests/e2e/PlantWalk.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QHash>
#include <QSet>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <malloc.h>

namespace {
constexpr double kLoginLimit = 1.9;
constexpr double kEveryPageLimit = 2.5;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// Resident memory in MiB: in all, of it the anonymous part (heap, stacks) and the part mapped
// from files (libraries, fonts).
struct Resident {
    double total = 0;
    double anonymous = 0;
    double files = 0;
};

// The bare window's figures: in all, and per mapped thing.
struct Reference {
    Resident resident;
    QHash<QString, testsupport::MappedResident> byMapping;
};

Resident residentNow() {
    const qint64 pid = QCoreApplication::applicationPid();
    return {double(testsupport::statusKb(pid, "VmRSS")) / 1024, double(testsupport::statusKb(pid, "RssAnon")) / 1024,
            double(testsupport::statusKb(pid, "RssFile")) / 1024};
}

// The bare window's resident memory, or none when it did not report.
std::optional<Reference> referenceResident() {
    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(QStringLiteral(KORVANA_MINIMAL_QT_WINDOW), {QString::number(kWidth), QString::number(kHeight)});
    if (!window.waitForFinished(20000) || window.exitCode() != 0) return std::nullopt;
    const QList<QByteArray> lines = window.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    QHash<QByteArray, double> kb;
    for (qsizetype i = 0; i + 1 < words.size(); i += 2) kb.insert(words[i], words[i + 1].toDouble());
    if (kb.value("VmRSS") <= 0) return std::nullopt;
    Reference reference{{kb.value("VmRSS") / 1024, kb.value("RssAnon") / 1024, kb.value("RssFile") / 1024}, {}};
    // "MAP <Rss> <Private_Dirty> <Shared> <name>"
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() < 5 || fields[0] != "MAP") continue;
        const QString name = QString::fromUtf8(fields.mid(4).join(' '));
        reference.byMapping.insert(name, {name, fields[1].toLongLong(), fields[2].toLongLong(), fields[3].toLongLong()});
    }
    return reference;
}

// What holds the process's resident memory, per mapped file or anonymous kind, largest first,
// beside what the bare window holds of the same; the rest summed on one line.
void printBreakdown(const QString& when, const Reference& reference) {
    constexpr int kShown = 24;
    const QList<testsupport::MappedResident> mine = testsupport::residentByMapping(QCoreApplication::applicationPid());
    qInfo().noquote() << QStringLiteral("what holds it %1, kB: Rss (Private_Dirty, Shared) | the bare window's Rss").arg(when);
    testsupport::MappedResident rest{QStringLiteral("(the other %1)").arg(std::max<qsizetype>(0, mine.size() - kShown))};
    qint64 restReference = 0;
    QSet<QString> shown;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const testsupport::MappedResident& mapped = mine[i];
        if (i >= kShown) {
            rest.rssKb += mapped.rssKb;
            rest.privateDirtyKb += mapped.privateDirtyKb;
            rest.sharedKb += mapped.sharedKb;
            restReference += reference.byMapping.value(mapped.name).rssKb;
            continue;
        }
        shown.insert(mapped.name);
        qInfo().noquote() << QStringLiteral("  %1 %2 (%3, %4) | %5")
                                 .arg(mapped.name, -44)
                                 .arg(mapped.rssKb, 7)
                                 .arg(mapped.privateDirtyKb, 6)
                                 .arg(mapped.sharedKb, 6)
                                 .arg(reference.byMapping.value(mapped.name).rssKb, 6);
    }
    qInfo().noquote() << QStringLiteral("  %1 %2 (%3, %4) | %5")
                             .arg(rest.name, -44)
                             .arg(rest.rssKb, 7)
                             .arg(rest.privateDirtyKb, 6)
                             .arg(rest.sharedKb, 6)
                             .arg(restReference, 6);
    // What the bare window holds that this process does not map at all.
    qint64 onlyReference = 0;
    for (const testsupport::MappedResident& mapped : reference.byMapping)
        if (!std::any_of(mine.begin(), mine.end(), [&](const testsupport::MappedResident& m) { return m.name == mapped.name; }))
            onlyReference += mapped.rssKb;
    if (onlyReference > 0) qInfo().noquote() << QStringLiteral("  %1 %2").arg(QStringLiteral("(mapped by the bare window only)"), -44).arg(onlyReference, 7);
}

QString figures(const QString& what, const Resident& mine, const Resident& reference) {
    return QStringLiteral("%1 %2 MiB resident (%3 anonymous, %4 from files), %5 x the bare window (%6 MiB: %7 and %8); "
                          "load %9")
        .arg(what, -44)
        .arg(mine.total, 5, 'f', 1)
        .arg(mine.anonymous, 0, 'f', 1)
        .arg(mine.files, 0, 'f', 1)
        .arg(mine.total / reference.total, 4, 'f', 2)
        .arg(reference.total, 0, 'f', 1)
        .arg(reference.anonymous, 0, 'f', 1)
        .arg(reference.files, 0, 'f', 1)
        .arg(testsupport::loadAverage());
}
}  // namespace

class PlantMemoryBench : public QObject {
    Q_OBJECT

    plantwalk::PlantApp m_app;
    Reference m_referenceFigures;
    Resident m_reference;

private Q_SLOTS:
    void initTestCase() {
        const std::optional<Reference> reference = referenceResident();
        QVERIFY2(reference, "the bare window did not report its memory");
        m_referenceFigures = *reference;
        m_reference = reference->resident;
        QVERIFY2(m_app.start(), qPrintable(m_app.failure()));
    }
    void cleanupTestCase() { m_app.stop(); }

    void afterLogin() {
        plantwalk::settle();
        const Resident now = residentNow();
        qInfo().noquote() << figures(QStringLiteral("after login"), now, m_reference);
        printBreakdown(QStringLiteral("after login"), m_referenceFigures);
        QVERIFY2(now.total <= kLoginLimit * m_reference.total,
                 qPrintable(QStringLiteral("%1 x the bare window, over %2").arg(now.total / m_reference.total).arg(kLoginLimit)));
    }

    void afterEveryPage() {
        Resident highest;
        for (const plantwalk::PlantApp::Page& page : m_app.pages()) {
            QVERIFY2(page.open(), qPrintable(page.name + QStringLiteral(" did not open")));
            const Resident now = residentNow();
            if (now.total > highest.total) highest = now;
            qInfo().noquote() << figures(page.name, now, m_reference);
        }
        QVERIFY(m_app.openEmptyPage());
        const Resident left = residentNow();
        qInfo().noquote() << figures(QStringLiteral("every page left, the empty page shown"), left, m_reference);
        qInfo().noquote() << figures(QStringLiteral("highest along the walk"), highest, m_reference);
        printBreakdown(QStringLiteral("with the empty page shown after every page"), m_referenceFigures);
        // KORVANA_MEMORY_MAPS names a file that receives the process's memory map as it is now
        // (/proc/self/smaps: which libraries, fonts and heaps hold the resident memory).
        if (const QString maps = qEnvironmentVariable("KORVANA_MEMORY_MAPS"); !maps.isEmpty()) {
            QFile from(QStringLiteral("/proc/self/smaps")), to(maps);
            if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly)) to.write(from.readAll());
        }
        // What of it is freed memory the C library keeps (printed after the figure checked).
        malloc_trim(0);
        qInfo().noquote() << figures(QStringLiteral("the same, freed memory given back"), residentNow(), m_reference);
        QVERIFY2(left.total <= kEveryPageLimit * m_reference.total,
                 qPrintable(QStringLiteral("%1 x the bare window, over %2").arg(left.total / m_reference.total).arg(kEveryPageLimit)));
    }
};

KORVANA_TEST(PlantMemoryBench)
#include "PlantMemoryBench.moc"
