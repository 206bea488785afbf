/*
 * Checks how a settings file is opened when its content may be damaged, oversized or in a form
 * JUCE does not write. The fixture writes raw bytes to a file in its own temporary folder, opens
 * it, and looks at three results: the settings, the files kept aside and the log lines. A file
 * that cannot be read as a whole gives empty settings, while a refused saved state costs only that
 * one value; in both cases the original bytes are kept. The last tests call readSettingsDocument
 * directly, without a file, to pin down which XML it accepts.
 */
#include "SettingsTestFiles.h"
#include "plugin/SettingsDocument.h"
#include "plugin/SettingsFile.h"

#include <gtest/gtest.h>

namespace quorvane
{

namespace
{
    using namespace testing;

    // Built on the first call and then shared, so text written into a file and text compared later
    // are the same.
    const juce::String& savedState()
    {
        static const auto text = freshSavedStateText();
        return text;
    }

    std::string goodSettings (const std::string& moreValues = {})
    {
        return settingsText (savedState(), moreValues);
    }

    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Quorvane";
        options.filenameSuffix = ".settings";
        return options;
    }

    class SettingsFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
        void TearDown() override { folder.deleteRecursively(); }

        OpenedSettings open (const std::string& bytes)
        {
            file.replaceWithData (bytes.data(), bytes.size());
            // replaceWithData deletes the file when given no bytes, so the empty case has to
            // create it again. An empty file is kept aside as damaged, whereas a missing one is
            // simply a first start.
            if (bytes.empty())
                file.create();
            return openSettingsFile (file, settingsOptions());
        }

        juce::Array<juce::File> keptFiles() const
        {
            return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "Quorvane.settings.unreadable-*");
        }

        /** The one file kept aside holds `bytes`, and the log names it. */
        void expectKeptAside (const OpenedSettings& opened, const std::string& bytes, const std::string& what) const
        {
            // Expects exactly one kept file, so a test that loops over cases must delete it before
            // the next. A failed ASSERT here leaves only this helper, and the calling test goes
            // on.
            const auto kept = keptFiles();
            ASSERT_EQ (kept.size(), 1) << what;
            EXPECT_TRUE (bytesOf (kept[0]) == bytes) << what << ": the file kept aside does not hold the original bytes";
            ASSERT_EQ (opened.logLines.size(), 1) << what;
            EXPECT_TRUE (opened.logLines[0].contains (kept[0].getFullPathName())) << what << ": " << opened.logLines[0];
        }

        // getNonexistentChildFile only picks a name not yet in use; SetUp creates the folder. It
        // is declared before file, whose initialiser needs it.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("quorvane-settings-test", "", false);
        juce::File file = folder.getChildFile ("Quorvane.settings");
    };

    // Trailing spaces after the root keep the XML well-formed, so only the size can be the reason
    // for refusal. A text of n bytes gets the bound + 1 - n spaces and ends one byte over; it must
    // start out no longer than that.
    std::string largerThanEveryBound()
    {
        auto text = goodSettings();
        return text + std::string (largestSettingsFileBytes + 1 - text.size(), ' ');
    }
}

