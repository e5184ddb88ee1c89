#pragma once
// The configuration file: the optional user file "config.json" of the data folder, read once at
// start-up and never written, over the application's own default file "assets/config.json".
// Service addresses fall back to the built-in AppDefaults; every other choice falls back, key by
// key, to the default file.

#include "core/app/JsonFwd.h"
#include "core/app/LocalFileProblem.h"
#include "core/app/OptionalJson.h"
#include "core/model/Enums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// A configuration file that cannot be used, or a choice that neither file sets.
class AppConfigError : public std::runtime_error {
public:
    explicit AppConfigError(const std::string& message, LocalFileFault fault = LocalFileFault::wrongContent, QString key = {})
        : std::runtime_error(message), fault(fault), key(std::move(key)) {}
    // What is wrong with the file, for the welcome page; the key it concerns, if one.
    LocalFileFault fault;
    QString key;
};

// Built-in connection defaults; one per process, created by the application's entry.
class AppDefaults {
public:
    static constexpr const char* kHost = "127.0.0.1";
    static constexpr int kMainServicePort = 8427;
    static constexpr int kMainServiceWsPort = 8428;
    static constexpr int kGatewayPort = 9097;
    static constexpr int kGatewayWsPort = 9098;

    QString mainServiceHost() const { return QString::fromLatin1(kHost); }
    QString gatewayHost() const { return QString::fromLatin1(kHost); }
    int mainServicePort() const { return kMainServicePort; }
    int mainServiceWsPort() const { return kMainServiceWsPort; }
    int gatewayPort() const { return kGatewayPort; }
    int gatewayWsPort() const { return kGatewayWsPort; }
};

// Dashboard board sizes offered by the board editor, in grid units.
struct BoardSizeOptions {
    QList<double> width;
    QList<double> height;

    static BoardSizeOptions fromJson(const Json& j);
    bool operator==(const BoardSizeOptions&) const = default;
};

// The time-axis format of a chart for one time-range preset or comparison: "type" is the
// preset's or comparison's value name, "format" the date pattern of the axis labels, "mode" the
// aggregation of the loaded history (none: raw values), "intervalType" the axis interval.
struct ChartFormat {
    QString type;
    QString format;
    std::optional<TimeMode> mode;
    IntervalType intervalType = IntervalType::auto_;

    static ChartFormat fromJson(const Json& j);
    Json toJson() const;
    // True when the format is for that option and, for a consumption chart, has a mode.
    bool matches(const QString& optionName, MonitorType monitorType) const;
    bool operator==(const ChartFormat&) const = default;
};

// The contents of one configuration file. Absent or null keys are none. Lists "kept as is" hold
// their JSON elements unconverted: a wrong element fails only when the list is looked up.
struct AppConfig {
    std::optional<QString> serviceIp;
    std::optional<int> servicePort;
    std::optional<int> serviceWsPort;
    std::optional<QString> gatewayIp;
    std::optional<int> gatewayPort;
    std::optional<int> gatewayWsPort;

    OptionalJson alarmObservationPeriod;
    OptionalJson storeInterval;
    OptionalJson readInterval;
    OptionalJson readTimeout;
    OptionalJson delayScanInterval;
    OptionalJson reportTimeAccuracy;
    OptionalJson unit;
    OptionalJson symbol;
    std::optional<QList<quint32>> color;    // 32-bit ARGB
    std::optional<QList<quint32>> bgColor;  // 32-bit ARGB
    std::optional<QList<double>> fontSize;
    std::optional<QList<double>> borderRadius;
    std::optional<QList<double>> borderWidth;
    OptionalJson fractionDigit;

    BoardSizeOptions textBoardSize;
    BoardSizeOptions lineBoardSize;
    BoardSizeOptions columnBoardSize;

    std::optional<QList<ChartFormat>> lineChartConfig;
    std::optional<QList<ChartFormat>> lineChartConsumptionConfig;
    std::optional<QList<ChartFormat>> columnChartConfig;
    std::optional<QList<ChartFormat>> columnChartCompareConfig;

    std::optional<QString> dateFormat;
    std::optional<QString> shortTimeFormat;
    std::optional<QString> shortWeekFormat;
    std::optional<QString> dateTimeFormat;

    // Throws AppConfigError naming the offending key when the object is not a valid file.
    static AppConfig fromJson(const Json& j);
};

// A colour text of the configuration file: decimal, or hexadecimal after "0x" (lower-case x).
// The value is the colour's 32-bit ARGB; throws AppConfigError for any other text.
quint32 parseConfigColor(const QString& text);

// The user configuration (none when the file is missing or invalid) over the default one.
class AppConfigHolder {
public:
    AppConfigHolder(std::optional<AppConfig> user, AppConfig defaults, std::optional<LocalFileProblem> userFileProblem = std::nullopt)
        : m_user(std::move(user)), m_default(std::move(defaults)), m_userFileProblem(std::move(userFileProblem)) {}

    const std::optional<AppConfig>& user() const { return m_user; }
    const AppConfig& defaults() const { return m_default; }
    // What kept the user's file from being used (it is there but damaged, incomplete, too
    // large or unreadable); none when it was used or is absent.
    const std::optional<LocalFileProblem>& userFileProblem() const { return m_userFileProblem; }

