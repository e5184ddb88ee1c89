/*
 * Turns the hardware and account records into JSON and back. Each fromJson first insists on an
 * object and then reads field by field through the shared read helpers, which tell required fields
 * from optional ones. Each toJson writes every key, with null standing for an absent optional
 * value, so reader and writer must change together when a field is added. Register addresses stay
 * text in the record and become numbers only on request, through parseIntOrHex and a range test
 * that the checked reading of a device model relies on.
 */
#include "core/model/DeviceRecords.h"

#include "core/model/JsonReadValue.h"

TcpSettings TcpSettings::fromJson(const Json& j) {
    requireObject(j, "TcpSettings");
    // The values fill the members in declaration order, port before ip, so reordering the struct
    // means reordering this list.
    return TcpSettings{readInt(j, "port"), readString(j, "ip")};
}

Json TcpSettings::toJson() const {
    Json j = Json::object();
    j["port"] = port;
    j["ip"] = ip;
    return j;
}

// connectionKeyOf builds the same text for tcp devices on its own, so a change here does not alter
// the connection keys.
QString TcpSettings::label() const { return ip + u':' + QString::number(port); }

SerialSettings SerialSettings::fromJson(const Json& j) {
    requireObject(j, "SerialSettings");
    // The order follows the member declarations. baudRate and dataBits are both integers, so
    // swapping them would still compile. stopBits is read as a double, which leaves room for 1.5.
    return SerialSettings{readString(j, "port"), readInt(j, "baudRate"), readInt(j, "dataBits"),
                          readDouble(j, "stopBits"), readEnum<ParityType>(j, "parity")};
}

Json SerialSettings::toJson() const {
    Json j = Json::object();
    j["port"] = port;
    j["baudRate"] = baudRate;
    j["dataBits"] = dataBits;
    j["stopBits"] = stopBits;
    j["parity"] = enumToJson(parity);
    return j;
}

Device Device::fromJson(const Json& j) {
    requireObject(j, "Device");
    Device d;
    d.id = readString(j, "id");
    d.deviceId = readInt(j, "deviceId");
    d.name = readString(j, "name");
    d.address = readInt(j, "address");
    d.modelId = readString(j, "modelId");
    d.isSwap = readOptionalBool(j, "isSwap");
    d.connectionType = readEnum<ConnectionType>(j, "connectionType");
    // Both settings blocks are read whatever connectionType says, so a device may hold both, one
    // or neither. Whether the block its type needs is present is checked later, in
    // connectionKeyOf.
    if (const Json* tcp = readOptionalObject(j, "tcp")) d.tcp = TcpSettings::fromJson(*tcp);
    if (const Json* serial = readOptionalObject(j, "serial")) d.serial = SerialSettings::fromJson(*serial);
    d.interval = readInt(j, "interval");
    d.params = readStringList(j, "params");
    d.timeout = readOptionalInt(j, "timeout");
    d.delayScanInterval = readOptionalInt(j, "delayScanInterval");
    d.icon = readOptionalString(j, "icon");
    return d;
}

Json Device::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["deviceId"] = deviceId;
    j["name"] = name;
    j["address"] = address;
    j["modelId"] = modelId;
    j["isSwap"] = optionalJson(isSwap);
    j["connectionType"] = enumToJson(connectionType);
    // Both blocks are written even when connectionType uses just one, so unused settings are not
    // dropped on saving.
    j["tcp"] = tcp ? tcp->toJson() : Json(nullptr);
    j["serial"] = serial ? serial->toJson() : Json(nullptr);
    j["interval"] = interval;
    j["params"] = stringListJson(params);
    j["timeout"] = optionalJson(timeout);
    j["delayScanInterval"] = optionalJson(delayScanInterval);
    j["icon"] = optionalJson(icon);
    return j;
}

// Only the id changes. deviceId, address and connection stay as they were, so the copy and its
// source fail validateDevices as a conflict when both are in one list.
Device Device::copyWithId(const QString& newId) const {
    Device copy = *this;  // value members: the connection settings are copies
    copy.id = newId;
    return copy;
}

QString Device::label() const { return name + QStringLiteral(" (ID ") + QString::number(deviceId) + u')'; }

// Checks the characters first and converts afterwards, so the whole text has to be a number:
// "0x1F" gives 31 and "-5" gives -5, while "0X1F", "1F" and " 5" give none.
std::optional<qint64> parseIntOrHex(const QString& text) {
    bool ok = false;
    qint64 value = 0;
    if (text.size() >= 2 && text.startsWith(QStringLiteral("0x"))) {
        const QStringView digits = QStringView(text).mid(2);
        if (digits.isEmpty()) return std::nullopt;
        // toLongLong would also accept a sign, so this loop is what turns down "0x-1".
        for (QChar c : digits) {
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!hex) return std::nullopt;
        }
        value = digits.toLongLong(&ok, 16);
    } else {
        QStringView digits(text);
        // The sign is cut off only for the digit check; the conversion below reads the full text
        // and so keeps it. A lone "-" leaves no digits and gives none.
        if (digits.startsWith(u'-') || digits.startsWith(u'+')) digits = digits.mid(1);
        if (digits.isEmpty()) return std::nullopt;
        for (QChar c : digits)
            if (c < u'0' || c > u'9') return std::nullopt;
        value = text.toLongLong(&ok, 10);
    }
    // The characters are valid by now, so this catches values too large for qint64, such as
    // "9223372036854775808".
    if (!ok) return std::nullopt;
    return value;
}

