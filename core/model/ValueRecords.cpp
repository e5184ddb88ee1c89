/*
 * Reads measured values from JSON, writes them back, and converts between date-times and packed
 * decimal time keys. Live records keep their parameters as one shared name list plus plain
 * doubles, so fromJson gathers the entries, assign interns their names one after another, and the
 * block of values is allocated once. The name table and the list table are shared by all threads
 * and only grow, which lets the rest of the code compare names and lists by address. Aggregated
 * records carry a packed key as their time, and their date-time comes from unpacking it with the
 * record's own mode.
 */
#include "core/model/ValueRecords.h"

#include "core/model/JsonReadValue.h"

#include <QHash>
#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace {
// The number of two-digit steps a key has, counting the year as one part. Packing, unpacking and
// widening all take their length from here, so a mode must give the same count to each of them.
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
    // packTimeKey divides by this step only when partCount gives 5, so month, day and hour keys
    // never reach the 0.
    default: return 0;
    }
}

template <typename Map, typename ToJson>
Json paramMapJson(const Map& map, ToJson toJson) {
    Json j = Json::object();
    // Works for both containers because their entries unpack as name and value. ParamDoubles
    // yields temporary entries, which the const reference keeps alive for the loop body. If a name
    // occurs twice, the later value replaces the earlier one in the object.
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
        // The lookup comes before the limit check, so names already known still resolve when the
        // table is full. The set is node-based: growing it rehashes but leaves the strings where
        // they are, which keeps every address handed out valid.
        if (const auto found = m_names.find(key); found != m_names.end()) return &*found;
        if (qsizetype(m_names.size()) >= ParamName::kMaxNames)
            throw std::length_error("More than " + std::to_string(ParamName::kMaxNames) + " distinct parameter names");
        return &*m_names.insert(key).first;
    }
    const QString* empty() {
        // Interned once, so later default-constructed names take no lock. The empty name uses one
        // of the kMaxNames places.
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

// The interned name lists, by the list they extend and the name added; entries never move or
// leave, so their addresses are the lists.
class NameListTable {
public:
    // The key is the address of the shorter list plus the added name. As the shorter list is
    // itself unique, each sequence of names has exactly one address. Each prefix is an entry too:
    // the first record naming a, b, c adds the lists {a}, {a, b} and {a, b, c}, and all three
    // count towards kMaxLists.
    const ParamNameList* extended(const ParamNameList* list, const ParamName& name) {
        const QMutexLocker lock(&m_mutex);
        const auto key = std::make_pair(list, name);
        if (const auto found = m_lists.constFind(key); found != m_lists.cend()) return *found;
        if (qsizetype(m_lists.size()) >= ParamNameList::kMaxLists)
            throw std::length_error("More than " + std::to_string(ParamNameList::kMaxLists) + " distinct parameter name lists");
        std::vector<ParamName> names;
        names.reserve(std::size_t(list ? list->size() : 0) + 1);
        for (qsizetype i = 0; list && i < list->size(); ++i) names.push_back((*list)[i]);
        names.push_back(name);
        const ParamNameList* made = new ParamNameList(std::move(names));
        m_lists.insert(key, made);
        return made;
    }

private:
    QMutex m_mutex;
    QHash<std::pair<const ParamNameList*, ParamName>, const ParamNameList*> m_lists;
};

NameListTable& nameListTable() {
    static NameListTable* table = new NameListTable;  // lives until the process ends, as the lists do
    return *table;
}

// The empty list's own extensions are looked up here first, as a list's are in the list.
std::atomic<const ParamNameList*> lastRootExtension{nullptr};

// Uses malloc because ParamDoubles::release() gives the block back with std::free; the two must
// stay a pair.
double* valueBlock(qsizetype count) {
    auto* block = static_cast<double*>(std::malloc(sizeof(double) * std::size_t(count)));
    if (!block) throw std::bad_alloc();
    return block;
}
}  // namespace

const ParamNameList* ParamNameList::extended(const ParamNameList* list, const ParamName& name) {
    std::atomic<const ParamNameList*>& last = list ? list->m_lastExtension : lastRootExtension;
    const ParamNameList* cached = last.load(std::memory_order_acquire);
    // Comparing the last name is enough: the cache belongs to the list being extended, so the
    // names before it already match. Threads that overwrite each other's cached entry only cause a
    // trip to the table, which returns the same address. The acquire load pairs with the release
    // store, so a list found here is seen fully built.
    if (cached && cached->m_names.back() == name) return cached;
    const ParamNameList* found = nameListTable().extended(list, name);
    last.store(found, std::memory_order_release);
    return found;
}

ParamDoubles::ParamDoubles(const ParamDoubles& other) : m_names(other.m_names), m_values(other.m_values) {
    const qsizetype n = size();
    if (n > 1) {
        // Until this line the union still holds the other object's pointer. If the allocation
        // throws, the destructor does not run for this object, so the other's block is not freed.
        m_values.many = valueBlock(n);
        std::copy_n(other.m_values.many, n, m_values.many);
    }
}

