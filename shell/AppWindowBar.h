#pragma once
// The window title bar of every gate page: the stored application title (reloaded when it
// changes) and, for an account that may edit some page kind, the "Configuration" switch (shown and
// hidden as the account's rights change).

#include "shell/WindowTitleBar.h"

class AppWindowBar : public WindowTitleBar {
    Q_OBJECT
public:
    // The main shell passes a callback that receives the switch value; the other pages pass none.
    explicit AppWindowBar(std::function<void(bool)> configurationCallback = {}, QWidget* parent = nullptr);
    ~AppWindowBar() override;

    std::optional<bool> switchValue() const { return m_switchValue; }

private:
    void reloadTitle();
    // Shows the switch (off) when the current account may edit some page kind and hides it
    // otherwise; decided when the bar is made and again after every configuration applied.
    void decideSwitch();

    std::function<void(bool)> m_callback;
    std::optional<bool> m_switchValue;
};
