/*
 * Turns reported alarm changes into a held list, counters, flyouts and sounds. A notification runs
 * onAlarmChanged, which awaits refresh; refresh replaces m_alarms and emits alarmsChanged, on
 * which redraw counts the unread alarms again. Unread alarms are not stored: redraw and openFlyout
 * both derive them from the held list, the configuration and readAlarmKeys as they stand at the
 * call. The coroutines can outlast their object, so each checks a QPointer after its co_await
 * before it touches a member.
 */
#include "alarms/AlarmIndicator.h"

#include "alarms/ActiveAlarmList.h"
#include "alarms/ActiveAlarms.h"
#include "alarms/AlarmLevels.h"
#include "alarms/AlarmSound.h"
#include "alarms/MediaPlayer.h"
#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/Failure.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/BackendOperations.h"
#include "shell/MainShell.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/Toast.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// ---- State -----------------------------------------------------------------------------------

namespace {
// Fits the two-argument service call to Fetch, which passes the start only; the second bound is
// left absent.
QCoro::Task<QList<ActiveAlarm>> fetchFromService(qint64 from) { return fetchActiveAlarms(from, std::nullopt); }
}  // namespace

AlarmIndicatorState::AlarmIndicatorState(QObject* parent) : AlarmIndicatorState(&fetchFromService, parent) {}

AlarmIndicatorState::AlarmIndicatorState(Fetch fetch, QObject* parent) : QObject(parent), m_fetch(std::move(fetch)) {}

// QPointer is cleared only in ~QObject, so a callback during dispose may still arm the release
// timer; that timer has this object as its context and goes with it.
AlarmIndicatorState::~AlarmIndicatorState() {
    if (m_player) m_player->dispose();
}

QCoro::Task<std::optional<AlarmType>> AlarmIndicatorState::refresh() {
    // Taken before the wait, so numbers follow the order of starting and not of the replies. The
    // first is 1, above the initial m_applied of 0.
    const quint64 sequence = ++m_started;
    // The setting is in seconds and the clock in milliseconds: a duration of 3600 starts the
    // window 3,600,000 ms before now.
    const qint64 from = QDateTime::currentMSecsSinceEpoch() - localSettingsStore->activeAlarmDuration() * 1000;
    QPointer<AlarmIndicatorState> self(this);
    QList<ActiveAlarm> fetched;
    try {
        QList<ActiveAlarm> received = co_await m_fetch(from);
        // Kept inside the try, so a failure here is handled like a failed read and m_alarms stays
        // as it was.
        fetched = activeAlarmsInBounds(std::move(received));
    } catch (...) {
        writeLog(QStringLiteral("Active alarm refresh error: ") + failureText(std::current_exception()));
        co_return std::nullopt;
    }
    // The owner may have been destroyed during the wait; m_applied and m_alarms are out of reach
    // then.
    if (!self) co_return std::nullopt;
    // A newer refresh has been applied while this one waited: its list stands.
    if (sequence < m_applied) co_return std::nullopt;
    // If refreshes 1 and 2 overlap and 2 answers first, this becomes 2 and reply 1 is dropped, as
    // 1 < 2. A failed refresh never gets here, so it does not shut out an older one still waiting.
    m_applied = sequence;
    // Must come before the move below: it compares the reply with the list still held.
    const QList<ActiveAlarm> fresh = newActiveAlarms(fetched, m_alarms);
    m_alarms = std::move(fetched);
    Q_EMIT alarmsChanged();
    // The levels are read from the configuration as it is after the wait, not as it was when the
    // refresh started.
    co_return highestAlarmType(fresh, AlarmLevels(*configRepository));
}

QCoro::Task<> AlarmIndicatorState::onAlarmChanged() {
    // A burst of messages costs two reads: the one in flight, and one more started when it ends,
    // which reads the state after the last message of the burst.
    if (m_refreshing) {
        // A flag and not a count: five messages during one read still ask for a single further
        // read.
        m_refreshPending = true;
        co_return;
    }
    m_refreshing = true;
    QPointer<AlarmIndicatorState> self(this);
    do {
        // Cleared before the wait, so a message that comes during it sets the flag again and the
        // loop runs once more. Clearing it afterwards would lose that message.
        m_refreshPending = false;
        const std::optional<AlarmType> type = co_await refresh();
        if (!self) co_return;
        // The switch and the sound are read after the wait, so a change made during the fetch
        // already counts. When the loop runs twice, a second sound replaces the first.
        if (type && localSettingsStore->isAlarmSoundEnabled()) playAlarmSound(localSettingsStore->alarmSoundOf(*type));
    } while (m_refreshPending);
    // Reached after failed reads too, since refresh answers those with no type instead of
    // throwing. If the flag stayed set, later messages would only mark themselves pending and
    // nothing would be read.
    m_refreshing = false;
}

