/*
 * Builds the records the tests start from, in layers: reg() makes a register, model() gives a
 * model one for each parameter name, and serialDevice() starts from tcpDevice() and swaps the
 * connection. installation() turns such lists into the JSON a ShellFixture is built on. The
 * builders keep no state; useDefaultAppConfig() is the exception, as it replaces the global app
 * config, which the test class has to destroy when it ends.
 */
#pragma once
// Models and devices of a small installation for the device and model screens' tests, built
// as records so their JSON is the one the client writes.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/model/AppConfig.h"
#include "core/model/DeviceRecords.h"
#include "tests/shell/ShellFixture.h"

#include <QStringList>

namespace devicefixture {

inline Register reg(const QString& param, const QString& address = QStringLiteral("0x10"),
                    std::optional<QString> unit = QStringLiteral("V")) {
    Register r;
    r.param = param;
    r.unit = std::move(unit);
    r.address = address;
    r.length = 2;
    r.type = RegisterType::input;
    r.bufferType = BufferType::floatBE;
    return r;
}

inline DeviceModel model(const QString& id, const QString& name, const QStringList& params, bool isDefault = false) {
    DeviceModel m;
    m.id = id;
    m.isDefault = isDefault;
    m.name = name;
    m.vendor = QStringLiteral("Acme");
    m.type = ModelType::electricityMeter;
    // Each register has length 2, so the addresses go up in twos from 16 and do not overlap: the
    // first parameter gets 0x10, the second 0x12, the sixth 0x1a.
    for (qsizetype i = 0; i < params.size(); ++i)
        m.listRegisters << reg(params[i], QStringLiteral("0x%1").arg(16 + 2 * i, 0, 16));
    return m;
}

inline TcpSettings tcp(const QString& ip, qint64 port = 502) { return TcpSettings{port, ip}; }

inline SerialSettings serial(const QString& port, qint64 baud = 9600) {
    return SerialSettings{port, baud, 8, 1.0, ParityType::none};
}

inline Device tcpDevice(const QString& id, qint64 deviceId, const QString& name, qint64 address, const QString& modelId,
                        const QStringList& params, const QString& ip = QStringLiteral("10.0.0.5")) {
    Device d;
    d.id = id;
    d.deviceId = deviceId;
    d.name = name;
    d.address = address;
    d.modelId = modelId;
    d.connectionType = ConnectionType::tcp;
    d.tcp = tcp(ip);
    d.interval = 60;
    d.params = params;
    return d;
}

inline Device serialDevice(const QString& id, qint64 deviceId, const QString& name, qint64 address,
                           const QString& modelId, const QStringList& params,
                           const QString& port = QStringLiteral("COM3")) {
    // The TCP settings that come with the base are reset, so the record carries the settings of
    // one connection type. The optional fields are filled as well, which gives tests something to
    // find.
    Device d = tcpDevice(id, deviceId, name, address, modelId, params);
    d.connectionType = ConnectionType::serial;
    d.tcp.reset();
    d.serial = serial(port);
    d.isSwap = true;
    d.timeout = 5;
    d.delayScanInterval = 100;
    d.interval = 300;
    return d;
}

template <typename R>
Json arrayOf(const QList<R>& records) {
    // Starts as an array so that an empty list gives [] and not null.
    Json out = Json::array();
    for (const R& r : records) out.push_back(r.toJson());
    return out;
}

// A root account and the given models and devices.
inline Json installation(const QList<DeviceModel>& models, const QList<Device>& devices) {
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})},
                {"model", arrayOf(models)},
                {"device", arrayOf(devices)}};
}

inline void useDefaultAppConfig() {
    // A holder left by an earlier test class is destroyed before the new one is set.
    destroyGlobalForTests(appConfigHolder);
    appConfigHolder.set(new AppConfigHolder(std::nullopt, loadDefaultAppConfig()));
}

}  // namespace devicefixture
