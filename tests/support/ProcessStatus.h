#pragma once
// Figures of a process from /proc/<pid>/status, for benchmarks and resource checks.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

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

}  // namespace testsupport
