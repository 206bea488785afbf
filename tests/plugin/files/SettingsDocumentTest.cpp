/*
 * Checks the reader that turns the bytes of a settings file into a document, or into none when the
 * file breaks a bound or departs from the accepted form. Builders wrap values in the root element
 * or size a file to an exact number of bytes, and the program's own writer makes the text where
 * the written size matters. The result has two parts: the document, and a flag for a saved state
 * that was refused while the rest was read. A test that cares about the state must therefore look
 * at both.
 */
#include "SettingsTestFiles.h"
#include "plugin/files/SettingsDocument.h"

#include <gtest/gtest.h>

namespace quorvane
{

namespace
{
    using namespace testing;

    std::string settingsOf (const std::string& values)
    {
        return "<PROPERTIES>" + values + "</PROPERTIES>";
    }

    std::string elementValue (const std::string& element)
    {
        return "<VALUE name=\"v\">" + element + "</VALUE>";
    }

    /** `count` attributes in all, the "name" of the one value among them. */
    std::string attributesInAll (std::size_t count)
    {
        // The VALUE element's own "name" is one attribute, so the element inside it gets one fewer
        // than the total. A count of zero would wrap round.
        return settingsOf (elementValue (elementTextOfAttributes (count - 1)));
    }

    /** A file whose settings beside the saved state are written in exactly `bytes`. */
    std::string besideStateWrittenIn (std::size_t bytes)
    {
        juce::StringPairArray properties (false);
        properties.set ("x", "");
        // Measured with the value present but empty, so each 'x' added later grows the file by
        // exactly one byte, as 'x' needs no escaping. `bytes` must be at least this size, or the
        // unsigned subtraction below wraps.
        const auto empty = settingsFileText (properties).size();
        properties.set ("x", juce::String (std::string (bytes - empty, 'x')));
        return settingsFileText (properties);
    }

    /** The settings file as the program writes it for `state`. */
    std::string fileWithState (const juce::String& state)
    {
        juce::StringPairArray properties (false);
        properties.set ("windowX", "120");
        properties.set (savedStateKey, state);
        return settingsFileText (properties);
    }