void AlarmIndicatorState::playAlarmSound(const AlarmSoundSetting& setting) {
    const QString path = alarmSoundPath(setting, localSettingsStore->sounds().folder());
    const int volume = effectiveAlarmVolume(setting);
    writeLog(QStringLiteral("Playing alarm sound: ") + path + QStringLiteral(" at volume ") + QString::number(volume));
    // The audio stack (its player, decoder and output threads) lives while a sound plays: it
    // is made for the sound and released once the sound has ended or failed, on a turn of its
    // own (a player's callback may run inside its own calls), unless another sound began.
    const quint64 sound = ++m_sounds;
    // If sound 1 ends and sound 2 begins before the queued release runs, m_sounds is 2 while that
    // release holds 1, so the player of sound 2 is kept.
    QPointer<AlarmIndicatorState> self(this);
    // Captures by value, because the player's callbacks keep copies that run after this method has
    // returned.
    const auto release = [self, sound] {
        if (self)
            QTimer::singleShot(0, self, [self, sound] {
                if (self && self->m_sounds == sound) self->m_player.reset();
            });
    };
    const auto failed = [release](std::exception_ptr failure) {
        writeLog(QStringLiteral("Error playing alarm sound: ") + failureText(failure));
        release();
    };
    // Failures thrown during the set-up and those reported later through onError both end in the
    // same handler, so either way the player is released.
    try {
        // A player of its own for each sound (a sound still playing stops with its player);
        // its failures come later, once the sound was handed over.
        m_player = std::make_unique<MediaPlayer>();
        // The callbacks and the volume are set before setSource, the last step here, which hands
        // over the sound; a failure it reports at once then finds its handler.
        m_player->onError(failed);
        m_player->onComplete(release);
        m_player->setVolumePercent(volume);
        m_player->setSource(path);
    } catch (...) {
        failed(std::current_exception());
    }
}

// ---- Counter ---------------------------------------------------------------------------------

namespace {
// Only the connection grey comes from the palette passed in; the level colours come from
// alarmLevelColor, which reads the light theme.
QColor counterColor(AlarmType type, const AppPalette& palette) {
    switch (type) {
    case AlarmType::connection: return palette.midGrey();  // 117, 117, 117
    case AlarmType::info: return alarmLevelColor(AlarmLevel::info);
    case AlarmType::low: return alarmLevelColor(AlarmLevel::low);
    case AlarmType::mid: return alarmLevelColor(AlarmLevel::mid);
    case AlarmType::high: return alarmLevelColor(AlarmLevel::high);
    }
    return palette.midGrey();
}

// The order of the counters from left to right. The values also serve as indexes into the five
// slots of m_counters, so each must convert to a number from 0 to 4.
constexpr std::array<AlarmType, 5> kCounters{AlarmType::connection, AlarmType::info, AlarmType::low, AlarmType::mid,
                                             AlarmType::high};
}  // namespace

AlarmCounterButton::AlarmCounterButton(AlarmType type, QWidget* parent) : QAbstractButton(parent), m_type(type) {
    setObjectName(QStringLiteral("alarmCounter:") + enumName(type));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

// An unchanged count costs no repaint, which matters because redraw sets all counters on every
// change. The text is for readers of text(); paintEvent draws m_count itself.
void AlarmCounterButton::setCount(int count) {
    if (m_count == count) return;
    m_count = count;
    setText(QString::number(count));
    update();
}

void AlarmCounterButton::paintEvent(QPaintEvent*) {
    const AppTheme& theme = appThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed button takes the stronger tint, whether or not the pointer is over it.
    if (m_hovered || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorWithOpacity(theme.palette().black(), isDown() ? 0.16 : 0.08));
        painter.drawRoundedRect(rect(), 4, 4);
    }
    QFont font = theme.styles().caption.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(theme.palette().white());
    painter.drawText(QRect(0, 3, width(), 18), Qt::AlignCenter, QString::number(m_count));
    QColor bar = counterColor(m_type, theme.palette());
    if (m_hovered) bar = bar.darker(115);
    // With a width of 48 the bar starts at (48 - 40) / 2 = 4 and covers rows 23 and 24, below the
    // count, whose box ends at row 20.
    painter.fillRect(QRect((width() - 40) / 2, 23, 40, 2), bar);
}

