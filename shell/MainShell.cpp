/*
 * Builds the window content of a logged-in user: title bar, navigation bar and, below them, either
 * the page tree of the chosen kind or the settings. What shows follows from m_kind,
 * m_configurationMode and m_showingPages; a handler changes one of them and then calls rebuild,
 * which makes bar and page anew instead of patching them. Where the page must survive, as on a
 * language change, only rebuildBar runs. Accounts, page nodes and the language are read from the
 * global stores at the time of building or painting, so a rebuild or repaint picks up their
 * current content.
 */
#include "shell/MainShell.h"

#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"

#include "core/app/AppGlobals.h"
#include "core/model/Failure.h"
#include "core/app/Localization.h"
#include "core/app/MemoryRelease.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "shell/AccessRules.h"
#include "shell/AppWindowBar.h"
#include "shell/CollapsiblePanel.h"
#include "shell/GateController.h"
#include "shell/LocaleTag.h"
#include "shell/PageTreePanel.h"
#include "shell/PlaceholderPages.h"
#include "shell/ServiceHooks.h"
#include "shell/WelcomePage.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/Toast.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// None both while the configuration is missing and when the repository reports no current account.
std::optional<Account> currentAccountNow() {
    return configRepository.isSet() ? configRepository->currentAccount() : std::nullopt;
}

// Falls back to "en" until the settings store exists, so the bar can be built before that.
QString storedLanguage() {
    return localSettingsStore.isSet() ? localSettingsStore->appSetting().language : QStringLiteral("en");
}

char32_t navigationGlyph(FeatureType kind) {
    switch (kind) {
    case FeatureType::dashboard: return Glyph::dashboard;
    case FeatureType::diagram: return Glyph::diagram;
    case FeatureType::control: return Glyph::control;
    case FeatureType::trend: return Glyph::trend;
    case FeatureType::alarm: return Glyph::alarm;
    case FeatureType::report: return Glyph::report;
    }
    // Reached only by a value outside the enumerators; with no default case, the compiler can warn
    // when a new kind is left out of the switch.
    return Glyph::dashboard;
}

AlarmIndicatorFactory& alarmIndicatorFactory() {
    // Made on first use, so a factory may be registered at any point of start-up, whatever the
    // order of static initialisation.
    static AlarmIndicatorFactory factory;
    return factory;
}

const QColor kAccent(54, 146, 84);
const QColor kDanger(198, 40, 40);
}  // namespace

// Takes effect when rebuildBar next needs an indicator; one that already exists is kept.
void setAlarmIndicatorFactory(AlarmIndicatorFactory factory) { alarmIndicatorFactory() = std::move(factory); }

// The order here is the order of the buttons on the bar, from left to right.
QList<FeatureType> navigationKinds() {
    return {FeatureType::dashboard, FeatureType::diagram, FeatureType::control,
            FeatureType::trend,     FeatureType::alarm,   FeatureType::report};
}

LocalText navigationLabel(FeatureType kind) {
    switch (kind) {
    case FeatureType::dashboard: return t("儀表板", "Bảng điều khiển", "Dashboard");
    case FeatureType::diagram: return t("圖表", "Sơ đồ", "Diagram");
    case FeatureType::control: return t("控制", "Điều khiển", "Control");
    case FeatureType::trend: return t("趨勢", "Xu hướng", "Trend");
    case FeatureType::alarm: return t("警報", "Cảnh báo", "Alarm");
    case FeatureType::report: return t("報表", "Báo cáo", "Report");
    }
    return {};
}

UserAvatar::UserAvatar(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("userAvatar"));
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
}

// "admin" gives "AD"; a name of one character gives that one, and an empty name gives nothing.
QString UserAvatar::initialsOf(const QString& username) { return username.left(2).toUpper(); }

void UserAvatar::enterEvent(QEnterEvent* event) {
    // The flag only selects the fill colour in paintEvent, hence the update after each change.
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void UserAvatar::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

// Paints everything itself and does not call the base class, so no button frame or icon appears.
// The account is looked up at each paint, so a changed user name shows with the next repaint.
void UserAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hovered ? colorWithOpacity(Qt::black, 0.24) : colorWithOpacity(Qt::white, 0.16));
    painter.drawEllipse(rect());
    const std::optional<Account> account = currentAccountNow();
    const AppTextStyle style = appThemeOf(this).subtitleStyleWithColor(Qt::white);
    painter.setFont(style.font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, account ? initialsOf(account->username) : QString());
}

