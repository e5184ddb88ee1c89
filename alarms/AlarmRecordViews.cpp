/*
 * Turns alarms and alarm rules into cards and the texts on them. Each view looks up the device and
 * rule in the configuration repository once, while it is built, and hands the card a function from
 * language to lines. cardLineLabels binds one label to each line, so a language change redraws the
 * texts without a new lookup, while a changed configuration shows only on a newly built card.
 * Range and usage rows share paramRow for level, digits and title; range and usage rule cards
 * share ruleCardLines. The period helpers read a usage rule's expression afresh on each call.
 */
#include "alarms/AlarmRecordViews.h"

#include "alarms/AlarmLevels.h"
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "core/model/Options.h"
#include "core/model/PeriodExpression.h"
#include "core/model/RecordText.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QVBoxLayout>

namespace {

QString tDevice(const KVLocalizations& l) { return localText(l, "設備", "Thiết bị", "Device"); }
QString tTime(const KVLocalizations& l) { return localText(l, "時間", "Thời gian", "Time"); }
QString tValue(const KVLocalizations& l) { return localText(l, "值", "Giá trị", "Value"); }
QString tUsage(const KVLocalizations& l) { return localText(l, "使用", "Sử dụng", "Usage"); }
QString tParameter(const KVLocalizations& l) { return localText(l, "參數", "Tham số", "Parameter"); }
QString tFractionDigits(const KVLocalizations& l) { return localText(l, "小數位數", "Chữ số thập phân", "Fraction digits"); }
QString tType(const KVLocalizations& l) { return localText(l, "類型", "Loại", "Type"); }
QString tInvalidDevice(const KVLocalizations& l) { return localText(l, "無效設備", "Thiết bị không hợp lệ", "Invalid device"); }
QString tNotSet(const KVLocalizations& l) { return localText(l, "未設置", "Chưa đặt", "Not set"); }

QString deviceNameOr(const std::optional<Device>& device, const QString& fallback) {
    return device ? device->name : fallback;
}

// The first time an alarm id turns up without a level in a run, its record is logged.
void logLevelless(const char* view, const QString& key, const Json& record) {
    // Lives as long as the program and is shared by the range and usage rows, so rebuilding a list
    // does not repeat the entry. The key alone decides: one logged by one view stays silent in the
    // other.
    static QSet<QString> logged;
    if (logged.contains(key)) return;
    logged.insert(key);
    writeLog(QString::fromLatin1(view) + recordText(record) + QStringLiteral(" level is null"));
}

// Two digits when the rule sets none or when no rule was found. The rule card shows "Not set" in
// that case, while the alarm rows still format with two.
int digitsOf(const std::optional<qint64>& fractionDigits) {
    return fractionDigits ? static_cast<int>(*fractionDigits) : 2;
}

// Takes milliseconds since the epoch and shows them in the local time zone; 0 is midnight of 1
// January 1970 in UTC, shifted by the zone's offset.
QString localDateTime(qint64 ms) { return formatDateTime(QDateTime::fromMSecsSinceEpoch(ms)); }

QString fractionDigitsText(const std::optional<qint64>& digits, const KVLocalizations& l) {
    return tFractionDigits(l) + QStringLiteral(": ") + (digits ? QString::number(*digits) : tNotSet(l));
}

// Rule cards list the levels in this fixed order, so the lines of two cards can be compared
// position by position.
constexpr std::array<AlarmLevel, 4> kCardOrder{AlarmLevel::info, AlarmLevel::low, AlarmLevel::mid, AlarmLevel::high};
}  // namespace

// ---- Texts -----------------------------------------------------------------------------------

QDateTime activeAlarmDateTime(const ActiveAlarm& alarm) { return QDateTime::fromMSecsSinceEpoch(activeAlarmTime(alarm)); }

QString formatShortTime(const QDateTime& dateTime) { return formatWithPattern(dateTime, appConfigHolder->shortTimeFormat()); }

