#pragma once
// The text of every file of a log folder, in file-name order.

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {
inline QString logFolderText(const QString& folder) {
    QString text;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}
}  // namespace testsupport
