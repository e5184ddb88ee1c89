#pragma once
// The page a logged-in user sees: a green header (the window title bar and the navigation bar
// with the page kinds, the service status, the language menu and the user menu) above the
// page-tree panel of the current page kind, or the settings page in settings mode.

#include "core/model/Enums.h"
#include "shell/PageTreePanel.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppButton;
class AppWindowBar;
class QHBoxLayout;
class QVBoxLayout;

// The round avatar with the first two letters of the current account's user name.
class UserAvatar : public QToolButton {
    Q_OBJECT
public:
    explicit UserAvatar(QWidget* parent = nullptr);
    static QString initialsOf(const QString& username);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

class MainShell : public QWidget {
    Q_OBJECT
public:
    explicit MainShell(QWidget* parent = nullptr);
    ~MainShell() override;

    FeatureType currentKind() const { return m_kind; }
    bool showingPages() const { return m_showingPages; }
    bool configurationMode() const { return m_configurationMode; }
    PageTreePanel* panel() const { return m_panel; }
    AppWindowBar* windowBar() const { return m_windowBar; }

    void selectKind(FeatureType kind);
    void setConfigurationMode(bool on);
    void openSettings();
    void closeSettings();
    QCoro::Task<> confirmLogout();
    void chooseLanguage(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void rebuildBar();
    void rebuildPage();
    void openUserMenu();

    FeatureType m_kind = FeatureType::dashboard;
    bool m_showingPages = true;
    bool m_configurationMode = false;
    AppWindowBar* m_windowBar = nullptr;
    QWidget* m_bar = nullptr;
    QHBoxLayout* m_barRow = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_page;
    QPointer<PageTreePanel> m_panel;
    QPointer<QLabel> m_settingsTitle;
    QPointer<QWidget> m_alarmIndicator;  // kept across the bar's rebuilds while pages show
};

// Builds the alarm indicator of the navigation bar; it sits in pages mode between the two
// flexible spaces after the page kinds. The alarm screens install theirs before the shell is
// shown; without one the place stays empty.
using AlarmIndicatorFactory = std::function<QWidget*(QWidget* parent)>;
void setAlarmIndicatorFactory(AlarmIndicatorFactory factory);

// The navigation bar's kinds, in order.
QList<FeatureType> navigationKinds();
LocalText navigationLabel(FeatureType kind);
