/*
 * Carries termination signals into the event loop over a socket pair: the handler writes to one
 * end, and a notifier on the other runs readSignal(), which emits the request. The pair is
 * file-wide because a signal handler is given no object.
 */
#include "platform/desktop/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace ostrel {
namespace {

int sockets[2] = {-1, -1}; // the handler writes to [0], the main thread reads [1]
constexpr int caught[] = {SIGTERM, SIGINT};

void onSignal(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // The socket is non-blocking: when full, it drops the byte, and those already waiting still
    // wake the reader.
    [[maybe_unused]] const ssize_t written = ::write(sockets[0], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : caught)
        sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets) != 0)
        return; // the signals keep their default action
    notifier_ = new QSocketNotifier(sockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    setHandler(onSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // Handlers go first, so a later signal finds no closed descriptor.
    setHandler(SIG_DFL);
    ::close(sockets[0]);
    ::close(sockets[1]);
    sockets[0] = sockets[1] = -1;
}

void TerminationSignals::readSignal()
{
    char bytes[16];
    bool received = false;
    // Three signals before the loop runs give one emission.
    while (::read(sockets[1], bytes, sizeof bytes) > 0)
        received = true;
    if (received)
        emit terminationRequested();
}

} // namespace ostrel

#include "moc_TerminationSignals.cpp"
