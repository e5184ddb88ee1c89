/*
 * Lets the user set the alarm observation period and, for each listed alarm type, a volume and a
 * sound with a preview. NotificationSettingsPage reads the values from the global
 * localSettingsStore and builds one AlarmSoundField per type, giving it callbacks that write back
 * to the store. A field awaits its callback before it changes its own state, and it plays previews
 * through its own player. Volume changes pass through a small queue shared with the coroutine that
 * saves them. Both widgets rebuild their contents from their state on a language change, so code
 * that resumes after a wait checks a QPointer first.
 */
#include "settings/NotificationSettingsPage.h"

#include "alarms/AlarmSound.h"
#include "core/app/AppGlobals.h"
#include "core/app/DiskFailure.h"
#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/model/Failure.h"
#include "core/model/LocalSettingsStore.h"
#include "settings/SettingsSections.h"
#include "settings/TextLabels.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/Toast.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The slider moves in tenths of a percent; stored volumes are whole percentages.
constexpr int kSliderSteps = 10;

// The arguments are Chinese, Vietnamese, English in that order; a swap compiles without a warning
// because all three have the same type.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// The titles do not mirror the enum names: high is shown as "Emergency alarm" and mid as "Critical
// alarm". A value outside the listed cases gets an empty title.
Tr3Text sectionTitle(AlarmType type) {
    switch (type) {
    case AlarmType::high: return t("危險警報", "Báo động nguy hiểm", "Emergency alarm");
    case AlarmType::mid: return t("緊急警報", "Báo động nghiêm trọng", "Critical alarm");
    case AlarmType::low: return t("警告警報", "Báo động cảnh báo", "Warning alarm");
    case AlarmType::info: return t("信息警報", "Báo động thông tin", "Information alarm");
    case AlarmType::connection: return t("連接警報", "Báo động kết nối", "Connection Alarm");
    }
    return Tr3Text(QString());
}

QLabel* textLabel(LocalText text, const AppTextStyle& style, QWidget* parent) {
    return plainTextLabel(std::move(text), style, parent);
}

// Empties a layout at any depth. Widgets are deleted later rather than at once, because a rebuild
// can be started by a click on one of them. They are hidden right away so they are not seen beside
// their replacements until the event loop deletes them.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        // For a widget this frees only the layout item, not the widget. A nested layout is its own
        // item, so it is deleted here after its contents were cleared.
        delete item;
    }
}

// Without a registered audio player (a test without one) the preview stays silent and says so
// in the log, instead of failing the page.
class SilentAudioPlayer : public AudioPlayer {
public:
    void playAsset(const QString&) override {}
    void playFile(const QString&) override {}
    void stop() override {}
    void setVolume(double) override {}
    // The callbacks are dropped, so this player never reports an end or an error.
    void setOnComplete(std::function<void()>) override {}
    void setOnError(std::function<void(const QString&)>) override {}
};

// Always returns a player. It is called from the initializer list of AlarmSoundField, where an
// exception would keep the field, and the page around it, from being built.
std::unique_ptr<AudioPlayer> previewPlayer() {
    try {
        return createAudioPlayer();
    } catch (...) {
        writeLog(QStringLiteral("sound preview: ") + failureText(std::current_exception()));
        return std::make_unique<SilentAudioPlayer>();
    }
}

}  // namespace

// ---- AlarmSoundField -------------------------------------------------------------------------

AlarmSoundField::AlarmSoundField(QString soundPath, double volume, QString defaultSoundPath, Callbacks callbacks,
                                 QWidget* parent)
    : QWidget(parent), m_soundPath(std::move(soundPath)), m_volume(volume), m_player(previewPlayer()),
      m_defaultSoundPath(std::move(defaultSoundPath)), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("alarmSoundField"));
    // The player's callbacks can arrive at any later time, so they hold the field weakly and do
    // nothing once it is gone.
    QPointer<AlarmSoundField> self(this);
    m_player.onComplete([self] {
        if (self) self->setPlaying(false);
    });
    // A sound the player fails on after it started (it cannot be decoded, no audio output).
    m_player.onError([self](std::exception_ptr failure) {
        if (self) self->playFailed(failure);
    });
    m_player.setVolumePercent(m_volume);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    column->setSpacing(8);
    // Must come after the layout is created, since rebuild() uses layout() without a check.
    rebuild();
}

