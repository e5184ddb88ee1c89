#pragma once
// The application log: one time-stamped line per call, appended synchronously to a file in the
// logs folder, optionally echoed to the console. A line is cut to kLogLineLimit characters, a
// file is closed after kLimit characters, and the folder keeps only the newest files (at most
// kMaxFiles, kMaxFolderBytes in all). Files and folder are readable by the user only.

#include <QDateTime>
#include <QString>

// Local time as "yyyy-MM-ddTHH:mm:ss" followed by the UTC offset, e.g. "+07:00" or "-03:30".
QString localIsoTimestamp(const QDateTime& localTime = QDateTime::currentDateTime());

// Bodies and messages from outside are logged cut to this many characters.
inline constexpr qsizetype kLogTextLimit = 4096;
// No line of the log is longer than this.
inline constexpr qsizetype kLogLineLimit = 16384;

// The text cut to limit characters; a cut text ends with "… (<length> characters in all)".
QString cutLogText(const QString& text, qsizetype limit = kLogTextLimit);

class LogFileWriter {
public:
    static constexpr qint64 kLimit = 5'000'000;  // characters per file
    static constexpr int kMaxFiles = 10;
    static constexpr qint64 kMaxFolderBytes = 50'000'000;
    static constexpr const char* kPrefix = "app";

    LogFileWriter(const QString& folder, qint64 startTimeMs = QDateTime::currentMSecsSinceEpoch());

    // Appends one line (a line feed is added). With a gap line (lines were lost since the last
    // write), a line that a failed write left without its end is ended first and the gap line
    // goes before the line. Throws std::runtime_error when the file cannot be created or written.
    void append(const QString& line, const QString& gapLine = {});

    // "app_<start ms>_<local stamp with ':' and '-' replaced by '.'>.log"; when a file of that
    // name is there already, "_2", "_3", ... is added before ".log".
    QString newFileName() const;

    // Removes the oldest log files of the folder beyond kMaxFiles or kMaxFolderBytes, never the
    // one being written.
    void prune() const;

    QString folder() const { return m_folder; }
    QString currentFileName() const { return m_currentFileName; }
    qint64 written() const { return m_written; }

private:
    QString m_folder;
    qint64 m_startTimeMs;
    qint64 m_written = 0;
    QString m_currentFileName;
};

// Creates the process's log writer for the folder; from then on writeLog also writes files.
void initLogger(const QString& folder);

// The text with the values that could act for the client hidden as "(hidden)": the "signature"
// and "timestamp" of a signed query (so a request cannot be rebuilt from the log), and the
// "signature", "password", "privateKey", "secret" and "proof" members of JSON and
// record texts. Paths and query keys stay. Every line of writeLog passes through it.
QString withoutSecrets(const QString& text);

// Writes one line to the log file (when initLogger has run) and, when asked, to the console.
// Never throws: when the file cannot be written, the line goes to the console instead, one line
// on the error stream says that writing stopped (and another when it resumes), and the lost
// lines are counted; the first line written again is preceded by logGapLine.
void writeLog(const QString& message, bool echoToConsole = false);

// "Log: <lines> line(s) could not be written since <time stamp> (<reason>)"
QString logGapLine(qint64 lines, const QString& since, const QString& reason);

// Test support: drop the log writer so writeLog only echoes again.
void resetLoggerForTests();
