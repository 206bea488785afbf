/*
 * Checks opening, saving and recovering the settings file on a real folder made for each test.
 * Opening gives usable settings together with log lines: a file that cannot be read is moved aside
 * under a new name and the settings start empty, while a refused saved state costs only that
 * state. A save either replaces the whole file or leaves what was there, and changes stay pending
 * until one succeeds. Values are checked when they are set, so that what is written can be read at
 * the next start. Helpers compare bytes, names, modes and file types before and after.
 */
#include "FileSystemCases.h"
#include "SettingsTestFiles.h"
#include "plugin/files/SettingsDocument.h"
#include "plugin/files/SettingsFile.h"
#include "plugin/files/SettingsForm.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>

#include <sys/time.h>

namespace quorvane
{

namespace
{
    using namespace testing;

    /** The lines written to JUCE's log while it lives. */
    class CapturedLog : private juce::Logger
    {
    public:
        // JUCE keeps only a pointer to the current logger and does not own it, so the destructor
        // has to clear it. It sets none rather than the former logger, so two of these must not
        // overlap.
        CapturedLog() { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
        juce::StringArray lines;

    private:
        void logMessage (const juce::String& message) override { lines.add (message); }
    };

    class SettingsFileTest : public ::testing::Test
    {
    protected:
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // folder.
        void SetUp() override { ASSERT_TRUE (folder.isDirectory()); }

        OpenedSettings open (const std::string& bytes)
        {
            // JUCE's replaceWithData deletes the file when it is given no bytes, so the empty file
            // is created separately. Without that, the empty case would test a missing file
            // instead.
            file.replaceWithData (bytes.data(), bytes.size());
            if (bytes.empty())
                file.create();
            return openSettingsFile (file);
        }

        juce::Array<juce::File> keptFiles() const
        {
            // Directories are searched for as well, because whatever stood at the file's path is
            // kept, not only regular files. The search stays in this folder.
            return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "Quorvane.settings.unreadable-*");
        }

        /** The one file kept aside holds `bytes`, and the first log line names it. */
        void expectKeptAside (const OpenedSettings& opened, const std::string& bytes, const std::string& what) const
        {
            // The assertions here end only this helper, not the test that called it. Exactly one
            // kept file is expected, so a test with several cases must remove it between them.
            const auto kept = keptFiles();
            ASSERT_EQ (kept.size(), 1) << what;
            EXPECT_TRUE (bytesOf (kept[0]) == bytes) << what << ": the file kept aside does not hold the original bytes";
            ASSERT_GE (opened.logLines.size(), 1) << what;
            EXPECT_TRUE (opened.logLines[0].contains ("kept as " + kept[0].getFullPathName())) << what << ": " << opened.logLines[0];
        }

        /** Every name in the folder but the settings file: a failed write leaves nothing there. */
        juce::StringArray namesBesideTheFile() const
        {
            auto names = namesIn (folder);
            names.removeString (file.getFileName());
            return names;
        }

        // Members are built in this order and destroyed in reverse: JUCE outlives the folder, and
        // `file` is made from `folder`, which refers into `scoped`. The member may be called juce
        // because a name before "::" is looked up only among namespaces, types and templates.
        const juce::ScopedJuceInitialiser_GUI juce;
        const ScopedFolder scoped { "quorvane-settings-test" };
        const juce::File& folder = scoped.folder;
        const juce::File file = folder.getChildFile ("Quorvane.settings");
    };

    std::string largerThanEveryBound()
    {
        // Blanks after the root keep the text well formed, so nothing but its size, one byte over
        // the bound, can be the reason to refuse it.
        auto text = goodSettings();
        return text + std::string (largestSettingsFileBytes + 1 - text.size(), ' ');
    }

    juce::String fromBytes (const std::string& bytes)
    {
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
    }
}

TEST_F (SettingsFileTest, DamagedFilesAreKeptAsideWholeAndTheSettingsStartFresh)
{
    const auto good = goodSettings();
    // Literals such as "\xBC" "a/>" are split because a hex escape takes in every hex digit that
    // follows, and 'a' is one. In the last case a quarter as many "&amp;" as the bound has bytes
    // come to five quarters of it, as each takes five bytes both in this file and when written
    // again.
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
        // Moving the damaged file away leaves its path free for the next save, so the bytes kept
        // aside are not overwritten by fresh settings.
        EXPECT_FALSE (file.exists()) << damaged.name << ": the damaged file was left in place";
        expectKeptAside (opened, damaged.bytes, damaged.name);
        EXPECT_EQ (opened.logLines.size(), 1) << damaged.name;
        // The next case expects a single kept file, so this one must go first.
        for (const auto& kept : keptFiles())
            kept.deleteRecursively();
    }
}

