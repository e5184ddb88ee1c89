#include "app/AppFeatures.h"
#include "core/app/QtMessageLog.h"
#include "host/HostProgram.h"

#include <QApplication>

#ifdef _WIN32
#include "host/win32/Win32Layer.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    win32::attachConsole();
    const bool comInitialized = win32::initializeCom();
#endif
    // Qt's own messages go to the application log from the start (the log file once the start-up
    // has opened it).
    installQtMessageLog();
    QApplication application(argc, argv);
    registerAppFeatures();

#ifdef _WIN32
    // The arguments are read again from the system's UTF-16 command line.
    QStringList arguments;
    for (const std::string& argument : win32::commandLineArguments())
        arguments.append(QString::fromStdString(argument));
#else
    const QStringList arguments = host::entryArguments(QCoreApplication::arguments());
#endif

    const int exitCode = host::runHost(arguments);
#ifdef _WIN32
    // After a failed start COM is left to the end of the process.
    if (exitCode == 0 && comInitialized) win32::uninitializeCom();
#endif
    return exitCode;
}