QString formatShortWeekTime(const QDateTime& dateTime) {
    return formatWithPattern(dateTime, appConfigHolder->shortWeekFormat());
}

QString levelRangeSummary(const std::optional<LevelRange>& band, const KVLocalizations& language) {
    return band ? levelRangeLabel(*band, language) : tNotSet(language);
}

QString thresholdText(const std::optional<double>& threshold, const KVLocalizations& language) {
    return threshold ? shortestRealText(*threshold) : tNotSet(language);
}

// Empty when the expression cannot be parsed. Both hourly and none count as hourly, so an
// expression that parses without a longer period still gets a type line.
std::optional<AlarmUsageMode> usageModeOf(const UsageAlarmConfig& rule) {
    const auto period = parsePeriodExpression(rule.expression);
    if (!period) return std::nullopt;
    switch (period->kind) {
    case TimeRangeMode::weekly: return AlarmUsageMode::weekly;
    case TimeRangeMode::daily: return AlarmUsageMode::daily;
    case TimeRangeMode::hourly:
    case TimeRangeMode::none: return AlarmUsageMode::hourly;
    }
    return std::nullopt;
}

// Empty in two cases a caller cannot tell apart: the expression does not parse, or the period has
// no current start for this moment.
std::optional<QDateTime> usagePeriodStart(const UsageAlarmConfig& rule, const QDateTime& now) {
    const auto period = parsePeriodExpression(rule.expression);
    return period ? period->currentPeriodStart(now) : std::nullopt;
}

std::optional<QDateTime> usagePeriodEnd(const UsageAlarmConfig& rule, const QDateTime& now) {
    const auto period = parsePeriodExpression(rule.expression);
    return period ? period->currentPeriodEnd(now) : std::nullopt;
}

// No mode gives no text, which leaves the type line off the card. An hourly rule shows its label
// alone, as does one whose start or end is missing. With an HH:mm pattern, a daily period from
// 08:00 to 20:00 adds " 08:00-20:00" to the label; a weekly one uses the week pattern and a spaced
// dash.
std::optional<QString> usagePeriodText(const UsageAlarmConfig& rule, const KVLocalizations& language, const QDateTime& now) {
    const auto mode = usageModeOf(rule);
    if (!mode) return std::nullopt;
    const QString label = alarmUsageModeLabel(*mode, language);
    if (*mode == AlarmUsageMode::hourly) return label;
    const auto start = usagePeriodStart(rule, now);
    const auto end = usagePeriodEnd(rule, now);
    if (!start || !end) return label;
    if (*mode == AlarmUsageMode::daily) return label + u' ' + formatShortTime(*start) + u'-' + formatShortTime(*end);
    return label + u' ' + formatShortWeekTime(*start) + QStringLiteral(" - ") + formatShortWeekTime(*end);
}

// ---- Row views -------------------------------------------------------------------------------

namespace {
// One label a line of the card, each following a language change: the lines are worked out
// again in the new language and each label takes its own (a card's lines are as many in every
// language).
QList<QLabel*> cardLineLabels(const CardLines& lines, QWidget* card) {
    QList<QLabel*> labels;
    // The current language only supplies the number of labels; the texts come from the functions
    // bound below. Lines must therefore not be added or dropped by language: an extra one would
    // have no label, and a missing one would leave its label empty, as value(i) returns an empty
    // string past the end.
    const qsizetype count = lines(currentLanguage()).size();
    for (qsizetype i = 0; i < count; ++i) {
        auto* line = new QLabel(card);
        setLocalText(line, LocalText([lines, i](const KVLocalizations& l) { return lines(l).value(i); }));
        applyTextStyle(line, appThemeOf(card).darkBodyStyle());
        line->setWordWrap(true);
        labels << line;
    }
    return labels;
}
}  // namespace

// Only stores the tap action and the trailing widget. The card stays without a layout until a
// derived constructor calls setContent, which the range and usage rows skip for an alarm without a
// level.
AlarmRowCard::AlarmRowCard(QWidget* trailing, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap)), m_trailing(trailing) {
    setObjectName(QStringLiteral("alarmRowCard"));
    if (m_onTap) setCursor(Qt::PointingHandCursor);
}

