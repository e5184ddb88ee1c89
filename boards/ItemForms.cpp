/*
 * Turns stored board items into editable form state and back. Each static of copies an item's
 * fields into a form, and toItem gives an item again only once its checks pass. In between, the
 * forms work out their device and parameter choices from devices, deviceId and param at each call
 * and cache nothing, so those fields may be set in any order. Numbers typed into the control forms
 * go through storeTyped, which keeps a value field and the oversized list in step.
 */
#include "boards/ItemForms.h"

#include "core/app/AppGlobals.h"
#include "core/model/ConfigLookups.h"
#include "core/model/Options.h"
#include "core/model/RecordIds.h"
#include "shell/ui/Validators.h"

#include <algorithm>

QStringList itemDeviceParams(const Device& device) {
    if (!configRepository.isSet()) return {};
    return deviceParams(*configRepository, device);
}

namespace {
// The result points into the given list, so it holds only while that list is unchanged. When an id
// repeats, the first device wins.
const Device* firstWithDeviceId(const QList<Device>& devices, std::optional<qint64> deviceId) {
    if (!deviceId) return nullptr;
    for (const Device& d : devices)
        if (d.deviceId == *deviceId) return &d;
    return nullptr;
}
}  // namespace

std::optional<SelectOption<Device>> ItemChoiceForm::selectedDevice() const {
    const Device* device = firstWithDeviceId(devices, deviceId);
    if (!device) return std::nullopt;
    return deviceOption(*device);
}

bool ItemChoiceForm::hasValidParam() const {
    if (!param) return false;
    const Device* device = firstWithDeviceId(devices, deviceId);
    // Without a known device nothing can refute the parameter, so this passes. The toItem methods
    // also ask hasDevice, and that is what stops an item without a device.
    if (!device) return true;
    return itemDeviceParams(*device).contains(*param);
}

// Only param filters here, not deviceId, so the other devices stay on offer after one is chosen.
// The chosen device itself drops out if it lacks the parameter.
QList<SelectOption<Device>> ItemChoiceForm::deviceChoices() const {
    QList<Device> kept;
    for (const Device& d : devices)
        if (!param || itemDeviceParams(d).contains(*param)) kept << d;
    std::stable_sort(kept.begin(), kept.end(), [](const Device& a, const Device& b) { return a.name < b.name; });
    return optionsOf(kept, &deviceOption);
}

QStringList ItemChoiceForm::paramChoices() const {
    QStringList names;
    int searched = 0;
    for (const Device& d : devices) {
        if (deviceId && d.deviceId != *deviceId) continue;
        ++searched;
        for (const QString& name : itemDeviceParams(d))
            if (!names.contains(name)) names << name;
    }
    // One searched device keeps its own order: b, A stays b, A. If a second device adds C, the
    // merged list becomes A, b, C. Names differing only in case both stay, in the order found.
    if (searched > 1)
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

ParamItemForm ParamItemForm::of(const std::optional<ParamItem>& item, QList<Device> devices, bool nameRequired) {
    ParamItemForm form;
    form.devices = std::move(devices);
    form.nameRequired = nameRequired;
    if (item) {
        form.id = item->id;
        form.name = item->name;
        form.style = item->style;
        form.param = item->param;
        form.deviceId = item->deviceId;
        form.icon = item->icon;
        form.showUnit = item->showUnit;
        form.enabled = item->enabled;
    }
    return form;
}

bool ParamItemForm::isNameValid() const {
    return !nameRequired || EditorForm::isValidName(name);
}

std::optional<ParamItem> ParamItemForm::toItem() const {
    // These checks also guarantee that param and deviceId hold values when they are dereferenced
    // below.
    if (!isNameValid() || !hasDevice() || !isParamValid()) return std::nullopt;
    ParamItem item;
    // The form does not keep an id made here, so two calls on a new form give items with different
    // ids.
    item.id = id.value_or(randomUuid());
    item.name = name;
    item.style = style;
    item.showUnit = showUnit;
    item.param = *param;
    item.deviceId = *deviceId;
    item.enabled = enabled.value_or(true);
    item.icon = icon;
    return item;
}

WholeNumberText readWholeNumber(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty()) return {};
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // 9223372036854775807 still reads, 9223372036854775808 does not. The flag tells this case from
    // empty text, which gives no value either.
    if (!ok) return {std::nullopt, true};
    return {value, false};
}

void ControlFormBase::storeTyped(std::optional<qint64>* field, const QString& fieldName, const QString& text) {
    const WholeNumberText read = readWholeNumber(text);
    *field = read.value;
    // The old mark goes first, so a corrected number clears it and a repeated bad one is listed
    // once.
    oversized.removeAll(fieldName);
    if (read.tooLarge) oversized << fieldName;
}

void ControlFormBase::fill(const ParamItem& item) {
    id = item.id;
    name = item.name;
    style = item.style;
    param = item.param;
    deviceId = item.deviceId;
    icon = item.icon;
    enabled = item.enabled;
}

ParamItem ControlFormBase::baseItem() const {
    ParamItem item;
    item.id = id.value_or(randomUuid());
    item.name = name;
    item.style = style;
    item.param = param.value_or(QString());
    item.deviceId = deviceId.value_or(0);
    item.enabled = enabled.value_or(true);
    item.icon = icon;
    return item;
}

BinaryControlForm BinaryControlForm::of(const std::optional<BinaryControlItem>& item, QList<Device> devices) {
    BinaryControlForm form;
    form.devices = std::move(devices);
    if (item) {
        form.fill(*item);
        form.onValue = item->onValue;
        form.offValue = item->offValue;
    }
    return form;
}

std::optional<BinaryControlItem> BinaryControlForm::toItem() const {
    if (!hasDevice() || !hasValidParam() || !onValue || !offValue || !oversized.isEmpty()) return std::nullopt;
    BinaryControlItem item;
    // Assigns only the ParamItem part; the control's own values follow below.
    static_cast<ParamItem&>(item) = baseItem();
    item.showUnit = std::nullopt;
    item.onValue = *onValue;
    item.offValue = *offValue;
    return item;
}

ValueControlForm ValueControlForm::of(const std::optional<ValueControlItem>& item, QList<Device> devices) {
    ValueControlForm form;
    form.devices = std::move(devices);
    if (item) {
        form.fill(*item);
        form.showUnit = item->showUnit;
        form.minValue = item->minValue;
        form.maxValue = item->maxValue;
        form.step = item->step;
    }
    return form;
}

std::optional<ValueControlItem> ValueControlForm::toItem() const {
    // Equal limits pass, so 5 to 5 is accepted and 5 to 4 is not. The step may be absent, so a
    // step too large to store is caught only by the oversized list.
    if (!hasDevice() || !hasValidParam() || !minValue || !maxValue || *maxValue < *minValue || !oversized.isEmpty())
        return std::nullopt;
    ValueControlItem item;
    static_cast<ParamItem&>(item) = baseItem();
    item.showUnit = showUnit;
    item.maxValue = *maxValue;
    item.minValue = *minValue;
    item.step = step;
    return item;
}
