#include "core/service/HistoryPages.h"

#include "core/app/Json.h"
#include "core/service/HistoryPageReading.h"

#include <simdjson.h>

#include <QSet>

#include <array>
#include <cstring>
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

// A name as QString (or interned, for parameter names); consecutive records name the same
// parameters and rules, so the last names are kept and shared instead of converted again.
class NameCache {
public:
    const ParamName& paramOf(std::string_view utf8) {
        for (auto& [bytes, name] : m_params)
            if (bytes == utf8) return name;
        if (m_params.size() >= 64) m_params.clear();
        m_params.emplace_back(std::string(utf8), ParamName::fromUtf8(utf8));
        return m_params.back().second;
    }
    const QString& of(std::string_view utf8) {
        for (auto& [bytes, name] : m_names)
            if (bytes == utf8) return name;
        if (m_names.size() >= 64) m_names.clear();
        m_names.emplace_back(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return m_names.back().second;
    }

private:
    std::vector<std::pair<std::string, QString>> m_names;
    std::vector<std::pair<std::string, ParamName>> m_params;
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
template <typename Map>
bool repeats(const Map& map) {
    const qsizetype n = map.size();
    if (n < 2) return false;
    if (n <= 16) {
        for (qsizetype i = 1; i < n; ++i)
            for (qsizetype j = 0; j < i; ++j)
                if (map[i].first == map[j].first) return true;
        return false;
    }
    QSet<ParamName> names;
    names.reserve(n);
    for (const auto& entry : map) names.insert(entry.first);
    return names.size() != n;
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

// ---- Value pages, read on demand ----
//
// Value pages are the bulk of what the client reads (a history of hundreds of thousands of
// records): they are read with the on-demand parser, straight from the text's index into the
// records, without a document tree. The direct reading takes a page only in the shape the
// service writes: a list of objects whose known fields have their types and occur once, and
// whose other fields hold a plain value (a number, text, true, false or null). Anything else
// (nested values where none belong, malformed or cut text, numbers beyond 64 bits) declines the
// page, which the ordered reader then reads with its own checks, limits and messages.

namespace od = simdjson::ondemand;

// The parser of the UI thread keeps its buffers between pages; a page far larger than usual gets
// a parser of its own, so the large buffers go with it. The text is copied into a buffer with the
// padding the parser reads past the end.
class OnDemandText {
public:
    explicit OnDemandText(const QByteArray& text) {
        const std::size_t size = std::size_t(text.size());
        static thread_local od::parser keptParser;
        static thread_local std::vector<char> keptBuffer;
        if (size > kKeptCapacity) {
            m_ownParser = std::make_unique<od::parser>();
            m_parser = m_ownParser.get();
            m_buffer = &m_ownBuffer;
        } else {
            m_parser = &keptParser;
            m_buffer = &keptBuffer;
        }
        if (m_buffer->size() < size + simdjson::SIMDJSON_PADDING) m_buffer->resize(size + simdjson::SIMDJSON_PADDING);
        std::memcpy(m_buffer->data(), text.constData(), size);
        std::memset(m_buffer->data() + size, 0, simdjson::SIMDJSON_PADDING);
        m_ok = !m_parser->iterate(simdjson::padded_string_view(m_buffer->data(), size, m_buffer->size())).get(m_doc);
    }
    bool ok() const { return m_ok; }
    od::document& document() { return m_doc; }

private:
    std::unique_ptr<od::parser> m_ownParser;
    std::vector<char> m_ownBuffer;
    od::parser* m_parser = nullptr;
    std::vector<char>* m_buffer = nullptr;
    od::document m_doc;
    bool m_ok = false;
};

bool odInt(od::value& v, qint64& out) {
    od::number n;
    if (v.get_number().get(n) || !n.is_int64()) return false;  // reals and values beyond 63 bits: the record reader
    out = n.get_int64();
    return true;
}

bool odDouble(od::value& v, double& out) {
    od::number n;
    if (v.get_number().get(n)) return false;
    out = n.as_double();
    return true;
}

// A field no reader looks at: taken when it holds a plain value, which is checked as it is read.
bool plainValue(od::value& v) {
    od::json_type type;
    if (v.type().get(type)) return false;
    switch (type) {
    case od::json_type::number: {
        od::number n;
        return !v.get_number().get(n);
    }
    case od::json_type::string: {
        std::string_view text;
        return !v.get_string().get(text);
    }
    case od::json_type::boolean: {
        bool b = false;
        return !v.get_bool().get(b);
    }
    case od::json_type::null: {
        bool null = false;
        return !v.is_null().get(null) && null;
    }
    default: return false;
    }
}

// The fields both value records share: "time", "deviceId" and "data" (each parameter's value
// read with readValue); any other key goes to other(key, value), which declines the record by
// answering false.
// A record's entries, read into a buffer, set at once: a live record's values go into one block
// of their number.
template <typename Entries>
void setEntries(ParamDoubles& data, const Entries& entries) {
    data.assign(entries.constData(), entries.size());
}
template <typename Entries, typename V, qsizetype Inline>
void setEntries(ParamValues<V, Inline>& data, const Entries& entries) {
    data.clear();
    data.append(entries.constData(), entries.size());
}

template <typename Record, typename ReadValue, typename Other>
bool readValueFields(od::object object, NameCache& names, Record& r, ReadValue readValue, Other other) {
    bool time = false, device = false, data = false;
    for (auto entry : object) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) || field.unescaped_key().get(key)) return false;
        od::value& value = field.value();
        if (key == "time") {
            if (time || !odInt(value, r.time)) return false;
            time = true;
        } else if (key == "deviceId") {
            if (device || !odInt(value, r.deviceId)) return false;
            device = true;
        } else if (key == "data") {
            od::object values;
            if (data || value.get_object().get(values)) return false;
            data = true;
            QVarLengthArray<ParamEntry<decltype(r.data[0].second)>, 16> entries;
            for (auto param : values) {
                od::field p;
                std::string_view name;
                if (std::move(param).get(p) || p.unescaped_key().get(name)) return false;
                decltype(r.data[0].second) v{};
                if (!readValue(p.value(), v)) return false;
                entries.append({names.paramOf(name), v});
            }
            if (repeats(entries)) return false;
            setEntries(r.data, entries);
        } else if (!other(key, value)) {
            return false;
        }
    }
    return time && device && data;
}

