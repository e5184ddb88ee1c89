#include "core/app/Json.h"
#include "core/app/JsonValue.h"

#include <QByteArray>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using ObjectT = Json::object_t;

Json::parse_error readError(std::size_t byte, const std::string& what) {
    return Json::parse_error::create(101, byte, what, static_cast<const Json*>(nullptr));
}

Json::parse_error tooLarge(const JsonLimits& limits) {
    return readError(0, "JSON text larger than the limit of " + std::to_string(limits.maxBytes) + " bytes");
}

// What one pass over the bytes finds of a text's lists and objects ('[' and '{' outside
// strings), building nothing: how many, up to `stop`, and whether they nest deeper than
// `maxDepth`.
struct Containers {
    std::size_t count = 0;
    bool tooDeep = false;
};
Containers containersOf(const char* text, std::size_t size, std::size_t stop, int maxDepth) {
    Containers found;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                found.tooDeep = true;
                break;
            }
            if (++found.count > stop) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return found;
}

Json::parse_error tooDeep(const JsonLimits& limits) {
    return readError(0, "JSON text nested deeper than " + std::to_string(limits.maxDepth) + " levels");
}

// Builds the document on the parser's own (heap) stack: no recursion, at most maxDepth open
// containers. Keys are appended without the ordered object's linear search for an equal key;
// a repeated key is folded when its object closes, keeping the first place and the last value.
class BoundedBuilder {
public:
    explicit BoundedBuilder(int maxDepth) : m_maxDepth(maxDepth) {}

    Json& result() { return m_root; }
    bool tooDeep() const { return m_tooDeep; }

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
    bool string(std::string& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(std::string& k) {
        ObjectT& object = m_stack.back()->get_ref<ObjectT&>();
        object.Container::emplace_back(std::move(k), nullptr);
        m_pendingKey = &object.back().second;
        return true;
    }
    bool end_object() {
        foldRepeatedKeys(m_stack.back()->get_ref<ObjectT&>());
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array() {
        m_stack.pop_back();
        return true;
    }

    // The library's own failure, as its parser throws it.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        switch (ex.id / 100) {
        case 1: throw *static_cast<const nlohmann::detail::parse_error*>(&ex);
        case 2: throw *static_cast<const nlohmann::detail::invalid_iterator*>(&ex);
        case 3: throw *static_cast<const nlohmann::detail::type_error*>(&ex);
        case 4: throw *static_cast<const nlohmann::detail::out_of_range*>(&ex);
        default: throw *static_cast<const nlohmann::detail::other_error*>(&ex);
        }
    }

private:
    // The place the next value goes to: the root, the value of the key just read, or a new
    // element of the open array.
    Json* slot() {
        if (m_stack.empty()) return &m_root;
        Json* top = m_stack.back();
        if (top->is_object()) return m_pendingKey;
        top->get_ref<Json::array_t&>().emplace_back();
        return &top->get_ref<Json::array_t&>().back();
    }

    template <typename V>
    bool put(V&& v) {
        *slot() = Json(std::forward<V>(v));
        return true;
    }

    bool open(Json::value_t type) {
        if (static_cast<int>(m_stack.size()) >= m_maxDepth) {
            m_tooDeep = true;
            return false;
        }
        Json* place = slot();
        *place = Json(type);
        m_stack.push_back(place);
        return true;
    }

    static void foldRepeatedKeys(ObjectT& object) {
        const std::size_t n = object.size();
        if (n < 2) return;
        bool repeated = false;
        if (n <= 8) {
            for (std::size_t i = 1; i < n && !repeated; ++i)
                for (std::size_t j = 0; j < i && !repeated; ++j) repeated = object.Container::operator[](i).first == object.Container::operator[](j).first;
        } else {
            std::unordered_map<std::string_view, std::size_t> seen;
            seen.reserve(n);
            for (std::size_t i = 0; i < n && !repeated; ++i) repeated = !seen.emplace(object.Container::operator[](i).first, i).second;
        }
        if (!repeated) return;
        ObjectT folded;
        std::unordered_map<std::string, std::size_t> placeOf;
        for (auto& [key, value] : object) {
            const auto [it, fresh] = placeOf.emplace(key, folded.size());
            if (fresh) {
                folded.Container::emplace_back(key, std::move(value));
            } else {
                folded.Container::operator[](it->second).second = std::move(value);
            }
        }
        object.swap(folded);
    }

