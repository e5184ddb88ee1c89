#include "core/app/Log.h"

#include "core/app/QtMessageLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {
// One line at a time: Qt's messages come from its own threads too.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

// Whether this thread is inside writeLog (a Qt message given meanwhile must not come back in).
thread_local bool writingLine = false;

std::unique_ptr<LogFileWriter>& logSink() {
    static std::unique_ptr<LogFileWriter> sink;
    return sink;
}

// The lines the log file has lost since its last write failed: counted while writing fails, and
// told in one line as soon as a write succeeds again. The console is told once when writing
// stops and once when it resumes, not at every line.
struct LogGap {
    qint64 lines = 0;
    QString since;   // the time stamp of the first lost line
    QString reason;  // why the first write failed
    bool open() const { return lines > 0; }
};
LogGap& logGap() {
    static LogGap gap;
    return gap;
}

void printToConsole(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stdout, "%s\n", bytes.constData());
    std::fflush(stdout);
}
}  // namespace

QString localIsoTimestamp(const QDateTime& localTime) {
    const QDateTime t = localTime.toLocalTime();
    const int offset = t.offsetFromUtc();
    const int absMinutes = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset >= 0 ? u'+' : u'-')
           + QStringLiteral("%1:%2").arg(absMinutes / 60, 2, 10, QChar(u'0')).arg(absMinutes % 60, 2, 10, QChar(u'0'));
}

LogFileWriter::LogFileWriter(const QString& folder, qint64 startTimeMs)
    : m_folder(folder), m_startTimeMs(startTimeMs) {
    m_currentFileName = newFileName();
}

QString cutLogText(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    return text.left(limit) + QStringLiteral("… (%1 characters in all)").arg(text.size());
}

QString LogFileWriter::newFileName() const {
    QString stamp = localIsoTimestamp();
    stamp.replace(u':', u'.').replace(u'-', u'.');
    const QString base = QString::fromLatin1(kPrefix) + u'_' + QString::number(m_startTimeMs) + u'_' + stamp;
    QString name = base + QStringLiteral(".log");
    for (int n = 2; QFileInfo::exists(m_folder + u'/' + name); ++n)
        name = base + u'_' + QString::number(n) + QStringLiteral(".log");
    return name;
}

void LogFileWriter::prune() const {
    const QString prefix = QString::fromLatin1(kPrefix) + u'_';
    QFileInfoList files = QDir(m_folder).entryInfoList({prefix + QStringLiteral("*.log")}, QDir::Files, QDir::Time);
    // Newest first; the file being written is always kept, with room for it to grow to its limit.
    int kept = 1;
    qint64 bytes = kLimit;
    for (const QFileInfo& file : files) {
        if (file.fileName() == m_currentFileName) continue;
        if (kept < kMaxFiles && bytes + file.size() <= kMaxFolderBytes) {
            ++kept;
            bytes += file.size();
        } else {
            QFile::remove(file.absoluteFilePath());
        }
    }
}

