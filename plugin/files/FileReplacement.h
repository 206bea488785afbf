#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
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
      flushed to the disk and closed, each step checked, and only then renamed over the old one. It
      is named "<name>.saving-<16 lowercase hex digits>", the name cut short (at a character's
      start) where the whole would pass the system's limit of 255 bytes on a name, so that any name
      that fits can be replaced;
    - the new file takes the old one's permission bits (a new one gets the default ones);
    - anything at the path that is not a regular file (a directory, FIFO, socket or device) is left
      alone, and so is the file, when anything fails: the new file is removed.

    The folder that holds the file is never made here: a file in a missing folder is a failure.

    The result says what failed, as the system said it, and the path it concerns. */
juce::Result replaceFileContents (const juce::File& file, const void* data, std::size_t size);

/** Removes the new files that saves of `file` (a link followed as `replaceFileContents` follows it)
    left beside it when they were cut short (the program killed mid-save), once unchanged for longer
    than `olderThan`: regular files of exactly the writer's naming, nothing else. Returns how many
    were removed. */
int removeLeftoversBeside (const juce::File& file, std::chrono::seconds olderThan);

} // namespace quorvane
