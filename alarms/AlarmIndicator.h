#pragma once
// The alarm area of the main navigation bar: a sound switch and five counters of the unread
// active alarms of the observation period (connection, information, warning, critical,
// emergency). A counter opens a flyout with its unread alarms. When the main service reports
// an alarm change, the indicator fetches the active alarms again and, with the sound on,
// plays the sound of the highest type among the alarms the previous fetch did not hold.
//
// Alarm messages are coalesced: one refresh in flight and at most one pending, whatever the
// burst. Refreshes carry a sequence number: when two overlap (the set-up refresh and a
// message's), a reply older than the list already applied is dropped, so it can neither bring
// back an older list nor sound alarms already heard. A failed refresh keeps the list and
// leaves a line in the log. In the main shell the indicator outlives the bar's rebuilds, so
// moving between pages neither reads again nor shows empty counters while a read fails.

#include "core/app/Localization.h"
#include "core/model/AlarmRecords.h"
#include "core/model/Enums.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ActiveAlarmList;
class Flyout;
class MediaPlayer;
class QAbstractButton;
struct AlarmSoundSetting;

class AlarmIndicatorState : public QObject {
    Q_OBJECT
public:
    // Fetches the active alarms from an epoch-millisecond time on, newest first.
    using Fetch = std::function<QCoro::Task<QList<ActiveAlarm>>(qint64 from)>;

    // Fetches from the main service.
    explicit AlarmIndicatorState(QObject* parent = nullptr);
    AlarmIndicatorState(Fetch fetch, QObject* parent);
    ~AlarmIndicatorState() override;

    const QList<ActiveAlarm>& alarms() const { return m_alarms; }

    // Fetches the alarms of the last observation period and holds them; answers the highest
    // type among the alarms the list held before lacked. None for a failure (logged), a reply
    // overtaken by a newer one, or nothing new with a type.
    QCoro::Task<std::optional<AlarmType>> refresh();
    // Observer of "ListenMainService.alarmChangedNotification": refreshes and sounds the highest
    // new alarm. Messages are coalesced: while a refresh is in flight, any number of messages
    // leave one more refresh to run when it ends.
    QCoro::Task<> onAlarmChanged();
    // Plays the setting's sound at its volume, cutting off a sound still playing; a failure is
    // logged only.
    void playAlarmSound(const AlarmSoundSetting& setting);

Q_SIGNALS:
    // The held list changed.
    void alarmsChanged();

private:
    Fetch m_fetch;
    QList<ActiveAlarm> m_alarms;
    quint64 m_started = 0;  // sequence number of the last refresh started
    quint64 m_applied = 0;  // of the last one whose reply was applied
    bool m_refreshing = false;      // an alarm message's refresh is in flight
    bool m_refreshPending = false;  // a message came meanwhile: refresh once more after it
    std::unique_ptr<MediaPlayer> m_player;  // while a sound plays
    quint64 m_sounds = 0;                   // sounds begun so far
};

// One counter: the count in small white text above a 40 × 2 bar in the counter's colour.
class AlarmCounterButton : public QAbstractButton {
    Q_OBJECT
public:
    AlarmCounterButton(AlarmType type, QWidget* parent = nullptr);
    AlarmType type() const { return m_type; }
    int count() const { return m_count; }
    void setCount(int count);
    QSize sizeHint() const override { return {48, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AlarmType m_type;
    int m_count = 0;
    bool m_hovered = false;
};

class AlarmIndicator : public QFrame {
    Q_OBJECT
public:
    explicit AlarmIndicator(QWidget* parent = nullptr);
    AlarmIndicator(AlarmIndicatorState::Fetch fetch, QWidget* parent);
    ~AlarmIndicator() override;

    AlarmIndicatorState* state() const { return m_state; }
    QAbstractButton* soundSwitch() const { return m_sound; }
    AlarmCounterButton* counter(AlarmType type) const { return m_counters[static_cast<std::size_t>(type)]; }
    // The open flyout's list, while one is open.
    ActiveAlarmList* openList() const;

    // Flips the stored sound switch; "Successfully" and a redraw, or "Failed".
    QCoro::Task<> toggleSound();
    // Opens the counter's flyout with its unread alarms as they are now.
    void openFlyout(AlarmType type);

    // Flyout title and empty text of a counter.
    static Tr3Text flyoutTitle(AlarmType type);
    static Tr3Text emptyText(AlarmType type);

private:
    void build();
    void redraw();

    AlarmIndicatorState* m_state;
    QAbstractButton* m_sound = nullptr;
    std::array<AlarmCounterButton*, 5> m_counters{};
    QPointer<Flyout> m_flyout;
};

// Installs the alarm indicator the main shell shows in its title bar.
void installAlarmIndicator();