void LogFileWriter::append(const QString& line, const QString& gapLine) {
    const qint64 added = line.size() + (gapLine.isEmpty() ? 0 : gapLine.size());
    m_written += added;
    bool fresh = false;
    if (m_written > kLimit) {
        m_currentFileName = newFileName();
        m_written = added;
    }
    const QString path = m_folder + u'/' + m_currentFileName;
    if (!QFileInfo::exists(path)) {
        fresh = true;
        if (!QDir().mkpath(m_folder)) throw std::runtime_error("cannot create log folder " + m_folder.toStdString());
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        throw std::runtime_error("cannot open log file " + path.toStdString() + ": " + file.errorString().toStdString());
    if (fresh) {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        prune();
    }
    QString text;
    if (!gapLine.isEmpty()) {
        // A write that failed part way left a line without its end: end it first, so the gap's
        // line and the next stand on lines of their own.
        if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n") text += u'\n';
        text += gapLine + u'\n';
    }
    text += line + u'\n';
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write log file " + path.toStdString() + ": " + file.errorString().toStdString());
}

void initLogger(const QString& folder) {
    const std::lock_guard lock(logMutex());
    logSink() = std::make_unique<LogFileWriter>(folder);
    logGap() = {};
}

void resetLoggerForTests() {
    const std::lock_guard lock(logMutex());
    logSink().reset();
    logGap() = {};
}

QString withoutSecrets(const QString& text) {
    // Most lines name none of these: they are returned as they are, without a search.
    static const QStringList kWords{QStringLiteral("signature"), QStringLiteral("timestamp"), QStringLiteral("password"),
                                    QStringLiteral("privateKey"), QStringLiteral("secret"), QStringLiteral("proof")};
    if (std::none_of(kWords.cbegin(), kWords.cend(),
                     [&text](const QString& word) { return text.contains(word, Qt::CaseInsensitive); }))
        return text;
    // Query values: a signed query ("...&timestamp=…&signature=…") could be sent again.
    static const QRegularExpression query(QStringLiteral("([?&](?:signature|timestamp)=)[^&#\\s\"']*"),
                                          QRegularExpression::CaseInsensitiveOption);
    // JSON members, and the "key: value" form of record texts.
    static const QRegularExpression member(
        QStringLiteral("(\"(?:signature|password|privateKey|secret|proof)\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[0-9]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression field(
        QStringLiteral("(\\b(?:signature|password|privateKey|secret|proof): )([^,}\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(query, QStringLiteral("\\1(hidden)"));
    out.replace(member, QStringLiteral("\\1\"(hidden)\""));
    out.replace(field, QStringLiteral("\\1(hidden)"));
    return out;
}

QString logGapLine(qint64 lines, const QString& since, const QString& reason) {
    return QStringLiteral("Log: %1 line(s) could not be written since %2 (%3)").arg(lines).arg(since, reason);
}

namespace {
void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString line = qtMessageLogText(type, context.category, message);
    if (writingLine) {
        const QByteArray bytes = line.toUtf8();
        std::fprintf(stderr, "%s\n", bytes.constData());
        return;
    }
    writeLog(line, true);
}
}  // namespace

QString qtMessageLogText(QtMsgType type, const char* category, const QString& message) {
    const char* level = "debug";
    switch (type) {
    case QtDebugMsg: level = "debug"; break;
    case QtInfoMsg: level = "info"; break;
    case QtWarningMsg: level = "warning"; break;
    case QtCriticalMsg: level = "critical"; break;
    case QtFatalMsg: level = "fatal"; break;
    }
    return QStringLiteral("Qt %1 [%2] %3")
        .arg(QLatin1String(level), QLatin1String(category && *category ? category : "default"), message);
}

QtMessageHandler installQtMessageLog() { return qInstallMessageHandler(&logQtMessage); }

void writeLog(const QString& message, bool echoToConsole) {
    const std::lock_guard lock(logMutex());
    writingLine = true;
    const struct Done {
        ~Done() { writingLine = false; }
    } done;
    const QString stamp = localIsoTimestamp();
    const QString line = stamp + QStringLiteral(": ") + cutLogText(withoutSecrets(message), kLogLineLimit);
    if (echoToConsole) printToConsole(line);
    auto& sink = logSink();
    if (!sink) return;
    LogGap& gap = logGap();
    try {
        const QString gapLine = gap.open() ? stamp + QStringLiteral(": ") + logGapLine(gap.lines, gap.since, gap.reason) : QString();
        sink->append(line, gapLine);
        if (gap.open()) {
            const QByteArray path = (sink->folder() + u'/' + sink->currentFileName()).toUtf8();
            std::fprintf(stderr, "log writing resumed in %s after %lld lost line(s)\n", path.constData(),
                         static_cast<long long>(gap.lines));
            gap = {};
        }
    } catch (const std::exception& e) {
        // The log is the only record of background failures; losing the file must not stop
        // the caller, so the line goes to the console instead, and the gap is counted.
        if (!echoToConsole) printToConsole(line);
        if (!gap.open()) {
            gap.since = stamp;
            gap.reason = QString::fromUtf8(e.what());
            std::fprintf(stderr, "log writing stopped: %s; lines go to the console until a write succeeds\n", e.what());
        }
        ++gap.lines;
    }
}
