#pragma once

#include <functional>

namespace quorvane
{

/** Brings the system's requests to quit (SIGTERM: a logout, a shutdown, `kill`; SIGINT: Ctrl-C;
    SIGHUP: a closed terminal) to the message thread, where the program can save its session and
    leave as it does when its window closes, instead of ending where it stands.

    A signal may arrive on any thread, between any two instructions, so the handler only writes a
    byte to a pipe (async-signal-safe, and never blocking: a full pipe already holds a request).
    JUCE's event loop watches the pipe's other end and calls `onRequest` on the message thread once
    for each signal. This replaces the SIGINT handler JUCE installs, which quits without a word to
    the application.

    The handlers stay for the rest of the process, also after this is gone: a signal that arrives
    while the program saves on its way out, or tears down, then neither ends it mid-way nor reaches
    code that no longer exists. The pipe stays open for the same reason (a closed descriptor's
    number could be taken by a file, which the handler would then write into). One at a time. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onRequest);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    void drain();

    std::function<void()> onRequest;
    int readEnd = -1;
};

} // namespace quorvane