TEST_F (SettingsFileTest, DamagedFilesAreKeptAsideWholeAndTheSettingsStartFresh)
{
    const auto good = goodSettings();
    // The byte cases are overlong UTF-8: C0 BC carries the bits of 3C, which is '<', in two bytes
    // where one is required. A decoder that only joined the bits would see markup that a strict
    // one rejects. The literals are split before "a/>" because the letter a would otherwise be
    // taken as another digit of the hex escape.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "180,000-deep nesting in a value", goodSettings (deepValue (180000)) },
        { "'<' spelt in two bytes", goodSettings ("<VALUE name=\"x\">\xC0\xBC" "a/></VALUE>") },
        { "'<' spelt in three bytes", goodSettings ("<VALUE name=\"x\">\xE0\x80\xBC" "a/></VALUE>") },
        { "'<' spelt in four bytes", goodSettings ("<VALUE name=\"x\">\xF0\x80\x80\xBC" "a/></VALUE>") },
        { "a quote spelt in two bytes", goodSettings ("<VALUE name=\"x\" val=\xC0\xA2y\xC0\xA2/>") },
        { "an encoded surrogate", goodSettings ("<VALUE name=\"x\" val=\"\xED\xA0\x80\"/>") },
        { "JUCE's compressed format", compressedSettings ({ "windowX", "5", "audioSetup", "<DEVICESETUP deviceType=\"JACK\"/>" }) },
        { "JUCE's compressed format inflating to 2 GB", compressedBomb (2) },
        { "JUCE's binary format", binarySettings ({ "windowX", "5", "audioSetup", "<DEVICESETUP deviceType=\"JACK\"/>" }) },
        { "truncated", good.substr (0, good.size() / 2) },
        { "cut before the root's end", good.substr (0, good.rfind ("</PROPERTIES>")) },
        { "not XML", "Quorvane settings\nwindowX=120\n" },
        { "empty", "" },
        { "an internal entity",
          "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY e \"120\">]><PROPERTIES><VALUE name=\"windowX\" val=\"&e;\"/></PROPERTIES>" },
        { "entities expanding into each other",
          "<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><PROPERTIES><VALUE name=\"x\" val=\"&c;\"/></PROPERTIES>" },
        { "an external entity", "<!DOCTYPE PROPERTIES SYSTEM \"/etc/passwd\"><PROPERTIES/>" },
        { "well-formed but larger than the bound", largerThanEveryBound() },
        { "settings beside the saved state larger than their bound",
          goodSettings ("<VALUE name=\"x\" val=\"" + repeated ("&amp;", largestSettingsBytesBesideSavedState / 4) + "\"/>") },
    };
    for (const auto& damaged : cases)
    {
        const auto opened = open (damaged.bytes);
        ASSERT_NE (opened.settings, nullptr) << damaged.name;
        EXPECT_EQ (opened.settings->getAllProperties().size(), 0) << damaged.name << ": the settings do not start fresh";
        EXPECT_FALSE (file.exists()) << damaged.name << ": the damaged file was left in place";
        expectKeptAside (opened, damaged.bytes, damaged.name);
        // The next case expects to find a single kept file.
        for (const auto& kept : keptFiles())
            kept.deleteRecursively();
    }
}

TEST_F (SettingsFileTest, ARefusedSavedStateIsKeptAsideAndTheOtherSettingsStay)
{
    // JUCE's text form is a byte count, a dot, then six bits in each character. So "20.AB"
    // promises 20 bytes, which need 27 characters, and brings two. The 13-byte block decodes
    // without trouble and has to be refused for its content; its length is passed explicitly
    // because it contains zero bytes.
    const auto notAState = juce::MemoryBlock ("VC2!\x05\0\0\0zzzz\0", 13).toBase64Encoding();
    const juce::String cases[] = { "-1.A", "2000000000.A", "20.AB", "", "0.", notAState };
    for (const auto& state : cases)
    {
        const auto bytes = settingsText (state);
        const auto opened = open (bytes);
        ASSERT_NE (opened.settings, nullptr) << state;
        EXPECT_FALSE (opened.settings->containsKey (savedStateKey)) << state;
        EXPECT_EQ (opened.settings->getValue ("windowX"), "120") << state;
        EXPECT_TRUE (opened.settings->getValue ("audioSetup").startsWith ("<DEVICESETUP deviceType=\"JACK\"")) << state;
        expectKeptAside (opened, bytes, state.toStdString());

        // What is saved next is written where the file was, never over the one kept aside.
        opened.settings->setValue ("windowX", 7);
        ASSERT_TRUE (opened.settings->save());
        EXPECT_TRUE (bytesOf (keptFiles()[0]) == bytes) << state;
        // Read with the strict reader, which shows that what JUCE saves after a refusal is
        // accepted at the next start.
        const auto saved = readSettingsDocument (bytesOf (file));
        ASSERT_NE (saved.document, nullptr) << state;
        EXPECT_EQ (propertiesOf (*saved.document)["windowX"], "7") << state;
        for (const auto& kept : keptFiles())
            kept.deleteFile();
    }
}

TEST_F (SettingsFileTest, AFileAsTheShellWritesItIsReadWholeAndNothingIsKeptAside)
{
    // JUCE's own writer, with values that it escapes.
    {
        juce::PropertiesFile written (file, settingsOptions());
        written.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Sortie &#233; &amp; &quot;2&quot;\"><MIDIINPUT name=\"a\"/></DEVICESETUP>").get());
        written.setValue ("shouldMuteInput", true);
        written.setValue (savedStateKey, savedState());
        written.setValue ("windowX", -40);
        // The line break survives only if it is written as a character reference, since XML reads
        // a bare one in an attribute as a space.
        written.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/\xc3\xa9t\xc3\xa9/a & \"b\"\n.state"));
        ASSERT_TRUE (written.save());
    }
    // JUCE's own reading of the file serves as the reference. auto copies the pairs, so they
    // outlive the temporary PropertiesFile.
    const auto original = juce::PropertiesFile (file, settingsOptions()).getAllProperties();

    const auto opened = openSettingsFile (file, settingsOptions());
    EXPECT_TRUE (keptFiles().isEmpty());
    EXPECT_TRUE (opened.logLines.isEmpty());
    EXPECT_TRUE (opened.settings->getAllProperties() == original)
        << opened.settings->getAllProperties().getDescription() << "\n" << original.getDescription();
    EXPECT_EQ (opened.settings->getValue (savedStateKey), savedState());

    // A setting changed and saved is there at the next start.
    opened.settings->setValue ("windowY", 33);
    ASSERT_TRUE (opened.settings->save());
    const auto again = openSettingsFile (file, settingsOptions());
    EXPECT_EQ (again.settings->getValue ("windowY"), "33");
    EXPECT_EQ (again.settings->getValue ("audioSetup"), original["audioSetup"]);
    EXPECT_TRUE (keptFiles().isEmpty());
}

