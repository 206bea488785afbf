#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorvane
{

/** Replaces what `file` holds with `size` bytes at `data`, so that whatever fails the file holds
    either all of its old bytes or all of the new ones.

    JUCE's writers (FileOutputStream, and TemporaryFile behind XmlElement::writeTo and
    File::replaceWithData) ignore a short write, so on a full disk or past a file-size limit they
    rename a cut file over a good one and report success; they also replace a link with a plain file
    and create the new file with the default mode. Here:
    - a link is followed to the file it names (through any number of links, up to the system's own
      limit on them), so the link stays a link and that file is replaced;
    - the bytes go to a new file beside that one, and every byte written is counted; the new file is
      flushed to the disk and closed, each step checked, and only then renamed over the old one;
    - the new file takes the old one's permission bits (a new one gets the default ones);
    - anything at the path that is not a regular file (a directory, FIFO, socket or device) is left
      alone, and so is the file, when anything fails: the new file is removed.

    The result says what failed, as the system said it, and the path it concerns. */
juce::Result replaceFileContents (const juce::File& file, const void* data, std::size_t size);

} // namespace quorvane
