/*
 * Builds the state that the board editor tests run against, from raw JSON up to a window. The
 * builder functions nest registers into models and devices, and sampleConfig hands the whole
 * object to the ShellFixture base. The fixture's constructor then installs the application
 * configuration, writes an icon to disk, enters it in the service's configuration and applies the
 * result to the repository as a newer version. Tests read devices back from the repository, so
 * what they see has passed through that snapshot.
 */
#pragma once
// A small installation for the board editors: two models with registers (one without a unit),
// five devices (one whose model is gone), a monitor icon, and the default configuration file's option lists.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "tests/shell/ShellFixture.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace boardtests {

// Keys without a value are written as null, not left out. A register without a unit passes an
// empty string, as PF does below.
inline Json reg(const char* param, const char* unit, const char* address) {
    return Json{{"param", param}, {"unit", unit},      {"multiplier", nullptr}, {"address", address},
                {"length", 2},    {"type", "holding"}, {"bufferType", "floatBE"}, {"swap", nullptr},
                {"min", nullptr}, {"max", nullptr}};
}

inline Json model(const char* id, const char* name, Json registers) {
    return Json{{"id", id},         {"isDefault", false}, {"protocol", "modbusTCP"}, {"name", name},
                {"vendor", "Acme"}, {"type", "electricityMeter"}, {"isSwap", nullptr},
                {"listRegisters", std::move(registers)}, {"timeout", 3}, {"delayScanInterval", 100}, {"icon", nullptr}};
}

// The params are register names, not register objects; nothing here checks that the model has
// them.
inline Json device(const char* id, qint64 deviceId, const char* name, const char* modelId, Json params) {
    return Json{{"id", id},
                {"deviceId", deviceId},
                {"name", name},
                {"address", 1},
                {"modelId", modelId},
                {"isSwap", nullptr},
                {"connectionType", "tcp"},
                {"tcp", {{"port", 502}, {"ip", "127.0.0.1"}}},
                {"serial", nullptr},
                {"interval", 60},
                {"params", std::move(params)},
                {"timeout", nullptr},
                {"delayScanInterval", nullptr},
                {"icon", nullptr}};
}

// The edge cases matter to tests: "Flow" and "flow" differ in case alone, kWh exists in both
// models at different addresses, and d4 names a parameter its model lacks.
inline Json sampleConfig() {
    Json config = Json::object();
    config["model"] = Json::array(
        {model("m-energy", "Energy meter",
               Json::array({reg("kWh", "kWh", "0x0010"), reg("V", "V", "0x0020"), reg("A", "A", "0x0030"),
                            reg("PF", "", "0x0040")})),
         model("m-water", "Water meter",
               Json::array({reg("Flow", "m3/h", "0x0001"), reg("flow", "m3/h", "0x0002"), reg("Total", "m3", "0x0003"),
                            reg("kWh", "kWh", "0x0004")}))});
    config["device"] = Json::array({device("d1", 1, "Main feeder", "m-energy", Json::array({"kWh", "V", "A"})),
                                    device("d2", 2, "boiler pump", "m-water", Json::array({"flow", "Total", "kWh"})),
                                    device("d3", 3, "Chiller", "m-energy", Json::array({"V", "kWh"})),
                                    device("d4", 4, "冷卻水塔", "m-water", Json::array({"Flow", "Total", "gone"})),
                                    device("d5", 5, "Orphan", "m-missing", Json::array({"kWh"}))});
    return config;
}

// The default configuration file, or a user file over it.
inline void installConfig(std::optional<AppConfig> user = std::nullopt) {
    // The previous holder has to go before a new one is set, so a test may call this again with
    // its own user file.
    destroyGlobalForTests(appConfigHolder);
    appConfigHolder.set(new AppConfigHolder(std::move(user), loadDefaultAppConfig()));
}

struct BoardsFixture : ShellFixture {
    BoardsFixture() : ShellFixture(sampleConfig()) {
        installConfig();
        // A monitor icon: a blue square with a transparent border.
        const QString folder = dir.filePath(QStringLiteral("icons/monitor"));
        // QImage::save creates no folders, so the path must exist first.
        QDir().mkpath(folder);
        QImage pump(32, 32, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels; the fill gives the border its transparency.
        pump.fill(Qt::transparent);
        // Pixels 8 to 23 both ways: a 16 by 16 square with 8 clear pixels on every side.
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x) pump.setPixelColor(x, y, QColor(0, 0, 255));
        pump.save(folder + QStringLiteral("/pump.png"));
        service->config["resource"]["icon"]["monitor"] =
            Json{{"dir", folder.toStdString()},
                 {"sub", Json::array()},
                 {"list", Json::array({Json{{"rootRelativePath", "pump.png"}, {"hash", "h"}}})}};
        // Raised before the envelope is taken, so the snapshot carries the icon under a newer
        // version.
        ++service->version;
        configRepository->applySnapshot(service->envelope());
    }
    QList<Device> devices() const { return devicesWithParams(*configRepository); }
};

// The fixture and a shown window that opens the editors; one per test function.
struct EditorBench {
    // Declared before the window, so it is built first and destroyed last: editors parented to the
    // window go while the repository still exists.
    BoardsFixture fixture;
    QWidget window;
    EditorBench() {
        window.resize(1200, 900);
        window.show();
    }
    QWidget* context() { return &window; }
    QList<Device> devices() const { return fixture.devices(); }
};

}  // namespace boardtests
