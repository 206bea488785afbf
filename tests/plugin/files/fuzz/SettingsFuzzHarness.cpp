/*
 * Puts one input at a time through two routes, the settings reader on the bytes in memory and the
 * opening of a real settings file, and demands that they agree. A run empties the folder, writes
 * the input, opens it, and then follows one of two paths: a refused input must leave no settings
 * and be kept aside, while an accepted one must give the same properties at once and after saving.
 * The result is a text naming the first fault found, empty when there is none. The seeds at the
 * end give a fuzzer valid and damaged files to start from.
 */
#include "SettingsFuzzHarness.h"

#include "../SettingsTestFiles.h"

#include "plugin/files/SettingsDocument.h"

namespace quorvane::testing
{

namespace
{
    std::string describe (const juce::StringPairArray& properties)
    {
        // Cut to 400 characters, because a fuzzed file can hold very long values.
        return properties.getDescription().substring (0, 400).toStdString();
    }
}

// The folder must belong to this harness alone: each run deletes all that is in it, and the
// destructor removes the folder itself.
SettingsFuzzHarness::SettingsFuzzHarness (const juce::File& folderToUse)
    : folder (folderToUse), file (folderToUse.getChildFile ("Quorvane.settings"))
{
    folder.createDirectory();
}

SettingsFuzzHarness::~SettingsFuzzHarness()
{
    folder.deleteRecursively();
}

std::string SettingsFuzzHarness::run (const std::uint8_t* data, std::size_t size)
{
    // Files kept aside for an earlier input would otherwise be counted with this one's, where
    // exactly one or none is expected.
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        child.deleteRecursively();

    const std::string input (reinterpret_cast<const char*> (data), size);
    // Writing no bytes removes the file, so it is created again to make an empty input a real,
    // empty file. For other inputs it already exists and is left as it is.
    if (! file.replaceWithData (data, size) || ! file.create())
        return "the input could not be written";

    const auto read = readSettingsDocument (input);
    const auto opened = openSettingsFile (file);
    if (opened.settings == nullptr)
        return "no settings";
    // No document means the whole input was refused. A document with savedStateRefused set is the
    // case in between: the other settings are used, but the input must still be kept aside.
    if (read.document == nullptr)
    {
        ++refusedInputs;
        return checkRefused (input, opened);
    }
    ++acceptedInputs;

    const auto expected = propertiesOf (*read.document);
    if (! (opened.settings->getAllProperties() == expected))
        return "JUCE read other settings than the reader: " + describe (opened.settings->getAllProperties()) + " instead of "
             + describe (expected);
    if (auto fault = checkKeptAside (input, opened, read.savedStateRefused); ! fault.empty())
        return fault;
    // This has to come before the save below, after which the file may rightly differ from the
    // input.
    if (! read.savedStateRefused && bytesOf (file) != input)
        return "a file read whole was written at start";
    // When the saved state was refused, the file must already have been written back without it,
    // so it has to read cleanly before any save.
    if (auto fault = read.savedStateRefused ? checkReadAgain (expected) : std::string(); ! fault.empty())
        return "written back: " + fault;

    if (const auto saved = opened.settings->save(); saved.failed())
        return "the settings could not be saved: " + saved.getErrorMessage().toStdString();
    // Closes the circle: what JUCE saved must be accepted by the reader and give the same
    // properties as the input did.
    if (auto fault = checkReadAgain (expected); ! fault.empty())
        return "saved: " + fault;
    return {};
}

std::string SettingsFuzzHarness::checkRefused (const std::string& input, const OpenedSettings& opened) const
{
    if (opened.settings->getAllProperties().size() != 0)
        return "a refused file left settings: " + describe (opened.settings->getAllProperties());
    // Opening must have moved the file away, so that its name is free for new settings.
    if (file.exists())
        return "a refused file was left in place";
    return checkKeptAside (input, opened, true);
}

std::string SettingsFuzzHarness::checkKeptAside (const std::string& input, const OpenedSettings& opened, bool expected) const
{
    const auto kept = folder.findChildFiles (juce::File::findFilesAndDirectories, false, file.getFileName() + ".unreadable-*");
    // There must be one log line for each file kept, so two files with one line fail just as a
    // missing file does. Passing this check with a file expected also guarantees that the first
    // elements used below exist.
    if (kept.size() != (expected ? 1 : 0) || opened.logLines.size() != kept.size())
        return std::to_string (kept.size()) + " files kept aside and " + std::to_string (opened.logLines.size())
             + " log lines, expected " + (expected ? "one" : "none");
    // Compared byte for byte, since the copy is all the user has left of what was refused.
    if (expected && bytesOf (kept[0]) != input)
        return "the file kept aside does not hold the input";
    if (expected && ! opened.logLines[0].contains (kept[0].getFullPathName()))
        return "the log line does not name the file kept aside: " + opened.logLines[0].toStdString();
    return {};
}

std::string SettingsFuzzHarness::checkReadAgain (const juce::StringPairArray& expected) const
{
    const auto again = readSettingsDocument (bytesOf (file));
    if (again.document == nullptr)
        return "refused when read again";
    // A refused saved state is tolerated in an input, but not in a file that the program itself
    // has written.
    if (again.savedStateRefused)
        return "its saved state refused when read again";
    if (! (propertiesOf (*again.document) == expected))
        return "read again as " + describe (propertiesOf (*again.document)) + " instead of " + describe (expected);
    return {};
}

std::vector<std::string> SettingsFuzzHarness::seeds()
{
    // A real saved state costs the state reader's time at every input; its own fuzzer covers it, so
    // most seeds hold the smallest state it restores.
    const auto smallState = juce::MemoryBlock ("VC2!\x0b\0\0\0<Quorvane/>", 20).toBase64Encoding();
    // The same device element is used in the XML, binary and compressed seeds, so its entities and
    // nested element pass through all three formats.
    const std::string device = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Sortie &#233; &amp; &quot;2&quot;\">"
                               "<MIDIINPUT name=\"Keys\" identifier=\"a:1\"/></DEVICESETUP>";
    // JUCE's base64 text begins with the byte count and a dot, so the small state starts with
    // "20." and the text "-1.A" claims a negative size. The remaining seeds vary the escapes,
    // nested elements, an empty document and the container format.
    return {
        settingsText (freshSavedStateText()),
        settingsText (smallState),
        settingsText (smallState, "  <VALUE name=\"lastStateFile\" val=\"/home/&#233;t&#233;/a &amp; &quot;b&quot;&#10;.state\"/>\n"),
        settingsText (smallState, "  <VALUE name=\"lastStateFile\" val=\"pad &lt;warm&gt;.state\"/>\n"
                                  "  <VALUE name=\"key%01\" escaped=\"%\" val=\"/tmp/%01%EF%BF%BE 100%25\"/>\n"
                                  "  <VALUE name=\"x\" escaped=\"%\"><A b=\"%02\"/></VALUE>\n"),
        settingsText ("-1.A"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n    " + device
            + "\n  </VALUE>\n  <VALUE name=\"windowX\" val=\"-40\"/>\n</PROPERTIES>\n",
        "<PROPERTIES/>",
        binarySettings ({ "windowX", "5", "audioSetup", device }),
        compressedSettings ({ "windowX", "5", "audioSetup", device }),
    };
}

} // namespace quorvane::testing
