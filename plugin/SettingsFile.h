#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace quorvane
{

/** The settings file as the program opened it, and what the log is to be told about it. */
struct OpenedSettings
{
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::StringArray logLines;
};

/** Opens the settings file at `file` without letting JUCE read text from outside the process.

    JUCE's PropertiesFile reads its file as soon as it is made, in its binary and compressed formats
    first, with a recursive XML reader and no bound on size or depth; and it overwrites at the next
    save whatever it could not read. So the file is read here first, at most
    `largestSettingsFileBytes` of it, by `readSettingsDocument` (SettingsDocument.h):
    - refused, it is renamed aside ("<name>.unreadable-<date and time>") and the settings start
      empty;
    - read, the document is written back over it and JUCE reads that, the program's own text. A
      saved state that would not be restored is left out, after the file is renamed aside the same
      way.
    Each file kept aside adds a line naming it to `logLines`. Where the file cannot be renamed aside
    or written back, the settings hold what was read but are not saved, so the file stays as it was.
    Nothing is read or written when there is no file. */
OpenedSettings openSettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options);

} // namespace quorvane
