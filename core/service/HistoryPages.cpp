#include "core/service/HistoryPages.h"

#include "core/service/ApiError.h"

#include <simdjson.h>

#include <QSet>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {
using simdjson::dom::element;
using simdjson::dom::element_type;

// The parser keeps its buffers between pages of the UI thread; a page far larger than usual
// gets a parser of its own, so the large buffers go with it.
constexpr std::size_t kKeptCapacity = 2u * 1024u * 1024u;

[[noreturn]] void notJson(const char* what) {
    throw ApiError(apicode::kOther, QStringLiteral("The reply is not JSON: ") + QString::fromUtf8(what));
}

// The ordered document of one element, for the record's own reader.
Json orderedOf(const element& e) {
    const std::string text = simdjson::minify(e);
    return parseJson(text.data(), text.size());
}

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

// Reads every element of the page's list with readDirect, or with the record's reader where the
// direct reading declines. Text the index refuses (malformed, too deep, numbers it does not
// take) is read through the ordered document, whose messages are those of every other reply.
template <typename Record, typename Direct>
QList<Record> readPage(const QByteArray& text, Direct readDirect, Record (*readOrdered)(const Json&),
                       QList<Record> (*orderedPage)(const QByteArray&)) {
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
    if (parser->parse(text.constData(), std::size_t(text.size()), true).get(root)) return orderedPage(text);
    simdjson::dom::array list;
    if (root.get_array().get(list)) throw std::runtime_error("The reply is not a JSON list");
    QList<Record> records;
    records.reserve(qsizetype(list.size()));
    NameCache names;
    for (const element e : list) {
        Record record;
        if (!readDirect(e, names, record)) record = readOrdered(orderedOf(e));
        records.push_back(std::move(record));
    }
    return records;
}

template <typename Record>
QList<Record> readOrderedPage(const QByteArray& text, Record (*read)(const Json&)) {
    if (text.trimmed().isEmpty()) throw std::runtime_error("The reply is not a JSON list");
    Json list;
    try {
        list = parseJson(text);
    } catch (const Json::exception& e) {
        notJson(e.what());
    }
    if (!list.is_array()) throw std::runtime_error("The reply is not a JSON list");
    QList<Record> records;
    records.reserve(qsizetype(list.size()));
    for (const Json& record : list) records.push_back(read(record));
    return records;
}
}  // namespace

QList<LiveValueRecord> readLiveValuePageOrdered(const QByteArray& text) {
    return readOrderedPage<LiveValueRecord>(text, &LiveValueRecord::fromJson);
}

QList<AggregatedValueRecord> readAggregatedValuePageOrdered(const QByteArray& text) {
    return readOrderedPage<AggregatedValueRecord>(text, &AggregatedValueRecord::fromJson);
}

QList<LiveValueRecord> readLiveValuePage(const QByteArray& text) {
    return readPage<LiveValueRecord>(text, &readLive, &LiveValueRecord::fromJson, &readLiveValuePageOrdered);
}

QList<AggregatedValueRecord> readAggregatedValuePage(const QByteArray& text) {
    return readPage<AggregatedValueRecord>(text, &readAggregated, &AggregatedValueRecord::fromJson,
                                           &readAggregatedValuePageOrdered);
}
