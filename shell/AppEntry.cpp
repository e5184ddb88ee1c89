/*
 * Puts the root view into the window the host supplies and leaves shaping that window to the event
 * loop. Theme and connection defaults come before the root view is built. Each use of the frame
 * passes through one check that throws when the plugin is absent.
 */
#include "shell/AppEntry.h"

#include "core/app/AppGlobals.h"
#include "core/app/PlatformPlugins.h"
#include "core/model/AppConfig.h"
#include "shell/AppWiring.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/LayoutViews.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace app {

namespace {
WindowFrame& requireWindowFrame() {
    WindowFrame* frame = windowFrame();
    if (!frame) throw std::logic_error("the window-frame plugin is not registered");
    return *frame;
}
}  // namespace

void setUpWindow() {
    WindowFrame& frame = requireWindowFrame();
    frame.setMinimumSize(QSize(1600, 900));
    frame.center();
    frame.setTitle(QStringLiteral("Korvana"));
    frame.show();
    frame.maximize();
}

void main(QWidget* hostWindow, const QStringList& /*arguments*/) {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) applyAppTheme(*application);
    appDefaults.set(new AppDefaults);
    auto* layout = new QVBoxLayout(hostWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new RootApp(applicationRootSetup());
    layout->addWidget(new ShiftKeyListener(root, postShiftState, hostWindow));
    // The frame is not needed yet; asking here makes a missing plugin throw out of main instead of
    // out of the timer's callback.
    requireWindowFrame();
    // The window is shaped once the event loop runs and the window exists.
    QTimer::singleShot(0, hostWindow, [] { setUpWindow(); });
}

}  // namespace app
