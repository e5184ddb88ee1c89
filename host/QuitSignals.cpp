/*
 * Turns SIGTERM and SIGINT into a callback on the event loop. The handler writes the signal's
 * number to one end of a socket pair; a notifier on the other end wakes onSignal, which reads it
 * and calls m_quit. The descriptors and previous handlers are globals because a signal handler
 * gets no object, so one instance at a time can be active.
 */
#include "host/QuitSignals.h"

#include "core/app/Log.h"

#ifndef _WIN32
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler
struct sigaction g_previousTerm;
struct sigaction g_previousInt;

void onQuitSignal(int number) {
    // Only async-signal-safe calls here.
    const char byte = static_cast<char>(number);
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), m_quit(std::move(quit)) {
    if (g_pipe[0] >= 0) return;  // another instance holds the signals
    // The pair and its notifier must be ready before the handlers are installed, or an early
    // signal would have nowhere to write. The write end is made non-blocking so that a full buffer
    // cannot hang the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::onSignal);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previousTerm);
    ::sigaction(SIGINT, &action, &g_previousInt);
    m_active = true;
}

// The old handlers come back first, so no signal can write to a closed descriptor, and the
// notifier goes before the descriptor it watches.
QuitSignals::~QuitSignals() {
    if (!m_active) return;
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    ::sigaction(SIGINT, &g_previousInt, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::onSignal() {
    char byte = 0;
    // One byte is one signal; if more are waiting, the notifier fires again.
    if (::read(g_pipe[0], &byte, 1) != 1) return;
    writeLog(QStringLiteral("Signal ") + QString::number(int(byte)) + QStringLiteral(" received: the client ends"));
    if (m_quit) m_quit();
}
#else
// The Windows console's events are the platform layer's (host/win32); nothing is installed here.
QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), m_quit(std::move(quit)) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::onSignal() {}
#endif
