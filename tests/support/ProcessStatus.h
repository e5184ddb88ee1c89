#pragma once
// Figures of a process from /proc/<pid>/status, for benchmarks and resource checks.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <ctime>

namespace testsupport {

// kB of a line of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline qint64 statusKb(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ')[0].toLongLong();
    }
    return -1;
}

// The resident memory of this process now, in MiB.
inline double residentMemoryMb() { return double(statusKb(QCoreApplication::applicationPid(), "VmRSS")) / 1024; }

// The CPU time of the whole process (every thread) so far, in seconds.
inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The peak resident memory of this process so far, in kB.
inline qint64 peakMemoryKb() { return statusKb(QCoreApplication::applicationPid(), "VmHWM"); }

// Starts the peak resident memory of this process again from what it holds now (Linux: the
// peak is reset through clear_refs); false when it cannot be reset.
inline bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The machine's load average over the last minute, as /proc/loadavg gives it ("unknown" when it
// cannot be read): other processes stretch every time a benchmark takes.
inline QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 0);
}

// What one mapped thing of a process holds resident, from /proc/<pid>/smaps, in kB: a file (its
// name without the folder, every mapping of it summed) or an anonymous kind ("[heap]", "[stack]",
// "[anon]" for mappings without a name).
struct MappedResident {
    QString name;
    qint64 rssKb = 0;
    qint64 privateDirtyKb = 0;  // written by this process: heap, relocations, data
    qint64 sharedKb = 0;        // pages other processes map too (Shared_Clean + Shared_Dirty)
};

// The process's resident memory per mapped thing, largest first; empty when smaps cannot be read.
inline QList<MappedResident> residentByMapping(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QHash<QString, MappedResident> byName;
    MappedResident* current = nullptr;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const char first = line.front();
        const bool isHeader = (first >= '0' && first <= '9') || (first >= 'a' && first <= 'f');
        if (isHeader && line.contains('-')) {
            // "start-end perms offset dev inode [path]": the path is what follows the fifth field.
            const QList<QByteArray> fields = line.simplified().split(' ');
            QString name = fields.size() > 5 ? QString::fromUtf8(fields.mid(5).join(' ')) : QStringLiteral("[anon]");
            if (!name.startsWith(u'[')) name = name.section(u'/', -1);
            MappedResident& entry = byName[name];
            entry.name = name;
            current = &entry;
            continue;
        }
        if (!current) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray key = line.left(colon);
        const qint64 kb = line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
        if (key == "Rss")
            current->rssKb += kb;
        else if (key == "Private_Dirty")
            current->privateDirtyKb += kb;
        else if (key == "Shared_Clean" || key == "Shared_Dirty")
            current->sharedKb += kb;
    }
    QList<MappedResident> out;
    for (const MappedResident& entry : std::as_const(byName))
        if (entry.rssKb > 0) out << entry;
    std::sort(out.begin(), out.end(), [](const MappedResident& a, const MappedResident& b) { return a.rssKb > b.rssKb; });
    return out;
}

}  // namespace testsupport