bool readLiveOnDemand(od::object object, NameCache& names, LiveValueRecord& r) {
    return readValueFields(object, names, r, &odDouble, [](std::string_view, od::value& v) { return plainValue(v); });
}

bool readPointOnDemand(od::value& v, ValuePoint& point) {
    od::object object;
    if (v.get_object().get(object)) return false;
    bool time = false, value = false;
    for (auto entry : object) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) || field.unescaped_key().get(key)) return false;
        if (key == "time") {
            if (time || !odInt(field.value(), point.time)) return false;
            time = true;
        } else if (key == "value") {
            if (value || !odDouble(field.value(), point.value)) return false;
            value = true;
        } else if (!plainValue(field.value())) {
            return false;
        }
    }
    return time && value;
}

bool readAggregateOnDemand(od::value& v, ParamAggregate& a) {
    od::object object;
    if (v.get_object().get(object)) return false;
    int seen = 0;
    for (auto entry : object) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) || field.unescaped_key().get(key)) return false;
        ValuePoint* point = nullptr;
        int bit = 0;
        if (key == "beginData") point = &a.beginData, bit = 1;
        else if (key == "endData") point = &a.endData, bit = 2;
        else if (key == "minData") point = &a.minData, bit = 4;
        else if (key == "maxData") point = &a.maxData, bit = 8;
        else if (key == "avg") bit = 16;
        if (!bit) {
            if (!plainValue(field.value())) return false;
            continue;
        }
        if (seen & bit) return false;
        seen |= bit;
        if (point ? !readPointOnDemand(field.value(), *point) : !odDouble(field.value(), a.avg)) return false;
    }
    return seen == 31;
}

