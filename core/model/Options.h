#pragma once
// The option kinds of the select and picker fields: each wraps a value with its label in the
// current language. An option kind is a function value → SelectOption; the label functions are
// also available on their own for views that show a value without a field.
//
//     QList<SelectOption<AccountRole>> roles = optionsOf(enumValues<AccountRole>(), &accountRoleOption);
//     roles[0].label(languageOf(this));   // "Root"

#include "core/model/BoardRecords.h"
#include "core/model/DeviceRecords.h"
#include "core/model/Enums.h"
#include "core/model/AlarmRecords.h"
#include "core/model/ReportRecords.h"
#include "core/model/SelectOption.h"

#include <QList>
#include <QString>

#include <iterator>
#include <optional>

// ---- Labels ----

QString bufferTypeLabel(BufferType type);          // "Integer in Big-Endian (16-bit)", same in every language
QString currencyLabel(Currency currency);          // "USD", "EUR", "GBP", "VND"
QString connectionTypeLabel(ConnectionType type);  // "Tcp/Ip", "Serial"
QString registerTypeLabel(RegisterType type);      // "Coil (0x)", ...
QString parityTypeLabel(ParityType type);          // "None", "Even", ...
QString swapTypeLabel(SwapType type);              // "Byte", "Word", "Byte & Word"
QString modelTypeLabel(ModelType type, const KVLocalizations& language);
QString monitorTypeLabel(MonitorType type, const KVLocalizations& language);
QString priceTimeModeLabel(PriceTimeMode mode, const KVLocalizations& language);
QString reportDataTypeLabel(ReportDataType type, const KVLocalizations& language);
QString reportTypeLabel(ReportType type, const KVLocalizations& language);
QString alarmUsageModeLabel(AlarmUsageMode mode, const KVLocalizations& language);
QString alarmLevelLabel(AlarmLevel level, const KVLocalizations& language);  // "Emergency", ...
QString settingPermissionLabel(SettingPermission permission, const KVLocalizations& language);
QString controlTypeLabel(ControlType type, const KVLocalizations& language);  // "Binary control", "Value control"
// "Invalid device", shown for an item whose device no longer exists.
QString invalidDeviceLabel(const KVLocalizations& language);
// port | baud rate | data bits | parity | stop bits
QString serialSettingsLabel(const SerialSettings& settings);
// "Min Value = 1 | Max Value = 5"; the parts that are set; empty when neither is.
QString levelRangeLabel(const LevelRange& range, const KVLocalizations& language);
// "Font size: 14, Font weight: bold, Font style: italic"; the parts that are set.
QString textStyleLabel(const TextStyleSetting& style, const KVLocalizations& language);

// ---- Option kinds ----

SelectOption<QString> stringOption(const QString& text);
SelectOption<qint64> intOption(qint64 value);
// A number shown with formatNumber and the given fraction digits (2.0 → "2", 2.345 → "2.35").
SelectOption<double> doubleOption(double value, int fractionDigits);

SelectOption<AccountRole> accountRoleOption(AccountRole role);  // Root, Admin, User
SelectOption<BufferMode> bufferModeOption(BufferMode mode);     // Normal, Swap
SelectOption<BoardType> boardTypeOption(BoardType type);        // Text, Line, Column
SelectOption<FontWeightEnum> fontWeightOption(FontWeightEnum weight);
SelectOption<FontStyle> fontStyleOption(FontStyle style);
SelectOption<BufferType> bufferTypeOption(BufferType type);
SelectOption<Currency> currencyOption(Currency currency);
SelectOption<ConnectionType> connectionTypeOption(ConnectionType type);
SelectOption<RegisterType> registerTypeOption(RegisterType type);
SelectOption<ParityType> parityTypeOption(ParityType type);
SelectOption<SwapType> swapTypeOption(SwapType type);
SelectOption<ModelType> modelTypeOption(ModelType type);
SelectOption<MonitorType> monitorTypeOption(MonitorType type);
SelectOption<PriceTimeMode> priceTimeModeOption(PriceTimeMode mode);
SelectOption<ReportDataType> reportDataTypeOption(ReportDataType type);
SelectOption<ReportType> reportTypeOption(ReportType type);
SelectOption<AlarmUsageMode> alarmUsageModeOption(AlarmUsageMode mode);
SelectOption<SettingPermission> settingPermissionOption(SettingPermission permission);

SelectOption<Device> deviceOption(const Device& device);  // "Meter A (ID 3)"
SelectOption<DeviceModel> deviceModelOption(const DeviceModel& model);
SelectOption<TcpSettings> tcpSettingsOption(const TcpSettings& settings);
SelectOption<SerialSettings> serialSettingsOption(const SerialSettings& settings);
// "Address: 0x10 | Length: 2 | Type: Holding (4x) " (with the trailing space).
SelectOption<Register> registerOption(const Register& reg);
// The device label, " | Monitoring |  " and the param; "Invalid device" when no device of the
// list has the item's deviceId.
SelectOption<ParamItem> paramItemOption(const ParamItem& item, const QList<Device>& devices);
SelectOption<BinaryControlItem> binaryControlOption(const BinaryControlItem& item, const QList<Device>& devices);
SelectOption<ValueControlItem> valueControlOption(const ValueControlItem& item, const QList<Device>& devices);
// The expression, or "Price: " + the price + " | " + the expression when it has a price.
SelectOption<PriceExpression> priceExpressionOption(const PriceExpression& expression);
SelectOption<LevelRange> levelRangeOption(const LevelRange& range);
// Carries the base style its editor previews; its label is shown in the base style with the
// setting applied (applyTextStyleSetting).
SelectOption<TextStyleSetting> textStyleOption(const TextStyleSetting& style, const OptionTextStyle& base = {});
// The base style with the parts the setting holds: size, weight (normal 400, medium 500, bold
// 700), italic, and the ARGB colour.
OptionTextStyle applyTextStyleSetting(const OptionTextStyle& base, const TextStyleSetting& setting);

// Seconds as words ("1 hour 30 minutes").
SelectOption<qint64> observationPeriodOption(qint64 seconds);
// "30 seconds" (also for 1).
SelectOption<qint64> timeoutOption(qint64 seconds);
// "500 millisecond" (also for more than 1).
SelectOption<qint64> delayScanIntervalOption(qint64 milliseconds);
// Seconds as words, like the observation period.
SelectOption<qint64> readIntervalOption(qint64 seconds);
SelectOption<qint64> storeIntervalOption(qint64 seconds);
SelectOption<qint64> accuracyOption(qint64 seconds);

// The options of a list of values, in order.
template <typename Values, typename MakeOption>
auto optionsOf(const Values& values, MakeOption makeOption) {
    QList<decltype(makeOption(*std::begin(values)))> out;
    for (const auto& v : values) out << makeOption(v);
    return out;
}

// The option of a value that may be absent: none for none.
template <typename T, typename MakeOption>
auto optionOf(const std::optional<T>& value, MakeOption makeOption) -> std::optional<decltype(makeOption(*value))> {
    if (!value) return std::nullopt;
    return makeOption(*value);
}
