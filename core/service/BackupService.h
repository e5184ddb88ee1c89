#pragma once
// Backup and restore of the installation: a zip archive holding the main service's backup text
// under one entry name, the gateway's under another, and the page images. Created once at
// start-up; the settings screens build on it.

#include <QString>

class BackupService {
public:
    BackupService(QString mainEntryName, QString gatewayEntryName)
        : m_mainEntryName(std::move(mainEntryName)), m_gatewayEntryName(std::move(gatewayEntryName)) {}

    // Archive entry of the main service's backup text ("data").
    const QString& mainEntryName() const { return m_mainEntryName; }
    // Archive entry of the gateway's backup text ("other").
    const QString& gatewayEntryName() const { return m_gatewayEntryName; }

private:
    QString m_mainEntryName;
    QString m_gatewayEntryName;
};
