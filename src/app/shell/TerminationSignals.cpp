/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary quit of the event loop. The handler writes the
 * signal's number into a socket pair, the notifier wakes on the other end, and drain() reads it
 * and quits. The pair is global to the process, so the class counts on one live object at a time.
 */
#include "app/shell/TerminationSignals.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Written by the signal handler, read by the event loop: the only safe way out of a handler.
int g_pipe[2] = { -1, -1 };

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // The end is non-blocking, so a full buffer drops the byte instead of hanging the handler.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qv::log(QStringLiteral("chiusura: segnali non intercettati (socketpair fallita)"));
        return;
    }
    // The reading side is ready before the handlers are installed, so no signal is written to a
    // missing pair.
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (g_pipe[0] < 0)
        return;
    // Default handling returns before the descriptors close, or a late signal would write to a
    // closed one.
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(number, &action, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    int last = 0;
    // Reads until empty, so several signals cause one quit; SIGINT followed by SIGTERM logs 15.
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    qv::log(QStringLiteral("chiusura: segnale %1 ricevuto, esco").arg(last));
    QCoreApplication::quit();
}