// Hovering changes only what paintEvent draws, so the flag needs an explicit update here and in
// leaveEvent.
void AlarmCounterButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AlarmCounterButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- Indicator -------------------------------------------------------------------------------

Tr3Text AlarmIndicator::flyoutTitle(AlarmType type) {
    // There is no default, so a compiler can warn of an enumerator without a title; a value
    // outside the enum falls through to the empty text.
    switch (type) {
    case AlarmType::connection: return tr3(QStringLiteral("連接錯誤"), QStringLiteral("Lỗi kết nối thiết bị"), QStringLiteral("Device connection error"));
    case AlarmType::info: return tr3(QStringLiteral("信息警報"), QStringLiteral("Báo động thông tin"), QStringLiteral("Information alarm"));
    case AlarmType::low: return tr3(QStringLiteral("警告警報"), QStringLiteral("Báo động cảnh báo"), QStringLiteral("Warning alarm"));
    case AlarmType::mid: return tr3(QStringLiteral("緊急警報"), QStringLiteral("Báo động nghiêm trọng"), QStringLiteral("Critical alarm"));
    case AlarmType::high: return tr3(QStringLiteral("危險警報"), QStringLiteral("Báo động nguy hiểm"), QStringLiteral("Emergency alarm"));
    }
    return Tr3Text(QString());
}

Tr3Text AlarmIndicator::emptyText(AlarmType type) {
    switch (type) {
    case AlarmType::connection: return tr3(QStringLiteral("無連接警報"), QStringLiteral("Không có báo động kết nối"), QStringLiteral("No connection alarm"));
    case AlarmType::info: return tr3(QStringLiteral("無信息警報"), QStringLiteral("Không có báo động thông tin"), QStringLiteral("No information alarm"));
    case AlarmType::low: return tr3(QStringLiteral("無警告警報"), QStringLiteral("Không có báo động cảnh báo"), QStringLiteral("No warning alarm"));
    case AlarmType::mid: return tr3(QStringLiteral("無緊急警報"), QStringLiteral("Không có báo động nghiêm trọng"), QStringLiteral("No critical alarm"));
    case AlarmType::high: return tr3(QStringLiteral("無危險警報"), QStringLiteral("Không có báo động nguy hiểm"), QStringLiteral("No emergency alarm"));
    }
    return Tr3Text(QString());
}

AlarmIndicator::AlarmIndicator(QWidget* parent) : AlarmIndicator(&fetchFromService, parent) {}

AlarmIndicator::AlarmIndicator(AlarmIndicatorState::Fetch fetch, QWidget* parent)
    : QFrame(parent), m_state(new AlarmIndicatorState(std::move(fetch), this)) {
    setObjectName(QStringLiteral("alarmIndicator"));
    // Has to precede the connections and the first refresh, since redraw uses the sound button and
    // all counters. It needs m_state in turn, which the initializer list has already made.
    build();
    connect(m_state, &AlarmIndicatorState::alarmsChanged, this, &AlarmIndicator::redraw);
    NotificationCenter& centre = NotificationCenter::instance();
    // Both observers capture this, so the destructor has to remove them.
    centre.addObserver(notifications::kMainServiceAlarmChanged, this, "alarmChanged",
                       NotificationCenter::Callback([this](QVariant) { return m_state->onAlarmChanged(); }));
    // Only counts the held list again; no fetch is started.
    centre.addObserver(notifications::kActiveAlarmDidChange, this, "redraw", [this](QVariant) { redraw(); });
    // The alarms found at start play nothing.
    m_state->refresh();
}

AlarmIndicator::~AlarmIndicator() {
    // Without this the centre would go on calling lambdas that hold a destroyed indicator.
    NotificationCenter::instance().removeObservers(this);
    if (m_flyout) m_flyout->close();
}

