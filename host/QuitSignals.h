#pragma once
// Ends the client on SIGTERM and SIGINT the way closing its window does: the handler only writes
// a byte into a pipe of its own, and the event loop, woken by it, runs the quit callback, so the
// application's own shutdown (temporary files removed, objects destroyed) runs as usual.
//
// POSIX only. On Windows the console's close and break events belong to the host's platform
// layer; there this object does nothing.

#include <QObject>

#include <functional>

class QSocketNotifier;

class QuitSignals : public QObject {
public:
    // Installs the handlers; one instance at a time. The previous handlers come back when it goes.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are installed (false on Windows or when the pipe could not be made).
    bool active() const { return m_active; }

private:
    void onSignal();

    std::function<void()> m_quit;
    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
};
