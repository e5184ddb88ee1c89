#pragma once
// Pages of the histories (values, aggregates, monitor values, alarm lists) read straight from the
// reply's text into records: the text is indexed in one pass and each record is built from it,
// with no ordered document in between (value pages on demand, alarm pages from the index's
// tree, with the same depth limit as every text from outside). A record the direct reading cannot take
// as it stands (a missing or null key, another type, a repeated key, a number beyond 64 bits, an
// unknown mode) is handed to the record's own reader, so every check and message is the record
// reader's. A page of malformed text fails with ApiError kOther like any reply that is not JSON;
// a page that is not a list fails with "The reply is not a JSON list".

#include "core/model/AlarmRecords.h"
#include "core/model/ValueRecords.h"
#include "core/service/PagedList.h"

#include <QByteArray>
#include <QList>

// The value pages also tell a lookahead, before they read their records, how many records the
// page holds and its last record (when that reads as it stands): enough to ask for the next page
// while this one is read.
QList<LiveValueRecord> readLiveValuePage(const QByteArray& text);
QList<LiveValueRecord> readLiveValuePage(const QByteArray& text, const backend::PageLookahead<LiveValueRecord>& lookahead);
QList<AggregatedValueRecord> readAggregatedValuePage(const QByteArray& text);
QList<AggregatedValueRecord> readAggregatedValuePage(const QByteArray& text,
                                                     const backend::PageLookahead<AggregatedValueRecord>& lookahead);
QList<ConnectionAlarm> readConnectionAlarmPage(const QByteArray& text);
QList<RangeAlarm> readRangeAlarmPage(const QByteArray& text);
QList<UsageAlarm> readUsageAlarmPage(const QByteArray& text);
// A page of active alarms of every kind: a record that cannot be read is logged and left out,
// and counted among the records received (so a full page still moves the window).
backend::ReadPage<ActiveAlarm> readActiveAlarmPage(const QByteArray& text);

// The same pages read through the ordered document and the record readers (the reading before
// the direct one; kept as the reference the benchmark and the tests compare with).
QList<LiveValueRecord> readLiveValuePageOrdered(const QByteArray& text);
QList<AggregatedValueRecord> readAggregatedValuePageOrdered(const QByteArray& text);
QList<ConnectionAlarm> readConnectionAlarmPageOrdered(const QByteArray& text);
QList<RangeAlarm> readRangeAlarmPageOrdered(const QByteArray& text);
QList<UsageAlarm> readUsageAlarmPageOrdered(const QByteArray& text);
backend::ReadPage<ActiveAlarm> readActiveAlarmPageOrdered(const QByteArray& text);