TEST_F (SettingsFileTest, TheSettingsHoldWhatTheReaderReadNotWhatJuceWouldReadInTheOriginal)
{
    // XML turns white space in an attribute into spaces, and expat does; JUCE's reader keeps it, so
    // it shows which of them read the file the settings came from.
    const auto opened = open (goodSettings ("<VALUE name=\"x\" val=\"a\tb\nc\"/>"));
    EXPECT_EQ (opened.settings->getValue ("x"), "a b c");
    EXPECT_EQ (opened.settings->getValue ("windowX"), "120");
}

TEST_F (SettingsFileTest, WithNoFileTheSettingsStartEmptyAndNothingIsWritten)
{
    const auto opened = openSettingsFile (file, settingsOptions());
    EXPECT_EQ (opened.settings->getAllProperties().size(), 0);
    EXPECT_TRUE (opened.logLines.isEmpty());
    EXPECT_FALSE (file.exists());
}

// The first file has been moved away by the time the second is written to the same path, so two
// kept files mean that their names did not collide. The folder listing promises no order, so the
// contents are checked without assuming which comes first.
TEST_F (SettingsFileTest, ASecondDamagedFileIsKeptBesideTheFirst)
{
    const std::string first = "first", second = "second";
    open (first);
    open (second);
    const auto kept = keptFiles();
    ASSERT_EQ (kept.size(), 2);
    EXPECT_NE (bytesOf (kept[0]), bytesOf (kept[1]));
    for (const auto& f : kept)
        EXPECT_TRUE (bytesOf (f) == first || bytesOf (f) == second);
}

TEST (SettingsDocument, OnlyTheFormJuceWritesIsRead)
{
    // Each piece is placed among otherwise good values, so a refusal is due to that piece alone.
    // For example, windowX is already there, which makes a second one a duplicate, and deepValue
    // (6) is read while deepValue (7) is not.
    const struct
    {
        const char* name;
        std::string moreValues;
        bool read;
    } cases[] = {
        { "a plain value", "<VALUE name=\"x\" val=\"a &amp; &#233; &quot;\"/>", true },
        { "an element value", "<VALUE name=\"x\"><A b=\"1\"><C-d.e_f:g/></A></VALUE>", true },
        { "nesting to the bound", deepValue (6), true },
        { "nesting one deeper", deepValue (7), false },
        { "comments and processing instructions", "<!-- a --><?pi x?><VALUE name=\"x\" val=\"1\"/>", true },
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
        { "'<' in a plain value", "<VALUE name=\"x\" val=\"&lt;a/&gt;\"/>", false },
        { "a name JUCE's reader stops at", "<VALUE name=\"x\"><A\xC2\xB7/></VALUE>", false },
        { "an attribute name JUCE's reader stops at", "<VALUE name=\"x\"><A b\xC2\xB7=\"1\"/></VALUE>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readSettingsDocument (goodSettings (c.moreValues)).document != nullptr, c.read) << c.name;

    // The root has rules of its own: it must be PROPERTIES and carry no attributes, but it may be
    // empty.
    EXPECT_EQ (readSettingsDocument ("<OTHER/>").document, nullptr);
    EXPECT_EQ (readSettingsDocument ("<PROPERTIES a=\"1\"/>").document, nullptr);
    EXPECT_NE (readSettingsDocument ("<PROPERTIES/>").document, nullptr);
}

TEST (SettingsDocument, AnElementValueIsReadAsJuceReadsItsOwnText)
{
    const auto read = readSettingsDocument (goodSettings());
    ASSERT_NE (read.document, nullptr);
    EXPECT_FALSE (read.savedStateRefused);
    const auto properties = propertiesOf (*read.document);
    // The element is turned back into text, and that text must match to the character, including
    // the order of its attributes. The total of five below would reveal a value dropped or added.
    EXPECT_EQ (properties["audioSetup"],
               "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\""
               " audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"/>");
    EXPECT_EQ (properties[savedStateKey], savedState());
    EXPECT_EQ (properties.size(), 5);
}

} // namespace quorvane