    int m_maxDepth;
    bool m_tooDeep = false;
    Json m_root;
    std::vector<Json*> m_stack;
    Json* m_pendingKey = nullptr;
};

// Output of the serializer that keeps the first `keep` bytes and only counts the rest, or stops
// the rendering once it has them.
class CuttingOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    struct Full {};
    CuttingOutput(std::size_t keep, bool countAll) : m_keep(keep), m_countAll(countAll) {}
    void write_character(char c) override { write_characters(&c, 1); }
    void write_characters(const char* s, std::size_t length) override {
        if (m_kept.size() < m_keep) m_kept.append(s, std::min(length, m_keep - m_kept.size()));
        m_total += length;
        if (!m_countAll && m_total > m_keep) throw Full{};
    }
    const std::string& kept() const { return m_kept; }
    std::size_t total() const { return m_total; }

private:
    std::size_t m_keep;
    bool m_countAll;
    std::size_t m_total = 0;
    std::string m_kept;
};

QString renderCut(const Json& j, qsizetype maxChars, bool countAll) {
    const std::size_t keep = std::size_t(std::max<qsizetype>(maxChars, 0)) * 4;  // UTF-8 bytes of maxChars characters at most
    auto output = std::make_shared<CuttingOutput>(keep, countAll);
    bool stopped = false;
    try {
        nlohmann::detail::serializer<Json> serializer(output, ' ', nlohmann::detail::error_handler_t::strict);
        serializer.dump(j, false, false, 0);
    } catch (const CuttingOutput::Full&) {
        stopped = true;
    }
    QString text = QString::fromUtf8(output->kept());
    if (!stopped && output->total() <= output->kept().size() && text.size() <= maxChars) return text;
    text.truncate(maxChars);
    if (stopped || !countAll) return text + QStringLiteral("…");
    return text + QStringLiteral("… (%1 bytes in all)").arg(qulonglong(output->total()));
}

}  // namespace

Json parseJson(const char* utf8, std::size_t size, const JsonLimits& limits) {
    if (size > limits.maxBytes) throw tooLarge(limits);
    // Each list or object takes two bytes at least: a short text cannot hold too many.
    const std::size_t maxContainers = limits.maxContainers(size);
    if (size / 2 > maxContainers) {
        const Containers found = containersOf(utf8, size, maxContainers, limits.maxDepth);
        if (found.tooDeep) throw tooDeep(limits);
        if (found.count > maxContainers)
            throw readError(0, "JSON text holding more than " + std::to_string(maxContainers) + " lists and objects (one per " +
                                   std::to_string(limits.bytesPerContainer) + " bytes beyond the first " +
                                   std::to_string(limits.containerAllowance) + ")");
    }
    BoundedBuilder builder(limits.maxDepth);
    const char* end = utf8 + size;
    const bool complete = Json::sax_parse(utf8, end, &builder);
    if (!complete) {
        if (builder.tooDeep()) throw tooDeep(limits);
        throw readError(size, "JSON text could not be read");
    }
    return std::move(builder.result());
}

Json parseJson(const QByteArray& utf8, const JsonLimits& limits) {
    return parseJson(utf8.constData(), std::size_t(utf8.size()), limits);
}

Json parseJson(const QString& text, const JsonLimits& limits) {
    // UTF-8 is never shorter than UTF-16 in characters: a text too long is refused unconverted.
    if (std::size_t(text.size()) > limits.maxBytes) throw tooLarge(limits);
    return parseJson(text.toUtf8(), limits);
}

QString jsonText(const Json& j) { return QString::fromStdString(j.dump()); }

QString jsonTextCut(const Json& j, qsizetype maxChars) { return renderCut(j, maxChars, true); }

QString jsonTextHead(const Json& j, qsizetype maxChars) { return renderCut(j, maxChars, false); }