// Meant to run once per card: it installs the card's layout, and a widget that already has one
// does not accept a second.
void AlarmRowCard::setContent(const LocalText& title, const QColor& titleColor, const CardLines& lines) {
    const AppTheme& theme = appThemeOf(this);
    // The selector names the card's object name, so the border and background do not spread to the
    // labels inside. Changing that name in the constructor means changing it here too.
    setStyleSheet(QStringLiteral("#alarmRowCard { background: %1; border: 1px solid %2; border-radius: 4px; }")
                      .arg(theme.palette().white().name(), theme.palette().borderGrey().name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(this);
    setLocalText(m_title, title);
    // An invalid colour stands for the default dark text; the connection row passes one because it
    // has no level to colour by.
    applyTextStyle(m_title, theme.styles().bodyLarge.withColor(titleColor.isValid() ? titleColor : theme.palette().darkText()));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(0);
    for (QLabel* line : cardLineLabels(lines, this)) m_lines->addWidget(line);
    column->addLayout(m_lines);
    // The stretch gives the texts all spare width and keeps the trailing widget at the right edge.
    row->addLayout(column, 1);
    if (m_trailing) {
        m_trailing->setParent(this);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

QStringList AlarmRowCard::lines() const {
    QStringList out;
    // Before setContent there is no line layout, as with a row hidden for want of a level, and the
    // list is empty.
    if (!m_lines) return out;
    for (int i = 0; i < m_lines->count(); ++i)
        if (const auto* label = qobject_cast<QLabel*>(m_lines->itemAt(i)->widget())) out << label->text();
    return out;
}

// A tap counts only when the left button is released inside the card, so dragging off it cancels.
// The callback comes last, with no member used after it.
void AlarmRowCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
}

ConnectionAlarmView::ConnectionAlarmView(const ConnectionAlarm& alarm, QWidget* trailing, std::function<void()> onTap,
                                         QWidget* parent)
    : AlarmRowCard(trailing, std::move(onTap), parent) {
    // A device that is gone shows an empty name.
    const QString device = deviceNameOr(findDeviceOfAlarm(*configRepository, alarm), QString());
    // The device name is fixed here because its fallback is the same in every language; the two
    // labels and the formatted time are worked out per language.
    setContent(alarm.message, {}, [device, time = alarm.time](const KVLocalizations& l) {
        return QStringList{tDevice(l) + QStringLiteral(": ") + device, tTime(l) + QStringLiteral(": ") + localDateTime(time)};
    });
}

namespace {
// What a range or usage row shows above its lines; none when the alarm has no level, in which
// case the row stays empty and hidden and the alarm is logged once.
struct ParamRow {
    AlarmLevel level;
    int digits;
    LocalText title;
};
// Shared first step of both rows, called from their constructors. An empty result tells the caller
// to stop, as the row has already been logged and collapsed.
template <typename Alarm, typename Rule>
std::optional<ParamRow> paramRow(AlarmRowCard* row, const char* logName, const Alarm& alarm,
                                 const std::optional<AlarmLevel>& level, const std::optional<Rule>& rule) {
    if (!level) {
        logLevelless(logName, alarm.key(), alarm.toJson());
        // The zero size keeps the row from taking up room even if something shows it again later.
        row->setFixedSize(0, 0);
        row->hide();
        return std::nullopt;
    }
    const std::optional<Device> device = findDeviceOfAlarm(*configRepository, alarm);
    // The title captures the optional device rather than its name, because the fallback for an
    // unknown device has to follow the language.
    const LocalText title([device, param = alarm.param](const KVLocalizations& l) {
        return param + QStringLiteral(" | ") + deviceNameOr(device, tInvalidDevice(l));
    });
    return ParamRow{*level, digitsOf(rule ? rule->fractionDigits : std::nullopt), title};
}
}  // namespace

AlarmRangeView::AlarmRangeView(const RangeAlarm& alarm, QWidget* trailing, std::function<void()> onTap, QWidget* parent)
    : AlarmRowCard(trailing, std::move(onTap), parent) {
    const auto row = paramRow(this, "_AlarmRangeView ", alarm, rangeAlarmLevel(alarm),
                              findRangeConfigOfAlarm(*configRepository, alarm));
    if (!row) return;
    m_shown = true;
    // The value is formatted once, as its text does not depend on the language; the level label,
    // captions and time are produced on each call.
    setContent(row->title, alarmLevelColor(row->level),
               [level = row->level, value = fixedDigitsText(alarm.value, row->digits), time = alarm.time](const KVLocalizations& l) {
                   return QStringList{alarmLevelLabel(level, l), tValue(l) + QStringLiteral(": ") + value,
                                      tTime(l) + QStringLiteral(": ") + localDateTime(time)};
               });
}

AlarmUsageView::AlarmUsageView(const UsageAlarm& alarm, QWidget* trailing, std::function<void()> onTap, QWidget* parent)
    : AlarmRowCard(trailing, std::move(onTap), parent) {
    const auto row = paramRow(this, "_AlarmUsageView ", alarm, usageAlarmLevel(alarm),
                              findUsageConfigOfAlarm(*configRepository, alarm));
    if (!row) return;
    m_shown = true;
    const int digits = row->digits;
    // Usage is the difference of the two readings: from 100.25 to 120.50 it is 20.25. The readings
    // follow on their own lines, each with its time, and all three numbers use the same digits so
    // that they can be checked against each other.
    setContent(row->title, alarmLevelColor(row->level), [level = row->level, digits, alarm](const KVLocalizations& l) {
        const QString sep = QStringLiteral(" | ");
        return QStringList{alarmLevelLabel(level, l),
                           tUsage(l) + QStringLiteral(": ") + fixedDigitsText(alarm.valueTo - alarm.valueFrom, digits),
                           tValue(l) + QStringLiteral(": ") + fixedDigitsText(alarm.valueFrom, digits) + sep + localDateTime(alarm.from),
                           tValue(l) + QStringLiteral(": ") + fixedDigitsText(alarm.valueTo, digits) + sep + localDateTime(alarm.to)};
    });
}

// The usage case is taken without a test, so a new kind of alarm needs its own branch here;
// otherwise std::get would throw for it.
AlarmRowCard* alarmRowView(const ActiveAlarm& alarm, QWidget* trailing, std::function<void()> onTap, QWidget* parent) {
    if (const auto* c = std::get_if<ConnectionAlarm>(&alarm)) return new ConnectionAlarmView(*c, trailing, std::move(onTap), parent);
    if (const auto* r = std::get_if<RangeAlarm>(&alarm)) return new AlarmRangeView(*r, trailing, std::move(onTap), parent);
    return new AlarmUsageView(std::get<UsageAlarm>(alarm), trailing, std::move(onTap), parent);
}

// ---- Rule cards ------------------------------------------------------------------------------

AlarmConfigCard::AlarmConfigCard(const LocalText& title, bool valid, const CardLines& lines, std::function<void()> onEdit,
                                 std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent), m_invalid(!valid) {
    setObjectName(QStringLiteral("alarmConfigCard"));
    const AppTheme& theme = appThemeOf(this);
    setStyleSheet(QStringLiteral("#alarmConfigCard { background: %1; border: 1px solid %2; border-radius: 4px; }")
                      .arg(theme.palette().white().name(), theme.palette().borderGrey().name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    AppButton::Options options;
    // An invalid rule is marked by the colour of its title only; it keeps its lines and can still
    // be edited or deleted.
    options.style = valid ? theme.darkTitleStyle() : theme.styles().title.withColor(theme.palette().danger());
    // The button gets an empty handler when there is no edit action, so a click on the title does
    // nothing instead of calling an empty function.
    m_titleButton = new AppButton(title, onEdit ? std::move(onEdit) : std::function<void()>([] {}), options, this);
    m_titleButton->setObjectName(QStringLiteral("configCardTitle"));
    column->addWidget(m_titleButton, 0, Qt::AlignLeft);
    for (QLabel* line : cardLineLabels(lines, this)) {
        m_lines << line;
        column->addWidget(line);
    }
    row->addLayout(column, 1);
    // Unlike the title, the delete button is left out altogether without an action, and
    // m_deleteButton is then not assigned.
    if (onDelete) {
        m_deleteButton = new IconButton(Glyph::remove, 20, theme.palette().danger(), std::move(onDelete), this);
        m_deleteButton->setObjectName(QStringLiteral("configCardDelete"));
        row->addWidget(m_deleteButton, 0, Qt::AlignTop);
    }
}

QStringList AlarmConfigCard::lines() const {
    QStringList out;
    for (const QLabel* line : m_lines) out << line->text();
    return out;
}

namespace {
QString deviceAndParam(const std::optional<Device>& device, const QString& param, const KVLocalizations& l) {
    return tDevice(l) + QStringLiteral(": ") + deviceNameOr(device, tInvalidDevice(l)) + QStringLiteral(" | ") +
           tParameter(l) + QStringLiteral(": ") + param;
}

// Device and parameter, fraction digits, the type line when given, then one line per level in
// the order info, low, mid, high.
template <typename Rule, typename SettingText>
QStringList ruleCardLines(const Rule& rule, const std::optional<Device>& device, const std::optional<QString>& typeLine,
                          const KVLocalizations& l, SettingText settingText) {
    // A range card has six lines: two here and four levels. A usage card has seven, or six when
    // its expression gives no type line. settingText is the only part that differs per level line:
    // a band for range rules, a threshold for usage rules.
    QStringList lines{deviceAndParam(device, rule.param, l), fractionDigitsText(rule.fractionDigits, l)};
    if (typeLine) lines << tType(l) + QStringLiteral(": ") + *typeLine;
    for (const AlarmLevel level : kCardOrder)
        lines << alarmLevelLabel(level, l) + QStringLiteral(": ") + settingText(levelSetting(rule, level), l);
    return lines;
}

// The rule and the device are copied into the function, since the labels call it long after the
// constructor's reference has ended.
CardLines rangeCardLines(const RangeAlarmConfig& rule) {
    return [rule, device = findDeviceOfRangeConfig(*configRepository, rule)](const KVLocalizations& l) {
        return ruleCardLines(rule, device, std::nullopt, l, &levelRangeSummary);
    };
}

// The period text is worked out inside the function, so its times are those of the period current
// when the text is made, not when the card was built.
CardLines usageCardLines(const UsageAlarmConfig& rule) {
    return [rule, device = findDeviceOfUsageConfig(*configRepository, rule)](const KVLocalizations& l) {
        return ruleCardLines(rule, device, usagePeriodText(rule, l), l, &thresholdText);
    };
}
}  // namespace

// Validity is checked once, during construction, so a title colour changes only when the card is
// built anew.
RangeAlarmConfigCard::RangeAlarmConfigCard(const RangeAlarmConfig& rule, std::function<void()> onEdit,
                                           std::function<void()> onDelete, QWidget* parent)
    : AlarmConfigCard(LocalText("範圍警報", "Báo động phạm vi", "Range Alarm"),
                      isRangeConfigValid(*configRepository, rule), rangeCardLines(rule),
                      std::move(onEdit), std::move(onDelete), parent) {}

UsageAlarmConfigCard::UsageAlarmConfigCard(const UsageAlarmConfig& rule, std::function<void()> onEdit,
                                           std::function<void()> onDelete, QWidget* parent)
    : AlarmConfigCard(LocalText("使用警報", "Báo động sử dụng", "Usage Alarm"),
                      isUsageConfigValid(*configRepository, rule), usageCardLines(rule),
                      std::move(onEdit), std::move(onDelete), parent) {}