AlarmSoundField::~AlarmSoundField() { m_player.dispose(); }

void AlarmSoundField::changeEvent(QEvent* event) {
    // The layout test skips a language event that arrives before the constructor has installed the
    // layout.
    if (event->type() == QEvent::LanguageChange && layout()) rebuild();
    QWidget::changeEvent(event);
}

QString AlarmSoundField::shownSoundName() const { return m_soundName ? m_soundName->text() : QString(); }

// Makes all child widgets anew from m_volume, m_soundPath and m_playing, and points the members at
// the new ones. Changes to the sound or the playing state therefore only set the member and call
// this.
void AlarmSoundField::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    clearLayout(column);
    const AppTheme& theme = appThemeOf(this);

    auto* volumeRow = new QHBoxLayout;
    volumeRow->setSpacing(8);
    volumeRow->addWidget(textLabel(t("體積 ", "Âm lượng ", "Volume "), theme.darkBodyStyle(), this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("volumeSlider"));
    // With 10 steps per percent the range is 0 to 1000: a volume of 35.5 sits at 355, an arrow key
    // moves by 10 (1%) and a page step by 100 (10%).
    m_slider->setRange(0, 100 * kSliderSteps);
    m_slider->setSingleStep(kSliderSteps);
    m_slider->setPageStep(10 * kSliderSteps);
    // Set before the signal is connected; in the other order every rebuild would save the volume
    // again. Rounding keeps a product that falls just below a whole step from losing that step.
    m_slider->setValue(int(std::lround(m_volume * kSliderSteps)));
    m_slider->setMaximumWidth(320);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { changeVolume(double(value) / kSliderSteps); });
    volumeRow->addWidget(m_slider, 1);
    // Cuts the fraction off, as the page does when it stores the volume: 35.7 is shown and stored
    // as 35.
    m_volumeText = textLabel(QString::number(int(m_volume)), theme.darkBodyStyle(), this);
    m_volumeText->setObjectName(QStringLiteral("volumeValue"));
    m_volumeText->setMinimumWidth(32);
    volumeRow->addWidget(m_volumeText);
    volumeRow->addStretch(1);
    column->addLayout(volumeRow);

    auto* soundRow = new QHBoxLayout;
    soundRow->setSpacing(8);
    soundRow->addWidget(textLabel(t("聲音 :", "Âm thanh :", "Sound :"), theme.darkBodyStyle(), this));
    const std::optional<QString> name = m_soundPath.isEmpty() ? std::nullopt : fileNameOfPath(m_soundPath);
    // The danger style marks only an empty path, meaning no sound at all. A path from which no
    // file name can be taken also reads "None" but keeps the normal style.
    m_soundName = textLabel(name ? LocalText(*name) : LocalText(t("無", "Không", "None")),
                            name || !m_soundPath.isEmpty() ? theme.darkBodyStyle() : theme.dangerBodyStyle(), this);
    m_soundName->setObjectName(QStringLiteral("soundName"));
    m_soundName->setWordWrap(true);
    // Limits a long wrapped name to two text lines plus 2 pixels.
    m_soundName->setMaximumHeight(m_soundName->fontMetrics().lineSpacing() * 2 + 2);
    m_soundName->setMaximumWidth(360);
    soundRow->addWidget(m_soundName);
    auto* choose = new AppButton(t("選擇文件", "Chọn tệp", "Choose file"), [this] { chooseFile(); },
                                 AppButton::Options{.bordered = true, .height = 32}, this);
    choose->setObjectName(QStringLiteral("chooseSound"));
    m_choose = choose;
    soundRow->addWidget(choose);
    // Cleared first because the button exists only while the sound differs from the default; the
    // old pointer would refer to a widget about to be deleted.
    m_reset = nullptr;
    if (m_soundPath != m_defaultSoundPath) {
        // The explicit this-> is needed: inside this initializer the plain name already means the
        // local variable, not the method.
        auto* reset = new AppButton(t("重置", "Đặt lại", "Reset"), [this] { this->reset(); },
                                    AppButton::Options{.bordered = true, .height = 32}, this);
        reset->setObjectName(QStringLiteral("resetSound"));
        m_reset = reset;
        soundRow->addWidget(reset);
    }
    auto* play = new IconButton(m_playing ? Glyph::stop : Glyph::play, 24, theme.palette().accent(),
                                [this] { togglePlay(); }, this);
    play->setObjectName(m_playing ? QStringLiteral("stopSound") : QStringLiteral("playSound"));
    // Enabled during a preview whatever the path is, so that it can always be stopped; otherwise
    // it needs a sound to play.
    play->setEnabled(m_playing || !m_soundPath.isEmpty());
    m_play = play;
    soundRow->addWidget(play);
    soundRow->addStretch(1);
    column->addLayout(soundRow);
}

