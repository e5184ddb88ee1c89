// The paged alarm histories: active alarms of every kind, connection, range and usage alarms.

#include "core/model/JsonReadValue.h"
#include "core/service/BackendOperations.h"
#include "core/service/HistoryPageFetch.h"
#include "core/service/HistoryPages.h"

namespace {
// Usage alarms have no time of their own: they are placed at the end of their window.
qint64 alarmTime(const ConnectionAlarm& a) { return a.time; }
qint64 alarmTime(const RangeAlarm& a) { return a.time; }
qint64 alarmTime(const UsageAlarm& a) { return a.to; }

// A connection alarm is known by its number; rule alarms by their text ids.
qint64 alarmKey(const ConnectionAlarm& a) { return a.id; }
QString alarmKey(const RangeAlarm& a) { return a.key(); }
QString alarmKey(const UsageAlarm& a) { return a.key(); }

template <typename Record>
QCoro::Task<QList<Record>> readAlarms(std::optional<qint64> from, std::optional<qint64> to, backend::PageFetch<Record> fetch) {
    return backend::_getList<Record>(from, to, kAlarmPageSize, OrderType::desc, std::move(fetch),
                                     [](const Record& r) { return alarmKey(r); },
                                     static_cast<qint64 (*)(const Record&)>(&alarmTime));
}

QString anyAlarmKey(const ActiveAlarm& a) { return activeAlarmKey(a); }

// A page of active alarms; a record that cannot be read is logged and left out, so one bad
// record does not take the others with it.
QCoro::Task<backend::ReadPage<ActiveAlarm>> fetchActiveAlarmPage(std::unique_ptr<PagedQuery> query) {
    backend::ReadPage<ActiveAlarm> page;
    query->setRawReader([&page](const QByteArray& text) { page = readActiveAlarmPage(text); });
    std::unique_ptr<ApiRequest> request = std::move(query);
    co_await callMainService(std::move(request));
    co_return page;
}
}  // namespace

QCoro::Task<QList<ActiveAlarm>> fetchActiveAlarms(std::optional<qint64> from, std::optional<qint64> to) {
    backend::CountedPageFetch<ActiveAlarm> fetch = [](OrderType order, std::optional<qint64> pageFrom,
                                                      std::optional<qint64> pageTo, int limit) {
        return fetchActiveAlarmPage(
            historypage::withBounds(std::make_unique<ActiveAlarmQuery>(), order, pageFrom, pageTo, limit));
    };
    return backend::_getList<ActiveAlarm>(from, to, kAlarmPageSize, OrderType::desc, std::move(fetch), &anyAlarmKey,
                                          &activeAlarmTime);
}

QCoro::Task<QList<ConnectionAlarm>> fetchConnectionAlarms(std::vector<qint64> deviceIds, std::optional<qint64> from,
                                                          std::optional<qint64> to) {
    return readAlarms<ConnectionAlarm>(
        from, to,
        historypage::textPageFetch<ConnectionAlarm>([=] { return std::make_unique<ConnectionAlarmQuery>(deviceIds); },
                                                    &readConnectionAlarmPage));
}

QCoro::Task<QList<RangeAlarm>> fetchRangeAlarms(QList<RangeAlarmConfig> configs, std::optional<qint64> from,
                                                std::optional<qint64> to) {
    const Json body = listJson(configs, [](const RangeAlarmConfig& c) { return c.toJson(); });
    return readAlarms<RangeAlarm>(
        from, to,
        historypage::textPageFetch<RangeAlarm>([=] { return std::make_unique<RangeAlarmQuery>(body); }, &readRangeAlarmPage));
}

QCoro::Task<QList<UsageAlarm>> fetchUsageAlarms(QList<UsageAlarmConfig> configs, std::optional<qint64> from,
                                                std::optional<qint64> to) {
    const Json body = listJson(configs, [](const UsageAlarmConfig& c) { return c.toJson(); });
    return readAlarms<UsageAlarm>(
        from, to,
        historypage::textPageFetch<UsageAlarm>([=] { return std::make_unique<UsageAlarmQuery>(body); }, &readUsageAlarmPage));
}
