#pragma once
// The alarm histories of the alarm page: the connection alarms of every device (the built-in
// connection-alarm node) and the range and usage-limit alarms of one alarm node's rules. Both
// load the alarms of a time-range preset from the main service, newest first, show them ten a
// page with their counts, reload on a timer (60 s after a load that worked, 15 s after one that
// failed) and hand the loaded list to the export action.
//
// Every load carries a generation: a preset change starts a new one at once, and a load or
// timer of an older generation changes nothing and arms nothing, so a list never shows under a
// preset it was not loaded for. A load the user asked for (a preset choice, the opening) shows
// the busy ring and, when it fails, the failure in place of the rows; a timer's load keeps the
// rows when it fails.

#include "core/model/AlarmRecords.h"
#include "core/model/Enums.h"
#include "core/model/PageNodes.h"
#include "shell/ui/PagedList.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Newest first: a range or connection alarm by its time, a usage alarm by its end.
void sortAlarmsNewestFirst(QList<ActiveAlarm>& alarms);
// lastHour, today, last24h, yesterday, thisWeek, last7d.
QList<AllFilterEnum> alarmHistoryRangeChoices();

// The reload delays (tests shorten them).
struct AlarmHistoryTiming {
    std::chrono::milliseconds afterSuccess{60'000};
    std::chrono::milliseconds afterFailure{15'000};
};
AlarmHistoryTiming& alarmHistoryTiming();

using AlarmExportAction = std::function<void(QWidget* context, const QList<ActiveAlarm>& alarms)>;
using AlarmHistoryList = PagedList<ActiveAlarm, AllFilterEnum>;

class AlarmHistoryPage : public QWidget {
    Q_OBJECT
public:
    AllFilterEnum range() const { return m_range; }
    bool isBusy() const { return m_busy; }
    const QList<ActiveAlarm>& alarms() const { return m_alarms; }
    AlarmHistoryList* list() const { return m_list; }
    QLabel* summary() const { return m_summary; }
    // The failure shown in place of the rows, if any.
    std::optional<QString> failureShown() const;
    bool reloadPending() const { return m_timer.isActive(); }

    // A preset chosen: stored, then loaded at once with the busy ring.
    void selectRange(AllFilterEnum range);

Q_SIGNALS:
    // After every load of the current generation, with whether it worked.
    void loadFinished(bool ok);

protected:
    AlarmHistoryPage(QWidget* heading, AlarmExportAction onExport, QWidget* parent);
    // Opens on the last 24 hours.
    void setUp();
    // Nothing to ask the service (no device, or a node without rules): an empty list, no request.
    virtual bool nothingToAsk() const = 0;
    // The alarms of the window, newest first; throws on failure.
    virtual QCoro::Task<QList<ActiveAlarm>> fetch(std::optional<qint64> from, std::optional<qint64> to) = 0;
    virtual LocalText summaryOf(const QList<ActiveAlarm>& alarms) const = 0;

private:
    QCoro::Task<> reload(bool showBusy);
    QCoro::Task<bool> load(quint64 generation, bool showBusy);
    void setBusy(bool busy);
    void showLoaded(QList<ActiveAlarm> alarms, std::exception_ptr failure);

    AllFilterEnum m_range = AllFilterEnum::last24h;
    bool m_busy = false;
    QList<ActiveAlarm> m_alarms;
    std::exception_ptr m_failure;
    quint64 m_generation = 0;
    QTimer m_timer;
    AlarmHistoryList* m_list = nullptr;
    QLabel* m_summary = nullptr;
};

// The connection alarms of every device of the configuration.
class ConnectionAlarmHistory : public AlarmHistoryPage {
    Q_OBJECT
public:
    explicit ConnectionAlarmHistory(AlarmExportAction onExport, QWidget* parent = nullptr);

protected:
    bool nothingToAsk() const override;
    QCoro::Task<QList<ActiveAlarm>> fetch(std::optional<qint64> from, std::optional<qint64> to) override;
    LocalText summaryOf(const QList<ActiveAlarm>& alarms) const override;
};

// The range and usage-limit alarms raised by the rules of one alarm node; the information
// button beside the node's name shows the node's rules.
class ParamAlarmHistory : public AlarmHistoryPage {
    Q_OBJECT
public:
    ParamAlarmHistory(std::shared_ptr<const AlarmItemNode> node, AlarmExportAction onExport, QWidget* parent = nullptr);
    QAbstractButton* infoButton() const { return m_info; }

protected:
    bool nothingToAsk() const override;
    QCoro::Task<QList<ActiveAlarm>> fetch(std::optional<qint64> from, std::optional<qint64> to) override;
    LocalText summaryOf(const QList<ActiveAlarm>& alarms) const override;

private:
    std::shared_ptr<const AlarmItemNode> m_node;
    QAbstractButton* m_info = nullptr;
};

// The node's rules as cards without actions, in a dialog a tap outside closes (at most 540 wide).
void showNodeConfigsDialog(QWidget* context, const AlarmItemNode& node);
