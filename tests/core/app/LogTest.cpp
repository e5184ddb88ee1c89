#include "core/app/Log.h"
#include "core/app/QtMessageLog.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(logTestCategory, "korvana.logtest")

// Collects what the process writes to one of its standard streams while it lives.
class StreamCapture {
public:
    explicit StreamCapture(FILE* stream = stdout) : m_stream(stream), m_fd(fileno(stream)) {
        m_file.open();
        std::fflush(m_stream);
        m_saved = dup(m_fd);
        dup2(m_file.handle(), m_fd);
    }
    ~StreamCapture() { restore(); }
    QString text() {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(m_stream);
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
    }
    FILE* m_stream;
    int m_fd;
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Sets the process's time zone for the lifetime of the object.
class TimeZoneOverride {
public:
    explicit TimeZoneOverride(const QByteArray& tz) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~TimeZoneOverride() {
        if (m_had) qputenv("TZ", m_old);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
}  // namespace

// Line and file-name forms, rollover, and a log that can never stop its caller.
class LogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { resetLoggerForTests(); }

    void timestampCarriesTheUtcOffset_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("fileStamp");
        // 2024-06-10T06:45:20Z in POSIX zones (the sign of a POSIX offset is west-positive).
        QTest::newRow("UTC") << QByteArray("UTC0") << QStringLiteral("2024-06-10T06:45:20+00:00")
                             << QStringLiteral("2024.06.10T06.45.20+00.00");
        QTest::newRow("+07:00") << QByteArray("ICT-7") << QStringLiteral("2024-06-10T13:45:20+07:00")
                                << QStringLiteral("2024.06.10T13.45.20+07.00");
        QTest::newRow("+05:45") << QByteArray("NPT-5:45") << QStringLiteral("2024-06-10T12:30:20+05:45")
                                << QStringLiteral("2024.06.10T12.30.20+05.45");
        QTest::newRow("-03:30") << QByteArray("NST+3:30") << QStringLiteral("2024-06-10T03:15:20-03:30")
                                << QStringLiteral("2024.06.10T03.15.20.03.30");
        QTest::newRow("day before") << QByteArray("HST+10") << QStringLiteral("2024-06-09T20:45:20-10:00")
                                    << QStringLiteral("2024.06.09T20.45.20.10.00");
    }
    void timestampCarriesTheUtcOffset() {
        QFETCH(QByteArray, tz);
        QFETCH(QString, stamp);
        QFETCH(QString, fileStamp);
        TimeZoneOverride zone(tz);
        QCOMPARE(localIsoTimestamp(QDateTime::fromSecsSinceEpoch(1718001920, Qt::UTC)), stamp);
        // The file name takes the stamp of the moment it is named, ':' and '-' turned into '.'.
        const QString name = LogFileWriter(QStringLiteral("/unused"), 1718001920000).newFileName();
        QVERIFY2(name.startsWith(QStringLiteral("app_1718001920000_")), qPrintable(name));
        QVERIFY2(name.endsWith(fileStamp.right(6) + QStringLiteral(".log")), qPrintable(name));
        static const QRegularExpression form(
            QStringLiteral(R"(^app_1718001920000_\d{4}\.\d\d\.\d\dT\d\d\.\d\d\.\d\d[+.]\d\d\.\d\d\.log$)"));
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
    }