ParamDoubles& ParamDoubles::operator=(const ParamDoubles& other) {
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this object as it was. The move
        // assignment swaps, and the old block is freed when the copy goes out of scope.
        ParamDoubles copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void ParamDoubles::clear() {
    // Must come before m_names is reset: size() is read from the names, and it alone tells whether
    // the union holds a block to free.
    release();
    m_names = nullptr;
    m_values.many = nullptr;
}

void ParamDoubles::append(const Entry& entry) {
    const qsizetype n = size();
    // Extending the names and allocating the block can both throw, so they run before anything in
    // the object changes. Each append beyond the first entry allocates a new block of the exact
    // size; assign is the cheaper way to add many.
    const ParamNameList* names = ParamNameList::extended(m_names, entry.first);
    if (n == 0) {
        m_values.one = entry.second;
    } else {
        double* block = valueBlock(n + 1);
        if (n == 1) block[0] = m_values.one;
        else std::copy_n(m_values.many, n, block);
        block[n] = entry.second;
        // m_names still has the old count here, so with one entry nothing is freed and with two or
        // more the old block is. Setting m_names earlier would make release() treat an inline
        // double as a pointer.
        release();
        m_values.many = block;
    }
    m_names = names;
}

// Builds the new names and values aside and releases the old ones last, so a throw while interning
// or allocating leaves the object unchanged. A count of 0 leaves the names null, which is the
// empty state.
void ParamDoubles::assign(const Entry* entries, qsizetype count) {
    const ParamNameList* names = nullptr;
    for (qsizetype i = 0; i < count; ++i) names = ParamNameList::extended(names, entries[i].first);
    Values values{};
    if (count == 1) {
        values.one = entries[0].second;
    } else if (count > 1) {
        values.many = valueBlock(count);
        for (qsizetype i = 0; i < count; ++i) values.many[i] = entries[i].second;
    }
    release();
    m_names = names;
    m_values = values;
}

bool ParamDoubles::operator==(const ParamDoubles& other) const {
    // Interned lists make this a full comparison of names, order and count, so the loop can use
    // one size for both. The same parameters in another order are unequal, and so is a record
    // holding NaN, even against its own copy.
    if (m_names != other.m_names) return false;
    for (qsizetype i = 0, n = size(); i < n; ++i)
        if (valueAt(i) != other.valueAt(i)) return false;
    return true;
}

ParamName::ParamName() : m_text(nameTable().empty()) {}
ParamName::ParamName(const QString& text) : m_text(nameTable().intern(text)) {}
ParamName::ParamName(QStringView text) : m_text(nameTable().intern(text)) {}
ParamName ParamName::fromUtf8(std::string_view utf8) {
    return ParamName(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

qint64 packTimeKey(const QDateTime& t, TimeMode mode) {
    const QDateTime local = t.toLocalTime();
    const QDate d = local.date();
    const QTime time = local.time();
    const int parts = partCount(mode);
    // Each part shifts the key two decimal places. For 09:47 on 5 May 2025 in quarter mode: 2025,
    // 202505, 20250505, 2025050509, then 47 / 15 * 15 = 45 gives 202505050945.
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
        // The last part taken is the year and gets all remaining digits. In hour mode 2025050509
        // gives 9, 5, 5 and then 2025.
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
    // Catches keys with too many digits for the mode before the year is narrowed to int: 20250505
    // read as a month key leaves 202505 as the year.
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
    // Starts at the first part the mode lacks. A month key 202505 becomes 20250501, 2025050100 and
    // then 202505010000; keys that already have minutes pass through unchanged. The key is not
    // validated here.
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
    // The values are matched to members by position. The four points share one type, so a changed
    // order here or in the struct would still compile and swap the readings.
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
    // Collected first so that assign allocates the values once; up to 16 entries stay on the
    // stack.
    QVarLengthArray<ParamDoubles::Entry, 16> entries;
    for (auto it = data.begin(); it != data.end(); ++it)
        entries.append({ParamName::fromUtf8(it.key()), jsonread::toDouble(it.value(), it.key())});
    r.data.assign(entries.constData(), entries.size());
    return r;
}

Json LiveValueRecord::toJson() const {
    Json j = Json::object();
    j["time"] = time;
    j["deviceId"] = deviceId;
    j["data"] = paramMapJson(data, [](double v) { return Json(v); });
    return j;
}

// Compares text and does not intern the parameter, so asking for an unknown name takes no place in
// the name table. The ParamName overload compares addresses and suits repeated lookups.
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
        // Checked here so that a wrong type is reported under the parameter's name.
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

// The pointer leads into this record's data, so it is valid only while the record lives and its
// data is not changed. Null means the parameter is absent.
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

// The mode is not part of the text: a quarter and a halfHour record of device 7 at 09:00 both give
// 7-202505050900. Keys identify records only within one mode.
QString AggregatedValueRecord::key() const { return QString::number(deviceId) + u'-' + QString::number(time); }

QDateTime AggregatedValueRecord::dateTime() const {
    // epochMillis() comes through here as well, so it throws on the same keys.
    const auto start = timeKeyToDateTime(time, mode);
    if (!start)
        throw std::invalid_argument("Invalid time key " + std::to_string(time) + " for " +
                                    enumText(mode).toStdString());
    return *start;
}
