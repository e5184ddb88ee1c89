/*
 * Builds the text and the selectable options for the values of the model. Enum labels come from
 * tables indexed by the enumerator's numeric value, either one text for every language or a
 * wording per language. The option functions wrap a value with a label callback: fixedLabel stores
 * finished text, while localLabel and the item options work the text out each time a language is
 * passed in. Options for items that refer to a device look that device up inside the callback, and
 * text style options also carry a resolved style for drawing.
 */
#include "core/model/Options.h"

#include "core/app/Formatting.h"

#include <array>

namespace {
// For labels that are the same in every language: the text is made once, when the option is built,
// and the callback ignores its language argument. A later change to the source value does not
// reach an option that already exists.
template <typename T>
SelectOption<T> fixedLabel(const T& value, QString label) {
    return SelectOption<T>{value, [label](const KVLocalizations&) { return label; }};
}

// For labels that depend on the language: the callback keeps its own copy of the value and the
// label function and runs the function on every call, so an option need not be rebuilt when the
// language changes.
template <typename T, typename Label>
SelectOption<T> localLabel(const T& value, Label label) {
    return SelectOption<T>{value, [value, label](const KVLocalizations& language) { return label(value, language); }};
}

// Uses the enumerator's number as the index, so the table must list its texts in enum order. With
// {"USD", "EUR", "GBP", "VND"}, the enumerator with value 1 gives "EUR".
template <typename E, std::size_t N>
QString tableLabel(E value, const std::array<const char*, N>& labels) {
    // Adding an enumerator without a text stops the build here. The check covers the count only;
    // two swapped entries still compile and show the wrong label.
    static_assert(N == enumCount<E>());
    // at() throws std::out_of_range for a number outside the table, for example one cast from
    // unchecked data, instead of reading past its end.
    return QString::fromUtf8(labels.at(std::size_t(value)));
}

// One text in three languages. It holds plain pointers to string literals, so tables of it are
// cheap constants, and a QString is made only when a label is asked for.
struct Wording {
    const char* zhHant;
    const char* vi;
    const char* en;
    QString in(const KVLocalizations& language) const {
        // The literals are converted as UTF-8, which the Chinese and Vietnamese texts need;
        // localText then picks one of the three by language.
        return localText(language, QString::fromUtf8(zhHant), QString::fromUtf8(vi), QString::fromUtf8(en));
    }
};

// The counterpart of tableLabel for translated enums, with the same rules: entries in enum order,
// the count checked at compile time, the index checked at run time.
template <typename E, std::size_t N>
QString wordingLabel(E value, const KVLocalizations& language, const std::array<Wording, N>& wordings) {
    static_assert(N == enumCount<E>());
    return wordings.at(std::size_t(value)).in(language);
}

// Kind text for monitored parameters, which have no ControlType to take a wording from as the
// control items do.
const Wording kMonitoring{"監控", "Giám sát", "Monitoring"};

// Linear search that returns the first match. The pointer refers into the caller's list, so use it
// only while that list is alive and unchanged.
const Device* deviceWithId(const QList<Device>& devices, qint64 deviceId) {
    for (const Device& d : devices)
        if (d.deviceId == deviceId) return &d;
    return nullptr;
}

// device label + " | " + kind + separator + param, or "Invalid device".
QString itemLabel(const ParamItem& item, const QList<Device>& devices, const QString& kind, const QString& separator,
                  const KVLocalizations& language) {
    const Device* device = deviceWithId(devices, item.deviceId);
    // Without a device the kind and the parameter are dropped as well, so the label is the invalid
    // device text alone.
    if (!device) return invalidDeviceLabel(language);
    return device->label() + QStringLiteral(" | ") + kind + separator + item.param;
}
}  // namespace

