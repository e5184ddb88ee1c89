#pragma once
// Records of the installation's hardware and users: devices with their TCP or serial
// connection, device models with their Modbus registers, login accounts, and the serial ports
// the main service sees. Immutable values; a change builds a new record.

#include "core/model/Enums.h"
#include "core/model/JsonRead.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TcpSettings {
    qint64 port = 0;
    QString ip;

    static TcpSettings fromJson(const Json& j);
    Json toJson() const;
    // ip + ":" + port
    QString label() const;
    bool operator==(const TcpSettings&) const = default;
};

struct SerialSettings {
    QString port;
    qint64 baudRate = 0;
    qint64 dataBits = 0;
    double stopBits = 0;
    ParityType parity = ParityType::none;

    static SerialSettings fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const SerialSettings&) const = default;
};

struct Device {
    QString id;
    qint64 deviceId = 0;
    QString name;
    qint64 address = 0;
    QString modelId;
    std::optional<bool> isSwap;
    ConnectionType connectionType = ConnectionType::tcp;
    std::optional<TcpSettings> tcp;
    std::optional<SerialSettings> serial;
    qint64 interval = 0;  // store interval, seconds
    QStringList params;
    std::optional<qint64> timeout;            // seconds per parameter read
    std::optional<qint64> delayScanInterval;  // milliseconds between parameter reads
    std::optional<QString> icon;

    static Device fromJson(const Json& j);
    Json toJson() const;
    Device copyWithId(const QString& newId) const;
    // name + " (ID " + deviceId + ")", e.g. "Pump 1 (ID 7)".
    QString label() const;
    bool operator==(const Device&) const = default;
};

// An integer written in decimal, or in hexadecimal after a lower-case "0x"; none otherwise.
std::optional<qint64> parseIntOrHex(const QString& text);

struct Register {
    QString param;
    std::optional<QString> unit;
    std::optional<double> multiplier;
    QString address;  // decimal, or "0x" and hexadecimal digits
    qint64 length = 0;
    RegisterType type = RegisterType::holding;
    BufferType bufferType = BufferType::int16BE;
    std::optional<SwapType> swap;
    std::optional<double> min;
    std::optional<double> max;

    static Register fromJson(const Json& j);
    Json toJson() const;
    // The address as a number in 0..65535, or none.
    std::optional<qint64> addressValue() const;
    bool isAddressValid() const { return addressValue().has_value(); }
    bool operator==(const Register&) const = default;
};

struct DeviceModel {
    QString id;
    bool isDefault = false;  // shipped with the main service
    ProtocolType protocol = ProtocolType::modbusRTU;
    QString name;
    QString vendor;
    ModelType type = ModelType::other;
    std::optional<bool> isSwap;
    QList<Register> listRegisters;
    std::optional<qint64> timeout;
    std::optional<qint64> delayScanInterval;
    std::optional<QString> icon;

    static DeviceModel fromJson(const Json& j);
    // fromJson, then fails ("!!!Bad input--- empty registers" / "!!!Bad input--- invalid
    // registers") for a model without registers or with a register address that is not valid.
    static DeviceModel fromJsonChecked(const Json& j);
    Json toJson() const;
    DeviceModel copyWithId(const QString& newId) const;
    bool operator==(const DeviceModel&) const = default;
};

struct Account {
    QString id;
    QString username;
    QString password;
    AccountRole role = AccountRole::user;
    std::optional<QList<SettingPermission>> settingPermissions;

    static Account fromJson(const Json& j);
    Json toJson() const;
    // The JSON without the password, for text forms.
    Json textJson() const;
    Account copyWithId(const QString& newId) const;
    bool operator==(const Account&) const = default;
};

struct SerialPortInfo {
    QString path;
    std::optional<QString> manufacturer;
    std::optional<QString> serialNumber;
    std::optional<QString> pnpId;
    std::optional<QString> locationId;
    std::optional<QString> productId;
    std::optional<QString> vendorId;

    static SerialPortInfo fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const SerialPortInfo&) const = default;
};
