#pragma once
// Checks of a whole list before it is sent to the main service and of every list a snapshot
// brings. Each validator answers with the DbErrorCode of the first rule broken, or nothing.

#include "core/model/DeviceRecords.h"
#include "core/model/Enums.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>

// A device whose connection type names settings it does not carry; no DbErrorCode fits it.
class MissingConnectionSettingsError : public std::invalid_argument {
public:
    explicit MissingConnectionSettingsError(const QString& message) : std::invalid_argument(message.toStdString()) {}
};

// Conflict when two records share an id.
template <typename List, typename IdOf>
std::optional<DbErrorCode> validateIdsUnique(const List& records, IdOf idOf) {
    QSet<QString> seen;
    for (const auto& record : records) {
        const QString id = idOf(record);
        if (seen.contains(id)) return DbErrorCode::conflict;
        seen.insert(id);
    }
    return std::nullopt;
}

template <typename Record>
std::optional<DbErrorCode> validateIdsUnique(const QList<Record>& records) {
    return validateIdsUnique(records, [](const Record& r) { return r.id; });
}

// Unique ids, then unique user names (exact, case-sensitive).
std::optional<DbErrorCode> validateAccounts(const QList<Account>& accounts);

// Unique ids; on each connection every device has its own address and all share identical
// connection settings; unique deviceIds. Throws MissingConnectionSettingsError for a device
// without the settings of its connection type.
std::optional<DbErrorCode> validateDevices(const QList<Device>& devices);

// The connection a device is on: the serial port name, or ip + ":" + port. Throws
// MissingConnectionSettingsError when the device lacks the settings of its connection type.
QString connectionKeyOf(const Device& device);

// What the page-tree check needs of one node.
struct PageNodeShape {
    QString id;
    std::optional<QString> parentId;
    bool isFolder = false;
    // Keys that may occur only once in the whole tree (the alarm rules of an alarm page).
    QStringList contentKeys;
};

// Unique ids (conflict); every parent is a folder of the list (invalidData); no node is its
// own ancestor (invalidData); no content key twice (conflict).
std::optional<DbErrorCode> validatePageNodeShapes(const QList<PageNodeShape>& nodes);