QString bufferTypeLabel(BufferType type) {
    // Order must follow BufferType: the two 8-bit types come first, then big-endian before
    // little-endian for each width. Value 2, for instance, reads "Integer in Big-Endian (16-bit)".
    static constexpr std::array<const char*, 18> labels{
        "Integer (8-bit)",
        "Unsigned Integer (8-bit)",
        "Integer in Big-Endian (16-bit)",
        "Integer in Little-Endian (16-bit)",
        "Unsigned Integer in Big-Endian (16-bit)",
        "Unsigned Integer in Little-Endian (16-bit)",
        "Integer in Big-Endian (32-bit)",
        "Integer in Little-Endian (32-bit)",
        "Unsigned Integer in Big-Endian (32-bit)",
        "Unsigned Integer in Little-Endian (32-bit)",
        "Big Integer in Big-Endian (64-bit)",
        "Big Integer in Little-Endian (64-bit)",
        "Unsigned Big Integer in Big-Endian (64-bit)",
        "Unsigned Big Integer in Little-Endian (64-bit)",
        "Float in Big-Endian (32-bit)",
        "Float in Little-Endian (32-bit)",
        "Double in Big-Endian (64-bit)",
        "Double in Little-Endian (64-bit)"};
    return tableLabel(type, labels);
}

QString currencyLabel(Currency currency) {
    return tableLabel(currency, std::array<const char*, 4>{"USD", "EUR", "GBP", "VND"});
}

QString connectionTypeLabel(ConnectionType type) {
    return tableLabel(type, std::array<const char*, 2>{"Tcp/Ip", "Serial"});
}

// The order here is coil, discrete input, input, holding. It has to match RegisterType, whatever
// the digits in brackets suggest, because only the enumerator's number selects the text.
QString registerTypeLabel(RegisterType type) {
    return tableLabel(type,
                      std::array<const char*, 4>{"Coil (0x)", "Discrete Input (1x)", "Input (3x)", "Holding (4x)"});
}

// Mark stands between Even and Odd, so numeric value 2 reads "Mark" and 3 reads "Odd". Keep that
// order in step with ParityType.
QString parityTypeLabel(ParityType type) {
    return tableLabel(type, std::array<const char*, 5>{"None", "Even", "Mark", "Odd", "Space"});
}

QString swapTypeLabel(SwapType type) { return tableLabel(type, std::array<const char*, 3>{"Byte", "Word", "Byte & Word"}); }

// Each row holds Traditional Chinese, Vietnamese and English in that order, matching the fields of
// Wording. A new model type needs its row at the enumerator's own position, which is not
// necessarily the end.
QString modelTypeLabel(ModelType type, const KVLocalizations& language) {
    static const std::array<Wording, 9> wordings{{{"電表", "Đồng hồ điện", "Electricity meter"},
                                                  {"燃氣表", "Đồng hồ gas", "Gas meter"},
                                                  {"水錶", "Đồng hồ nước", "Water meter"},
                                                  {"熱表", "Đồng hồ nhiệt", "Heat meter"},
                                                  {"蒸汽表", "Đồng hồ hơi", "Steam meter"},
                                                  {"油錶", "Đồng hồ dầu", "Oil meter"},
                                                  {"太陽能錶", "Đồng hồ năng lượng mặt trời", "Solar meter"},
                                                  {"風能錶", "Đồng hồ gió", "Wind meter"},
                                                  {"其他", "Khác", "Other"}}};
    return wordingLabel(type, language, wordings);
}

QString monitorTypeLabel(MonitorType type, const KVLocalizations& language) {
    static const std::array<Wording, 2> wordings{{{"數值", "Giá trị", "Value"}, {"用量", "Tiêu thụ", "Consumption"}}};
    return wordingLabel(type, language, wordings);
}

QString priceTimeModeLabel(PriceTimeMode mode, const KVLocalizations& language) {
    static const std::array<Wording, 3> wordings{
        {{"無", "Không", "None"}, {"每日", "Hàng ngày", "Daily"}, {"每週", "Hàng tuần", "Weekly"}}};
    return wordingLabel(mode, language, wordings);
}