    void linesGoToAFileInACreatedFolder() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/logs"));  // neither exists yet
        initLogger(folder);
        writeLog(QStringLiteral("first"));
        writeLog(QStringLiteral("second 二"));
        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        QFile f(QDir(folder).filePath(files[0]));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        QCOMPARE(lines.size(), 3);  // two lines, each ended by a line feed
        static const QRegularExpression line(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d: (.*)$)"));
        QCOMPARE(line.match(lines[0]).captured(1), QStringLiteral("first"));
        QCOMPARE(line.match(lines[1]).captured(1), QStringLiteral("second 二"));
        QCOMPARE(lines[2], QString());
    }

    void echoBeforeInitLoggerWritesNoFile() {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        StreamCapture out;
        writeLog(QStringLiteral("early line"), true);
        writeLog(QStringLiteral("quiet line"));
        const QString printed = out.text();
        QDir::setCurrent(before);
        QVERIFY2(printed.endsWith(QStringLiteral(": early line\n")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("quiet line")));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void unwritableFolderFallsBackToTheConsole() {
        QTemporaryFile blocker;  // a file where the logs folder's parent should be
        QVERIFY(blocker.open());
        initLogger(blocker.fileName() + QStringLiteral("/logs"));
        StreamCapture out;
        writeLog(QStringLiteral("must not be lost"));  // must not throw
        QVERIFY(out.text().contains(QStringLiteral(": must not be lost\n")));
    }

    // A log folder that cannot be written (a file stands where it should be) and then can: the
    // error stream says so once when writing stops and once when it resumes, whatever the number
    // of lines in between, and the file takes the lines again.
    void stoppedWritingIsToldOnceEachWay() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        initLogger(folder);
        StreamCapture errors(stderr);
        {
            StreamCapture out;
            for (int i = 0; i < 15; ++i) writeLog(QStringLiteral("refused %1").arg(i));
            QVERIFY(out.text().contains(QStringLiteral(": refused 14\n")));
        }
        QVERIFY(QFile::remove(folder));
        writeLog(QStringLiteral("back"));
        writeLog(QStringLiteral("and on"));
        const QString told = errors.text();
        QCOMPARE(told.count(u'\n'), 2);
        QVERIFY2(told.startsWith(QStringLiteral("log writing stopped: ")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("\nlog writing resumed in ") + folder), qPrintable(told));
        QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        QFile written(folder + u'/' + files.first());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        QVERIFY(text.contains(QStringLiteral(": back\n")) && text.contains(QStringLiteral(": and on\n")));
        // The lost lines are told once, before the first line written again.
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].contains(QStringLiteral(": Log: 15 line(s) could not be written since ")), qPrintable(lines[0]));
        QVERIFY(lines[1].endsWith(QStringLiteral(": back")));
    }

    // A disk that fills up (the file cannot grow) in the middle of a line, then has room again:
    // the torn line is ended, one line tells how many lines were lost and since when, and every
    // line after it stands whole on its own.
    void fullDiskLeavesOneGapLine() {
        QTemporaryDir dir;
        initLogger(dir.path());
        // The limit holds for every file of the process: the log is made larger than what the
        // console captures take meanwhile, so only the log runs out of room.
        constexpr int kPadding = 8;
        for (int i = 0; i < kPadding; ++i) writeLog(QString(16000, u'x'));
        writeLog(QStringLiteral("before"));
        const QString path = dir.filePath(filesIn(dir.path()).value(0));
        const qint64 size = QFileInfo(path).size();
        QString firstLost;
        {
            StreamCapture out;
            StreamCapture errors(stderr);
            testsupport::FileSizeLimit full(rlim_t(size + 30));  // room for part of the next line
            firstLost = localIsoTimestamp();
            for (int i = 0; i < 3; ++i) writeLog(QStringLiteral("lost line %1 with enough text to be torn").arg(i));
            QVERIFY(out.text().contains(QStringLiteral("lost line 2")));
        }
        QVERIFY(QFileInfo(path).size() > size);  // a torn part of the first lost line is there
        writeLog(QStringLiteral("after"));
        writeLog(QStringLiteral("and on"));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n').mid(kPadding);
        QCOMPARE(lines.size(), 6);  // before, torn, gap, after, and on, and the last line's end
        QVERIFY(lines[0].endsWith(QStringLiteral(": before")));
        QVERIFY2(!lines[1].contains(QStringLiteral("lost line 0 with enough")), qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(QStringLiteral(": Log: 3 line(s) could not be written since ")), qPrintable(lines[2]));
        // Since the time of the first lost line (to the second).
        const QString since = lines[2].section(QStringLiteral(" since "), 1).left(firstLost.size());
        QVERIFY2(std::abs(QDateTime::fromString(since, Qt::ISODate).secsTo(QDateTime::fromString(firstLost, Qt::ISODate))) <= 1,
                 qPrintable(since + u' ' + firstLost));
        QVERIFY(lines[3].endsWith(QStringLiteral(": after")));
        QVERIFY(lines[4].endsWith(QStringLiteral(": and on")));
        QCOMPARE(lines[5], QString());
    }

    void rolloverStartsANewFileWithTheCrossingLine() {
        QTemporaryDir dir;
        LogFileWriter writer(dir.path(), 42);
        const QString big(int(LogFileWriter::kLimit) - 10, u'x');
        writer.append(big);
        writer.append(QString(10, u'y'));  // exactly at the limit: same file
        QCOMPARE(writer.written(), LogFileWriter::kLimit);
        const QString firstName = writer.currentFileName();
        // The new name differs from the old one by its time stamp, so wait for the next second.
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() != second, 1500);
        writer.append(QStringLiteral("zz"));  // crosses the limit
        QCOMPARE(writer.written(), 2);
        QVERIFY(writer.currentFileName() != firstName);
        QVERIFY(writer.currentFileName().startsWith(QStringLiteral("app_42_")));
        QCOMPARE(filesIn(dir.path()).size(), 2);
        QFile newFile(dir.filePath(writer.currentFileName()));
        QVERIFY(newFile.open(QIODevice::ReadOnly));
        QCOMPARE(newFile.readAll(), QByteArray("zz\n"));
        QCOMPARE(QFileInfo(dir.filePath(firstName)).size(), LogFileWriter::kLimit + 2);  // two line feeds
    }

    // Two rollovers within one second never append to the file just closed.
    void rolloverWithinASecondTakesAFreshName() {
        QTemporaryDir dir;
        LogFileWriter writer(dir.path(), 7);
        const QString big(int(LogFileWriter::kLimit), u'x');
        writer.append(QStringLiteral("a"));
        const QString first = writer.currentFileName();
        writer.append(big);  // crosses: second file
        const QString second = writer.currentFileName();
        writer.append(big);  // crosses again, most likely within the same second
        const QString third = writer.currentFileName();
        QVERIFY(first != second && second != third && first != third);
        QCOMPARE(QFileInfo(dir.filePath(first)).size(), 2);
        QCOMPARE(QFileInfo(dir.filePath(third)).size(), LogFileWriter::kLimit + 1);
    }

    // The folder keeps the newest files only, never more than the count or the total size, and
    // never removes the file being written; other files are left alone.
    void oldFilesAreRemoved() {
        QTemporaryDir dir;
        const QByteArray megabyte(1'000'000, 'o');
        for (int i = 0; i < 60; ++i) {
            QFile old(dir.filePath(QStringLiteral("app_%1_old.log").arg(1000 + i)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(megabyte);
            old.close();
            // Older files have older times.
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600 + i), QFileDevice::FileModificationTime));
        }
        QFile other(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        LogFileWriter writer(dir.path(), 42);
        writer.append(QStringLiteral("new"));
        const QStringList logs = QDir(dir.path()).entryList({QStringLiteral("app_*.log")}, QDir::Files);
        QCOMPARE(logs.size(), LogFileWriter::kMaxFiles);
        QVERIFY(logs.contains(writer.currentFileName()));
        QVERIFY(logs.contains(QStringLiteral("app_1059_old.log")));  // the newest old ones stay
        QVERIFY(!logs.contains(QStringLiteral("app_1049_old.log")));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("notes.txt"))));

        QTemporaryDir big;
        for (int i = 0; i < 3; ++i) {
            QFile old(big.filePath(QStringLiteral("app_%1_old.log").arg(i)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.resize(LogFileWriter::kMaxFolderBytes / 2);
        }
        LogFileWriter second(big.path(), 43);
        second.append(QStringLiteral("new"));
        qint64 total = 0;
        for (const QFileInfo& file : QDir(big.path()).entryInfoList(QDir::Files)) total += file.size();
        QVERIFY2(total <= LogFileWriter::kMaxFolderBytes, qPrintable(QString::number(total)));
        QVERIFY(QFileInfo::exists(big.filePath(second.currentFileName())));
    }

    void filesAreTheUsersOnly() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        initLogger(folder);
        writeLog(QStringLiteral("private"));
        resetLoggerForTests();
        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions file = QFile::permissions(QDir(folder).filePath(files[0]));
        QVERIFY(file.testFlag(QFile::ReadOwner) && file.testFlag(QFile::WriteOwner));
        QCOMPARE(file & others, QFile::Permissions());
        QCOMPARE(QFile::permissions(folder) & others, QFile::Permissions());
    }

    // A line is cut with its full length noted, in the file and on the console.
    void longLinesAreCut() {
        QTemporaryDir dir;
        initLogger(dir.path());
        StreamCapture out;
        writeLog(QString(1'000'000, u'z'), true);
        const QString printed = out.text();
        resetLoggerForTests();
        QVERIFY(printed.size() < kLogLineLimit + 200);
        QVERIFY(printed.contains(QStringLiteral("… (1000000 characters in all)")));
        QFile file(QDir(dir.path()).filePath(filesIn(dir.path())[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.size() < kLogLineLimit + 200);
        QVERIFY(text.contains(QString(kLogLineLimit, u'z') + QStringLiteral("… (1000000 characters in all)")));
        QCOMPARE(cutLogText(QStringLiteral("short")), QStringLiteral("short"));
        QCOMPARE(cutLogText(QStringLiteral("abcdef"), 3), QStringLiteral("abc… (6 characters in all)"));
    }

    // Qt's own messages, once the handler is installed, are lines of the log file with their
    // level and category, and still reach the console.
    void qtMessagesReachTheLog_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("Qt debug [korvana.logtest] probe");
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral("Qt info [korvana.logtest] probe");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("Qt warning [korvana.logtest] probe");
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("Qt critical [korvana.logtest] probe");
    }
    void qtMessagesReachTheLog() {
        QFETCH(int, level);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        initLogger(dir.path());
        StreamCapture out;
        const QtMessageHandler former = installQtMessageLog();
        switch (QtMsgType(level)) {
        case QtDebugMsg: qCDebug(logTestCategory) << "probe"; break;
        case QtInfoMsg: qCInfo(logTestCategory) << "probe"; break;
        case QtWarningMsg: qCWarning(logTestCategory) << "probe"; break;
        default: qCCritical(logTestCategory) << "probe"; break;
        }
        qInstallMessageHandler(former);
        const QString printed = out.text();
        QVERIFY2(printed.endsWith(QStringLiteral(": ") + expected + u'\n'), qPrintable(printed));
        QCOMPARE(logLines(dir.path()), QStringList{expected});
    }

    // A warning of Qt itself (a file opened without a name), and one given on another thread
    // while this one writes, arrive whole, in the default category.
    void qtWarningsOfQtAndOtherThreadsAreLogged() {
        QTemporaryDir dir;
        initLogger(dir.path());
        StreamCapture out;
        const QtMessageHandler former = installQtMessageLog();
        QFile unnamed;
        QVERIFY(!unnamed.open(QIODevice::ReadOnly));
        std::thread other([] {
            for (int i = 0; i < 200; ++i) qWarning("from another thread %d", i);
        });
        for (int i = 0; i < 200; ++i) writeLog(QStringLiteral("from this thread %1").arg(i));
        other.join();
        qInstallMessageHandler(former);
        out.text();
        const QStringList lines = logLines(dir.path());
        QCOMPARE(lines.size(), 401);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Qt warning [default] ")) &&
                     lines.first().contains(QStringLiteral("No file name specified")),
                 qPrintable(lines.first()));
        for (int i = 0; i < 200; ++i) {
            QVERIFY(lines.contains(QStringLiteral("Qt warning [default] from another thread %1").arg(i)));
            QVERIFY(lines.contains(QStringLiteral("from this thread %1").arg(i)));
        }
    }

