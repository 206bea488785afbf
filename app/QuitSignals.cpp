/*
 * A pipe carries signals out of the handler, where little may be called, to onRequest on the
 * message thread, one byte a request. The constructor makes or reuses the pipe and watches its
 * read end before it installs the handlers. The destructor takes back just that watch.
 */
#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane
{

namespace
{
    constexpr std::array quitSignals { SIGTERM, SIGINT, SIGHUP };

    // Global because a signal handler is given no context, and lock-free because a signal may
    // interrupt any code, even another access to this value.
    std::atomic<int> requestWriteEnd { -1 };
    static_assert (std::atomic<int>::is_always_lock_free);

    extern "C" void noteQuitRequest (int)
    {
        // The write may change errno, which the interrupted code may be about to read.
        const auto savedErrno = errno;
        const char request = 'q';
        [[maybe_unused]] const auto written = ::write (requestWriteEnd.load (std::memory_order_relaxed), &request, 1);
        errno = savedErrno;
    }

    /** The pipe's read end; made once a process, and never closed. */
    int requestReadEnd()
    {
        // Runs once, so a failed pipe2 leaves -1 for good and is not tried again.
        static const int readEnd = [] {
            int ends[2];
            if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
                return -1;
            requestWriteEnd.store (ends[1]);
            return ends[0];
        }();
        return readEnd;
    }

    void handleQuitSignals()
    {
        struct sigaction action {};
        action.sa_handler = noteQuitRequest;
        sigemptyset (&action.sa_mask);
        // A system call that the signal interrupts (a write of the settings file) carries on.
        action.sa_flags = SA_RESTART;
        for (const auto signal : quitSignals)
            ::sigaction (signal, &action, nullptr);
    }
}

QuitSignals::QuitSignals (std::function<void()> onRequestToCall)
    : onRequest (std::move (onRequestToCall)), readEnd (requestReadEnd())
{
    if (readEnd < 0)
    {
        juce::Logger::writeToLog ("Quorvane: no pipe for the system's requests to quit (" + juce::String (std::strerror (errno))
                                  + "); a signal ends the program without saving");
        return;
    }
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });
    handleQuitSignals();
}

QuitSignals::~QuitSignals()
{
    if (readEnd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
}

void QuitSignals::drain()
{
    char requests[16];
    for (;;)
    {
        // An empty pipe does not block but gives -1, so 20 waiting bytes come as 16, then 4, then
        // the end.
        const auto count = ::read (readEnd, requests, sizeof (requests));
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            onRequest();
    }
}

} // namespace quorvane
