#include "host/HostProgram.h"

#include "host/HostWindow.h"
#include "host/QtAudioPlayer.h"
#include "host/QtWindowFrame.h"
#include "host/QuitSignals.h"
#include "host/UiScript.h"
#include "shell/AppEntry.h"

#include <QApplication>

#include <cstdio>

namespace host {

HostParts HostParts::standard() {
    HostParts parts;
    parts.createWindow = createHostWindow;
    parts.startApplication = app::main;
    parts.audioPlayers = [] { return std::make_unique<QtAudioPlayer>(); };
    return parts;
}

QStringList entryArguments(const QStringList& commandLine) { return commandLine.mid(1); }

int runHost(const QStringList& arguments, const HostParts& parts) {
    std::unique_ptr<HostWindow> window = parts.createWindow();
    if (!window) {
        // A diagnostic only: the user is shown nothing.
        std::fputs("Failed to create the host window.\n", stderr);
        return 1;
    }

    QtWindowFrame frame(window.get());
    registerAudioPlayerFactory(parts.audioPlayers);
    registerWindowFrame(&frame);

    window->setQuitOnClose(true);
    // SIGTERM and SIGINT close the window, as the user would: the application quits its own way.
    QuitSignals quitSignals([w = window.get()] { w->close(); });
    // Copies a run ended abruptly (a crash, SIGKILL) left behind.
    QtAudioPlayer::emptyCopyFolder();
    parts.startApplication(window.get(), arguments);
    UiScript::startFromEnvironment(window.get());  // smoke tests only: nothing without KORVANA_UI_SCRIPT
    const int exitCode = QApplication::exec();

    registerWindowFrame(nullptr);  // the frame goes away with this scope
    return exitCode;
}

}  // namespace host
