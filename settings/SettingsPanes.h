#pragma once
// The pane of a settings tab: a side list of its items with the page of the selected item
// beside it. Items and actions are gated against the logged-in account each time the pane is
// built (at creation, on refresh and on a language change).

#include "settings/SettingsSections.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

class SettingsPane : public QWidget {
    Q_OBJECT
public:
    SettingsPane(SettingsTabKind kind, QWidget* parent = nullptr);

    SettingsTabKind kind() const { return m_kind; }
    int selectedIndex() const { return m_selectedIndex; }
    const QList<SettingsPaneEntry>& entries() const { return m_entries; }
    QWidget* currentPage() const { return m_page; }
    // Gates the items again against the current permissions; the selection stays.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void tap(int index);
    void showSelectedPage(bool keepIfSame);

    SettingsTabKind m_kind;
    int m_selectedIndex = 0;
    QList<SettingsPaneEntry> m_entries;
    QWidget* m_side;
    QVBoxLayout* m_sideList;
    QHBoxLayout* m_row;
    QPointer<QWidget> m_page;
    std::optional<SettingsPaneEntry> m_pageEntry;
};

class DeviceModelPane : public SettingsPane {
    Q_OBJECT
public:
    explicit DeviceModelPane(QWidget* parent = nullptr) : SettingsPane(SettingsTabKind::deviceModel, parent) {}
};

class GatewayUserPane : public SettingsPane {
    Q_OBJECT
public:
    explicit GatewayUserPane(QWidget* parent = nullptr) : SettingsPane(SettingsTabKind::gatewayUser, parent) {}
};

class OtherPane : public SettingsPane {
    Q_OBJECT
public:
    explicit OtherPane(QWidget* parent = nullptr) : SettingsPane(SettingsTabKind::other, parent) {}
};

// The pane of a tab.
SettingsPane* createSettingsPane(SettingsTabKind kind, QWidget* parent);
// The Other pane around a view (none when the view is not inside one), for its refresh after a
// restore.
OtherPane* otherPaneOf(QWidget* view);