TEST_F (SettingsFileTest, WhatIsNotARegularFileIsNeverReadButKeptAsideAndTheSettingsStartFresh)
{
    // `make` is called with the settings file's path and puts something other than a regular file
    // there, directly or through a link. The link to a FIFO names its target relative to the
    // folder, so it still resolves after the link itself is renamed within that folder.
    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    } cases[] = {
        { "a FIFO", makeFifo },
        { "a link to a FIFO",
          [] (const juce::File& path) {
              makeFifo (path.getSiblingFile ("fifo"));
              makeLink (path, "fifo");
          } },
        { "a socket", [] (const juce::File& path) { BoundSocket socket (path); } },
        { "a directory", [] (const juce::File& path) { path.createDirectory(); } },
        { "a link to a device", [] (const juce::File& path) { makeLink (path, "/dev/null"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.make (file);
        // Taken before opening, as the path is free afterwards. S_IFMT leaves only the bits for
        // the type, so a difference in permissions does not matter.
        const auto typeBefore = statOf (file, false).st_mode & S_IFMT;

        // Opening a FIFO for reading waits until somebody opens it for writing, so a reader that
        // did so would hang the test. The helper is given the path where that could happen: "fifo"
        // when the settings file is a link, and the file itself otherwise. The lambda runs the
        // real open in both cases.
        const auto opened = withoutWaitingOn (folder.getChildFile (file.isSymbolicLink() ? "fifo" : file.getFileName()),
                                              [this] { return openSettingsFile (file); });

        EXPECT_EQ (opened.settings->getAllProperties().size(), 0);
        const auto kept = keptFiles();
        ASSERT_EQ (kept.size(), 1) << namesIn (folder).joinIntoString (", ");
        EXPECT_EQ (statOf (kept[0], false).st_mode & S_IFMT, typeBefore) << "what was kept aside is not what was there";
        ASSERT_EQ (opened.logLines.size(), 1);
        EXPECT_TRUE (opened.logLines[0].contains ("not a regular file")) << opened.logLines[0];
        EXPECT_TRUE (opened.logLines[0].contains ("kept as " + kept[0].getFullPathName())) << opened.logLines[0];
        // exists() follows a link and is false for one that leads nowhere, so the link itself is
        // asked about too.
        EXPECT_FALSE (file.exists() || file.isSymbolicLink());

        // The settings are saved where it was.
        opened.settings->setValue ("windowX", 3);
        EXPECT_TRUE (opened.settings->save().wasOk());
        EXPECT_EQ (openSettingsFile (file).settings->getValue ("windowX"), "3");
        // Clears the kept entry, the saved file and a FIFO left beside them, so that the next case
        // starts from an empty folder.
        emptyFolder (folder);
    }
}

TEST_F (SettingsFileTest, ARefusedSavedStateIsKeptAsideAndTheOtherSettingsAreWrittenBack)
{
    // The length of 13 is given because the bytes contain zeros: 8 up to the first "zzzz", 4 more,
    // and a last zero. Encoding them gives valid block text, so this case is refused for what the
    // bytes hold and not for how they are spelt. The other cases fail as text or hold no bytes.
    const auto notAState = juce::MemoryBlock ("VC2!\x05\0\0\0zzzz\0", 13).toBase64Encoding();
    const juce::String cases[] = { "-1.A", "2000000000.A", "20.AB", "", "0.", notAState };
    for (const auto& state : cases)
    {
        const auto bytes = settingsText (state);
        const auto opened = open (bytes);
        ASSERT_NE (opened.settings, nullptr) << state;
        // The refused state must be absent, not present and empty, while its neighbours keep their
        // values.
        EXPECT_FALSE (opened.settings->containsKey (savedStateKey)) << state;
        EXPECT_EQ (opened.settings->getValue ("windowX"), "120") << state;
        EXPECT_TRUE (opened.settings->getValue (deviceSetupKey).startsWith ("<DEVICESETUP deviceType=\"JACK\"")) << state;
        // The whole original file is kept, not just the state that was refused, so nothing from it
        // is lost by the write back.
        expectKeptAside (opened, bytes, state.toStdString());
        EXPECT_EQ (opened.logLines.size(), 1) << state;

        // Written back where the file was, never over the one kept aside.
        const auto writtenBack = readSettingsDocument (bytesOf (file));
        ASSERT_NE (writtenBack.document, nullptr) << state;
        EXPECT_TRUE (propertiesOf (*writtenBack.document) == opened.settings->getAllProperties()) << state;
        opened.settings->setValue ("windowX", 7);
        ASSERT_TRUE (opened.settings->save().wasOk());
        // A later save must go to the settings path only; the kept file still holds the first
        // bytes after two writes.
        EXPECT_TRUE (bytesOf (keptFiles()[0]) == bytes) << state;
        EXPECT_EQ (openSettingsFile (file).settings->getValue ("windowX"), "7") << state;
        for (const auto& kept : keptFiles())
            kept.deleteFile();
    }
}

TEST_F (SettingsFileTest, AWriteBackThatFailsAfterAStateWasSetAsideKeepsTheOtherSettingsAndSaysSo)
{
    const auto bytes = settingsText ("-1.A");
    file.replaceWithData (bytes.data(), bytes.size());
    OpenedSettings opened;
    {
        // The limit is lifted before the checks, since the save at the end has to succeed. Under
        // 64 bytes the write back cannot finish, while the kept file turns out whole, as a rename
        // writes no file data.
        ScopedFileSizeLimit limit (64);
        opened = openSettingsFile (file);
    }
    expectKeptAside (opened, bytes, "the refused state");
    EXPECT_FALSE (file.exists()) << "a cut file was left where the settings were";
    // The one name allowed is the kept file; a second would be the remains of the failed write.
    EXPECT_EQ (namesBesideTheFile().size(), 1) << namesBesideTheFile().joinIntoString (", ");
    EXPECT_EQ (opened.settings->getValue ("windowX"), "120") << "the settings were emptied";
    ASSERT_EQ (opened.logLines.size(), 2);
    // The order of the lines matters to these checks: the first names the kept file and the second
    // reports the failed write.
    EXPECT_TRUE (opened.logLines[1].contains ("could not be written back")) << opened.logLines[1];
    EXPECT_TRUE (opened.logLines[1].contains ("nothing is at " + file.getFullPathName())) << opened.logLines[1];

    // They are saved at the next chance.
    EXPECT_TRUE (opened.settings->needsSaving());
    EXPECT_TRUE (opened.settings->saveIfNeeded().wasOk());
    EXPECT_EQ (openSettingsFile (file).settings->getValue ("windowX"), "120");
}

TEST_F (SettingsFileTest, ASaveThatCannotWriteEveryByteLeavesTheFileAsItWasAndSaysSoInOneLine)
{
    const auto bytes = goodSettings();
    const auto opened = open (bytes);
    opened.settings->setValue ("windowX", 99);
    // Created after the file is opened, so the count below holds the lines of the save alone.
    CapturedLog log;
    {
        // Half the present size is enough to start writing but too little to finish, which is the
        // case where a write straight into the file would leave it cut.
        ScopedFileSizeLimit limit (bytes.size() / 2);
        EXPECT_TRUE (opened.settings->saveIfNeeded().failed());
    }
    EXPECT_TRUE (bytesOf (file) == bytes) << "the good file was changed";
    // An unfinished temporary file would show up here.
    EXPECT_TRUE (namesBesideTheFile().isEmpty()) << namesBesideTheFile().joinIntoString (", ");
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("could not be saved") && log.lines[0].contains (file.getFullPathName() + " is left as it was"))
        << log.lines[0];

    // The change to 99 is still pending after the failure, and with the limit gone the same call
    // writes it.
    EXPECT_TRUE (opened.settings->needsSaving());
    EXPECT_TRUE (opened.settings->saveIfNeeded().wasOk());
    EXPECT_EQ (openSettingsFile (file).settings->getValue ("windowX"), "99");
}

TEST_F (SettingsFileTest, AFileAsJuceWroteItIsReadWholeAndNotWrittenAtStart)
{
    // JUCE's own writer, as existing users' files were written, with values that it escapes.
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Quorvane";
        // The inner scope ends this object before the bytes are read, so its destructor cannot
        // touch the file later on.
        juce::PropertiesFile written (file, options);
        // The parsed tree lives until the end of the whole statement, long enough for setValue to
        // turn it into text.
        written.setValue (deviceSetupKey, juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Sortie &#233; &amp; &quot;2&quot;\"><MIDIINPUT name=\"a\"/></DEVICESETUP>").get());
        written.setValue ("shouldMuteInput", true);
        written.setValue (savedStateKey, savedState());
        written.setValue ("windowX", -40);
        written.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/\xc3\xa9t\xc3\xa9/a & \"b\"\n.state"));
        ASSERT_TRUE (written.save());
    }
    const auto bytes = bytesOf (file);
    // Replacing a file by renaming another over it gives the path a new inode even when the bytes
    // are equal, so comparing bytes alone would miss a needless write.
    const auto inode = statOf (file).st_ino;
    juce::PropertiesFile::Options options;
    // JUCE's own reading of the file is the reference. The temporary object is gone after this
    // line, so the properties must be copied, as plain `auto` does; a reference would dangle.
    const auto original = juce::PropertiesFile (file, options).getAllProperties();

    const auto opened = openSettingsFile (file);
    EXPECT_TRUE (opened.logLines.isEmpty());
    EXPECT_TRUE (opened.settings->getAllProperties() == original)
        << opened.settings->getAllProperties().getDescription() << "\n" << original.getDescription();
    // Opening must not mark the settings as changed, or the next call would rewrite a file that
    // nobody altered.
    EXPECT_FALSE (opened.settings->needsSaving());
    EXPECT_TRUE (opened.settings->saveIfNeeded().wasOk());
    EXPECT_EQ (statOf (file).st_ino, inode) << "an unchanged file was written";
    EXPECT_TRUE (bytesOf (file) == bytes);
    EXPECT_TRUE (namesBesideTheFile().isEmpty());

    // With a real change the file is written in this program's form, and the values JUCE wrote,
    // the nested device setup among them, have to survive that.
    opened.settings->setValue ("windowY", 33);
    ASSERT_TRUE (opened.settings->save().wasOk());
    const auto again = openSettingsFile (file);
    EXPECT_EQ (again.settings->getValue ("windowY"), "33");
    EXPECT_EQ (again.settings->getValue (deviceSetupKey), original[deviceSetupKey]);
    EXPECT_TRUE (namesBesideTheFile().isEmpty());
}

