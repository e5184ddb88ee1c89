#pragma once
// The application log: one time-stamped line per call, appended synchronously to a file in the
// logs folder, optionally echoed to the console.

#include <QDateTime>
#include <QString>

// Local time as "yyyy-MM-ddTHH:mm:ss" followed by the UTC offset, e.g. "+07:00" or "-03:30".
QString localIsoTimestamp(const QDateTime& localTime = QDateTime::currentDateTime());

class LogFileWriter {
public:
    static constexpr qint64 kLimit = 5'000'000;  // characters per file
    static constexpr const char* kPrefix = "app";

    LogFileWriter(const QString& folder, qint64 startTimeMs = QDateTime::currentMSecsSinceEpoch());

    // Appends one line (a line feed is added). Throws std::runtime_error when the file cannot
    // be created or written.
    void append(const QString& line);

    // "app_<start ms>_<local stamp with ':' and '-' replaced by '.'>.log"
    QString newFileName() const;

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

// Writes one line to the log file (when initLogger has run) and, when asked, to the console.
// Never throws: when the file cannot be written, the line goes to the console instead.
void writeLog(const QString& message, bool echoToConsole = false);

// Test support: drop the log writer so writeLog only echoes again.
void resetLoggerForTests();