    /** The same, padded with white space to `bytes`. */
    std::string fileWithStatePaddedTo (const juce::String& state, std::size_t bytes)
    {
        const auto text = fileWithState (state);
        EXPECT_LE (text.size(), bytes);
        // EXPECT_LE lets the function go on after a failure, so std::min keeps the subtraction
        // from wrapping into a huge length when the text is already too long.
        return text + std::string (bytes - std::min (bytes, text.size()), ' ');
    }
}

TEST (SettingsDocument, EveryBoundHoldsAtItsLimitAndRefusesOneMore)
{
    const auto largestState = largestRestorableState();
    const auto longestValue = juce::String (std::string (largestSavedStateTextBytes, 'A'));
    EXPECT_EQ (static_cast<std::size_t> (largestState.length()), largestSavedStateTextBytes);
    // The root and the VALUE around an element count too: 4094 elements inside them make 4096 in
    // all. The blanks that pad the file come after the root's end, where XML allows them, so the
    // file past the limit differs from the accepted one in size alone.
    const struct
    {
        const char* name;
        std::string atLimit, pastLimit;
    } cases[] = {
        { "the file's size, with the largest saved state", fileWithStatePaddedTo (largestState, largestSettingsFileBytes),
          fileWithStatePaddedTo (largestState, largestSettingsFileBytes + 1) },
        { "a value's size", fileWithState (longestValue), fileWithState (longestValue + "A") },
        { "the depth", goodSettings (deepValue (6)), goodSettings (deepValue (7)) },
        { "elements", settingsOf (elementValue (elementTextOfElements (4094))),
          settingsOf (elementValue (elementTextOfElements (4095))) },
        { "attributes of one element", settingsOf (elementValue ("<a" + attributes (64) + "/>")),
          settingsOf (elementValue ("<a" + attributes (65) + "/>")) },
        { "attributes in all", attributesInAll (4096), attributesInAll (4097) },
        { "the settings beside the saved state, as written", besideStateWrittenIn (largestSettingsBytesBesideSavedState),
          besideStateWrittenIn (largestSettingsBytesBesideSavedState + 1) },
    };
    for (const auto& c : cases)
    {
        EXPECT_NE (readSettingsDocument (c.atLimit).document, nullptr) << c.name << " at the limit";
        EXPECT_EQ (readSettingsDocument (c.pastLimit).document, nullptr) << c.name << " one past the limit";
    }

    // A document alone does not show that the state was taken, since a refused state still leaves
    // the other settings readable.
    const auto atLimit = readSettingsDocument (cases[0].atLimit);
    ASSERT_NE (atLimit.document, nullptr);
    EXPECT_FALSE (atLimit.savedStateRefused) << "the largest state the state reader takes is dropped";
}

TEST (SettingsDocument, TheBoundBesideTheStateIsOnWhatTheProgramWritesNotOnTheSpellingRead)
{
    // Spelt at length in the file (references, white space between values), written short.
    const auto value = "<VALUE name=\"x\" val=\"" + repeated ("&#x0000041;", 4000) + "\"/>" + std::string (8000, '\n');
    // Each reference is 11 bytes for one 'A', so the value is over 44,000 bytes in the file but
    // 4000 as text. The assertion keeps the test meaningful if the bound is ever raised past what
    // is spelt here.
    ASSERT_GT (value.size(), largestSettingsBytesBesideSavedState);
    const auto read = readSettingsDocument (settingsOf (value));
    ASSERT_NE (read.document, nullptr);
    EXPECT_EQ (propertiesOf (*read.document)["x"], juce::String (std::string (4000, 'A')));
}

TEST (SettingsDocument, OnlyTheFormTheProgramWritesIsRead)
{
    // Each entry is added to settings that already hold "windowX", which is what makes the
    // repeated name a repeat. With the mark escaped="%", two hex digits after '%' stand for a
    // byte: "window%58" is "windowX" again, so names are compared after decoding. Without the mark
    // a '%' is an ordinary character.
    const struct
    {
        const char* name;
        std::string moreValues;
        bool read;
    } cases[] = {
        { "a plain value", "<VALUE name=\"x\" val=\"a &amp; &#233; &quot;\"/>", true },
        { "an element value", "<VALUE name=\"x\"><A b=\"1\"><C-d.e_f:g/></A></VALUE>", true },
        { "comments and processing instructions", "<!-- a --><?pi x?><VALUE name=\"x\" val=\"1\"/>", true },
        { "'<' in a plain value", "<VALUE name=\"x\" val=\"pad &lt;warm&gt;.state\"/>", true },
        { "an empty name", "<VALUE name=\"\" val=\"1\"/>", false },
        { "no name", "<VALUE val=\"1\"/>", false },
        { "a name twice", "<VALUE name=\"windowX\" val=\"1\"/>", false },
        { "another attribute", "<VALUE name=\"x\" val=\"1\" extra=\"1\"/>", false },
        { "a plain value and an element", "<VALUE name=\"x\" val=\"1\"><A/></VALUE>", false },
        { "two elements", "<VALUE name=\"x\"><A/><B/></VALUE>", false },
        { "neither", "<VALUE name=\"x\"/>", false },
        { "text for a value", "<VALUE name=\"x\">text</VALUE>", false },
        { "text inside an element value", "<VALUE name=\"x\"><A>text</A></VALUE>", false },
        { "another element among the values", "<OTHER name=\"x\" val=\"1\"/>", false },
        { "text among the values", "text", false },
        { "a name JUCE's reader stops at", "<VALUE name=\"x\"><A\xC2\xB7/></VALUE>", false },
        { "an attribute name JUCE's reader stops at", "<VALUE name=\"x\"><A b\xC2\xB7=\"1\"/></VALUE>", false },
        { "an escaped value", "<VALUE name=\"x\" escaped=\"%\" val=\"a%01b%25\"/>", true },
        { "an escaped element value", "<VALUE name=\"x\" escaped=\"%\"><A b=\"%EF%BF%BE\"/></VALUE>", true },
        { "another mark", "<VALUE name=\"x\" escaped=\"1\" val=\"a\"/>", false },
        { "a '%' not followed by two hex digits", "<VALUE name=\"x\" escaped=\"%\" val=\"100%\"/>", false },
        { "a zero byte escaped", "<VALUE name=\"x\" escaped=\"%\" val=\"a%00\"/>", false },
        { "an escaped name that is another's", "<VALUE name=\"window%58\" escaped=\"%\" val=\"1\"/>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readSettingsDocument (goodSettings (c.moreValues)).document != nullptr, c.read) << c.name;

    // The root has to be PROPERTIES without attributes, yet it may be empty: no settings is a
    // valid file.
    EXPECT_EQ (readSettingsDocument ("<OTHER/>").document, nullptr);
    EXPECT_EQ (readSettingsDocument ("<PROPERTIES a=\"1\"/>").document, nullptr);
    EXPECT_NE (readSettingsDocument ("<PROPERTIES/>").document, nullptr);
}

TEST (SettingsDocument, TheDeviceSetupReachesJucesReaderOnlyAsAnElementTheProgramRead)
{
    // What decides is a '<' in the plain text once references and escapes are decoded, so "&lt;"
    // and "%3C" are refused alike. The same markup is accepted as a child element, where this
    // reader's limits have already been applied to it.
    const struct
    {
        const char* name;
        std::string value;
        bool read;
    } cases[] = {
        { "an element", "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE>", true },
        { "empty, as the shell stores no setup", "<VALUE name=\"audioSetup\" val=\"\"/>", true },
        { "plain text without '<'", "<VALUE name=\"audioSetup\" val=\"none\"/>", true },
        { "the text of an element", "<VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP/&gt;\"/>", false },
        { "escaped text of an element", "<VALUE name=\"audioSetup\" escaped=\"%\" val=\"%3CDEVICESETUP/>\"/>", false },
        { "nesting the program's reader never saw", "<VALUE name=\"audioSetup\" val=\"" + repeated ("&lt;a&gt;", 1000) + "\"/>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readSettingsDocument (settingsOf (c.value)).document != nullptr, c.read) << c.name;
}

TEST (SettingsDocument, AnElementValueIsReadAsJuceReadsItsOwnText)
{
    const auto read = readSettingsDocument (goodSettings());
    ASSERT_NE (read.document, nullptr);
    EXPECT_FALSE (read.savedStateRefused);
    const auto properties = propertiesOf (*read.document);
    EXPECT_EQ (properties[deviceSetupKey],
               "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\""
               " audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"/>");
    EXPECT_EQ (properties[savedStateKey], savedState());
    // The count catches a value that was dropped or added without being one of the two compared
    // above.
    EXPECT_EQ (properties.size(), 5);
}

} // namespace quorvane
