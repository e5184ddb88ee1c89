#include "settings/SettingsPage.h"

#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsTabStrip.h"
#include "shell/PlaceholderPages.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {
// The role and sections of the logged-in account, as one text; empty without one.
QString rightsOfCurrentAccount() {
    const std::optional<Account> account =
        configRepository.isSet() ? configRepository->currentAccount() : std::nullopt;
    if (!account) return {};
    QString rights = enumName(account->role);
    for (const SettingPermission section : account->settingPermissions.value_or(QList<SettingPermission>{}))
        rights += u' ' + enumName(section);
    return rights;
}

QList<SettingsTab> tabsForCurrentAccount() {
    const std::optional<Account> account =
        configRepository.isSet() ? configRepository->currentAccount() : std::nullopt;
    QList<SettingsTab> tabs;
    for (SettingsTabKind kind : visibleSettingsTabs(account)) {
        SettingsTab tab;
        tab.key = QString::number(int(kind));
        tab.label = settingsTabLabel(kind);
        tab.glyph = settingsTabGlyph(kind);
        tab.page = [kind](QWidget* parent) -> QWidget* { return createSettingsPane(kind, parent); };
        tabs << tab;
    }
    return tabs;
}

}  // namespace

SettingsPage::SettingsPage(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    m_strip = new SettingsTabStrip(tabsForCurrentAccount(), appThemeOf(this).darkLabelStyle(), 0, 8, this);
    column->addWidget(m_strip);
    auto* close = new IconButton(Glyph::cancel, 20, appThemeOf(this).palette().darkText(), std::move(onClose), this);
    close->setObjectName(QStringLiteral("settingsClose"));
    m_close = close;
    m_close->raise();
    // A configuration the service handed out, by whatever fetch (the poller's, an editor's, a
    // change's): when the account's rights changed, the tabs and the pane are decided again at
    // once; otherwise the pane and what is typed in it stay.
    m_rights = rightsOfCurrentAccount();
    if (configRepository.isSet())
        connect(configRepository->events(), &ConfigRepositoryEvents::applied, this, [this] {
            if (rightsOfCurrentAccount() != m_rights) rebuild();
        }, Qt::QueuedConnection);  // once the change that fetched it has finished
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::rebuild() {
    m_rights = rightsOfCurrentAccount();
    m_strip->setEntries(tabsForCurrentAccount());
    m_close->raise();
}

void SettingsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_strip) rebuild();
    QWidget::changeEvent(event);
}

void SettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeClose();
}

void SettingsPage::placeClose() {
    // At the right end, level with the tab row.
    const QSize size = m_close->sizeHint();
    const int rowHeight = m_strip->tabRow()->sizeHint().height();
    m_close->setGeometry(width() - size.width() - 12, 8 + (rowHeight - size.height()) / 2, size.width(), size.height());
    m_close->raise();
}

void registerSettingsPage() {
    registerSettingsPageFactory(
        [](std::function<void()> onClose, QWidget* parent) -> QWidget* { return new SettingsPage(std::move(onClose), parent); });
}
