#pragma once
// The administration area: the strip of the tabs the logged-in account may see, each holding
// its pane, and a close button level with the tab row. The tabs are decided again whenever the
// page is rebuilt: on a language change and when a configuration changes the account's rights.

#include <QString>
#include <QWidget>

#include <functional>

class SettingsTabStrip;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(std::function<void()> onClose, QWidget* parent = nullptr);
    ~SettingsPage() override;

    SettingsTabStrip* strip() const { return m_strip; }
    // Decides the tabs again against the current account; the selected index stays.
    void rebuild();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeClose();

    SettingsTabStrip* m_strip = nullptr;
    QWidget* m_close = nullptr;
    QString m_rights;  // the account's rights the tabs were decided on
};

// Registers the settings page the main shell opens.
void registerSettingsPage();