MainShell::MainShell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mainShell"));
    startPollers();  // each poller starts once per process
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_windowBar = new AppWindowBar([this](bool on) { setConfigurationMode(on); }, this);
    m_column->addWidget(m_windowBar);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("navigationBar"));
    m_bar->setFixedHeight(56);
    m_bar->setAutoFillBackground(true);
    QPalette pal = m_bar->palette();
    pal.setColor(QPalette::Window, kAccent);
    m_bar->setPalette(pal);
    m_column->addWidget(m_bar);
    // The settings title is laid over the whole bar and follows its width.
    m_bar->installEventFilter(this);
    rebuild();
    // Rights taken away in a configuration fetched since: the settings close at once.
    if (configRepository.isSet())
        connect(configRepository->events(), &ConfigRepositoryEvents::applied, this, [this] {
            if (!m_showingPages && !canOpenSettings(*configRepository)) closeSettings();
        }, Qt::QueuedConnection);
}

bool MainShell::eventFilter(QObject* watched, QEvent* event) {
    // The title is in no layout, so nothing else would resize it. The event is only observed and
    // goes on to the bar as usual.
    if (watched == m_bar && event->type() == QEvent::Resize && m_settingsTitle)
        m_settingsTitle->setGeometry(0, 0, m_bar->width(), m_bar->height());
    return QWidget::eventFilter(watched, event);
}

MainShell::~MainShell() = default;

// Both halves read the same fields, so a caller must set those before calling.
void MainShell::rebuild() {
    rebuildBar();
    rebuildPage();
}

