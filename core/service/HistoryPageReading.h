#pragma once
// What the direct page reading (HistoryPages.cpp) falls back on: the reading through the
// ordered document and the records' own readers (HistoryPagesOrdered.cpp), instantiated there
// for every record kind of HistoryPages.h. Only the two units include this header.

#include "core/service/HistoryPages.h"

#include <string_view>

namespace historypage {
// Throws ApiError kOther "The reply is not JSON: <what>".
[[noreturn]] void notJson(const char* what);
// A whole page read through the ordered document.
template <typename Record>
backend::ReadPage<Record> readOrderedPage(const QByteArray& text);
// Appends the record one element's text reads as, with the record reader's checks and messages
// (an active alarm that cannot be read is logged and left out).
template <typename Record>
void appendOrdered(std::string_view elementText, QList<Record>& records);
}  // namespace historypage