QString reportDataTypeLabel(ReportDataType type, const KVLocalizations& language) {
    static const std::array<Wording, 2> wordings{{{"摘要", "Tóm tắt", "Summary"}, {"詳細資料", "Chi tiết", "Detail"}}};
    return wordingLabel(type, language, wordings);
}

QString reportTypeLabel(ReportType type, const KVLocalizations& language) {
    static const std::array<Wording, 3> wordings{{{"成本報告", "Báo cáo chi phí", "Cost Report"},
                                                  {"監控報告", "Báo cáo giám sát", "Monitoring Report"},
                                                  {"使用報告", "Báo cáo sử dụng", "Usage Report"}}};
    return wordingLabel(type, language, wordings);
}

QString alarmUsageModeLabel(AlarmUsageMode mode, const KVLocalizations& language) {
    static const std::array<Wording, 3> wordings{
        {{"每小時", "Hàng giờ", "Hourly"}, {"每日", "Hàng ngày", "Daily"}, {"每週", "Hàng tuần", "Weekly"}}};
    return wordingLabel(mode, language, wordings);
}

// Rows run from the most severe level to the least, so value 0 reads "Emergency" and value 3
// "Information". Reordering AlarmLevel without this table would mislabel alarms without a build
// error.
QString alarmLevelLabel(AlarmLevel level, const KVLocalizations& language) {
    static const std::array<Wording, 4> wordings{{{"危險", "Nguy hiểm", "Emergency"},
                                                  {"緊急", "Nghiêm trọng", "Critical"},
                                                  {"警告", "Cảnh báo", "Warning"},
                                                  {"信息", "Thông tin", "Information"}}};
    return wordingLabel(level, language, wordings);
}

// Twelve rows, one for each SettingPermission in enum order; a permission added to the enum fails
// the build until it has a wording here.
QString settingPermissionLabel(SettingPermission permission, const KVLocalizations& language) {
    static const std::array<Wording, 12> wordings{{{"信息", "Thông tin", "Information"},
                                                   {"設備", "Thiết bị", "Device"},
                                                   {"模型", "Loại thiết bị", "Model"},
                                                   {"儀表板", "Bảng điều khiển", "Dashboard"},
                                                   {"圖表", "Sơ đồ", "Diagram"},
                                                   {"控制", "Điều khiển", "Control"},
                                                   {"趨勢", "Xu hướng", "Trend"},
                                                   {"警報", "Báo động", "Alarm"},
                                                   {"報告", "Báo cáo", "Report"},
                                                   {"備份", "Sao lưu", "Backup"},
                                                   {"帳戶", "Tài khoản", "Account"},
                                                   {"用戶", "Người dùng", "User"}}};
    return wordingLabel(permission, language, wordings);
}

QString controlTypeLabel(ControlType type, const KVLocalizations& language) {
    static const std::array<Wording, 2> wordings{
        {{"二元控制", "Điều khiển nhị phân", "Binary control"}, {"數值控制", "Điều khiển giá trị", "Value control"}}};
    return wordingLabel(type, language, wordings);
}

QString invalidDeviceLabel(const KVLocalizations& language) {
    return localText(language, QStringLiteral("無效設備"), QStringLiteral("Thiết bị không hợp lệ"),
                     QStringLiteral("Invalid device"));
}

// Needs no language because every part is a name, a number or a fixed parity text. Port COM3 at
// 9600 baud with 8 data bits, no parity and 1 stop bit gives "COM3 | 9600 | 8 | None | 1".
QString serialSettingsLabel(const SerialSettings& s) {
    return QStringList{s.port, QString::number(s.baudRate), QString::number(s.dataBits), parityTypeLabel(s.parity),
                       formatNumber(s.stopBits)}
        .join(QStringLiteral(" | "));
}

