#pragma once
// The window title bar of every gate page: the stored application title (reloaded when it
// changes) and, for an account that may edit some page kind, the "Configuration" switch.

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

    std::optional<bool> m_switchValue;
};