void AlarmIndicator::build() {
    const AppTheme& theme = appThemeOf(this);
    const QColor box = colorWithOpacity(theme.palette().white(), 0.15);
    // The selector names this object, so the children keep their own background. The alpha is
    // written on QColor's scale of 0 to 255, where an opacity of 0.15 is about 38.
    setStyleSheet(QStringLiteral("#alarmIndicator { background: rgba(%1, %2, %3, %4); border-radius: 5px; }")
                      .arg(box.red())
                      .arg(box.green())
                      .arg(box.blue())
                      .arg(box.alpha()));
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    // The handler drops the task of toggleSound; a QCoro coroutine starts at once and runs on
    // without its Task object.
    m_sound = new IconButton(localSettingsStore->isAlarmSoundEnabled() ? Glyph::volume : Glyph::mute, 20,
                             theme.palette().white(), [this] { toggleSound(); }, this);
    m_sound->setObjectName(QStringLiteral("alarmSound"));
    row->addWidget(m_sound);
    for (const AlarmType type : kCounters) {
        auto* counter = new AlarmCounterButton(type, this);
        connect(counter, &QAbstractButton::clicked, this, [this, type] { openFlyout(type); });
        // Stored by the type's value, not by the position in the loop, because counter() looks it
        // up that way.
        m_counters[static_cast<std::size_t>(type)] = counter;
        row->addWidget(counter);
    }
    redraw();
}

void AlarmIndicator::redraw() {
    // The levels are built anew on each redraw, so a changed rule can move an alarm to another
    // counter without a fetch.
    const auto unread = unreadAlarmCounts(m_state->alarms(), AlarmLevels(*configRepository), readAlarmKeys());
    for (const AlarmType type : kCounters) counter(type)->setCount(int(unread[static_cast<std::size_t>(type)]));
    const bool on = localSettingsStore->isAlarmSoundEnabled();
    m_sound->setIcon(iconOf(on ? Glyph::volume : Glyph::mute, 20, appThemeOf(this).palette().white()));
    m_sound->setProperty("soundOn", on);
}

QCoro::Task<> AlarmIndicator::toggleSound() {
    QPointer<AlarmIndicator> self(this);
    // The icon is not flipped in advance: it changes in redraw after the store has accepted the
    // value, so a failure leaves it as it was.
    const bool wanted = !localSettingsStore->isAlarmSoundEnabled();
    try {
        co_await localSettingsStore->setAlarmSoundEnabled(wanted);
    } catch (...) {
        writeLog(QStringLiteral("setAlarmSoundEnabled error: ") + failureText(std::current_exception()));
        if (self) showFailureToast(self);
        co_return;
    }
    if (!self) co_return;
    showSuccessToast(this);
    redraw();
}

void AlarmIndicator::openFlyout(AlarmType type) {
    // At most one flyout is open; m_flyout is a QPointer, so one that has been deleted reads as
    // null here.
    if (m_flyout) m_flyout->close();
    const AlarmsByType unread = unreadAlarmsByType(m_state->alarms(), AlarmLevels(*configRepository), readAlarmKeys());
    // Refers into the local unread, which therefore has to live until the content has been built.
    const QList<ActiveAlarm>& alarms = unread[static_cast<std::size_t>(type)];
    QWidget* content = nullptr;
    if (alarms.isEmpty()) {
        auto* label = new QLabel;
        setLocalText(label, emptyText(type));
        label->setObjectName(QStringLiteral("alarmFlyoutEmpty"));
        applyTextStyle(label, appThemeOf(this).darkBodyStyle());
        label->setContentsMargins(8, 8, 8, 8);
        content = label;
    } else {
        auto* list = new ActiveAlarmList(alarms, flyoutTitle(type));
        // The list and the panel's right margin of 8 take 418, within the flyout's maximum width
        // of 450.
        list->setFixedWidth(410);
        content = new ScrollPanel(list, QMargins(0, 0, 8, 0));
    }
    auto* flyout = new Flyout(counter(type), content, 12, 600);
    flyout->setObjectName(QStringLiteral("alarmFlyout"));
    flyout->setMaximumWidth(450);
    m_flyout = flyout;
    flyout->popUpCentred();
}

// Also null while the flyout shows the empty text, as it then contains a label and no list.
ActiveAlarmList* AlarmIndicator::openList() const { return m_flyout ? m_flyout->findChild<ActiveAlarmList*>() : nullptr; }

void installAlarmIndicator() {
    setAlarmIndicatorFactory([](QWidget* parent) -> QWidget* { return new AlarmIndicator(parent); });
}
