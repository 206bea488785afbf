#include "SettingsFile.h"

#include "FileReplacement.h"
#include "RegularFileRead.h"
#include "SettingsDocument.h"
#include "SettingsForm.h"
#include "ShellSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <sys/stat.h>

namespace quorvane
{

namespace
{
    /** Makes `folder` and every missing folder above it, each owner-only as XDG asks of the user's
        configuration folder; one that exists is left as it is. */
    juce::Result makeFolder (const juce::File& folder)
    {
        if (folder.isDirectory() || folder == folder.getParentDirectory())
            return juce::Result::ok();
        if (auto parent = makeFolder (folder.getParentDirectory()); parent.failed())
            return parent;
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return juce::Result::fail ("could not make the folder " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno)));
        return juce::Result::ok();
    }

    /** Whether the reader takes the settings as `settingsFileText` writes them: what it would refuse
        whole is never stored. The saved state, megabytes long, is not written and read again at every
        change when it is written as it stands: it then adds to the text one "VALUE" and its two
        attributes, which the text with an empty saved state holds, and its own bytes, which are
        counted. Any other saved state is written and read whole. */
    bool isReadBack (const juce::StringPairArray& properties)
    {
        const auto& limits = settingsForm::fileLimits;
        const auto savedState = properties[savedStateKey];
        const std::string_view stateBytes (savedState.toRawUTF8(), std::strlen (savedState.toRawUTF8()));
        if (! isWrittenAsItStands (savedStateKey, stateBytes))
            return readSettingsDocument (settingsFileText (properties)).document != nullptr;

        auto withEmptyState = properties;
        if (withEmptyState.containsKey (savedStateKey))
            withEmptyState.set (savedStateKey, {});
        const auto text = settingsFileText (withEmptyState);
        return stateBytes.size() <= limits.maxValueBytes && text.size() + stateBytes.size() <= limits.maxTextBytes
            && readSettingsDocument (text).document != nullptr;
    }
}

SavedSettings::SavedSettings (const juce::File& fileToSaveTo, const juce::StringPairArray& properties)
    : juce::PropertySet (false), file (fileToSaveTo), stored (properties)
{
    getAllProperties().addArray (properties);
}

SavedSettings::SavedSettings (const juce::File& fileToSaveTo, const juce::StringPairArray& properties, const juce::String& unreadableFile)
    : SavedSettings (fileToSaveTo, properties)
{
    unreadable = unreadableFile;
    changed = true;
}

juce::Result SavedSettings::save()
{
    if (file == juce::File())
        return juce::Result::ok();

    stopTimer();
    changed = false;
    const auto text = [this] {
        const juce::ScopedLock lock (getLock());
        return settingsFileText (getAllProperties());
    }();
    auto written = setAsideUnreadable();
    if (written.wasOk())
        written = makeFolder (file.getParentDirectory());
    if (written.wasOk())
        written = replaceFileContents (file, text.data(), text.size());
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
                                  + file.getFullPathName()
                                  + (file.exists() || file.isSymbolicLink() ? " is left as it was" : " is not written"));
    return saved;
}