TEST_F (SettingsFileTest, WhatTheProgramStoresComesBackTheSameAtTheNextStart)
{
    // A value the reader would refuse the whole file for is not stored at all; the saved state
    // beside it is kept either way.
    const auto besideTheStateAround = settingsFileText (juce::StringPairArray (false)).size()
                                    + std::string ("  <VALUE name=\"lastStateFile\" val=\"\"/>\n").size();
    // What is left after the empty file and one line with an empty value, so that many 'x' bring
    // the settings beside the state to the bound exactly. The line's two blanks and its line break
    // count, so this depends on the layout the writer uses.
    const auto atTheBound = std::string (largestSettingsBytesBesideSavedState - besideTheStateAround, 'x');
    // Beside an element value the file holds its root and two "VALUE"s, the saved state's and this
    // one's, and three attributes: the saved state's name and value, and this one's name.
    const std::size_t aroundAnElementValue = 3;
    const auto& limits = settingsForm::fileLimits;
    // `escaped` says whether the file should carry the escape mark, which is expected only for
    // what XML cannot hold: control characters, U+FFFE, U+FFFF and bytes that are not UTF-8. A
    // lone '%' is written as it is, since without the mark it has no special meaning. 7,000 '&'
    // become 35,000 bytes and 11,000 U+0001 become 33,000, both past the bound although the values
    // are shorter.
    const struct
    {
        const char* name;
        std::string key, value;
        bool escaped;
        bool stored = true;
    } cases[] = {
        { "a path with markup", "lastStateFile", "/home/me/pad <warm> & \"cold\" 'mild'.state", false },
        { "white space XML would turn into spaces", "lastStateFile", "/tmp/a\tb\nc\rd\r\n  e ", false },
        { "text beyond ASCII", "lastStateFile", "/home/\xC3\xA9t\xC3\xA9/\xF0\x9F\x8E\xB9 \xE2\x80\xA8.state", false },
        { "control characters", "lastStateFile", "/tmp/\x01\x02\x1B[0m\x1F\x7F.state", true },
        { "U+FFFE and U+FFFF", "lastStateFile", "/tmp/\xEF\xBF\xBE\xEF\xBF\xBF.state", true },
        { "bytes that are not UTF-8", "lastStateFile", "/tmp/\xE9t\xE9 \xC0\xBC \xED\xA0\x80 \xFF.state", true },
        { "the escape's own character", "lastStateFile", "/tmp/100% %25 %01 %zz.state", false },
        { "the escape's own character beside one escaped", "lastStateFile", "/tmp/100% %25\x01.state", true },
        { "references and markup spelt out", "lastStateFile", "&#1; &#xFFFE; &lt; ]]> <!-- x --> <?pi?>", false },
        { "the text of an element", "lastStateFile", "<a b=\"1\"><c/></a>", false },
        { "the text of an element holding what XML cannot carry", "lastStateFile", "<a b=\"&#1;%\"/>", true },
        { "the text of an element with text", "lastStateFile", "<a>text</a>", false },
        { "nothing", "lastStateFile", "", false },
        { "a name XML cannot carry", "key\x01", "value", true },
        { "a number", "windowX", "-40", false },
        { "the other settings at their bound as written", "lastStateFile", atTheBound, false },
        { "the other settings a byte past their bound", "lastStateFile", atTheBound + "x", false, false },
        { "7,000 '&', written five times longer", "lastStateFile", std::string (7000, '&'), false, false },
        { "11,000 U+0001, written three times longer", "lastStateFile", std::string (11000, '\x01'), true, false },
        { "a device setup JUCE's reader would read but this one not", deviceSetupKey, "<DEVICESETUP a=\"1\">text</DEVICESETUP>", false, false },
        { "the file at the reader's limit on elements", "lastStateFile", elementTextOfElements (limits.maxElements - aroundAnElementValue), false },
        { "the file an element past it", "lastStateFile", elementTextOfElements (limits.maxElements - aroundAnElementValue + 1), false, false },
        { "the file at the reader's limit on attributes", "lastStateFile", elementTextOfAttributes (limits.maxAttributes - aroundAnElementValue), false },
        { "the file an attribute past it", "lastStateFile", elementTextOfAttributes (limits.maxAttributes - aroundAnElementValue + 1), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        {
            // Built directly with no properties, so a case does not depend on what opening a file
            // does.
            SavedSettings settings (file, juce::StringPairArray (false));
            // Set first, which puts the state at index 0 and the tested value at index 1 in the
            // checks further down. It also shows that a refused value does not take the state with
            // it.
            settings.setValue (savedStateKey, savedState());
            // Starts after the state is set, so a single line is expected for a refused value and
            // none for a stored one.
            CapturedLog log;
            settings.setValue (fromBytes (c.key), fromBytes (c.value));
            // Refusal happens in setValue itself, in memory, before anything is written.
            EXPECT_EQ (settings.getAllProperties().containsKey (fromBytes (c.key)), c.stored);
            EXPECT_EQ (log.lines.size(), c.stored ? 0 : 1) << log.lines.joinIntoString ("\n");
            ASSERT_TRUE (settings.save().wasOk());
        }
        const auto written = bytesOf (file);
        // A refused value leaves nothing in the file, so there is no mark to look for.
        if (c.stored)
        {
            EXPECT_EQ (written.find ("escaped=\"%\"") != std::string::npos, c.escaped) << written;
        }

        const auto opened = openSettingsFile (file);
        EXPECT_TRUE (opened.logLines.isEmpty()) << opened.logLines.joinIntoString ("\n") << "\n" << written;
        EXPECT_EQ (opened.settings->getValue (savedStateKey), savedState());
        const auto& properties = opened.settings->getAllProperties();
        // The state is there in either case; the tested value makes two only if it was stored.
        ASSERT_EQ (properties.size(), c.stored ? 2 : 1) << written;
        if (c.stored)
        {
            EXPECT_TRUE (properties.getAllKeys()[1].toStdString() == c.key);
            // Compared as standard strings, byte for byte, so that a sequence which is not UTF-8
            // has to come back unchanged and not merely look alike.
            EXPECT_TRUE (properties.getAllValues()[1].toStdString() == c.value) << written;
        }
    }
}

TEST_F (SettingsFileTest, ASavedStateIsStoredOnlyWhenTheFileWrittenWithItIsRead)
{
    const auto largest = largestRestorableState();
    // The states differ in which bound they break. "A" added to the largest state passes the bound
    // on one value. The '&' case has exactly the allowed length, but 10,000 of its characters grow
    // from one byte to five, adding 40,000 bytes to the file. The last case would be written as
    // elements, where the root and the VALUE take it past the limit on their number.
    const struct
    {
        const char* name;
        juce::String state;
        bool stored;
    } cases[] = {
        { "the largest the state reader takes", largest, true },
        { "a byte past the reader's bound on a value", largest + "A", false },
        { "at the bound on a value, but written past the bound on the file as each '&' is written five bytes long",
          juce::String (std::string (10000, '&') + std::string (settingsForm::fileLimits.maxValueBytes - 10000, 'A')), false },
        { "the text of an element past the reader's limit on elements",
          juce::String (elementTextOfElements (settingsForm::fileLimits.maxElements)), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        {
            SavedSettings settings (file, juce::StringPairArray (false));
            settings.setValue ("windowX", 5);
            // A good state goes in first, so that a refused one can be seen to leave it in place
            // instead of removing it.
            settings.setValue (savedStateKey, savedState());
            CapturedLog log;
            settings.setValue (savedStateKey, c.state);
            EXPECT_EQ (settings.getValue (savedStateKey) == c.state, c.stored);
            EXPECT_EQ (log.lines.size(), c.stored ? 0 : 1) << log.lines.joinIntoString ("\n");
            ASSERT_TRUE (settings.save().wasOk());
        }
        const auto opened = openSettingsFile (file);
        EXPECT_TRUE (opened.logLines.isEmpty()) << opened.logLines.joinIntoString ("\n");
        // After a refusal the earlier state is the one that reaches the file, and it must be
        // readable again without a log line.
        EXPECT_TRUE (opened.settings->getValue (savedStateKey) == (c.stored ? c.state : savedState()));
        EXPECT_EQ (opened.settings->getValue ("windowX"), "5");
    }
}

TEST_F (SettingsFileTest, ARefusedValueLeavesTheOneItWouldReplaceAndLaterChangesAreKept)
{
    const auto opened = open (goodSettings());
    CapturedLog log;
    opened.settings->setValue ("lastStateFile", "/home/me/a.state");
    // Written out, 7,000 '&' take 35,000 bytes, more than the settings beside the state may have.
    opened.settings->setValue ("lastStateFile", juce::String::repeatedString ("&", 7000));
    EXPECT_EQ (opened.settings->getValue ("lastStateFile"), "/home/me/a.state");
    // A single line also shows that the first path was accepted silently.
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("lastStateFile")) << log.lines[0];
    // One refusal must not block the settings: a change made after it is saved as usual, along
    // with the older path.
    opened.settings->setValue ("windowX", 7);
    ASSERT_TRUE (opened.settings->save().wasOk());

    const auto again = openSettingsFile (file);
    EXPECT_TRUE (again.logLines.isEmpty()) << again.logLines.joinIntoString ("\n");
    EXPECT_EQ (again.settings->getValue ("lastStateFile"), "/home/me/a.state");
    EXPECT_EQ (again.settings->getValue ("windowX"), "7");
    EXPECT_EQ (again.settings->getValue (savedStateKey), savedState());
}

TEST_F (SettingsFileTest, ADeviceSetupOfAnyTextComesBackAsTheShellStoredIt)
{
    // The names mix markup, control characters, U+FFFE, '%' sequences, line breaks and bytes that
    // are not UTF-8, since a device or MIDI port may be called anything. Each one is used in
    // attributes of both the outer and the nested element.
    const std::string names[] = {
        "system", "Sortie \xC3\xA9 & \"2\" <3> '4'", "hw:0\x01\x02 \xEF\xBF\xBE", "100% %01", "\xF0\x9F\x8E\xB9 \xE9\xFF",
        "tab\tnew\nline",
    };
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", fromBytes (name));
        setup.setAttribute ("audioDeviceRate", 48000);
        // The new child belongs to `setup`, so the pointer is valid as long as `setup` is and must
        // not be deleted here.
        auto* midi = setup.createNewChildElement ("MIDIINPUT");
        midi->setAttribute ("name", fromBytes (name));
        midi->setAttribute ("identifier", fromBytes ("a:" + name));

        file.deleteFile();
        // Declared outside the block because it is compared after the settings object is gone.
        juce::String stored;
        {
            // As the shell stores it: the element's text as JUCE writes it, which has its own
            // reading of bytes that are not UTF-8.
            SavedSettings settings (file, juce::StringPairArray (false));
            settings.setValue (deviceSetupKey, &setup);
            settings.setValue (savedStateKey, savedState());
            stored = settings.getValue (deviceSetupKey);
            ASSERT_TRUE (settings.save().wasOk());
        }
        const auto written = bytesOf (file);
        // The tag must follow directly on the end of VALUE's opening tag. Had the setup been
        // written as plain text, its '<' would stand as a reference inside an attribute and this
        // would not be found.
        EXPECT_NE (written.find ("\"><DEVICESETUP deviceType=\"ALSA\""), std::string::npos) << "not an element child:\n" << written;

        const auto opened = openSettingsFile (file);
        EXPECT_TRUE (opened.logLines.isEmpty()) << opened.logLines.joinIntoString ("\n");
        EXPECT_EQ (opened.settings->getValue (savedStateKey), savedState());
        EXPECT_TRUE (opened.settings->getValue (deviceSetupKey).toStdString() == stored.toStdString()) << written;
        // Equal text is not enough for the shell, which needs an element, so the stored text is
        // parsed again and compared with attributes in the same order.
        const auto readBack = opened.settings->getXmlValue (deviceSetupKey);
        ASSERT_NE (readBack, nullptr) << written;
        EXPECT_TRUE (readBack->isEquivalentTo (juce::parseXML (stored).get(), false)) << readBack->toString();
        // The original element is a fair reference only for names in valid UTF-8, because JUCE may
        // change other bytes when it writes the element as text. For those, the comparison with
        // `stored` has to do.
        if (juce::CharPointer_UTF8::isValidString (name.data(), static_cast<int> (name.size())))
        {
            EXPECT_TRUE (readBack->isEquivalentTo (&setup, false)) << readBack->toString() << "\n" << setup.toString();
        }
    }
}

