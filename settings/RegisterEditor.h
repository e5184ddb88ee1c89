#pragma once
// The register editor: the modal dialog in which one register of a device model is entered or
// changed. It stores nothing; the model editor puts the returned register into its list.

#include "core/app/Localization.h"
#include "core/model/DeviceRecords.h"
#include "shell/ui/FormFieldFrame.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

constexpr qint64 kRegisterAddressMax = 65535;
constexpr qint64 kRegisterLengthMax = 8;

// Length, type and data type of the next new register: 2, input and floatBE at first, then
// those of the last register the editor returned in this run.
struct NewRegisterDefaults {
    qint64 length = 2;
    RegisterType type = RegisterType::input;
    BufferType bufferType = BufferType::floatBE;

    static NewRegisterDefaults& current();
    static void resetForTests();
};

struct RegisterEditorForm {
    QString param;
    std::optional<QString> unit;
    std::optional<double> multiplier;
    QString address;
    std::optional<qint64> length;
    std::optional<RegisterType> type;
    std::optional<SwapType> swap;
    std::optional<BufferType> bufferType;
    // The register being changed: its minimum and maximum, which the editor has no fields for,
    // are kept.
    std::optional<Register> original;

    static RegisterEditorForm init(const std::optional<Register>& reg);
    bool isAddressValid() const;
    bool isLengthValid() const;
    // The register when the address, the parameter, the length, the type and the data type are
    // all good; changes nothing.
    std::optional<Register> build() const;
    // build(); an accepted register also sets the run's defaults.
    std::optional<Register> toRegister() const;
};

// "0x" and the maximum's hexadecimal digits in upper case: "0xFFFF".
QString maxAddressHex();
// "Max value is 65535 (or 0xFFFF)" and its two other wordings.
Tr3Text registerAddressMessage();
// "Max value is 8".
Tr3Text registerLengthMessage();

// A text box that offers the suggestions while the user types; a plain text box when there are
// none. onChanged gets every change of the text, typed or picked.
FormField* suggestTextField(const QString& value, const QStringList& suggestions, const LocalText& label,
                            std::function<void(const QString&)> onChanged, std::function<bool()> check = {},
                            const LocalText& message = {}, bool required = false);

// Opens the editor (not closed by a tap outside): the register on an accepted Done, none on
// Cancel. namesInUse are the parameters of the model's other registers.
QCoro::Task<std::optional<Register>> openRegisterEditor(QWidget* context, QStringList namesInUse,
                                                        QStringList paramSuggestions, QStringList unitSuggestions,
                                                        LocalText title, std::optional<Register> reg = std::nullopt);