// The rebuild swaps the play button for the stop button or back, with its icon and object name.
void AlarmSoundField::setPlaying(bool playing) {
    m_playing = playing;
    rebuild();
}

QCoro::Task<> AlarmSoundField::changeVolume(double volume) {
    QPointer<AlarmSoundField> self(this);
    // A local copy, because the field and its m_callbacks may be destroyed during the wait. The
    // page's callbacks are coroutine lambdas that read their captures through the function object,
    // so that object has to live until they finish.
    const auto onVolumeChanged = m_callbacks.onVolumeChanged;
    try {
        if (onVolumeChanged) co_await onVolumeChanged(volume);
    } catch (...) {
        co_return;  // the field stays as it was
    }
    if (!self) co_return;
    self->m_volume = volume;
    self->m_volumeText->setText(QString::number(int(volume)));
    self->m_player.setVolumePercent(volume);
}

void AlarmSoundField::chooseFile() {
    // No captures: the lambda object is gone once this statement ends, while the coroutine is
    // still waiting for the file picker. The parameter lives in the coroutine frame.
    [](QPointer<AlarmSoundField> self) -> QCoro::Task<> {
        const QStringList extensions{QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("ogg")};
        const std::optional<QString> path = co_await pickFile(extensions, FileType::custom);
        // Stops here when no file was picked or the field disappeared while the picker was open.
        if (!path || !self) co_return;
        const auto onChooseFile = self->m_callbacks.onChooseFile;
        try {
            if (onChooseFile) co_await onChooseFile(*path);
        } catch (...) {
            co_return;  // the page told the user; the field keeps its sound
        }
        if (!self) co_return;
        // Reached only when the callback did not throw. The field shows the picked path until the
        // page is rebuilt and reads the stored setting again.
        self->m_soundPath = *path;
        self->rebuild();
    }(QPointer<AlarmSoundField>(this));
}

void AlarmSoundField::reset() {
    [](QPointer<AlarmSoundField> self) -> QCoro::Task<> {
        // No check of self is needed yet: a QCoro task starts running at once inside the call, so
        // the field still exists up to the first co_await.
        const auto onReset = self->m_callbacks.onReset;
        try {
            if (onReset) co_await onReset();
        } catch (...) {
            co_return;
        }
        if (!self) co_return;
        self->m_soundPath = self->m_defaultSoundPath;
        self->rebuild();
    }(QPointer<AlarmSoundField>(this));
}

// Stops a running preview or starts one, depending on m_playing.
void AlarmSoundField::togglePlay() {
    if (m_playing) {
        m_player.stop();
        setPlaying(false);
        return;
    }
    // Set before the source, because playFailed() ignores failures while m_playing is false. In
    // the other order a sound that fails immediately would produce no message.
    setPlaying(true);
    try {
        m_player.stop();
        m_player.setSource(m_soundPath);
    } catch (...) {
        playFailed(std::current_exception());
    }
}