TEST_F (SettingsFileTest, ALinkedSettingsFileStaysALinkToItsUpdatedTargetWithItsMode)
{
    const auto dotfiles = folder.getChildFile ("dotfiles");
    dotfiles.createDirectory();
    const auto target = dotfiles.getChildFile ("quorvane.settings");
    const auto bytes = goodSettings();
    target.replaceWithData (bytes.data(), bytes.size());
    ::chmod (target.getFullPathName().toRawUTF8(), 0600);
    // A relative link, resolved from the folder that holds it and not from the working directory.
    makeLink (file, "dotfiles/quorvane.settings");

    const auto opened = openSettingsFile (file);
    EXPECT_EQ (opened.settings->getValue ("windowX"), "120");
    opened.settings->setValue ("windowX", 5);
    ASSERT_TRUE (opened.settings->save().wasOk());

    // A rename over the link would replace it with a regular file and leave the target stale, so
    // the save has to work on the target.
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (file.getLinkedTarget(), target);
    // The mask keeps the permission bits and drops the file type. A new file put in the target's
    // place would get default permissions unless the old ones were carried over.
    EXPECT_EQ (statOf (target).st_mode & 07777, 0600u);
    EXPECT_EQ (openSettingsFile (file).settings->getValue ("windowX"), "5");
    // Nothing temporary may stay beside the target either.
    EXPECT_EQ (namesIn (dotfiles), juce::StringArray ("quorvane.settings"));
}