QString levelRangeLabel(const LevelRange& range, const KVLocalizations& language) {
    // Parts are collected first and joined at the end, so a range with only a maximum of 5 gives
    // "Max Value = 5" with no stray separator.
    QStringList parts;
    // Tests whether the limit is set, not its value, so a minimum of 0 is still shown.
    if (range.min)
        parts << localText(language, QStringLiteral("最小值"), QStringLiteral("Giá trị tối thiểu"),
                           QStringLiteral("Min Value")) +
                     QStringLiteral(" = ") + formatNumber(*range.min);
    if (range.max)
        parts << localText(language, QStringLiteral("最大值"), QStringLiteral("Giá trị tối đa"),
                           QStringLiteral("Max Value")) +
                     QStringLiteral(" = ") + formatNumber(*range.max);
    return parts.join(QStringLiteral(" | "));
}

// Only the captions are translated; weight and style appear under their enum names in every
// language. The colour is not put into words, so a setting that holds nothing but a colour gives
// an empty label.
QString textStyleLabel(const TextStyleSetting& style, const KVLocalizations& language) {
    QStringList parts;
    if (style.fontSize)
        parts << localText(language, QStringLiteral("字體大小"), QStringLiteral("Cỡ chữ"), QStringLiteral("Font size")) +
                     QStringLiteral(": ") + formatNumber(*style.fontSize);
    if (style.fontWeight)
        parts << localText(language, QStringLiteral("字體粗細"), QStringLiteral("Độ đậm"), QStringLiteral("Font weight")) +
                     QStringLiteral(": ") + enumName(*style.fontWeight);
    if (style.fontStyle)
        parts << localText(language, QStringLiteral("字體樣式"), QStringLiteral("Kiểu chữ"), QStringLiteral("Font style")) +
                     QStringLiteral(": ") + enumName(*style.fontStyle);
    return parts.join(QStringLiteral(", "));
}

SelectOption<QString> stringOption(const QString& text) { return fixedLabel(text, text); }
SelectOption<qint64> intOption(qint64 value) { return fixedLabel(value, QString::number(value)); }
// The value stays exact while only the text is rounded: 2.345 with two digits is shown as "2.35",
// but the option still holds 2.345.
SelectOption<double> doubleOption(double value, int fractionDigits) {
    return fixedLabel(value, formatNumber(value, fractionDigits));
}

// From here to swapTypeOption the labels do not depend on the language, so they are worked out at
// once and stored.
SelectOption<AccountRole> accountRoleOption(AccountRole role) { return fixedLabel(role, enumDisplayName(role)); }
SelectOption<BufferMode> bufferModeOption(BufferMode mode) { return fixedLabel(mode, enumDisplayName(mode)); }
SelectOption<BoardType> boardTypeOption(BoardType type) { return fixedLabel(type, enumDisplayName(type)); }
SelectOption<FontWeightEnum> fontWeightOption(FontWeightEnum weight) { return fixedLabel(weight, enumDisplayName(weight)); }
SelectOption<FontStyle> fontStyleOption(FontStyle style) { return fixedLabel(style, enumDisplayName(style)); }
SelectOption<BufferType> bufferTypeOption(BufferType type) { return fixedLabel(type, bufferTypeLabel(type)); }
SelectOption<Currency> currencyOption(Currency currency) { return fixedLabel(currency, currencyLabel(currency)); }
SelectOption<ConnectionType> connectionTypeOption(ConnectionType type) { return fixedLabel(type, connectionTypeLabel(type)); }
SelectOption<RegisterType> registerTypeOption(RegisterType type) { return fixedLabel(type, registerTypeLabel(type)); }
SelectOption<ParityType> parityTypeOption(ParityType type) { return fixedLabel(type, parityTypeLabel(type)); }
SelectOption<SwapType> swapTypeOption(SwapType type) { return fixedLabel(type, swapTypeLabel(type)); }
// From here to settingPermissionOption the address of the label function is passed instead of its
// result, which leaves the choice of language to the moment the label is shown.
SelectOption<ModelType> modelTypeOption(ModelType type) { return localLabel(type, &modelTypeLabel); }
SelectOption<MonitorType> monitorTypeOption(MonitorType type) { return localLabel(type, &monitorTypeLabel); }
SelectOption<PriceTimeMode> priceTimeModeOption(PriceTimeMode mode) { return localLabel(mode, &priceTimeModeLabel); }
SelectOption<ReportDataType> reportDataTypeOption(ReportDataType type) { return localLabel(type, &reportDataTypeLabel); }
SelectOption<ReportType> reportTypeOption(ReportType type) { return localLabel(type, &reportTypeLabel); }
SelectOption<AlarmUsageMode> alarmUsageModeOption(AlarmUsageMode mode) { return localLabel(mode, &alarmUsageModeLabel); }
SelectOption<SettingPermission> settingPermissionOption(SettingPermission permission) {
    return localLabel(permission, &settingPermissionLabel);
}