void MainShell::rebuildBar() {
    // The bar is made anew: the item colours follow the validity of each kind's nodes now.
    // The alarm indicator is kept while pages show: a new one would start from an empty list and
    // read the service again at every click, showing empty counters while that read waits or fails.
    if (!m_showingPages) m_alarmIndicator = nullptr;
    // An indicator whose pointer was just cleared is removed here like any other child. Deferred
    // deletion leaves the list of children unchanged during the loop; deleting at once would alter
    // it while it is being walked.
    for (QObject* child : m_bar->children()) {
        if (!child->isWidgetType() || child == m_alarmIndicator) continue;
        // Hidden at once: until the event loop deletes it, a former bar item must not show.
        static_cast<QWidget*>(child)->hide();
        child->deleteLater();
    }
    // A widget holds one layout, so the old one must go before the new one is made. Deleting it
    // does not delete the widgets it arranged, which is why the kept indicator can be added again.
    delete m_bar->layout();
    m_barRow = new QHBoxLayout(m_bar);
    m_barRow->setContentsMargins(10, 0, 10, 0);
    m_barRow->setSpacing(10);
    if (m_showingPages) {
        for (FeatureType kind : navigationKinds()) {
            bool valid = true;
            if (configRepository.isSet()) {
                // One invalid node turns the label of its whole kind red. A kind without nodes, or
                // a missing configuration, counts as valid.
                for (const PageNodePtr& node : configRepository->nodesOf(kind))
                    valid = valid && isPageNodeValid(*configRepository, *node);
            }
            AppButton::Options options;
            options.style = appThemeOf(this).styles().label.withColor(valid ? QColor(Qt::white) : kDanger);
            options.icon = navigationGlyph(kind);
            options.height = 36;
            options.selected = kind == m_kind;
            options.selectedColor = colorWithOpacity(Qt::black, 0.24);
            options.interactionColor = colorWithOpacity(Qt::white, 0.16);
            auto* item = new AppButton(navigationLabel(kind), [this, kind] { selectKind(kind); }, options, m_bar);
            // The validity is part of the name: the kind's name is followed by "true" or "false",
            // so a search by object name must include it.
            item->setObjectName(QStringLiteral("nav:") + enumName(kind) + (valid ? QStringLiteral("true") : QStringLiteral("false")));
            m_barRow->addWidget(item);
        }
        m_barRow->addStretch(1);
        if (!m_alarmIndicator) {
            if (const AlarmIndicatorFactory& factory = alarmIndicatorFactory()) m_alarmIndicator = factory(m_bar);
        }
        // Stays empty when no factory is registered or the factory gives nothing; the two
        // stretches then leave a plain gap.
        if (m_alarmIndicator) m_barRow->addWidget(m_alarmIndicator);
        m_barRow->addStretch(1);
    } else {
        m_barRow->addStretch(1);
        auto* title = new QLabel(m_bar);
        setLocalText(title, t("設置", "Cài đặt", "Setting"));
        title->setObjectName(QStringLiteral("settingsTitle"));
        title->setTextFormat(Qt::PlainText);
        applyTextStyle(title, appThemeOf(this).headlineStyleWithColor(Qt::white));
        title->setAlignment(Qt::AlignCenter);
        // The title spans the full bar, so it lets the mouse through to whatever it covers.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The bar may not have its final width yet; the event filter corrects the size at the next
        // resize.
        title->setGeometry(0, 0, qMax(m_bar->width(), 1), 56);
        // A child added to a visible parent stays hidden until shown. Layouts do this for their
        // items, but the title is in none.
        title->show();
        m_settingsTitle = title;
    }
    m_barRow->addWidget(new ServiceStatusIndicator(m_bar));
    m_barRow->addWidget(new BarSeparator(m_bar));

    auto* language = new QToolButton(m_bar);
    language->setObjectName(QStringLiteral("languageMenu"));
    language->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; padding: 4px 8px; }"
                                           "QToolButton::menu-indicator { image: none; }"));
    QFont font = appThemeOf(this).styles().label.font();
    language->setFont(font);
    // The stored language's own name, whoever changed it.
    bindLocalText(language, "text", LocalText([](const KVLocalizations&) { return languageMenuLabel(storedLanguage()); }),
                  [language](const QString& text) { language->setText(text); });
    language->setIcon(iconOf(Glyph::chevronDown, 8, Qt::white));
    language->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Reverses the order of icon and text, which puts the arrow to the right of the name.
    language->setLayoutDirection(Qt::RightToLeft);
    language->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(language);
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("vi"), QStringLiteral("zh_Hant")}) {
        QAction* action = menu->addAction(languageMenuLabel(code));
        action->setCheckable(true);
        // The actions are not in an exclusive group, and a click toggles its own mark, so each
        // mark is set from the stored language rather than left to the click.
        action->setChecked(code == storedLanguage());
        connect(action, &QAction::triggered, this, [this, code] { chooseLanguage(code); });
        whenLanguageChanges(language, [action, code] { action->setChecked(code == storedLanguage()); });
    }
    language->setMenu(menu);
    m_barRow->addWidget(language);

    // The avatar, and with it the menu for settings and logout, exists only while pages show.
    if (m_showingPages) {
        m_barRow->addWidget(new BarSeparator(m_bar));
        auto* avatar = new UserAvatar(m_bar);
        connect(avatar, &QToolButton::clicked, this, &MainShell::openUserMenu);
        m_barRow->addWidget(avatar);
    }
}

void MainShell::rebuildPage() {
    if (m_page) {
        m_column->removeWidget(m_page);
        // Hidden at once, because the old page lives on until the event loop deletes it. The
        // deletion is deferred since this may run inside a callback of that very page, as when the
        // settings page closes itself.
        m_page->hide();
        m_page->deleteLater();
        // What the page held (charts, pictures, loaded histories) goes back to the system.
        connect(m_page, &QObject::destroyed, [] { releaseMemorySoon(); });
    }
    if (!m_showingPages) {
        // The panel was the page now being deleted, so the pointer must not outlive it; selectKind
        // also takes a set pointer as a sign that a panel is showing.
        m_panel = nullptr;
        m_page = createSettingsPage([this] { closeSettings(); }, this);
    } else {
        // Only the alarm kind gets a node that does not come from the configuration.
        QList<PageNodePtr> builtIn;
        if (m_kind == FeatureType::alarm) builtIn.append(std::make_shared<AlarmSystemNode>());
        m_panel = new PageTreePanel(m_kind, m_configurationMode, m_kind == FeatureType::trend, builtIn,
                                    pageTreeUiStateOf(m_kind), PageTreeEnvironment::application(), this);
        m_page = m_panel;
    }
    // The stretch gives the page all the height that the two bars leave.
    m_column->addWidget(m_page, 1);
}

