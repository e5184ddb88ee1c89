/*
 * Holds the rules by which the alarm editors turn entered values into a rule or refuse them. An
 * init function copies a stored rule or band into a form, the editors change the form's fields,
 * and toConfig or toLevelRange gives a result only if the checks pass. Both rule forms share
 * formOf and ruleOf for their common fields and isStrictlyDescending for their levels. Nothing is
 * kept outside the form objects.
 */
#include "alarms/AlarmEditorForms.h"

#include "alarms/AlarmLevels.h"
#include "alarms/AlarmRecordViews.h"
#include "core/model/PeriodExpression.h"
#include "core/model/RecordIds.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

// Compares each present value with the last present one, across gaps: {10, none, 8} passes through
// 10 and 8, while {10, none, 8, 8} fails at the second 8.
bool isStrictlyDescending(const QList<std::optional<double>>& values) {
    std::optional<double> previous;
    for (const std::optional<double>& value : values) {
        if (!value) continue;
        // Needed for the first present value, which is compared with nothing: without this test a
        // lone not-a-number would pass as ordered.
        if (std::isnan(*value)) return false;
        if (previous && !(*value < *previous)) return false;
        previous = value;
    }
    // Still empty when no value was present, which makes a rule without levels count as out of
    // order.
    return previous.has_value();
}

// The four bands share one type and come as high, info, low, mid, so a swapped pair still
// compiles. High 0 to 100 around mid 10 to 90 reads 100, 90, 10, 0 and passes; with mid's max at
// 100 the two equal bounds fail. Half-open bands are compared too: high with only max 50 and info
// with only min 60 fail as 50, 60.
bool rangeLevelsInOrder(const std::optional<LevelRange>& high, const std::optional<LevelRange>& info,
                        const std::optional<LevelRange>& low, const std::optional<LevelRange>& mid) {
    const auto maxOf = [](const std::optional<LevelRange>& band) { return band ? band->max : std::nullopt; };
    const auto minOf = [](const std::optional<LevelRange>& band) { return band ? band->min : std::nullopt; };
    return isStrictlyDescending({maxOf(high), maxOf(mid), maxOf(low), maxOf(info), minOf(info), minOf(low),
                                 minOf(mid), minOf(high)});
}

bool usageThresholdsInOrder(std::optional<double> high, std::optional<double> info, std::optional<double> low,
                            std::optional<double> mid) {
    // The arguments arrive in another order than they are compared in. High 100 and low 40 pass
    // with the others unset.
    return isStrictlyDescending({high, mid, low, info});
}

LocalText alarmLevelsErrorText(bool anyLevelSet) {
    if (!anyLevelSet)
        return LocalText(QStringLiteral("請填寫至少一個警報級別"), QStringLiteral("Vui lòng điền ít nhất một mức báo động"),
                         QStringLiteral("Please fill in at least one alarm level"));
    return LocalText(QStringLiteral("警報級別衝突"), QStringLiteral("Xung đột mức báo động"),
                     QStringLiteral("Alarm level conflict"));
}

LocalText levelRangeErrorText() {
    return LocalText(QStringLiteral("請填寫至少一個最小值或最大值"),
                     QStringLiteral("Vui lòng điền ít nhất một trong các giá trị tối thiểu hoặc tối đa"),
                     QStringLiteral("Please fill in at least one of min value or max value"));
}