// Stores the device together with the label it has now. After a rename the option keeps the old
// text until it is built again.
SelectOption<Device> deviceOption(const Device& device) { return fixedLabel(device, device.label()); }
SelectOption<DeviceModel> deviceModelOption(const DeviceModel& model) { return fixedLabel(model, model.name); }
SelectOption<TcpSettings> tcpSettingsOption(const TcpSettings& settings) { return fixedLabel(settings, settings.label()); }
SelectOption<SerialSettings> serialSettingsOption(const SerialSettings& settings) {
    return fixedLabel(settings, serialSettingsLabel(settings));
}

SelectOption<Register> registerOption(const Register& reg) {
    // The register is passed back in by localLabel, so the lambda captures nothing. The captions
    // follow the language, while the address, the length and the register type text do not.
    return localLabel(reg, [](const Register& r, const KVLocalizations& language) {
        return localText(language, QStringLiteral("地址"), QStringLiteral("Địa chỉ"), QStringLiteral("Address")) +
               QStringLiteral(": ") + r.address + QStringLiteral(" | ") +
               localText(language, QStringLiteral("Length"), QStringLiteral("Chiều dài"), QStringLiteral("Length")) +
               QStringLiteral(": ") + QString::number(r.length) + QStringLiteral(" | ") +
               localText(language, QStringLiteral("類型"), QStringLiteral("Loại"), QStringLiteral("Type")) +
               QStringLiteral(": ") + registerTypeLabel(r.type) + u' ';
    });
}

SelectOption<ParamItem> paramItemOption(const ParamItem& item, const QList<Device>& devices) {
    // The callback captures copies of the item and the device list, so it may outlive the caller's
    // data. It also means the label reflects the devices known when the option was made; rebuild
    // the options after the device list changes.
    return SelectOption<ParamItem>{item, [item, devices](const KVLocalizations& language) {
                                       return itemLabel(item, devices, kMonitoring.in(language), QStringLiteral(" |  "),
                                                        language);
                                   }};
}

SelectOption<BinaryControlItem> binaryControlOption(const BinaryControlItem& item, const QList<Device>& devices) {
    // Works as for monitored parameters, with the kind text taken from controlTypeLabel. The
    // lookup runs on each call, against the captured list.
    return SelectOption<BinaryControlItem>{item, [item, devices](const KVLocalizations& language) {
                                               return itemLabel(item, devices,
                                                                controlTypeLabel(ControlType::binary, language),
                                                                QStringLiteral(" |  "), language);
                                           }};
}

SelectOption<ValueControlItem> valueControlOption(const ValueControlItem& item, const QList<Device>& devices) {
    // The list is captured by value here too; QList shares its data between copies, so many
    // options made from one list do not each duplicate the devices.
    return SelectOption<ValueControlItem>{item, [item, devices](const KVLocalizations& language) {
                                              return itemLabel(item, devices,
                                                               controlTypeLabel(ControlType::value, language),
                                                               QStringLiteral(" | "), language);
                                          }};
}

