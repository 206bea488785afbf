#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace quorvane
{

/** What reading a file from outside the program found. */
struct RegularFileRead
{
    enum class Outcome
    {
        read,       // `bytes` holds the whole file
        missing,    // nothing at the path (a link to nothing counts as nothing)
        notRegular, // a directory, FIFO, socket or device: never read
        tooLarge,   // more than the bytes allowed, before or while reading
        unreadable, // the system refused; `problem` says why
    };

    Outcome outcome = Outcome::missing;
    std::string bytes;
    juce::String problem;
};

/** The whole of `file`, at most `maxBytes` of it, when it is a regular file (a link is followed).

    Anything else is never opened in a way that can wait: the type is checked before the file is
    opened, and the open itself does not wait (a FIFO put there in between is found by the check
    made on what was opened). The size is checked before anything is read, and the read stops one
    byte past the bound should the file grow. */
RegularFileRead readRegularFile (const juce::File& file, std::size_t maxBytes);

} // namespace quorvane