void SavedSettings::propertyChanged()
{
    // Called with the set's lock held, once for each change the shell makes.
    if (! isReadBack (getAllProperties()))
    {
        juce::StringArray refused;
        for (const auto& key : getAllProperties().getAllKeys())
            if (getAllProperties()[key] != stored[key] || ! stored.containsKey (key))
                refused.add (key);
        getAllProperties() = stored;
        juce::Logger::writeToLog ("Quorvane: the setting " + refused.joinIntoString (", ")
                                  + " is not kept: written, it would make the settings file one the program refuses to read");
        return;
    }
    stored = getAllProperties();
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
    /** Where `keepAside` put a file: File() when it could not rename it, and then why. */
    struct KeptAside
    {
        juce::File file;
        juce::String problem;
    };

    /** Renames `file` (a link itself, not what it names) to a sibling named after it, "unreadable"
        and the time, never over another file. */
    KeptAside keepAside (const juce::File& file)
    {
        const auto stem = file.getFileName() + ".unreadable-" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S");
        for (int n = 1; n <= 100; ++n)
        {
            const auto aside = file.getSiblingFile (n == 1 ? stem : stem + "-" + juce::String (n));
            if (aside.exists() || aside.isSymbolicLink())
                continue;
            if (::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
                return { {}, std::strerror (errno) };
            return { aside, {} };
        }
        return { {}, "every name for it beside the file is taken" };
    }

    /** What a save says while an unreadable file, of which `what` is said, cannot be renamed aside. */
    juce::String notRenamedAside (const juce::String& what, const juce::File& file, const juce::String& problem)
    {
        return what + "; " + file.getFullPathName() + " could not be renamed aside (" + problem + ")";
    }
}

juce::Result SavedSettings::setAsideUnreadable()
{
    if (unreadable.isEmpty())
        return juce::Result::ok();
    // Gone meanwhile, it holds nothing to keep.
    if (! file.exists() && ! file.isSymbolicLink())
    {
        unreadable.clear();
        return juce::Result::ok();
    }
    const auto kept = keepAside (file);
    if (kept.file == juce::File())
        return juce::Result::fail (notRenamedAside (unreadable, file, kept.problem));
    juce::Logger::writeToLog ("Quorvane: " + unreadable + "; the file is kept as " + kept.file.getFullPathName());
    unreadable.clear();
    return juce::Result::ok();
}

namespace
{
    /** Settings of `properties` once the file, of which `what` is said, is renamed aside: saved
        where it was (at once, when they are the other settings of a refused saved state), or, when
        it cannot be renamed, saved only once a later save manages to. */
    OpenedSettings openedAside (const juce::File& file, const juce::String& what, const juce::StringPairArray& properties,
                                bool writeBack)
    {
        OpenedSettings opened;
        const auto kept = keepAside (file);
        if (kept.file == juce::File())
        {
            opened.notSaved = notRenamedAside (what, file, kept.problem);
            opened.logLines.add ("Quorvane: " + opened.notSaved + "; the settings are not saved until it can be, and it stays as it is");
            opened.settings = std::make_unique<SavedSettings> (file, properties, what);
            return opened;
        }
        opened.logLines.add ("Quorvane: " + what + "; the file is kept as " + kept.file.getFullPathName()
                             + (writeBack ? " and the program starts from its default state" : " and the settings start fresh"));

        opened.settings = std::make_unique<SavedSettings> (file, properties);
        if (writeBack)
            if (const auto written = opened.settings->save(); written.failed())
                opened.logLines.add ("Quorvane: the other settings could not be written back (" + written.getErrorMessage()
                                     + "); nothing is at " + file.getFullPathName() + " until they are saved again");
        return opened;
    }

    /** What was found at the settings path, as the log says it. */
    juce::String refusedFile (const RegularFileRead& read)
    {
        if (read.outcome == RegularFileRead::Outcome::notRegular)
            return "the settings file is not a regular file";
        if (read.outcome == RegularFileRead::Outcome::unreadable)
            return "the settings file could not be read (" + read.problem + ")";
        return "the settings file could not be read";
    }
}

/** The settings file opened, without a look at what is beside it. */
static OpenedSettings openedFile (const juce::File& file)
{
    const auto read = readRegularFile (file, largestSettingsFileBytes);
    if (read.outcome == RegularFileRead::Outcome::missing)
        return { std::make_unique<SavedSettings> (file, juce::StringPairArray (false)), {}, {} };

    const auto document = read.outcome == RegularFileRead::Outcome::read ? readSettingsDocument (read.bytes) : SettingsDocument {};
    if (document.document == nullptr)
        return openedAside (file, refusedFile (read), juce::StringPairArray (false), false);

    const auto properties = propertiesOf (*document.document);
    if (document.savedStateRefused)
        return openedAside (file, "the saved state in the settings file could not be read", properties, true);
    return { std::make_unique<SavedSettings> (file, properties), {}, {} };
}

OpenedSettings openSettingsFile (const juce::File& file)
{
    const auto removed = file != juce::File() ? removeLeftoversBeside (file, leftoverAge) : 0;
    auto opened = openedFile (file);
    if (removed > 0)
        opened.logLines.insert (0, "Quorvane: removed " + juce::String (removed) + " file" + (removed == 1 ? "" : "s")
                                       + " that a save cut short left beside " + file.getFullPathName());
    return opened;
}

} // namespace quorvane
