/*
 * Shows a scrollable row of tab buttons above a single page that is made on demand. New entries
 * and taps both pass through rebuildTabs(), which redraws the buttons from m_entries, and then
 * showCurrentPage(), which compares the current key with m_pageKey to keep or replace the page.
 * m_selectedIndex holds the position asked for; currentIndex() fits it to the entries only when
 * read.
 */
#include "settings/SettingsTabStrip.h"

#include "shell/ui/LayoutViews.h"
#include "shell/ui/SmallViews.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

SettingsTabStrip::SettingsTabStrip(QList<SettingsTab> entries, AppTextStyle labelStyle, int initialIndex, int spacing,
                                   QWidget* parent)
    : QWidget(parent), m_entries(std::move(entries)), m_labelStyle(labelStyle), m_selectedIndex(initialIndex) {
    setObjectName(QStringLiteral("settingsTabStrip"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    m_tabRow = new QWidget(this);
    m_tabRow->setObjectName(QStringLiteral("settingsTabRow"));
    m_tabLayout = new QHBoxLayout(m_tabRow);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    m_tabLayout->setSpacing(8);
    auto* scroll = new ScrollPanel(m_tabRow, {}, Qt::Horizontal, this);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->addWidget(scroll);
    rebuildTabs();
    showCurrentPage(false);
}

int SettingsTabStrip::currentIndex() const {
    // Needed before the clamp, whose upper bound would be -1 here, below its lower bound.
    if (m_entries.isEmpty()) return -1;
    // With index 2 selected and two entries left, 1 is shown; m_selectedIndex remains 2, so the
    // third tab is current again if it comes back.
    return std::clamp(m_selectedIndex, 0, int(m_entries.size()) - 1);
}

QString SettingsTabStrip::currentKey() const {
    const int index = currentIndex();
    return index < 0 ? QString() : m_entries[index].key;
}

void SettingsTabStrip::setEntries(QList<SettingsTab> entries) {
    m_entries = std::move(entries);
    rebuildTabs();
    showCurrentPage(true);
}

void SettingsTabStrip::setCompactTabs() {
    // The padding is stored because each later rebuild passes it to the new buttons. The page is
    // not touched.
    m_tabPadding = 6;
    m_tabLayout->setSpacing(2);
    rebuildTabs();
}

void SettingsTabStrip::selectKey(const QString& key) {
    m_selectedIndex = -1;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key) m_selectedIndex = i;
    rebuildTabs();
    showCurrentPage(true);
}

void SettingsTabStrip::rebuildTabs() {
    while (QLayoutItem* item = m_tabLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion is deferred because a tap gets here from the callback of one of these
            // buttons.
            w->deleteLater();
        }
        delete item;
    }
    const int current = currentIndex();
    for (int i = 0; i < m_entries.size(); ++i) {
        const SettingsTab& entry = m_entries[i];
        QWidget* trailing = entry.trailing ? entry.trailing(nullptr) : nullptr;
        // The callback captures the key, not the position, so it finds its entry by identity.
        auto* button = new TabButton(entry.label, entry.glyph, m_labelStyle, i == current, trailing,
                                     [this, key = entry.key] { selectKey(key); }, m_tabRow, m_tabPadding);
        button->setObjectName(QStringLiteral("settingsTab:") + entry.key);
        m_tabLayout->addWidget(button);
    }
    m_tabLayout->addStretch(1);
    m_tabRow->adjustSize();
}

void SettingsTabStrip::showCurrentPage(bool keepIfSameKey) {
    // The empty strip has a marker key of its own, so a rebuild that still has no entries keeps
    // the no-permission view.
    const QString key = m_entries.isEmpty() ? QStringLiteral("\x01none") : currentKey();
    if (keepIfSameKey && m_page && key == m_pageKey) return;
    if (m_page) {
        // The old page leaves the layout and is hidden at once, since its deletion comes later and
        // it would otherwise show beside the new one.
        m_column->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    QWidget* page = nullptr;
    if (m_entries.isEmpty()) page = new NoPermissionView(this);
    else if (m_entries[currentIndex()].page) page = m_entries[currentIndex()].page(this);
    if (!page) page = new QWidget(this);
    m_page = page;
    m_pageKey = key;
    m_column->addWidget(page, 1);
}
