#include "core/service/HistoryPages.h"

#include "core/app/Json.h"
#include "core/service/HistoryPageReading.h"

#include <simdjson.h>

#include <QSet>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

using namespace historypage;

namespace {
using simdjson::dom::element;
using simdjson::dom::element_type;

// The parser keeps its buffers between pages of the UI thread; a page far larger than usual
// gets a parser of its own, so the large buffers go with it.
constexpr std::size_t kKeptCapacity = 2u * 1024u * 1024u;

// A parameter name as QString; consecutive records name the same parameters, so the last
// names are kept and shared instead of converted again.
class NameCache {
public:
    const QString& of(std::string_view utf8) {
        for (auto& [bytes, name] : m_names)
            if (bytes == utf8) return name;
        if (m_names.size() >= 64) m_names.clear();
        m_names.emplace_back(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return m_names.back().second;
    }

private:
    std::vector<std::pair<std::string, QString>> m_names;
};

bool intOf(const element& e, qint64& out) {
    if (e.type() != element_type::INT64) return false;  // reals and values beyond 63 bits: the record reader
    out = e.get_int64().value_unsafe();
    return true;
}

bool doubleOf(const element& e, double& out) {
    switch (e.type()) {
    case element_type::INT64: out = double(e.get_int64().value_unsafe()); return true;
    case element_type::UINT64: out = double(e.get_uint64().value_unsafe()); return true;
    case element_type::DOUBLE: out = e.get_double().value_unsafe(); return true;
    default: return false;
    }
}

// Whether a name occurs twice among the first n entries (the ordered reader would fold them).
template <typename V>
bool repeats(const ParamMap<V>& map) {
    const qsizetype n = map.size();
    if (n < 2) return false;
    if (n <= 16) {
        for (qsizetype i = 1; i < n; ++i)
            for (qsizetype j = 0; j < i; ++j)
                if (map[i].first == map[j].first) return true;
        return false;
    }
    QSet<QString> names;
    names.reserve(n);
    for (const auto& entry : map) names.insert(entry.first);
    return names.size() != n;
}

// The fields both value records share: "time", "deviceId" and "data" (each parameter's value
// read with readValue); any other key goes to other(key, value), which declines the record by
// answering false.
template <typename Record, typename ReadValue, typename Other>
bool readRecordFields(const element& e, NameCache& names, Record& r, ReadValue readValue, Other other) {
    simdjson::dom::object object;
    if (e.get_object().get(object)) return false;
    bool time = false, device = false, data = false;
    for (const auto field : object) {
        if (field.key == "time") {
            if (time || !intOf(field.value, r.time)) return false;
            time = true;
        } else if (field.key == "deviceId") {
            if (device || !intOf(field.value, r.deviceId)) return false;
            device = true;
        } else if (field.key == "data") {
            simdjson::dom::object values;
            if (data || field.value.get_object().get(values)) return false;
            data = true;
            r.data.reserve(qsizetype(values.size()));
            for (const auto value : values) {
                typename std::decay_t<decltype(r.data)>::value_type::second_type v{};
                if (!readValue(value.value, v)) return false;
                r.data.append({names.of(value.key), v});
            }
        } else if (!other(field.key, field.value)) {
            return false;
        }
    }
    return time && device && data && !repeats(r.data);
}

bool readLive(const element& e, NameCache& names, LiveValueRecord& r) {
    return readRecordFields(e, names, r, &doubleOf, [](std::string_view, const element&) { return true; });
}

bool readPoint(const element& e, ValuePoint& point) {
    simdjson::dom::object object;
    if (e.get_object().get(object)) return false;
    bool time = false, value = false;
    for (const auto field : object) {
        if (field.key == "time") {
            if (time || !intOf(field.value, point.time)) return false;
            time = true;
        } else if (field.key == "value") {
            if (value || !doubleOf(field.value, point.value)) return false;
            value = true;
        }
    }
    return time && value;
}

bool readAggregate(const element& e, ParamAggregate& a) {
    simdjson::dom::object object;
    if (e.get_object().get(object)) return false;
    int seen = 0;
    for (const auto field : object) {
        ValuePoint* point = nullptr;
        int bit = 0;
        if (field.key == "beginData") point = &a.beginData, bit = 1;
        else if (field.key == "endData") point = &a.endData, bit = 2;
        else if (field.key == "minData") point = &a.minData, bit = 4;
        else if (field.key == "maxData") point = &a.maxData, bit = 8;
        else if (field.key == "avg") bit = 16;
        else continue;
        if (seen & bit) return false;
        seen |= bit;
        if (point ? !readPoint(field.value, *point) : !doubleOf(field.value, a.avg)) return false;
    }
    return seen == 31;
}

bool modeOf(const element& e, TimeMode& mode) {
    static const auto names = [] {
        std::vector<std::pair<std::string, TimeMode>> out;
        for (const TimeMode m : enumValues<TimeMode>()) out.emplace_back(enumName(m).toStdString(), m);
        return out;
    }();
    std::string_view name;
    if (e.get_string().get(name)) return false;
    for (const auto& [text, m] : names) {
        if (text == name) {
            mode = m;
            return true;
        }
    }
    return false;
}

bool readAggregated(const element& e, NameCache& names, AggregatedValueRecord& r) {
    bool mode = false;
    const bool read = readRecordFields(e, names, r, &readAggregate, [&mode, &r](std::string_view key, const element& value) {
        if (key != "mode") return true;
        if (mode || !modeOf(value, r.mode)) return false;
        mode = true;
        return true;
    });
    return read && mode;
}

// A field of a record read straight from the index: its key and the member it fills. A text
// marked shared repeats from record to record (rule ids, parameter names) and is converted once.
template <typename Record>
struct FieldOf {
    std::string_view key;
    std::variant<qint64 Record::*, double Record::*, QString Record::*> member;
    bool shared = false;
};

// Reads an object whose fields are all required: each once, of its type, not null; any other
// key is left alone, as the record readers leave it.
template <typename Record, std::size_t N>
bool readFields(const element& e, NameCache& names, Record& r, const std::array<FieldOf<Record>, N>& fields) {
    static_assert(N < 32);
    simdjson::dom::object object;
    if (e.get_object().get(object)) return false;
    std::uint32_t seen = 0;
    for (const auto field : object) {
        for (std::size_t i = 0; i < N; ++i) {
            const FieldOf<Record>& f = fields[i];
            if (field.key != f.key) continue;
            if (seen & (1u << i)) return false;
            seen |= 1u << i;
            if (const auto* integer = std::get_if<qint64 Record::*>(&f.member)) {
                if (!intOf(field.value, r.*(*integer))) return false;
            } else if (const auto* real = std::get_if<double Record::*>(&f.member)) {
                if (!doubleOf(field.value, r.*(*real))) return false;
            } else {
                std::string_view text;
                if (field.value.get_string().get(text)) return false;
                r.*std::get<QString Record::*>(f.member) =
                    f.shared ? names.of(text) : QString::fromUtf8(text.data(), qsizetype(text.size()));
            }
            break;
        }
    }
    return seen == (std::uint32_t(1) << N) - 1;
}

bool readConnection(const element& e, NameCache& names, ConnectionAlarm& a) {
    static const std::array<FieldOf<ConnectionAlarm>, 4> fields{{{"id", &ConnectionAlarm::id},
                                                                 {"time", &ConnectionAlarm::time},
                                                                 {"deviceId", &ConnectionAlarm::deviceId},
                                                                 {"message", &ConnectionAlarm::message, true}}};
    return readFields(e, names, a, fields);
}

bool readRange(const element& e, NameCache& names, RangeAlarm& a) {
    static const std::array<FieldOf<RangeAlarm>, 6> fields{{{"configId", &RangeAlarm::configId, true},
                                                            {"id", &RangeAlarm::id},
                                                            {"time", &RangeAlarm::time},
                                                            {"deviceId", &RangeAlarm::deviceId},
                                                            {"param", &RangeAlarm::param, true},
                                                            {"value", &RangeAlarm::value}}};
    return readFields(e, names, a, fields);
}

bool readUsage(const element& e, NameCache& names, UsageAlarm& a) {
    static const std::array<FieldOf<UsageAlarm>, 8> fields{{{"configId", &UsageAlarm::configId, true},
                                                            {"id", &UsageAlarm::id},
                                                            {"deviceId", &UsageAlarm::deviceId},
                                                            {"param", &UsageAlarm::param, true},
                                                            {"to", &UsageAlarm::to},
                                                            {"valueTo", &UsageAlarm::valueTo},
                                                            {"from", &UsageAlarm::from},
                                                            {"valueFrom", &UsageAlarm::valueFrom}}};
    return readFields(e, names, a, fields);
}

// The kind is told as activeAlarmFromJson tells it: no "configId" (or null) is a connection
// alarm, a "configId" with a non-null "value" a range alarm, else a usage alarm. Either key
// repeated declines (the ordered reader keeps the last value).
bool readActive(const element& e, NameCache& names, ActiveAlarm& alarm) {
    simdjson::dom::object object;
    if (e.get_object().get(object)) return false;
    int configIds = 0, values = 0;
    bool configId = false, value = false;
    for (const auto field : object) {
        if (field.key == "configId") {
            ++configIds;
            configId = !field.value.is_null();
        } else if (field.key == "value") {
            ++values;
            value = !field.value.is_null();
        }
    }
    if (configIds > 1 || values > 1) return false;
    const auto readAs = [&](auto kind, auto read) {
        if (!read(e, names, kind)) return false;
        alarm = std::move(kind);
        return true;
    };
    if (!configId) return readAs(ConnectionAlarm{}, &readConnection);
    if (value) return readAs(RangeAlarm{}, &readRange);
    return readAs(UsageAlarm{}, &readUsage);
}

// Reads every element of the page's list with readDirect, or through its ordered document
// where the direct reading declines. Text the index refuses (malformed, too deep, numbers it
// does not take) is read through the ordered document, whose messages are those of every
// other reply.
template <typename Record, typename Direct>
backend::ReadPage<Record> readPage(const QByteArray& text, Direct readDirect) {
    if (std::size_t(text.size()) > JsonLimits::kDefaultMaxBytes) notJson("the reply is larger than the limit");
    static thread_local simdjson::dom::parser keptParser;
    std::unique_ptr<simdjson::dom::parser> ownParser;
    simdjson::dom::parser* parser = &keptParser;
    if (std::size_t(text.size()) > kKeptCapacity) {
        ownParser = std::make_unique<simdjson::dom::parser>();
        parser = ownParser.get();
    }
    if (parser->max_depth() != std::size_t(JsonLimits::kDefaultMaxDepth) &&
        parser->allocate(std::max<std::size_t>(std::size_t(text.size()), 64), std::size_t(JsonLimits::kDefaultMaxDepth)))
        throw std::bad_alloc();
    element root;
    if (parser->parse(text.constData(), std::size_t(text.size()), true).get(root)) return readOrderedPage<Record>(text);
    simdjson::dom::array list;
    if (root.get_array().get(list)) throw std::runtime_error("The reply is not a JSON list");
    backend::ReadPage<Record> page;
    page.received = qsizetype(list.size());
    page.records.reserve(page.received);
    NameCache names;
    for (const element e : list) {
        Record record;
        if (readDirect(e, names, record)) {
            page.records.push_back(std::move(record));
        } else {
            const std::string elementText = simdjson::minify(e);
            appendOrdered<Record>(elementText, page.records);
        }
    }
    return page;
}

template <typename Record>
QList<Record> recordsOf(backend::ReadPage<Record> page) {
    return std::move(page.records);
}
}  // namespace

QList<LiveValueRecord> readLiveValuePage(const QByteArray& text) {
    return recordsOf(readPage<LiveValueRecord>(text, &readLive));
}

QList<AggregatedValueRecord> readAggregatedValuePage(const QByteArray& text) {
    return recordsOf(readPage<AggregatedValueRecord>(text, &readAggregated));
}

QList<ConnectionAlarm> readConnectionAlarmPage(const QByteArray& text) {
    return recordsOf(readPage<ConnectionAlarm>(text, &readConnection));
}

QList<RangeAlarm> readRangeAlarmPage(const QByteArray& text) {
    return recordsOf(readPage<RangeAlarm>(text, &readRange));
}

QList<UsageAlarm> readUsageAlarmPage(const QByteArray& text) {
    return recordsOf(readPage<UsageAlarm>(text, &readUsage));
}

backend::ReadPage<ActiveAlarm> readActiveAlarmPage(const QByteArray& text) {
    return readPage<ActiveAlarm>(text, &readActive);
}