std::optional<double> readTypedDecimal(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    // The C locale reads "." as the decimal point whatever the user's language is.
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// With a device chosen only its parameters are offered, otherwise those of all devices, each name
// once.
QStringList AlarmChoiceForm::paramChoices() const {
    QStringList names;
    for (const Device& d : devices) {
        if (deviceId && d.deviceId != *deviceId) continue;
        for (const QString& name : itemDeviceParams(d))
            if (!names.contains(name)) names << name;
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// The fields a range and a usage-limit rule share, from the rule into the form; a fresh id
// without a rule.
template <typename Form, typename Rule>
Form formOf(const std::optional<Rule>& rule, QList<Device> devices) {
    Form form;
    // Set before the early return, so a new rule's form also has devices to choose from.
    form.devices = std::move(devices);
    if (!rule) {
        form.id = randomUuid();
        return form;
    }
    form.id = rule->id;
    form.deviceId = rule->deviceId;
    form.param = rule->param;
    form.fractionDigits = rule->fractionDigits;
    for (AlarmLevel level : enumValues<AlarmLevel>()) levelSetting(form, level) = levelSetting(*rule, level);
    return form;
}

// The same fields from a checked form into a rule.
template <typename Rule, typename Form>
Rule ruleOf(const Form& form) {
    Rule rule;
    // The form's id is carried over, so an edited rule keeps its identity.
    rule.id = form.id;
    // The device and parameter are dereferenced untested here, so a caller must have checked
    // deviceValid and paramValid first.
    rule.deviceId = *form.deviceId;
    rule.param = *form.param;
    rule.fractionDigits = form.fractionDigits;
    for (AlarmLevel level : enumValues<AlarmLevel>()) levelSetting(rule, level) = levelSetting(form, level);
    return rule;
}
}  // namespace

// ---- range rule ----------------------------------------------------------------------------

RangeAlarmForm RangeAlarmForm::init(const std::optional<RangeAlarmConfig>& config, QList<Device> devices) {
    return formOf<RangeAlarmForm>(config, std::move(devices));
}

std::optional<RangeAlarmConfig> RangeAlarmForm::toConfig() const {
    // levelsInOrder is also false when no bound is set, so a rule without levels is refused here
    // as well.
    if (!deviceValid() || !paramValid() || !levelsInOrder()) return std::nullopt;
    return ruleOf<RangeAlarmConfig>(*this);
}

LevelRangeForm LevelRangeForm::init(const std::optional<LevelRange>& band) {
    if (!band) return {};
    return {band->min, band->max};
}

std::optional<LevelRange> LevelRangeForm::toLevelRange() const {
    if (!min && !max) return std::nullopt;
    // One bound alone is enough: min 5 gives a band open upwards. Min 5 with max 5 gives none, as
    // the two must differ.
    if (min && max && !(*min < *max)) return std::nullopt;
    return LevelRange{min, max};
}

// ---- usage-limit rule ----------------------------------------------------------------------

UsageAlarmForm UsageAlarmForm::init(const std::optional<UsageAlarmConfig>& config, QList<Device> devices,
                                    const QDateTime& now) {
    UsageAlarmForm form = formOf<UsageAlarmForm>(config, std::move(devices));
    // A new form leaves here without a mode, and toConfig refuses it until one is picked.
    if (!config) return form;
    form.mode = usageModeOf(*config);
    form.from = usagePeriodStart(*config, now);
    form.to = usagePeriodEnd(*config, now);
    return form;
}

std::optional<QString> UsageAlarmForm::periodText() const {
    if (!mode) return std::nullopt;
    switch (*mode) {
    case AlarmUsageMode::hourly: return formatPeriodExpression(from, TimeRangeMode::hourly, to);
    case AlarmUsageMode::daily: return formatPeriodExpression(from, TimeRangeMode::daily, to);
    // Weekly leaves the switch for the return below, so the function has a result on every path.
    case AlarmUsageMode::weekly: break;
    }
    return formatPeriodExpression(from, TimeRangeMode::weekly, to);
}

std::optional<UsageAlarmConfig> UsageAlarmForm::toConfig() const {
    // The mode needs its own test because fromValid and toValid both answer true while none is
    // set.
    if (!deviceValid() || !paramValid() || !mode || !fromValid() || !toValid() || !thresholdsInOrder())
        return std::nullopt;
    const std::optional<QString> expression = periodText();
    if (!expression) return std::nullopt;
    UsageAlarmConfig config = ruleOf<UsageAlarmConfig>(*this);
    config.expression = *expression;
    return config;
}