TEST_F (SettingsFileTest, AChangeIsSavedShortlyAfterItOnTheMessageThread)
{
    const auto opened = open (goodSettings());
    // No save is called in this test; the change itself must lead to one through the message loop,
    // which runs only while the loop below drives it.
    opened.settings->setValue ("lastStateFile", "/home/me/pad <warm>.state");
    EXPECT_TRUE (opened.settings->needsSaving());
    // Bounded only for a program whose timer never fires; a loaded machine just takes longer.
    for (int i = 0; i < 1200 && opened.settings->needsSaving(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The loop also ends by giving up, after 1200 turns of 50 ms or about a minute, so reaching
    // this line does not yet mean that a save took place.
    EXPECT_FALSE (opened.settings->needsSaving());
    EXPECT_EQ (openSettingsFile (file).settings->getValue ("lastStateFile"), "/home/me/pad <warm>.state");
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
    const auto opened = openSettingsFile (file);
    EXPECT_EQ (opened.settings->getAllProperties().size(), 0);
    EXPECT_TRUE (opened.logLines.isEmpty());
    // Opening alone must not create the file; only a save may.
    EXPECT_FALSE (file.exists());
}

TEST_F (SettingsFileTest, ASecondDamagedFileIsKeptBesideTheFirst)
{
    const std::string first = "first", second = "second";
    open (first);
    // The name for a kept file is built from the time in whole seconds, and these two opens
    // usually fall within the same second. The second file needs another name, or it would replace
    // the first.
    open (second);
    const auto kept = keptFiles();
    ASSERT_EQ (kept.size(), 2);
    EXPECT_NE (bytesOf (kept[0]), bytesOf (kept[1]));
    // The search result has no order by age, so either content is accepted at either place; the
    // check above that they differ makes sure both are present.
    for (const auto& f : kept)
        EXPECT_TRUE (bytesOf (f) == first || bytesOf (f) == second);
}

TEST_F (SettingsFileTest, AMissingFolderIsMadeOwnerOnlyWithItsParentsAtTheFirstSave)
{
    const auto config = folder.getChildFile ("home/.config");
    const auto inConfig = config.getChildFile ("Quorvane.settings");
    // Remembered so that an existing folder can be shown to keep its own mode.
    const auto before = statOf (folder).st_mode & 07777;
    {
        const auto opened = openSettingsFile (inConfig);
        EXPECT_TRUE (opened.logLines.isEmpty());
        // If the parent is missing, so is the folder inside it, which covers both levels.
        EXPECT_FALSE (config.getParentDirectory().exists()) << "a folder was made before anything was saved";
        opened.settings->setValue ("windowX", 12);
        CapturedLog log;
        ASSERT_TRUE (opened.settings->saveIfNeeded().wasOk());
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
    }
    // Both new levels are checked, as setting the mode on the innermost folder alone would leave
    // its parent open to others.
    EXPECT_EQ (statOf (config).st_mode & 07777, 0700u);
    EXPECT_EQ (statOf (config.getParentDirectory()).st_mode & 07777, 0700u);
    EXPECT_EQ (statOf (folder).st_mode & 07777, before) << "a folder that was there was changed";
    EXPECT_EQ (openSettingsFile (inConfig).settings->getValue ("windowX"), "12");
}

TEST_F (SettingsFileTest, ASaveWithNoFileToLeaveSaysThatNothingIsWritten)
{
    // A file where a folder should be: the folder cannot be made.
    folder.getChildFile ("home").replaceWithText ("not a folder");
    const auto inConfig = folder.getChildFile ("home/.config/Quorvane.settings");
    const auto opened = openSettingsFile (inConfig);
    opened.settings->setValue ("windowX", 12);
    CapturedLog log;
    // The open reports nothing wrong, as a missing file is normal; the trouble comes out only when
    // something has to be written.
    EXPECT_TRUE (opened.settings->saveIfNeeded().failed());
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("could not be saved") && log.lines[0].contains (inConfig.getFullPathName() + " is not written"))
        << log.lines[0];
    // There was no earlier file, so the wording used for a failed replacement would be false here.
    EXPECT_FALSE (log.lines[0].contains ("left as it was")) << log.lines[0];
    EXPECT_TRUE (opened.settings->needsSaving());
}

TEST_F (SettingsFileTest, WhatSavesCutShortLeftIsRemovedAtStartAndTheLogSaysSo)
{
    const auto bytes = goodSettings();
    file.replaceWithData (bytes.data(), bytes.size());
    // Two leftovers differ only in name and age. The old one is dated back below, while the recent
    // one keeps the present time and so could belong to a save that is still running in another
    // process.
    const auto old = folder.getChildFile ("Quorvane.settings.saving-00000000deadbeef");
    const auto recent = folder.getChildFile ("Quorvane.settings.saving-00000000feedface");
    for (const auto& leftover : { old, recent })
        leftover.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name");
    // One minute past the age limit, so that slow clocks or rounding cannot put the file on the
    // wrong side of it.
    const auto when = ::time (nullptr) - std::chrono::seconds (leftoverAge).count() - 60;
    const timeval times[2] = { { when, 0 }, { when, 0 } };
    // Sets the access and the modification time together. Asserted, since with the present time
    // the file would rightly be kept and the test would fail for a misleading reason.
    ASSERT_EQ (::utimes (old.getFullPathName().toRawUTF8(), times), 0);

    const auto opened = openSettingsFile (file);
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (recent.exists()) << "a save that may still be running lost its file";
    ASSERT_EQ (opened.logLines.size(), 1);
    // The count of one proves that the recent file was not included, and the settings file itself
    // is read as usual.
    EXPECT_TRUE (opened.logLines[0].contains ("removed 1 file") && opened.logLines[0].contains (file.getFullPathName()))
        << opened.logLines[0];
    EXPECT_EQ (opened.settings->getValue ("windowX"), "120");
    EXPECT_TRUE (bytesOf (file) == bytes);
}

TEST_F (SettingsFileTest, AFileKeptAsideNeverTakesTheNameOfALinkToNothing)
{
    // Links to nothing under every name the file could be kept as in the next seconds: each is
    // someone's, and a rename over one would replace it.
    juce::StringArray links;
    for (int second = 0; second < 5; ++second)
    {
        // Has to match the format of the names for kept files to the second. Five names in a row
        // allow for time passing between this loop and the open.
        const auto name = file.getFileName() + ".unreadable-"
                        + (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (second)).formatted ("%Y-%m-%d-%H%M%S");
        makeLink (folder.getChildFile (name), "nowhere/" + juce::String (second));
        links.add (name);
    }
    const auto opened = open ("damaged");
    for (int second = 0; second < links.size(); ++second)
    {
        // A link to nothing does not exist to a check that follows links, so a plain test for a
        // free name would take it and the rename would destroy it.
        const auto link = folder.getChildFile (links[second]);
        EXPECT_TRUE (link.isSymbolicLink()) << links[second] << " is no longer a link";
        EXPECT_EQ (link.getLinkedTarget(), folder.getChildFile ("nowhere/" + juce::String (second)));
    }
    EXPECT_FALSE (file.exists());
    // The links match the pattern for kept files as well, so they are removed by name instead of
    // searching with keptFiles(). The single name left must be the damaged file, whatever it was
    // called.
    auto names = namesIn (folder);
    for (const auto& link : links)
        names.removeString (link);
    ASSERT_EQ (names.size(), 1) << names.joinIntoString (", ");
    EXPECT_TRUE (bytesOf (folder.getChildFile (names[0])) == "damaged");
    ASSERT_EQ (opened.logLines.size(), 1);
    EXPECT_TRUE (opened.logLines[0].contains ("kept as")) << opened.logLines[0];
}

} // namespace quorvane
