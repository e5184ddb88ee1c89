#pragma once
// The device editor: the modal dialog in which a device is entered or changed. It reads the
// repository (devices, models, images) and the configured choices, checks every field and hands
// a whole Device back on Save; the page that opened it stores it. The settings of the last saved
// device are remembered for the run and preset the next new device.

#include "core/app/Localization.h"
#include "core/model/DeviceRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class ConfigRepository;
class QWidget;

// Device addresses on a bus: 0 is the broadcast address, so a device has 1..255.
constexpr qint64 kDeviceAddressMin = 1;
constexpr qint64 kDeviceAddressMax = 255;

// What the next new device starts from: the settings of the last device saved in this run, or,
// before any Save, those of the last device of the repository (without its parameters).
struct NewDeviceDefaults {
    std::optional<DeviceModel> model;
    std::optional<bool> isSwap;
    std::optional<qint64> interval;
    std::optional<ConnectionType> connectionType;
    std::optional<TcpSettings> tcp;
    std::optional<SerialSettings> serial;
    std::optional<qint64> timeout;
    std::optional<qint64> delayScanInterval;
    QHash<QString, QStringList> paramsByModel;

    // The run's instance, created from the repository at its first use.
    static NewDeviceDefaults& current(const ConfigRepository& repository);
    static void resetForTests();
};

// 1 for an empty repository, else one above the highest deviceId (taken as at least 0); none
// when the highest is already the largest 64-bit number.
std::optional<qint64> nextDeviceId(const ConfigRepository& repository);

struct DeviceEditorForm {
    std::optional<QString> id;
    std::optional<QString> icon;
    std::optional<qint64> deviceId;
    std::optional<QString> name;
    std::optional<qint64> address;
    std::optional<DeviceModel> model;
    std::optional<bool> isSwap;
    std::optional<qint64> interval;
    std::optional<ConnectionType> connectionType;
    std::optional<TcpSettings> tcp;
    std::optional<SerialSettings> serial;
    std::optional<qint64> timeout;
    std::optional<qint64> delayScanInterval;
    QHash<QString, QStringList> paramsByModel;

    // A new device (none) from the run's defaults, or a copy of the device.
    static DeviceEditorForm init(const ConfigRepository& repository, const std::optional<Device>& device);

    bool isNameValid() const;
    bool isAddressValid() const;
    // The chosen parameters of the chosen model (empty without a model).
    QStringList chosenParams() const;
    // At least one parameter chosen for the model, each a register param of it.
    bool paramsValid() const;
    bool isIntervalValid() const;
    bool isConnectionValid() const;
    // The record when every rule holds, else none; changes nothing.
    std::optional<Device> build() const;
    // build(); a record also becomes the run's defaults for the next new device.
    std::optional<Device> toDevice(const ConfigRepository& repository) const;
};

// "Value is between 1 - 255" in the current language.
Tr3Text deviceAddressMessage();

// The configured choices, in the configuration file's order.
QList<qint64> storeIntervalChoices();
QList<qint64> timeoutChoices();
QList<qint64> delayScanIntervalChoices();

// Opens the editor as a modal dialog that a tap outside does not close: the built device on a
// valid Save, none on Cancel.
QCoro::Task<std::optional<Device>> openDeviceEditor(QWidget* context, LocalText title,
                                                    std::optional<Device> device = std::nullopt);
