#pragma once
// Reading and writing JSON text, behind one compiled unit (Json.cpp). Every text read goes
// through one reader that refuses input larger than a size cap or nested deeper than a depth
// limit before any tree is built, and whose cost is linear in the size of the text whatever its
// shape (objects of many keys included), so text from outside (replies, socket messages,
// decrypted snapshots, stored values) can crash, stall or flood nothing.
//
// The document type itself is named in core/app/JsonFwd.h and defined in core/app/JsonValue.h.

#include "core/app/JsonFwd.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>

// Limits of one text read. No record we read nests deeper than a handful of levels; the size
// cap is far above the largest configuration or history page a service sends. Lists and
// objects: beyond the first containerAllowance, at most one per bytesPerContainer bytes of
// text. What we read packs them far looser (a history record takes some 50 bytes for its two);
// text that packs them denser describes nothing we read, and its tree would cost a million small
// allocations to build and to free, so it is refused before anything is built.
struct JsonLimits {
    static constexpr std::size_t kDefaultMaxBytes = 64u * 1024u * 1024u;
    static constexpr int kDefaultMaxDepth = 256;
    static constexpr std::size_t kDefaultBytesPerContainer = 8;
    static constexpr std::size_t kDefaultContainerAllowance = 4096;
    std::size_t maxBytes = kDefaultMaxBytes;
    int maxDepth = kDefaultMaxDepth;
    std::size_t bytesPerContainer = kDefaultBytesPerContainer;
    std::size_t containerAllowance = kDefaultContainerAllowance;

    // The most lists and objects a text of that size may hold.
    std::size_t maxContainers(std::size_t textBytes) const {
        return textBytes / std::max<std::size_t>(bytesPerContainer, 1) + containerAllowance;
    }
};

// Compact JSON text of a document, as QString (the wire form).
QString jsonText(const Json& j);
// Compact JSON text cut to at most maxChars characters; a cut text ends with
// "… (<full length> bytes in all)". Only the kept part is held in memory.
QString jsonTextCut(const Json& j, qsizetype maxChars);
// Compact JSON text cut to at most maxChars characters, rendering no more than that: a cut text
// ends with "…".
QString jsonTextHead(const Json& j, qsizetype maxChars);

// Parses JSON text within the limits; throws nlohmann::json::parse_error on malformed input,
// on input larger than maxBytes, on more lists and objects than maxContainers allows and on
// nesting deeper than maxDepth. A key repeated in one
// object keeps its first place and its last value.
Json parseJson(const QByteArray& utf8, const JsonLimits& limits = {});
Json parseJson(const QString& text, const JsonLimits& limits = {});
Json parseJson(const char* utf8, std::size_t size, const JsonLimits& limits = {});
