/*
 * Checks lists of accounts, devices and page nodes and reports the first broken rule as an error
 * code, or nothing when the list passes. The account and device checks begin with the shared id
 * check and then look for repeats by keeping a set of the values already met. Devices are also
 * grouped by the connection they use, and a missing settings block surfaces there as an exception
 * rather than a code. The page check runs in passes that build on each other: index, parents,
 * cycles, content keys.
 */
#include "core/model/ConfigValidation.h"

#include "core/app/JsonValue.h"

#include <QHash>

std::optional<DbErrorCode> validateAccounts(const QList<Account>& accounts) {
    if (const auto failure = validateIdsUnique(accounts)) return failure;
    QSet<QString> names;
    for (const Account& account : accounts) {
        if (names.contains(account.username)) return DbErrorCode::conflict;
        names.insert(account.username);
    }
    return std::nullopt;
}

// The settings are tested before they are read, so a device set to serial but carrying only tcp
// settings throws. A serial port "COM3" gives the key "COM3"; a tcp device gives its ip, a colon
// and the port, such as ":502" at the end.
QString connectionKeyOf(const Device& device) {
    if (device.connectionType == ConnectionType::serial) {
        if (!device.serial)
            throw MissingConnectionSettingsError(QStringLiteral("Device %1 has no serial settings").arg(device.id));
        return device.serial->port;
    }
    if (!device.tcp) throw MissingConnectionSettingsError(QStringLiteral("Device %1 has no tcp settings").arg(device.id));
    return device.tcp->ip + u':' + QString::number(device.tcp->port);
}

namespace {
// Reads the optional settings without testing them, so call it only after connectionKeyOf has
// accepted the same device.
Json connectionSettingsJson(const Device& device) {
    return device.connectionType == ConnectionType::serial ? device.serial->toJson() : device.tcp->toJson();
}
}  // namespace

std::optional<DbErrorCode> validateDevices(const QList<Device>& devices) {
    if (const auto failure = validateIdsUnique(devices)) return failure;

    struct Connection {
        QSet<qint64> addresses;  // every device's address on it, not only the first one's
        Json settings;           // those of the first device seen on it
    };
    QHash<QString, Connection> connections;
    for (const Device& device : devices) {
        // Must come before connectionSettingsJson, because this call throws for a device whose
        // settings are absent.
        const QString key = connectionKeyOf(device);
        const Json settings = connectionSettingsJson(device);
        auto found = connections.find(key);
        if (found == connections.end()) {
            connections.insert(key, Connection{{device.address}, settings});
            continue;
        }
        // Addresses need to differ only within one connection; two devices with address 1 on
        // different ports both pass.
        if (found->addresses.contains(device.address)) return DbErrorCode::conflict;
        if (found->settings != settings) return DbErrorCode::conflict;
        found->addresses.insert(device.address);
    }

    // Unlike the address, deviceId must be unique over the whole list, whatever the connection.
    QSet<qint64> deviceIds;
    for (const Device& device : devices) {
        if (deviceIds.contains(device.deviceId)) return DbErrorCode::conflict;
        deviceIds.insert(device.deviceId);
    }
    return std::nullopt;
}

std::optional<DbErrorCode> validatePageNodeShapes(const QList<PageNodeShape>& nodes) {
    QHash<QString, const PageNodeShape*> byId;
    for (const PageNodeShape& node : nodes) {
        if (byId.contains(node.id)) return DbErrorCode::conflict;
        // Stores pointers into the caller's list, which stay valid because the list is const and
        // outlives the map.
        byId.insert(node.id, &node);
    }
    // Runs after the index is complete, so a parent may stand later in the list than its child.
    for (const PageNodeShape& node : nodes) {
        if (!node.parentId) continue;
        const auto parent = byId.value(*node.parentId);
        if (!parent || !parent->isFolder) return DbErrorCode::invalidData;
    }
    // With unique ids each node has at most one parent, so a walk up that takes more steps than
    // there are nodes has met a cycle of parent ids.
    for (const PageNodeShape& node : nodes) {
        const PageNodeShape* current = &node;
        // With two nodes that name each other as parent, steps 0 and 1 go round once and step 2
        // returns invalidData. A valid chain of two nodes ends after one step. The lookup cannot
        // give null here, since the pass above found every parent.
        for (qsizetype steps = 0; current->parentId; ++steps) {
            if (steps >= nodes.size()) return DbErrorCode::invalidData;
            current = byId.value(*current->parentId);
        }
    }
    // One set serves all nodes, so a key repeated inside a single node is a conflict too.
    QSet<QString> keys;
    for (const PageNodeShape& node : nodes) {
        for (const QString& key : node.contentKeys) {
            if (keys.contains(key)) return DbErrorCode::conflict;
            keys.insert(key);
        }
    }
    return std::nullopt;
}