private:
    // The messages of the log file in the folder, without their time stamps.
    static QStringList logLines(const QString& folder) {
        const QStringList files = filesIn(folder);
        if (files.size() != 1) return {QStringLiteral("(%1 files)").arg(files.size())};
        QFile file(QDir(folder).filePath(files[0]));
        if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("(unreadable)")};
        static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d: )"));
        QStringList lines;
        for (QString line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) lines << line.remove(stamp);
        return lines;
    }

private Q_SLOTS:
    // What could act for the client never reaches the log: a signed query keeps its path and keys
    // but loses the values that would let it be sent again, and secret members are hidden.
    void secretsAreHiddenInEveryLine_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        const QString signature(128, u'a');
        QTest::newRow("signed query")
            << QStringLiteral("Request: 2026-12-18 | GET | http://127.0.0.1:8427/api/app/config/version?version=1&timestamp=1766000000000&signature=%1 * Response: 200")
                   .arg(signature)
            << QStringLiteral("Request: 2026-12-18 | GET | http://127.0.0.1:8427/api/app/config/version?version=1&timestamp=(hidden)&signature=(hidden) * Response: 200");
        QTest::newRow("paging keys stay")
            << QStringLiteral("GET /api/app/value/list?signature=%1&timestamp=17&deviceId=4&limit=2000").arg(signature)
            << QStringLiteral("GET /api/app/value/list?signature=(hidden)&timestamp=(hidden)&deviceId=4&limit=2000");
        QTest::newRow("sealed body") << QStringLiteral("body: {\"data\":\"U2FsdGVk\",\"signature\":\"%1\"}").arg(signature)
                                     << QStringLiteral("body: {\"data\":\"U2FsdGVk\",\"signature\":\"(hidden)\"}");
        QTest::newRow("members") << QStringLiteral("{\"username\":\"adm1\",\"password\":\"pw \\\"x\\\"\",\"privateKey\":\"ex00\",\"proof\":\"ab\"}")
                                 << QStringLiteral("{\"username\":\"adm1\",\"password\":\"(hidden)\",\"privateKey\":\"(hidden)\",\"proof\":\"(hidden)\"}");
        QTest::newRow("record text") << QStringLiteral("save LoginSession {username: u, proof: abcd} to session error")
                                     << QStringLiteral("save LoginSession {username: u, proof: (hidden)} to session error");
        QTest::newRow("nothing to hide") << QStringLiteral("Configuration version 7 applied")
                                         << QStringLiteral("Configuration version 7 applied");
    }
    void secretsAreHiddenInEveryLine() {
        QFETCH(QString, message);
        QFETCH(QString, logged);
        QCOMPARE(withoutSecrets(message), logged);
        QTemporaryDir dir;
        initLogger(dir.path());
        writeLog(message);
        QFile file(QDir(dir.path()).filePath(filesIn(dir.path())[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.endsWith(QStringLiteral(": ") + logged + u'\n'), qPrintable(text));
    }
};

KORVANA_TEST(LogTest)
#include "LogTest.moc"
