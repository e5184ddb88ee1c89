#include "core/model/ValueRecords.h"

#include "core/model/JsonReadValue.h"

#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace {
int partCount(TimeMode mode) {
    switch (mode) {
    case TimeMode::month: return 2;
    case TimeMode::day: return 3;
    case TimeMode::hour: return 4;
    default: return 5;
    }
}

int minuteStep(TimeMode mode) {
    switch (mode) {
    case TimeMode::quarter: return 15;
    case TimeMode::fiveMin: return 5;
    case TimeMode::tenMin: return 10;
    case TimeMode::halfHour: return 30;
    default: return 0;
    }
}

template <typename Map, typename ToJson>
Json paramMapJson(const Map& map, ToJson toJson) {
    Json j = Json::object();
    for (const auto& [name, value] : map) j[name.text().toStdString()] = toJson(value);
    return j;
}

struct QStringHash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
};

// The interned names; entries never move or leave, so their addresses are the names.
class NameTable {
public:
    const QString* intern(QStringView text) {
        const QMutexLocker lock(&m_mutex);
        const QString key = text.toString();
        if (const auto found = m_names.find(key); found != m_names.end()) return &*found;
        if (qsizetype(m_names.size()) >= ParamName::kMaxNames)
            throw std::length_error("More than " + std::to_string(ParamName::kMaxNames) + " distinct parameter names");
        return &*m_names.insert(key).first;
    }
    const QString* empty() {
        static const QString* const none = intern(QStringView());
        return none;
    }

private:
    QMutex m_mutex;
    std::unordered_set<QString, QStringHash> m_names;
};

NameTable& nameTable() {
    static NameTable* table = new NameTable;  // lives until the process ends, as the names do
    return *table;
}
}  // namespace

