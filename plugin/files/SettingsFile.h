#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace quorvane
{

/** The program's settings: the set JUCE's standalone window keeps its values in, saved to the
    settings file by the program's own writer, so that JUCE never reads or writes that file.

    JUCE's PropertiesFile reads its file as soon as it is made (in its binary and compressed formats
    first, with a recursive XML reader and no bound on size or depth), writes it through a writer
    that renames a cut file over a good one, and replaces a link with a plain file. This set is
    written with `settingsFileText` (SettingsDocument.h) and `replaceFileContents`
    (FileReplacement.h): a change is saved `saveDelayMs` after it, so that a burst of them (the
    window's place and the device setup as the window closes) is written once, and whatever is left
    when the program quits is saved by `saveIfNeeded`. A set without a file is never saved. Used on
    the message thread. */
class SavedSettings : public juce::PropertySet, private juce::Timer
{
public:
    static constexpr int saveDelayMs = 1500;

    /** Holds `properties`, which are saved to `file` once they change; File() for settings that are
        never saved. */
    SavedSettings (const juce::File& file, const juce::StringPairArray& properties);

    /** Holds `properties` for `file`, which the program could not read (`unreadable` says how,
        as the log puts it) and could not rename aside either. Nothing on disk holds these settings,
        so they need saving from the start; each save first tries again to rename the file aside,
        and fails, leaving it as it is, for as long as it cannot be. */
    SavedSettings (const juce::File& file, const juce::StringPairArray& properties, const juce::String& unreadable);

    /** Writes the settings now, making the file's folder first (with its parents, each owner-only)
        when it is missing, as in an account where nothing has made ~/.config yet. A failure leaves
        the file as it was, says what failed, and leaves the settings needing to be saved. */
    juce::Result save();

    /** Saves the settings if they changed since they were last written (or a write failed), and
        logs a failure in one line. */
    juce::Result saveIfNeeded();

    bool needsSaving() const noexcept { return changed; }
    const juce::File& getFile() const noexcept { return file; }

private:
    /** Keeps a change only when the reader would read the file written with it: a value whose
        written form would pass its bound (a file name pasted thousands of characters long) would
        otherwise have the whole file, the saved state with it, set aside at the next start. A change
        refused is undone and logged in one line. */
    void propertyChanged() override;
    void timerCallback() override;

    /** Renames the unreadable file aside, if there is one: nothing may be written over it. */
    juce::Result setAsideUnreadable();

    const juce::File file;
    // How the file at `file` could not be read, while it is still there to be set aside.
    juce::String unreadable;
    // The properties as last kept: what a refused change goes back to.
    juce::StringPairArray stored;
    std::atomic<bool> changed { false };
};

/** How long a file of the writer's naming beside the settings file stays untouched before it is
    taken for what a save cut short left behind: a save writes a few megabytes at most and flushes
    them, seconds even on a slow removable disk, while another instance of the program may be saving
    at the same moment; ten minutes leaves a wide margin to both. */
inline constexpr std::chrono::seconds leftoverAge { 10 * 60 };

/** The settings file as the program opened it, and what the log is to be told about it. */
struct OpenedSettings
{
    std::unique_ptr<SavedSettings> settings;
    juce::StringArray logLines;
    /** Why the settings cannot be saved, naming the file, when it could be neither read nor renamed
        aside; empty when they can. The person is to be told once, at start: every save fails until
        the file can be renamed aside. */
    juce::String notSaved;
};

/** Opens the settings file at `file`, reading it with the program's own reader: at most
    `largestSettingsFileBytes` of it, and only when it is a regular file (a link is followed), by
    `readSettingsDocument` (SettingsDocument.h).
    - Not a regular file, or refused, it is renamed aside ("<name>.unreadable-<date and time>"; a
      link is renamed, not what it names) and the settings start empty.
    - Read, the settings hold what it holds, and nothing is written. When its saved state would not
      be restored, the file is renamed aside the same way and the other settings are written back
      where it was at once (or at the next save, should that fail).
    Files that saves cut short left beside it (`removeLeftoversBeside`, FileReplacement.h) older
    than `leftoverAge` are removed first, and the log says how many.
    Each file kept aside, or written back in vain, adds a line to `logLines`. Where the file cannot be
    renamed aside, the settings hold what was read, `notSaved` says why, and the file stays as it
    is: the settings are saved only once a save manages to rename it aside (the second constructor
    of SavedSettings). Nothing is read or written when there is no file. */
OpenedSettings openSettingsFile (const juce::File& file);

} // namespace quorvane
