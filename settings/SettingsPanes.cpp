/*
 * Turns the gated entries of a tab into side-list buttons and swaps the page next to them.
 * Creation, refresh, a language change and a tap on a page item lead to rebuild(), which reads the
 * entries for the current account, replaces the buttons and leaves it to showSelectedPage()
 * whether the page survives. Pages and actions are looked up by item in the registry, so the pane
 * knows none of them by type. The selection is an index into m_entries.
 */
#include "settings/SettingsPanes.h"

#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/SmallViews.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
std::optional<Account> currentAccountNow() {
    return configRepository.isSet() ? configRepository->currentAccount() : std::nullopt;
}
}  // namespace

SettingsPane::SettingsPane(SettingsTabKind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setObjectName(QStringLiteral("settingsPane"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("settingsSideList"));
    m_side->setMaximumWidth(250);
    m_side->setMinimumWidth(200);
    m_side->setAutoFillBackground(true);
    QPalette pal = m_side->palette();
    pal.setColor(QPalette::Window, colorWithOpacity(appThemeOf(this).palette().accent(), 0.06));
    m_side->setPalette(pal);
    m_sideList = new QVBoxLayout(m_side);
    m_sideList->setContentsMargins(8, 8, 8, 8);
    m_sideList->setSpacing(4);
    m_row->addWidget(m_side);
    // Comes last because it fills m_sideList and appends the page to m_row, to the right of the
    // side list.
    rebuild();
}

void SettingsPane::refresh() { rebuild(); }

void SettingsPane::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_sideList) rebuild();
    QWidget::changeEvent(event);
}

void SettingsPane::rebuild() {
    m_entries = settingsPaneEntries(m_kind, currentAccountNow());
    while (QLayoutItem* item = m_sideList->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A tap runs rebuild() from inside the callback of one of these buttons, so the button
            // is hidden now and deleted only when control is back in the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const AppTheme& theme = appThemeOf(this);
    for (int i = 0; i < m_entries.size(); ++i) {
        const SettingsPaneEntry& entry = m_entries[i];
        AppButton::Options options;
        options.icon = settingsItemGlyph(entry.item);
        options.height = 40;
        options.selected = !entry.isAction && i == m_selectedIndex;
        options.style = options.selected ? theme.accentLabelStyle() : theme.darkLabelStyle();
        options.selectedColor = colorWithOpacity(theme.palette().accent(), 0.12);
        options.interactionColor = colorWithOpacity(theme.palette().accent(), 0.08);
        // The captured index stays in step with m_entries because entries and buttons are replaced
        // together.
        auto* button = new AppButton(settingsItemLabel(entry.item), [this, i] { tap(i); }, options, m_side);
        button->setObjectName(QStringLiteral("settingsItem:") + QString::number(int(entry.item)));
        m_sideList->addWidget(button);
    }
    m_sideList->addStretch(1);
    showSelectedPage(true);
}

void SettingsPane::tap(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    // A copy, because an action that refreshes this pane replaces m_entries while it runs.
    const SettingsPaneEntry entry = m_entries[index];
    if (entry.isAction) {
        // An action is run; the page shown stays.
        if (const SettingsItemAction action = settingsItemAction(entry.item)) action(this);
        return;
    }
    m_selectedIndex = index;
    rebuild();
}

void SettingsPane::showSelectedPage(bool keepIfSame) {
    std::optional<SettingsPaneEntry> entry;
    if (m_selectedIndex >= 0 && m_selectedIndex < m_entries.size() && !m_entries[m_selectedIndex].isAction)
        entry = m_entries[m_selectedIndex];
    // The comparison covers the permission as well as the item: when device goes from permitted to
    // not permitted, the entries differ and its page gives way to the no-permission view. An
    // unchanged permitted page survives, along with what is typed in it. The no-permission view
    // itself is made anew each time.
    if (keepIfSame && m_page && entry == m_pageEntry && (!entry || entry->permitted)) return;
    if (m_page) {
        m_row->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    QWidget* page = nullptr;
    if (entry && !entry->permitted) page = new NoPermissionView(this);
    else if (entry) {
        if (const SettingsItemPageFactory factory = settingsItemPage(entry->item)) page = factory(this);
    }
    // Covers a selection that matches no page item, an item with no factory and a factory that
    // returns null, so the row has a widget to stretch.
    if (!page) page = new QWidget(this);
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("settingsItemPage") : page->objectName());
    m_page = page;
    m_pageEntry = entry;
    m_row->addWidget(page, 1);
}

SettingsPane* createSettingsPane(SettingsTabKind kind, QWidget* parent) {
    switch (kind) {
    case SettingsTabKind::deviceModel: return new DeviceModelPane(parent);
    case SettingsTabKind::gatewayUser: return new GatewayUserPane(parent);
    case SettingsTabKind::other: return new OtherPane(parent);
    }
    return nullptr;
}

OtherPane* otherPaneOf(QWidget* view) {
    // Starts at the view itself, so passing the pane returns the pane; a null view gives null.
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* pane = qobject_cast<OtherPane*>(w)) return pane;
    return nullptr;
}
