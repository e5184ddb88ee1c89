#pragma once
// The forms behind the item editors: a parameter item (name, style, device, parameter, icon,
// show unit) and the two control items (binary: on and off values; value: limits and step).
// Device and parameter narrow each other: a chosen parameter leaves the devices that have it, a
// chosen device leaves its parameters.

#include "core/model/BoardRecords.h"
#include "core/model/DeviceRecords.h"
#include "core/model/SelectOption.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The device and parameter choice shared by every item form. A device's parameters are its
// params that its model defines (none without a model), as the configuration repository holds
// them now.
struct ItemChoiceForm {
    std::optional<QString> param;
    std::optional<qint64> deviceId;
    QList<Device> devices;

    // The option of the first device of the list with the chosen deviceId, or none.
    std::optional<SelectOption<Device>> selectedDevice() const;
    bool hasDevice() const { return selectedDevice().has_value(); }
    // False without a param; true when the deviceId names no device of the list; else whether
    // that device has the param.
    bool hasValidParam() const;
    // The devices (keeping only those with the chosen param, when one is chosen), sorted by name
    // in plain text order, letter case counting.
    QList<SelectOption<Device>> deviceChoices() const;
    // The parameter names of the chosen device (of every device when none is chosen), merged
    // without repeats; sorted by their lower-case forms when more than one device was searched.
    QStringList paramChoices() const;
};

// The parameters of a device as the application's repository holds it (empty without one).
QStringList itemDeviceParams(const Device& device);

struct ParamItemForm : ItemChoiceForm {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<TextStyleSetting> style;
    std::optional<QString> icon;
    std::optional<bool> showUnit;
    std::optional<bool> enabled;
    bool nameRequired = false;

    static ParamItemForm of(const std::optional<ParamItem>& item, QList<Device> devices, bool nameRequired);
    // Without nameRequired always; else a name of 2 to 20 characters.
    bool isNameValid() const;
    bool isParamValid() const { return hasValidParam(); }
    // None unless the name is valid, a device of the list is chosen and it has the parameter. A
    // new item gets a fresh id; enabled is true when absent.
    std::optional<ParamItem> toItem() const;
};

// The fields both control forms share with a parameter item.
struct ControlFormBase : ItemChoiceForm {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<TextStyleSetting> style;
    std::optional<QString> icon;
    std::optional<bool> enabled;
    // The value fields whose typed digits do not fit a 64-bit integer ("onValue", "minValue",
    // ...): while any is listed the form gives no item.
    QStringList oversized;

    // Stores a typed whole number into the field, noting a number too large for it.
    void storeTyped(std::optional<qint64>* field, const QString& fieldName, const QString& text);

protected:
    void fill(const ParamItem& item);
    // The item's common fields; a fresh id for a new item, enabled true when absent.
    ParamItem baseItem() const;
};

struct BinaryControlForm : ControlFormBase {
    std::optional<qint64> onValue;
    std::optional<qint64> offValue;

    static BinaryControlForm of(const std::optional<BinaryControlItem>& item, QList<Device> devices);
    // None unless a device is chosen, the parameter is valid and both values are present. The
    // item never carries showUnit.
    std::optional<BinaryControlItem> toItem() const;
};

struct ValueControlForm : ControlFormBase {
    std::optional<bool> showUnit;
    std::optional<qint64> minValue;
    std::optional<qint64> maxValue;
    std::optional<qint64> step;

    static ValueControlForm of(const std::optional<ValueControlItem>& item, QList<Device> devices);
    // None unless a device is chosen, the parameter is valid and both limits are present with
    // max ≥ min.
    std::optional<ValueControlItem> toItem() const;
};

// A whole number typed into a value field: none for the empty text; a digit string that does
// not fit a signed 64-bit integer is refused (never wrapped).
struct WholeNumberText {
    std::optional<qint64> value;
    bool tooLarge = false;
};
WholeNumberText readWholeNumber(const QString& text);
