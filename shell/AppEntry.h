#pragma once
// The application's entry, called by the host once its window exists (hidden) and its plugins
// are registered. The arguments are passed on by the host and not used.

#include <QStringList>

class QWidget;

namespace app {
// Sets the theme and the connection defaults, shows the root view in the host window and, once
// the event loop runs, shapes and shows the window. Without the window-frame plugin it fails.
void main(QWidget* hostWindow, const QStringList& arguments);
// Minimum size 1600×900, centred, title "Korvana", shown, maximised, through the window-frame
// plugin; fails without it.
void setUpWindow();
}  // namespace app