    // Addresses: the user file's value, else the built-in default. The default file's address
    // keys are never used.
    QString mainServiceHost(const AppDefaults& builtIn) const;
    QString gatewayHost(const AppDefaults& builtIn) const;
    int mainServicePort(const AppDefaults& builtIn) const;
    int gatewayPort(const AppDefaults& builtIn) const;
    int mainServiceWsPort(const AppDefaults& builtIn) const;
    int gatewayWsPort(const AppDefaults& builtIn) const;
    // "http://" + host + ":" + port + "/api/app"
    QString mainServiceBaseUrl(const AppDefaults& builtIn) const;
    QString gatewayBaseUrl(const AppDefaults& builtIn) const;

    // Choices: the user file's value when it sets the key, else the default file's; throws
    // AppConfigError when neither sets it or an element has the wrong type.
    QList<int> alarmObservationPeriod() const;
    QList<int> storeInterval() const;
    QList<int> readInterval() const;
    QList<int> readTimeout() const;
    QList<int> delayScanInterval() const;
    QList<int> reportTimeAccuracy() const;
    QList<int> fractionDigit() const;
    QStringList unit() const;
    QStringList symbol() const;
    QList<quint32> color() const;
    QList<quint32> bgColor() const;
    QList<double> fontSize() const;
    QList<double> borderRadius() const;
    QList<double> borderWidth() const;
    BoardSizeOptions textBoardSize() const;
    BoardSizeOptions lineBoardSize() const;
    BoardSizeOptions columnBoardSize() const;
    QList<ChartFormat> lineChartConfig() const;
    QList<ChartFormat> lineChartConsumptionConfig() const;
    QList<ChartFormat> columnChartConfig() const;
    QList<ChartFormat> columnChartCompareConfig() const;
    QString dateFormat() const;
    QString shortTimeFormat() const;
    QString shortWeekFormat() const;
    QString dateTimeFormat() const;

    // The chart format of a time-range preset or comparison (its value name) for a board of
    // that monitor type: the first match in the user list, else in the default list. A
    // consumption line chart looks in "lineChartConsumptionConfig" first, then in
    // "lineChartConfig". Throws AppConfigError when nothing matches.
    ChartFormat lineChartFormatFor(AllFilterEnum preset, MonitorType monitorType) const;
    ChartFormat columnChartFormatFor(AllFilterEnum preset, MonitorType monitorType) const;
    ChartFormat columnCompareFormatFor(CompareFilter comparison, MonitorType monitorType) const;

private:
    // The user file's value of the member when it sets the key, else the default file's.
    template <typename Held>
    auto choice(Held AppConfig::*member, const char* key) const
        -> std::remove_cvref_t<decltype(*std::declval<const Held&>())>;

    std::optional<AppConfig> m_user;
    AppConfig m_default;
    std::optional<LocalFileProblem> m_userFileProblem;
};

// The range presets the chart boards offer and the comparisons of the column boards, in the
// order they are offered.
QList<AllFilterEnum> chartRangePresets();
QList<CompareFilter> chartComparisons();

// What the configuration lacks for the chart boards, one text per missing format: for every
// chart range preset a line format (value; consumption: with a time mode) and a column format
// with a time mode, for every comparison a column format with a time mode, each for a value
// and a consumption board. Empty when nothing is missing.
QStringList missingChartFormats(const AppConfigHolder& config);

// A user configuration file larger than this is refused unread (the shipped defaults are 8 KB).
inline constexpr qint64 kMaxUserConfigBytes = 4 * 1024 * 1024;

// Reads the user file at the path (a missing, oversized or invalid one is logged and ignored) and
// the default asset (whose failure is thrown: start-up cannot go on without it).
QCoro::Task<AppConfigHolder> loadAppConfigs(QString userFilePath);
// The same, synchronously.
AppConfigHolder loadAppConfigsNow(const QString& userFilePath);
// The default asset alone; throws when it is missing or invalid.
AppConfig loadDefaultAppConfig();

// Service addresses from the configuration file, else the built-in defaults (global holder).
QString mainServiceHost();
QString gatewayHost();
QString mainServiceBaseUrl();
QString gatewayBaseUrl();
int mainServiceWsPort();
int gatewayWsPort();

// A choice list of the configuration (global holder), read with a list member of the holder:
// empty when no configuration is loaded, or when neither file gives the list (the failure then
// goes to the log as "configuration list <key>: <failure>"). For the editors' choices.
bool readConfiguredList(const char* key, const std::function<void(const AppConfigHolder&)>& read);
template <typename T>
QList<T> configuredList(const char* key, QList<T> (AppConfigHolder::*list)() const) {
    QList<T> values;
    readConfiguredList(key, [&](const AppConfigHolder& holder) { values = (holder.*list)(); });
    return values;
}
// The same for a list of whole numbers, as the fields of 64-bit numbers take them.
QList<qint64> configuredNumbers(const char* key, QList<int> (AppConfigHolder::*list)() const);

// The date-time in the configured "dateFormat" / "dateTimeFormat" pattern (global holder).
QString formatDate(const QDateTime& dateTime);
QString formatDateTime(const QDateTime& dateTime);
