#pragma once
// Sends the application log to a fresh temporary folder for the lifetime of the object, so a
// test can read what was logged.

#include "core/app/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class LogCapture {
public:
    LogCapture() { initLogger(folder()); }
    ~LogCapture() { resetLoggerForTests(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString folder() const { return m_dir.path() + QStringLiteral("/logs"); }

    // Every log file's text, oldest file first.
    QString text() const {
        QString all;
        const QDir dir(folder());
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

private:
    QTemporaryDir m_dir;
};