void MainShell::selectKind(FeatureType kind) {
    // Choosing the kind already shown keeps its panel and page (nothing that decides the pane
    // changed); only the bar is made again, with the item colours of now.
    if (kind == m_kind && m_panel && m_showingPages) {
        rebuildBar();
        return;
    }
    // Set before rebuild, which uses it for the highlighted button and for the panel.
    m_kind = kind;
    rebuild();
}

// The panel takes the mode as a constructor argument, so a change needs a new panel and not just a
// new bar.
void MainShell::setConfigurationMode(bool on) {
    m_configurationMode = on;
    rebuild();
}

// Reached through the menu entry that openUserMenu adds only when canOpenSettings allows it; the
// handler connected in the constructor closes the settings if that right goes later.
void MainShell::openSettings() {
    m_showingPages = false;
    rebuild();
}

void MainShell::closeSettings() {
    m_showingPages = true;
    rebuild();
}

void MainShell::openUserMenu() {
    // The sender is known only when a signal made the call; otherwise this is null and the menu
    // opens at the mouse pointer.
    auto* avatar = qobject_cast<QWidget*>(sender());
    QMenu menu(this);
    // The 59 used for centring below is half of this width, so the two change together. With an
    // avatar 36 wide, 18 - 59 = -41 starts the menu 41 pixels left of the avatar.
    menu.setMinimumWidth(118);
    const QColor dark = appThemeOf(this).palette().darkText();
    QAction* settings = nullptr;
    if (configRepository.isSet() && canOpenSettings(*configRepository))
        settings = menu.addAction(iconOf(Glyph::settings, 16, dark), t("設置", "Cài đặt", "Setting").text());
    QAction* logout = menu.addAction(iconOf(Glyph::signOut, 16, dark), t("登出", "Đăng xuất", "Logout").text());
    // Centred under the avatar, but never past the window's edge (the avatar sits at its right).
    const QPoint wanted = avatar ? avatar->mapToGlobal(QPoint(avatar->width() / 2 - 59, avatar->height())) : QCursor::pos();
    const QPoint at = popupPointInside(window(), wanted, menu.sizeHint());
    QPointer<MainShell> self(this);
    QAction* chosen = menu.exec(at);
    // The menu ran its own event loop, in which the shell may have gone. A dismissed menu gives
    // null and must leave here, because settings is also null when that entry was not offered and
    // the comparison below would match.
    if (!self || !chosen) return;
    if (chosen == settings) openSettings();
    else if (chosen == logout) confirmLogout();
}

QCoro::Task<> MainShell::confirmLogout() {
    QPointer<MainShell> self(this);
    const LocalText cancel = t("取消", "Hủy", "Cancel");
    const LocalText logout = t("登出", "Đăng xuất", "Logout");
    const LocalText question =
        t("確定要登出嗎？", "Bạn có chắc chắn muốn đăng xuất không?", "Are you sure you want to logout?");
    const std::optional<bool> answer = co_await showConfirmDialog(this, cancel, logout, question);
    // A dialog closed without an answer counts as a refusal, just like an explicit no.
    if (!answer.value_or(false)) co_return;
    // A confirmed logout clears the session even if the shell went away during the dialog; only
    // the gate refresh needs the widget.
    if (localSettingsStore.isSet()) localSettingsStore->clearLoginSession();
    if (self) refreshGate(self);
}

void MainShell::chooseLanguage(const QString& code) {
    if (!localSettingsStore.isSet()) return;
    // The lambda captures nothing and takes its values as parameters, which the coroutine keeps.
    // The lambda object itself is gone after this statement, so captures would dangle at the first
    // wait, as would a reference to the caller's code string.
    [](QPointer<MainShell> self, QString code) -> QCoro::Task<> {
        try {
            co_await localSettingsStore->setAppLanguage(code);
        } catch (...) {
            // The preferences refused the write (the store has logged it): the language in effect
            // stays, and so does its check mark in the menu; a file that could not be written is
            // told as what happened to it.
            if (self) {
                showFailureToast(self, diskFailureMessage(std::current_exception()));
                self->rebuildBar();
            }
            co_return;
        }
        // The header shows the stored language at once; the root makes everything else anew.
        if (self) self->rebuildBar();
    }(QPointer<MainShell>(this), code);
}