ParamName::ParamName() : m_text(nameTable().empty()) {}
ParamName::ParamName(const QString& text) : m_text(nameTable().intern(text)) {}
ParamName::ParamName(QStringView text) : m_text(nameTable().intern(text)) {}
ParamName ParamName::fromUtf8(std::string_view utf8) {
    return ParamName(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

QDateTime localDateTime(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) return {};
    const QDateTime direct(date, time, Qt::LocalTime);
    if (direct.isValid()) return direct;
    return date.startOfDay().addMSecs(time.msecsSinceStartOfDay());
}

qint64 packTimeKey(const QDateTime& t, TimeMode mode) {
    const QDateTime local = t.toLocalTime();
    const QDate d = local.date();
    const QTime time = local.time();
    const int parts = partCount(mode);
    qint64 key = d.year();
    if (parts >= 2) key = key * 100 + d.month();
    if (parts >= 3) key = key * 100 + d.day();
    if (parts >= 4) key = key * 100 + time.hour();
    if (parts >= 5) {
        const int step = minuteStep(mode);
        key = key * 100 + (time.minute() / step) * step;
    }
    return key;
}

std::optional<std::pair<QDate, QTime>> timeKeyWallClock(qint64 key, TimeMode mode) {
    if (key <= 0) return std::nullopt;
    const int parts = partCount(mode);
    QVarLengthArray<qint64, 5> taken;  // right to left (on the stack: this runs once per exported step)
    while (key > 0 && taken.size() < parts) {
        if (taken.size() == parts - 1) {
            taken.append(key);
            key = 0;
        } else {
            taken.append(key % 100);
            key /= 100;
        }
    }
    // Leftmost first: year, month, day, hour, minute.
    std::reverse(taken.begin(), taken.end());
    const auto part = [&](int i, qint64 missing) { return i < taken.size() ? taken[i] : missing; };
    const qint64 year = part(0, 0);
    if (year > 9999) return std::nullopt;
    const QDate date(int(year), int(part(1, 1)), int(part(2, 1)));
    const QTime time(int(part(3, 0)), int(part(4, 0)));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return std::make_pair(date, time);
}

std::optional<QDateTime> timeKeyToDateTime(qint64 key, TimeMode mode) {
    const std::optional<std::pair<QDate, QTime>> wall = timeKeyWallClock(key, mode);
    if (!wall) return std::nullopt;
    const QDateTime result = localDateTime(wall->first, wall->second);
    if (!result.isValid()) return std::nullopt;
    return result;
}

qint64 minuteTimeKey(qint64 key, TimeMode mode) {
    for (int part = partCount(mode); part < 5; ++part) key = key * 100 + (part <= 2 ? 1 : 0);  // parts 1, 2: month, day
    return key;
}

QDateTime startOfStep(const QDateTime& t, TimeMode mode) {
    // Every step of a valid date-time unpacks again.
    return timeKeyToDateTime(packTimeKey(t, mode), mode).value_or(t);
}

ValuePoint ValuePoint::fromJson(const Json& j) {
    requireObject(j, "ValuePoint");
    return ValuePoint{readInt(j, "time"), readDouble(j, "value")};
}

Json ValuePoint::toJson() const {
    Json j = Json::object();
    j["time"] = time;
    j["value"] = value;
    return j;
}

ParamAggregate ParamAggregate::fromJson(const Json& j) {
    requireObject(j, "ParamAggregate");
    return ParamAggregate{ValuePoint::fromJson(readObject(j, "beginData")), ValuePoint::fromJson(readObject(j, "endData")),
                          ValuePoint::fromJson(readObject(j, "minData")), ValuePoint::fromJson(readObject(j, "maxData")),
                          readDouble(j, "avg")};
}

Json ParamAggregate::toJson() const {
    Json j = Json::object();
    j["beginData"] = beginData.toJson();
    j["endData"] = endData.toJson();
    j["minData"] = minData.toJson();
    j["maxData"] = maxData.toJson();
    j["avg"] = avg;
    return j;
}

LiveValueRecord LiveValueRecord::fromJson(const Json& j) {
    requireObject(j, "LiveValueRecord");
    LiveValueRecord r;
    r.time = readInt(j, "time");
    r.deviceId = readInt(j, "deviceId");
    const Json& data = readObject(j, "data");
    for (auto it = data.begin(); it != data.end(); ++it)
        r.data.append({ParamName::fromUtf8(it.key()), jsonread::toDouble(it.value(), it.key())});
    return r;
}

Json LiveValueRecord::toJson() const {
    Json j = Json::object();
    j["time"] = time;
    j["deviceId"] = deviceId;
    j["data"] = paramMapJson(data, [](double v) { return Json(v); });
    return j;
}

std::optional<double> LiveValueRecord::valueOf(const QString& param) const {
    for (const auto& [name, value] : data)
        if (name == param) return value;
    return std::nullopt;
}

std::optional<double> LiveValueRecord::valueOf(const ParamName& param) const {
    for (const auto& [name, value] : data)
        if (name == param) return value;
    return std::nullopt;
}

QString LiveValueRecord::key() const { return QString::number(deviceId) + u'-' + QString::number(time); }

QDateTime LiveValueRecord::dateTime() const { return QDateTime::fromMSecsSinceEpoch(time); }

AggregatedValueRecord AggregatedValueRecord::fromJson(const Json& j) {
    requireObject(j, "AggregatedValueRecord");
    AggregatedValueRecord r;
    r.time = readInt(j, "time");
    r.deviceId = readInt(j, "deviceId");
    r.mode = readEnum<TimeMode>(j, "mode");
    const Json& data = readObject(j, "data");
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!it.value().is_object()) jsonread::wrongType(it.key(), "object", it.value());
        r.data.append({ParamName::fromUtf8(it.key()), ParamAggregate::fromJson(it.value())});
    }
    return r;
}

Json AggregatedValueRecord::toJson() const {
    Json j = Json::object();
    j["time"] = time;
    j["deviceId"] = deviceId;
    j["mode"] = enumToJson(mode);
    j["data"] = paramMapJson(data, [](const ParamAggregate& a) { return a.toJson(); });
    return j;
}

const ParamAggregate* AggregatedValueRecord::aggregateOf(const QString& param) const {
    for (const auto& [name, aggregate] : data)
        if (name == param) return &aggregate;
    return nullptr;
}

const ParamAggregate* AggregatedValueRecord::aggregateOf(const ParamName& param) const {
    for (const auto& [name, aggregate] : data)
        if (name == param) return &aggregate;
    return nullptr;
}

std::optional<double> AggregatedValueRecord::avgOf(const QString& param) const {
    const ParamAggregate* a = aggregateOf(param);
    if (!a) return std::nullopt;
    return a->avg;
}

QString AggregatedValueRecord::key() const { return QString::number(deviceId) + u'-' + QString::number(time); }

QDateTime AggregatedValueRecord::dateTime() const {
    const auto start = timeKeyToDateTime(time, mode);
    if (!start)
        throw std::invalid_argument("Invalid time key " + std::to_string(time) + " for " +
                                    enumText(mode).toStdString());
    return *start;
}