// Reached both from the player's error callback and from togglePlay(). The failure is logged in
// either case. The first one shown resets m_playing, so a second report of the same preview adds
// no further toast.
void AlarmSoundField::playFailed(std::exception_ptr failure) {
    const FailureDescription described = describeFailure(failure);
    writeLog(QStringLiteral("Error playing sound: ") + described.log);
    // A failure of a preview already stopped changes nothing on screen.
    if (!m_playing) return;
    // A sound that is not there says so ("File not found"); any other failure says "Failed".
    showFailureToast(this, described.is(MediaPlayerError::fileNotFound) ? std::optional<LocalText>(described.user) : std::nullopt);
    setPlaying(false);
}

// ---- NotificationSettingsPage ----------------------------------------------------------------

// Volume saves run one at a time; a value that arrives while one is stored waits, and only the
// latest of each type is stored next, so the stored volume is the one the slider stopped on.
struct NotificationSettingsPage::VolumeSaves {
    // Keyed by type, so a newer value overwrites a waiting one: if 40, 45 and 50 arrive for one
    // type during a save, only 50 is stored next.
    QMap<AlarmType, int> pending;
    // True while one saveVolume() call works through the map; the other calls only leave their
    // value there.
    bool running = false;
};

NotificationSettingsPage::NotificationSettingsPage(QWidget* parent)
    : QWidget(parent), m_volumeSaves(std::make_shared<VolumeSaves>()) {
    setObjectName(QStringLiteral("notificationSettingsPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

NotificationSettingsPage::~NotificationSettingsPage() = default;

// Decides which types get a section and in what order; a type not listed here does not appear on
// the page.
QList<AlarmType> NotificationSettingsPage::pageOrder() {
    return {AlarmType::high, AlarmType::mid, AlarmType::low, AlarmType::info, AlarmType::connection};
}

// The visibility test matters after a rebuild: the old fields stay children until they are
// deleted, but they sit in a hidden panel, so only the current field matches.
AlarmSoundField* NotificationSettingsPage::soundField(AlarmType type) const {
    for (AlarmSoundField* field : findChildren<AlarmSoundField*>())
        if (field->objectName() == QStringLiteral("alarmSoundField:") + enumName(type) && field->isVisibleTo(this))
            return field;
    return nullptr;
}

void NotificationSettingsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && layout()) rebuild();
    QWidget::changeEvent(event);
}

// Throws away the shown contents and reads everything from the store again. Without a store the
// page is left empty.
void NotificationSettingsPage::rebuild() {
    clearLayout(layout());
    if (!localSettingsStore.isSet()) return;
    const AppTheme& theme = appThemeOf(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);

    using PeriodBox = OptionComboBox<qint64>;
    QList<SelectOption<qint64>> periods;
    QList<int> seconds;
    try {
        // If reading the configured periods throws, the failure is logged and the list stays
        // empty, so the sound sections below are still built.
        if (appConfigHolder.isSet()) seconds = appConfigHolder->alarmObservationPeriod();
    } catch (...) {
        writeLog(QStringLiteral("alarmObservationPeriod error: ") + failureText(std::current_exception()));
    }
    for (int s : seconds)
        periods << SelectOption<qint64>{qint64(s), [s](const KVLocalizations& language) { return formatDuration(s, language); }};
    const qint64 stored = localSettingsStore->activeAlarmDuration();
    QPointer<NotificationSettingsPage> self(this);
    auto* period = new PeriodBox(
        t("觀察期", "Thời gian quan sát báo động", "Observation period"), periods,
        SelectOption<qint64>{stored, {}},
        [self](const SelectOption<qint64>& chosen) {
            // The chosen value and the page go in as parameters because this coroutine can outlast
            // both the combo box and the page. The save does not need the page; only the toast and
            // the rebuild do.
            [](QPointer<NotificationSettingsPage> page, qint64 value) -> QCoro::Task<> {
                try {
                    co_await localSettingsStore->setActiveAlarmDuration(value);
                } catch (...) {
                    if (page) showFailureToast(page, diskFailureMessage(std::current_exception()));
                }
                // Runs after a failure as well, which brings the box back to the value that is
                // really stored.
                if (page) page->rebuild();
            }(self, chosen.value);
        },
        content);
    period->setObjectName(QStringLiteral("observationPeriod"));
    column->addWidget(period);

    const QString folder = localSettingsStore->sounds().folder();
    for (AlarmType type : pageOrder()) {
        auto* divider = new QFrame(content);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: rgb(224, 224, 224);"));
        column->addWidget(divider);
        column->addWidget(textLabel(sectionTitle(type), theme.darkLabelStyle(), content));
        const AlarmSoundSetting setting = localSettingsStore->alarmSoundOf(type);
        AlarmSoundField::Callbacks callbacks;
        // The type is captured by value, as the loop variable is gone when the callback runs. The
        // page is held weakly and checked before its method is called.
        callbacks.onVolumeChanged = [self, type](double volume) -> QCoro::Task<void> {
            if (!self) co_return;
            co_await self->saveVolume(type, int(volume));
        };
        callbacks.onReset = [self, type]() -> QCoro::Task<void> {
            try {
                co_await localSettingsStore->setAlarmSoundFile(type, std::nullopt);
            } catch (...) {
                if (self) showFailureToast(self, diskFailureMessage(std::current_exception()));
            }
        };
        callbacks.onChooseFile = [self, type](QString path) -> QCoro::Task<void> {
            try {
                co_await localSettingsStore->setAlarmSoundFile(type, path);
            } catch (...) {
                writeLog(QStringLiteral("import sound error: ") + failureText(std::current_exception()));
                if (self) showFailureToast(self, diskFailureMessage(std::current_exception()));
                // Passed on after the toast so that AlarmSoundField::chooseFile() skips its update
                // and keeps the old sound.
                throw;
            }
        };
        auto* field = new AlarmSoundField(alarmSoundPath(setting, folder), effectiveAlarmVolume(setting),
                                          defaultAlarmSoundAsset(type), std::move(callbacks), content);
        // Replaces the common name set in the field's constructor with one per type, which
        // soundField() searches for. The two must be built the same way.
        field->setObjectName(QStringLiteral("alarmSoundField:") + enumName(type));
        column->addWidget(field);
    }
    column->addStretch(1);
    layout()->addWidget(new ScrollPanel(content, {}, Qt::Vertical, this));
}

// Stores volumes one after another. The first call runs the loop and the calls arriving meanwhile
// return at once, before their value is stored.
QCoro::Task<void> NotificationSettingsPage::saveVolume(AlarmType type, int volume) {
    // The queue is held by its own shared pointer and the page only weakly. After the first wait
    // no member is touched, so the loop can finish storing the waiting values even if the page is
    // closed.
    const std::shared_ptr<VolumeSaves> saves = m_volumeSaves;
    QPointer<NotificationSettingsPage> self(this);
    saves->pending[type] = volume;
    if (saves->running) co_return;  // the running loop stores it next
    saves->running = true;
    while (!saves->pending.isEmpty()) {
        const AlarmType next = saves->pending.firstKey();
        // Taken out before the wait, so a value for the same type arriving during the save becomes
        // a new entry and is stored in a later round instead of being lost.
        const int value = saves->pending.take(next);
        try {
            co_await localSettingsStore->setAlarmSoundVolume(next, value);
        } catch (...) {
            // Caught inside the loop: one failed save does not hold up the other types or leave
            // running set, which would block all later saves.
            if (self) showFailureToast(self, diskFailureMessage(std::current_exception()));
        }
    }
    // Nothing is awaited between finding the map empty and this line, so no value can slip in
    // between and be left waiting.
    saves->running = false;
}

// Only hands over a function that makes the page; no page is built here.
void registerNotificationSettingsPage() {
    registerSettingsItemPage(
        SettingsItem::notification, [](QWidget* parent) -> QWidget* { return new NotificationSettingsPage(parent); });
}
