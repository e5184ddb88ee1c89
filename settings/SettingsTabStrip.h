#pragma once
// A strip of tabs over the page of the current tab. The selection is kept by position: entries
// that come or go on a rebuild leave the same index selected (clamped to the entries). Only the
// current tab's page exists; switching tabs discards the page that was shown. A strip left with
// no entries shows the no-permission view.

#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

struct SettingsTab {
    QString key;  // identifies the tab across rebuilds: its page is kept while it stays current
    LocalText label;
    char32_t glyph = 0;
    std::function<QWidget*(QWidget* parent)> trailing;  // optional small view after the label
    std::function<QWidget*(QWidget* parent)> page;
};

class SettingsTabStrip : public QWidget {
    Q_OBJECT
public:
    SettingsTabStrip(QList<SettingsTab> entries, AppTextStyle labelStyle, int initialIndex, int spacing,
                     QWidget* parent = nullptr);

    // Rebuilds with new entries; the selected index stays. The current page is kept when the
    // current entry has the same key as before, else the new current entry's page is made.
    void setEntries(QList<SettingsTab> entries);
    // A tap on the tab of that key (-1 when no entry has it, which shows the first tab).
    void selectKey(const QString& key);

    int selectedIndex() const { return m_selectedIndex; }
    // The index shown: selectedIndex clamped to the entries; -1 without entries.
    int currentIndex() const;
    QString currentKey() const;
    QWidget* currentPage() const { return m_page; }
    QWidget* tabRow() const { return m_tabRow; }
    // Tighter tabs (6 px at each end, 2 px apart), for a strip of many tabs in a dialog.
    void setCompactTabs();
    int count() const { return int(m_entries.size()); }

private:
    void rebuildTabs();
    void showCurrentPage(bool keepIfSameKey);

    QList<SettingsTab> m_entries;
    AppTextStyle m_labelStyle;
    int m_selectedIndex;
    QVBoxLayout* m_column;
    QWidget* m_tabRow;
    QHBoxLayout* m_tabLayout;
    QPointer<QWidget> m_page;
    QString m_pageKey;
    int m_tabPadding = 12;
};