bool modeNamed(std::string_view name, TimeMode& mode) {
    static const auto names = [] {
        std::vector<std::pair<std::string, TimeMode>> out;
        for (const TimeMode m : enumValues<TimeMode>()) out.emplace_back(enumName(m).toStdString(), m);
        return out;
    }();
    for (const auto& [text, m] : names) {
        if (text == name) {
            mode = m;
            return true;
        }
    }
    return false;
}

bool readAggregatedOnDemand(od::object object, NameCache& names, AggregatedValueRecord& r) {
    bool mode = false;
    const bool read = readValueFields(object, names, r, &readAggregateOnDemand, [&mode, &r](std::string_view key, od::value& value) {
        if (key != "mode") return plainValue(value);
        std::string_view name;
        if (mode || value.get_string().get(name) || !modeNamed(name, r.mode)) return false;
        mode = true;
        return true;
    });
    return read && mode;
}

// The page read on demand, or none when the direct reading declines it. Before the records are
// read, lookahead (when given) learns how many the page holds and its last record, read the
// same way.
template <typename Record, typename ReadOne>
std::optional<QList<Record>> readOnDemand(const QByteArray& text, ReadOne readOne, const backend::PageLookahead<Record>& lookahead) {
    OnDemandText page(text);
    if (!page.ok()) return std::nullopt;
    od::document& doc = page.document();
    od::array list;
    std::size_t count = 0;
    if (doc.get_array().get(list) || list.count_elements().get(count)) return std::nullopt;
    NameCache names;
    if (lookahead && count > 0) {
        std::size_t index = 0;
        for (auto element : list) {
            if (++index < count) continue;
            od::object object;
            Record last;
            if (!element.get_object().get(object) && readOne(object, names, last)) lookahead(qsizetype(count), last);
            break;
        }
        doc.rewind();
        if (doc.get_array().get(list)) return std::nullopt;
    }
    QList<Record> records;
    records.reserve(qsizetype(count));
    for (auto element : list) {
        od::object object;
        if (element.get_object().get(object)) return std::nullopt;
        Record& record = records.emplace_back();
        if (!readOne(object, names, record)) return std::nullopt;
    }
    const char* rest = nullptr;
    if (!doc.current_location().get(rest)) return std::nullopt;  // text after the list
    return records;
}

template <typename Record, typename ReadOne>
QList<Record> readValuePage(const QByteArray& text, ReadOne readOne, const backend::PageLookahead<Record>& lookahead) {
    if (std::size_t(text.size()) > JsonLimits::kDefaultMaxBytes) notJson("the reply is larger than the limit");
    if (std::optional<QList<Record>> records = readOnDemand<Record>(text, readOne, lookahead)) return std::move(*records);
    return std::move(readOrderedPage<Record>(text).records);
}

template <typename Record>
QList<Record> recordsOf(backend::ReadPage<Record> page) {
    return std::move(page.records);
}
}  // namespace

QList<LiveValueRecord> readLiveValuePage(const QByteArray& text) { return readLiveValuePage(text, {}); }

QList<LiveValueRecord> readLiveValuePage(const QByteArray& text, const backend::PageLookahead<LiveValueRecord>& lookahead) {
    return readValuePage<LiveValueRecord>(text, &readLiveOnDemand, lookahead);
}

QList<AggregatedValueRecord> readAggregatedValuePage(const QByteArray& text) { return readAggregatedValuePage(text, {}); }

QList<AggregatedValueRecord> readAggregatedValuePage(const QByteArray& text,
                                                     const backend::PageLookahead<AggregatedValueRecord>& lookahead) {
    return readValuePage<AggregatedValueRecord>(text, &readAggregatedOnDemand, lookahead);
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