Register Register::fromJson(const Json& j) {
    requireObject(j, "Register");
    Register r;
    r.param = readString(j, "param");
    r.unit = readOptionalString(j, "unit");
    r.multiplier = readOptionalDouble(j, "multiplier");
    // Kept as written, so "0x10" is saved again as "0x10" and not as 16. An invalid address does
    // not fail here; fromJsonChecked tests it.
    r.address = readString(j, "address");
    r.length = readInt(j, "length");
    r.type = readEnum<RegisterType>(j, "type");
    r.bufferType = readEnum<BufferType>(j, "bufferType");
    r.swap = readOptionalEnum<SwapType>(j, "swap");
    r.min = readOptionalDouble(j, "min");
    r.max = readOptionalDouble(j, "max");
    return r;
}

Json Register::toJson() const {
    Json j = Json::object();
    j["param"] = param;
    j["unit"] = optionalJson(unit);
    j["multiplier"] = optionalJson(multiplier);
    j["address"] = address;
    j["length"] = length;
    j["type"] = enumToJson(type);
    j["bufferType"] = enumToJson(bufferType);
    j["swap"] = optionalEnumJson(swap);
    j["min"] = optionalJson(min);
    j["max"] = optionalJson(max);
    return j;
}

// "0xFFFF" gives 65535, the highest address allowed, while "65536" and "-1" give none just as
// unreadable text does. Callers cannot tell the two cases apart.
std::optional<qint64> Register::addressValue() const {
    const auto value = parseIntOrHex(address);
    if (!value || *value < 0 || *value > 65535) return std::nullopt;
    return value;
}

// Accepts a model with no registers or with addresses out of range; use fromJsonChecked where
// these must be refused.
DeviceModel DeviceModel::fromJson(const Json& j) {
    requireObject(j, "DeviceModel");
    DeviceModel m;
    m.id = readString(j, "id");
    m.isDefault = readBool(j, "isDefault");
    m.protocol = readEnum<ProtocolType>(j, "protocol");
    m.name = readString(j, "name");
    m.vendor = readString(j, "vendor");
    m.type = readEnum<ModelType>(j, "type");
    m.isSwap = readOptionalBool(j, "isSwap");
    m.listRegisters = readList<Register>(j, "listRegisters", &Register::fromJson);
    m.timeout = readOptionalInt(j, "timeout");
    m.delayScanInterval = readOptionalInt(j, "delayScanInterval");
    m.icon = readOptionalString(j, "icon");
    return m;
}

DeviceModel DeviceModel::fromJsonChecked(const Json& j) {
    DeviceModel m = fromJson(j);
    // Needs its own test, because the loop below would let an empty list pass.
    if (m.listRegisters.isEmpty()) throw JsonReadError(QStringLiteral("!!!Bad input--- empty registers"));
    for (const Register& r : m.listRegisters)
        if (!r.isAddressValid()) throw JsonReadError(QStringLiteral("!!!Bad input--- invalid registers"));
    return m;
}

Json DeviceModel::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["isDefault"] = isDefault;
    j["protocol"] = enumToJson(protocol);
    j["name"] = name;
    j["vendor"] = vendor;
    j["type"] = enumToJson(type);
    j["isSwap"] = optionalJson(isSwap);
    j["listRegisters"] = listJson(listRegisters, [](const Register& r) { return r.toJson(); });
    j["timeout"] = optionalJson(timeout);
    j["delayScanInterval"] = optionalJson(delayScanInterval);
    j["icon"] = optionalJson(icon);
    return j;
}

DeviceModel DeviceModel::copyWithId(const QString& newId) const {
    DeviceModel copy = *this;
    copy.id = newId;
    return copy;
}

Account Account::fromJson(const Json& j) {
    requireObject(j, "Account");
    Account a;
    a.id = readString(j, "id");
    a.username = readString(j, "username");
    a.password = readString(j, "password");
    a.role = readEnum<AccountRole>(j, "role");
    // An absent list and an empty one are different states, and toJson keeps them apart by writing
    // null only for the absent one.
    a.settingPermissions = readOptionalEnumList<SettingPermission>(j, "settingPermissions");
    return a;
}

Json Account::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["username"] = username;
    j["password"] = password;
    j["role"] = enumToJson(role);
    j["settingPermissions"] = settingPermissions ? enumListJson(*settingPermissions) : Json(nullptr);
    return j;
}

// Starts from the full JSON and removes one key, so a field added to toJson also shows up here
// unless it is erased as well.
Json Account::textJson() const {
    Json j = toJson();
    j.erase("password");
    return j;
}

// Keeps the username, so the copy needs another one before it can share a list with its source in
// validateAccounts.
Account Account::copyWithId(const QString& newId) const {
    Account copy = *this;
    copy.id = newId;
    return copy;
}

SerialPortInfo SerialPortInfo::fromJson(const Json& j) {
    requireObject(j, "SerialPortInfo");
    // The six optional texts have the same type, so a wrong order would compile and silently mix
    // up the fields. It has to match the struct.
    return SerialPortInfo{readString(j, "path"),          readOptionalString(j, "manufacturer"),
                          readOptionalString(j, "serialNumber"), readOptionalString(j, "pnpId"),
                          readOptionalString(j, "locationId"),   readOptionalString(j, "productId"),
                          readOptionalString(j, "vendorId")};
}

Json SerialPortInfo::toJson() const {
    Json j = Json::object();
    j["path"] = path;
    j["manufacturer"] = optionalJson(manufacturer);
    j["serialNumber"] = optionalJson(serialNumber);
    j["pnpId"] = optionalJson(pnpId);
    j["locationId"] = optionalJson(locationId);
    j["productId"] = optionalJson(productId);
    j["vendorId"] = optionalJson(vendorId);
    return j;
}
