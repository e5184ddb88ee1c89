// The history pages read through the ordered document and the records' own readers: the
// reference the direct reading is compared with, and where it falls back on text or records it
// does not take as they stand.

#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/service/ApiError.h"
#include "core/service/HistoryPageReading.h"

#include <stdexcept>

namespace {
// A failure in fromJson passes straight out, so for these record types one unreadable element
// fails the whole page.
template <typename Record>
void appendRecord(const Json& j, QList<Record>& records) {
    records.push_back(Record::fromJson(j));
}

// Overload resolution prefers this non-template function for alarm lists, so readOrderedPage and
// appendOrdered pick up the skipping without a branch of their own. Only 300 characters of the
// record are logged.
void appendRecord(const Json& j, QList<ActiveAlarm>& alarms) {
    try {
        alarms.push_back(activeAlarmFromJson(j));
    } catch (...) {
        writeLog(QStringLiteral("Skipped an active alarm that cannot be read (") + failureText(std::current_exception()) +
                 QStringLiteral("): ") + jsonText(j).left(300));
    }
}

// Drops the received count. The record types that use it either read in full or throw, so the
// count would equal the list's size.
template <typename Record>
QList<Record> recordsOf(backend::ReadPage<Record> page) {
    return std::move(page.records);
}
}  // namespace

namespace historypage {
void notJson(const char* what) {
    throw ApiError(apicode::kOther, QStringLiteral("The reply is not JSON: ") + QString::fromUtf8(what));
}

template <typename Record>
backend::ReadPage<Record> readOrderedPage(const QByteArray& text) {
    // Blank text is told apart before parsing, so it fails as a reply that is not a list and not
    // as malformed JSON.
    if (text.trimmed().isEmpty()) throw std::runtime_error("The reply is not a JSON list");
    Json list;
    try {
        list = parseJson(text);
    } catch (const Json::exception& e) {
        notJson(e.what());
    }
    if (!list.is_array()) throw std::runtime_error("The reply is not a JSON list");
    backend::ReadPage<Record> page;
    // Counted from the document before any record is read: of 100 alarms with 2 unreadable,
    // received is 100 and records holds 98.
    page.received = qsizetype(list.size());
    page.records.reserve(page.received);
    for (const Json& record : list) appendRecord(record, page.records);
    return page;
}

// Parses one element by pointer and length, since a string_view need not end in a null. Parsing
// happens before appendRecord, so malformed text throws even for an active alarm, and the parser's
// error is not turned into an ApiError here.
template <typename Record>
void appendOrdered(std::string_view elementText, QList<Record>& records) {
    appendRecord(parseJson(elementText.data(), elementText.size()), records);
}

// The template bodies are in this source file, so other sources can link only to the record types
// instantiated here. A new record type needs its own line below.
#define KORVANA_HISTORY_PAGE_RECORD(Record)                                                                  \
    template backend::ReadPage<Record> readOrderedPage<Record>(const QByteArray& text);                     \
    template void appendOrdered<Record>(std::string_view elementText, QList<Record> & records);
KORVANA_HISTORY_PAGE_RECORD(LiveValueRecord)
KORVANA_HISTORY_PAGE_RECORD(AggregatedValueRecord)
KORVANA_HISTORY_PAGE_RECORD(ConnectionAlarm)
KORVANA_HISTORY_PAGE_RECORD(RangeAlarm)
KORVANA_HISTORY_PAGE_RECORD(UsageAlarm)
KORVANA_HISTORY_PAGE_RECORD(ActiveAlarm)
#undef KORVANA_HISTORY_PAGE_RECORD
}  // namespace historypage

QList<LiveValueRecord> readLiveValuePageOrdered(const QByteArray& text) {
    return recordsOf(historypage::readOrderedPage<LiveValueRecord>(text));
}

QList<AggregatedValueRecord> readAggregatedValuePageOrdered(const QByteArray& text) {
    return recordsOf(historypage::readOrderedPage<AggregatedValueRecord>(text));
}

QList<ConnectionAlarm> readConnectionAlarmPageOrdered(const QByteArray& text) {
    return recordsOf(historypage::readOrderedPage<ConnectionAlarm>(text));
}

QList<RangeAlarm> readRangeAlarmPageOrdered(const QByteArray& text) {
    return recordsOf(historypage::readOrderedPage<RangeAlarm>(text));
}

QList<UsageAlarm> readUsageAlarmPageOrdered(const QByteArray& text) {
    return recordsOf(historypage::readOrderedPage<UsageAlarm>(text));
}

backend::ReadPage<ActiveAlarm> readActiveAlarmPageOrdered(const QByteArray& text) {
    return historypage::readOrderedPage<ActiveAlarm>(text);
}
