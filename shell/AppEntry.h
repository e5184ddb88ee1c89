#pragma once
// The application's entry, called by the host once its window exists (hidden) and its plugins
// are registered. The arguments are passed on by the host and not used.

#include <QStringList>

class QWidget;

namespace app {
void main(QWidget* hostWindow, const QStringList& arguments);
}
