#pragma once
// Steps of a user played against korvana's own window, for the smoke tests of a built program
// (the Windows build under Wine, where no test can reach inside the process). It runs only when
// the environment variable KORVANA_UI_SCRIPT names a script file; without it nothing here runs.
//
// One step a line; empty lines and lines starting with '#' are skipped:
//   timeout SECONDS   the longest wait of the following steps (30 s at first)
//   expect TEXT       waits until a visible widget shows TEXT: a label, a button, a field's
//                     placeholder, an item of a list or tree, a widget whose accessible name it is
//   type TEXT         types TEXT, key by key, into the widget that has the keyboard focus
//   key NAME          one key to the focus widget: Tab, Backtab, Return, Enter, Escape
//   click NAME        clicks, with the mouse's left button, the visible button showing NAME or
//                     whose object name is NAME
//   choose TEXT       clicks the entry TEXT of the open menu
//   focus NAME        clicks the widget whose object name is NAME, or its first child that takes
//                     the focus on a click (a field inside its frame)
//   pause NAME        writes "pause NAME" and waits until the file NAME.done appears beside the
//                     script (the test takes its screenshot meanwhile)
//   frame NAME        waits until the visible widget whose object name is NAME starts at the
//                     top-left corner of the window's client area as the window system reports
//                     it and spans its width, and that client area is all the window shows of
//                     itself (nativeWindowAreas; physical pixels, ±1 for scaling); where the
//                     window system reports nothing, the step fails
// Each step's outcome goes to a line of the report, the script's path with ".log" appended, and
// "done" after the last. A step that fails writes "fail" with its line and reason; started from
// the environment, that ends the program with exit code 3.

#include "host/HostWindow.h"

#include <QObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace host {

class UiScript : public QObject {
    Q_OBJECT
public:
    // The exit code of a program whose script failed.
    static constexpr int kFailedExitCode = 3;
    // Scripts larger than this are refused.
    static constexpr qint64 kMaxScriptBytes = 64 * 1024;

    // Starts the script named by KORVANA_UI_SCRIPT against the window, when the variable is set.
    static void startFromEnvironment(QWidget* window);

    UiScript(QWidget* window, QString scriptPath, QObject* parent = nullptr);

    // Where the "frame" step reads what the window system reports of the window (nativeWindowAreas
    // unless set).
    using WindowAreas = std::function<std::optional<NativeWindowAreas>(QWidget* window)>;
    void setWindowAreas(WindowAreas windowAreas) { m_windowAreas = std::move(windowAreas); }

    // Reads the script and starts its first step; false (failed() emitted, the reason in the
    // report and the log) when the script cannot be read or holds a line that is no step.
    bool start();

Q_SIGNALS:
    void finished();
    void failed(const QString& reason);

private:
    void tick();
    // Runs the current step once: true when it is over, false to try again at the next tick.
    bool runStep(const QString& verb, const QString& argument);
    // The "frame" step's comparison: empty when the widget lies where the client area starts.
    QString frameMismatch(QWidget* widget) const;
    void fail(const QString& reason);
    void report(const QString& line);

    QWidget* m_window;
    QString m_scriptPath;
    QFile m_report;
    QStringList m_steps;
    QList<int> m_lineNumbers;
    int m_next = 0;
    int m_timeoutMs = 30000;
    QDeadlineTimer m_deadline;
    bool m_stepStarted = false;
    bool m_paused = false;
    QTimer m_timer;
    WindowAreas m_windowAreas;
    // Why the current step has not succeeded yet, named when it times out.
    QString m_waitingFor;
};

}  // namespace host
