#pragma once
// The item editors of boards: the parameter item editor (dashboard and diagram boards) and the
// binary and value control editors (control boards), each a modal dialog that gives the edited
// item or nothing; and the picker fields that show one item in a board editor.

#include "boards/ItemForms.h"
#include "core/model/BoardRecords.h"
#include "core/model/DeviceRecords.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/PickerFields.h"

#include <QLabel>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Name (required when nameRequired: 2 to 20 characters), Style, Device, Parameter, Icon and,
// with showUnitOption, Show unit. "Done" gives the item, "Cancel" none.
QCoro::Task<std::optional<ParamItem>> showParamItemEditor(QWidget* context, QList<Device> devices, bool nameRequired,
                                                          bool showUnitOption, LocalText title,
                                                          std::optional<ParamItem> item = std::nullopt);
// Name, Style, Device, Parameter, On value, Off value, Icon.
QCoro::Task<std::optional<BinaryControlItem>> showBinaryControlEditor(QWidget* context, QList<Device> devices,
                                                                      LocalText title,
                                                                      std::optional<BinaryControlItem> item = std::nullopt);
// Name, Style, Device, Parameter, Min value, Max value, Step value, Icon, Show unit.
QCoro::Task<std::optional<ValueControlItem>> showValueControlEditor(QWidget* context, QList<Device> devices,
                                                                    LocalText title,
                                                                    std::optional<ValueControlItem> item = std::nullopt);

// In place of a label: the item's name in its own style over the base, and 4 px after it the
// item's icon when it has one.
class ItemFieldHeader : public QWidget {
    Q_OBJECT
public:
    ItemFieldHeader(const AppTextStyle& base, QWidget* parent = nullptr);
    void showItem(const ParamItem& item);
    QLabel* nameLabel() const { return m_name; }
    QLabel* iconLabel() const { return m_icon; }

private:
    AppTextStyle m_base;
    QLabel* m_name;
    QLabel* m_icon;
};

// The untyped part of an item field: the header above a picker box.
class ItemFieldBase : public QWidget {
    Q_OBJECT
public:
    ItemFieldHeader* header() const { return m_header; }
    PickerFieldBase* picker() const { return m_picker; }

protected:
    ItemFieldBase(const AppTextStyle& base, QWidget* parent);
    void setPicker(PickerFieldBase* picker);

private:
    ItemFieldHeader* m_header;
    PickerFieldBase* m_picker = nullptr;
};

// One item of a board editor: its header, and a box showing the item's option label (device,
// kind and parameter, or "Invalid device") with a remove button at its end. A tap opens the
// item's editor; an edited item becomes the value and goes to onChanged; the remove button
// calls onRemove.
template <typename Item>
class ItemField : public ItemFieldBase {
public:
    using Option = SelectOption<Item>;
    using Editor = std::function<QCoro::Task<std::optional<Item>>(QWidget* context, Item current)>;
    ItemField(const AppTextStyle& base, Item item, std::function<Option(const Item&)> optionOf, Editor editor,
              std::function<void(const Item&)> onChanged, std::function<void()> onRemove, QWidget* parent = nullptr)
        : ItemFieldBase(base, parent), m_item(std::move(item)) {
        auto picker = [editor, optionOf](QWidget* context, std::optional<Option> current)
            -> QCoro::Task<std::optional<Option>> {
            if (!current) co_return std::nullopt;
            const std::optional<Item> edited = co_await editor(context, current->value);
            if (!edited) co_return std::nullopt;
            co_return optionOf(*edited);
        };
        typename PickerFormField<Option>::Options settings;
        settings.onClear = std::move(onRemove);
        m_field = new PickerFormField<Option>(
            QString(), optionOf(m_item), picker,
            [this, onChanged = std::move(onChanged)](const Option& chosen) {
                m_item = chosen.value;
                header()->showItem(m_item);
                if (onChanged) onChanged(m_item);
            },
            settings);
        setPicker(m_field);
        header()->showItem(m_item);
    }
    const Item& item() const { return m_item; }

private:
    Item m_item;
    PickerFormField<Option>* m_field;
};

// The parameter item field: opens the parameter item editor titled "Monitoring" with the
// field's devices and flags.
ItemField<ParamItem>* paramItemField(const AppTextStyle& base, QList<Device> devices, ParamItem item,
                                     bool nameRequired, bool showUnitOption,
                                     std::function<void(const ParamItem&)> onChanged, std::function<void()> onRemove,
                                     QWidget* parent = nullptr);
// The control fields: open the binary ("Binary control") or value ("Value control") editor.
ItemField<BinaryControlItem>* binaryControlField(const AppTextStyle& base, QList<Device> devices,
                                                 BinaryControlItem item,
                                                 std::function<void(const BinaryControlItem&)> onChanged,
                                                 std::function<void()> onRemove, QWidget* parent = nullptr);
ItemField<ValueControlItem>* valueControlField(const AppTextStyle& base, QList<Device> devices, ValueControlItem item,
                                               std::function<void(const ValueControlItem&)> onChanged,
                                               std::function<void()> onRemove, QWidget* parent = nullptr);
