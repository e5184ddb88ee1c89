#include "shell/AppEntry.h"

#include "core/app/PlatformPlugins.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

namespace {
// Shapes and shows the host window through the window-frame plugin.
void setUpWindow() {
    WindowFrame* frame = windowFrame();
    if (!frame) return;
    frame->setMinimumSize(QSize(1600, 900));
    frame->center();
    frame->setTitle(QStringLiteral("Korvana"));
    frame->show();
    frame->maximize();
}
}  // namespace

void main(QWidget* hostWindow, const QStringList& /*arguments*/) {
    auto* layout = new QVBoxLayout(hostWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Korvana"), hostWindow));
    setUpWindow();
}

}  // namespace app
