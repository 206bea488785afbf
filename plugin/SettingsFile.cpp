/*
 * Opens the settings file through the program's own reader and keeps the properties in memory,
 * writing them back shortly after a change. openSettingsFile reads at most
 * largestSettingsFileBytes, takes what the reader accepts and hands it to a SavedSettings, which
 * from then on owns all writing. A file that is refused, wholly or for its saved state, is first
 * renamed aside, so a later save cannot overwrite it. An empty File as the path means the settings
 * live in memory only.
 */
#include "SettingsFile.h"

#include "FileReplacement.h"
#include "RegularFileRead.h"
#include "SettingsDocument.h"

#include <cstdio>

namespace quorvane
{

// Filling the array directly, not through setValue, raises no propertyChanged, so loading neither
// marks the settings as changed nor starts the timer. Key names are case-sensitive.
SavedSettings::SavedSettings (const juce::File& fileToSaveTo, const juce::StringPairArray& properties)
    : juce::PropertySet (false), file (fileToSaveTo)
{
    getAllProperties().addArray (properties);
}

juce::Result SavedSettings::save()
{
    if (file == juce::File())
        return juce::Result::ok();

    stopTimer();
    // Cleared before the text is taken, so a change arriving during the write sets it again and is
    // not lost.
    changed = false;
    // The lock covers only the making of the text; the slower disk write runs without it.
    const auto text = [this] {
        const juce::ScopedLock lock (getLock());
        return settingsFileText (getAllProperties());
    }();
    const auto written = replaceFileContents (file, text.data(), text.size());
    // The timer stays stopped after a failure: the next try comes with the next change or call to
    // saveIfNeeded.
    if (written.failed())
        changed = true;
    return written;
}

juce::Result SavedSettings::saveIfNeeded()
{
    if (! changed)
        return juce::Result::ok();
    auto saved = save();
    if (saved.failed())
        juce::Logger::writeToLog ("Quorvane: the settings could not be saved (" + saved.getErrorMessage() + "); "
                                  + file.getFullPathName() + " is left as it was");
    return saved;
}

void SavedSettings::propertyChanged()
{
    // Each change restarts the countdown, so a burst of changes ends in one save.
    changed = true;
    if (file != juce::File())
        startTimer (saveDelayMs);
}

void SavedSettings::timerCallback()
{
    saveIfNeeded();
}

namespace
{
    /** Renames `file` (a link itself, not what it names) to a sibling named after it, "unreadable"
        and the time, never over another file. Returns the new name, or File() when it could not be
        renamed. */
    juce::File keepAside (const juce::File& file)
    {
        const auto stem = file.getFileName() + ".unreadable-" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S");
        for (int n = 1; n <= 100; ++n)
        {
            const auto aside = file.getSiblingFile (n == 1 ? stem : stem + "-" + juce::String (n));
            // exists() follows links and misses a dangling one, hence the second test; rename
            // would silently replace whatever has the name.
            if (! aside.exists() && ! aside.isSymbolicLink())
                return ::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0 ? aside : juce::File();
        }
        return {};
    }

    /** What was found at the settings path, as the log says it. */
    juce::String refusedFile (const RegularFileRead& read)
    {
        if (read.outcome == RegularFileRead::Outcome::notRegular)
            return "the settings file is not a regular file";
        if (read.outcome == RegularFileRead::Outcome::unreadable)
            return "the settings file could not be read (" + read.problem + ")";
        // Text that was read but refused by readSettingsDocument ends here too.
        return "the settings file could not be read";
    }
}

OpenedSettings openSettingsFile (const juce::File& file)
{
    OpenedSettings opened;
    const auto read = readRegularFile (file, largestSettingsFileBytes);
    if (read.outcome == RegularFileRead::Outcome::missing)
    {
        opened.settings = std::make_unique<SavedSettings> (file, juce::StringPairArray (false));
        return opened;
    }

    // A file that was not read gets an empty SettingsDocument and so takes the same path as
    // refused text.
    const auto document = read.outcome == RegularFileRead::Outcome::read ? readSettingsDocument (read.bytes) : SettingsDocument {};
    const auto properties = document.document != nullptr ? propertiesOf (*document.document) : juce::StringPairArray (false);
    if (document.document != nullptr && ! document.savedStateRefused)
    {
        opened.settings = std::make_unique<SavedSettings> (file, properties);
        return opened;
    }

    const auto what = document.document == nullptr ? refusedFile (read) : juce::String ("the saved state in the settings file could not be read");
    const auto kept = keepAside (file);
    if (kept == juce::File())
    {
        opened.logLines.add ("Quorvane: " + what + ", nor the file renamed aside; the settings are not saved, and "
                             + file.getFullPathName() + " stays as it is");
        // Without a path save() does nothing, which leaves the file that could not be moved
        // untouched.
        opened.settings = std::make_unique<SavedSettings> (juce::File(), properties);
        return opened;
    }
    opened.logLines.add ("Quorvane: " + what + "; the file is kept as " + kept.getFullPathName()
                         + (document.document == nullptr ? " and the settings start fresh" : " and the program starts from its default state"));

    opened.settings = std::make_unique<SavedSettings> (file, properties);
    // The rename left nothing at the path, so the surviving settings are written at once rather
    // than at the next change.
    if (document.document != nullptr)
        if (const auto written = opened.settings->save(); written.failed())
            opened.logLines.add ("Quorvane: the other settings could not be written back (" + written.getErrorMessage()
                                 + "); nothing is at " + file.getFullPathName() + " until they are saved again");
    return opened;
}

} // namespace quorvane
