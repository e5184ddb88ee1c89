#pragma once
// The host program once the toolkit's application object exists: it creates the host window,
// registers the audio plugin and then the window-frame plugin, starts the application's entry and
// runs the event loop.

#include "core/app/PlatformPlugins.h"

#include <QStringList>

#include <functional>
#include <memory>

class HostWindow;
class QWidget;

namespace host {

struct HostParts {
    using WindowFactory = std::function<std::unique_ptr<HostWindow>()>;
    using ApplicationEntry = std::function<void(QWidget* hostWindow, const QStringList& arguments)>;

    // Creates the hidden host window; null when the window cannot be created.
    WindowFactory createWindow;
    // The application's entry (app::main).
    ApplicationEntry startApplication;
    // The native half of the audio plugin.
    AudioPlayerFactory audioPlayers;

    // korvana's own parts: createHostWindow, app::main and QtAudioPlayer.
    static HostParts standard();
};

// The arguments after the program name, in order.
QStringList entryArguments(const QStringList& commandLine);

// Runs the host until its window is closed. Answers the exit code: 0 after the window was
// closed, 1 when the window could not be created (the application is then not started and
// nothing is shown).
int runHost(const QStringList& entryArguments, const HostParts& parts = HostParts::standard());

}  // namespace host