SelectOption<PriceExpression> priceExpressionOption(const PriceExpression& expression) {
    return localLabel(expression, [](const PriceExpression& e, const KVLocalizations& language) {
        // A price of 0 counts as a price and is shown; only an absent one leaves the bare
        // expression.
        if (!e.price) return e.expression;
        return localText(language, QStringLiteral("價格"), QStringLiteral("Giá"), QStringLiteral("Price")) +
               QStringLiteral(": ") + formatNumber(*e.price) + QStringLiteral(" | ") + e.expression;
    });
}

// A range with neither limit set yields an option with an empty label.
SelectOption<LevelRange> levelRangeOption(const LevelRange& range) { return localLabel(range, &levelRangeLabel); }
OptionTextStyle applyTextStyleSetting(const OptionTextStyle& base, const TextStyleSetting& setting) {
    // Starts from the base so that each part the setting leaves out is inherited. A base of size
    // 12 and weight 400 with a setting of bold alone gives size 12 and weight 700.
    OptionTextStyle applied = base;
    if (setting.fontSize) applied.size = *setting.fontSize;
    if (setting.fontWeight) {
        // There is no default case: a value that matches no case leaves the base weight in place.
        switch (*setting.fontWeight) {
        case FontWeightEnum::normal: applied.weight = 400; break;
        case FontWeightEnum::medium: applied.weight = 500; break;
        case FontWeightEnum::bold: applied.weight = 700; break;
        }
    }
    // A style that is set overrides in both directions, so anything other than italic turns off an
    // italic base.
    if (setting.fontStyle) applied.italic = *setting.fontStyle == FontStyle::italic;
    // The stored number is read as 32-bit ARGB: 4294901760 is 0xFFFF0000, opaque red. fromRgba
    // keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    if (setting.color) applied.color = QColor::fromRgba(QRgb(quint32(*setting.color)));
    return applied;
}

SelectOption<TextStyleSetting> textStyleOption(const TextStyleSetting& style, const OptionTextStyle& base) {
    SelectOption<TextStyleSetting> option = localLabel(style, &textStyleLabel);
    option.textStyle = applyTextStyleSetting(base, style);
    // The untouched base is kept beside the merged style. Applying an edited setting to the merged
    // style instead would let parts survive that the setting no longer holds.
    option.baseTextStyle = base;
    return option;
}

SelectOption<qint64> observationPeriodOption(qint64 seconds) {
    // The value stays in seconds and only the label is in words, so 5400 is shown as "1 hour 30
    // minutes".
    return localLabel(seconds, [](qint64 s, const KVLocalizations& language) { return formatDuration(s, language); });
}

SelectOption<qint64> timeoutOption(qint64 seconds) {
    return localLabel(seconds, [](qint64 s, const KVLocalizations& language) {
        return QString::number(s) + u' ' + localText(language, QStringLiteral("秒"), QStringLiteral("giây"), QStringLiteral("seconds"));
    });
}

// Value and label both stay in milliseconds with no conversion to larger units: 1500 is shown as
// "1500 millisecond".
SelectOption<qint64> delayScanIntervalOption(qint64 milliseconds) {
    return localLabel(milliseconds, [](qint64 ms, const KVLocalizations& language) {
        return QString::number(ms) + u' ' +
               localText(language, QStringLiteral("毫秒"), QStringLiteral("mili giây"), QStringLiteral("millisecond"));
    });
}

// These three share the observation period's wording, so a change to that label changes them as
// well.
SelectOption<qint64> readIntervalOption(qint64 seconds) { return observationPeriodOption(seconds); }
SelectOption<qint64> storeIntervalOption(qint64 seconds) { return observationPeriodOption(seconds); }
SelectOption<qint64> accuracyOption(qint64 seconds) { return observationPeriodOption(seconds); }
