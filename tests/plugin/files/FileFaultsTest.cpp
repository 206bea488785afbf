// The file code meeting what the disk and other programs do between its calls: a flush that fails,
// another writer's file under the new file's name, a FIFO swapped in after the type was checked, a
// file growing while it is read, a file that cannot be renamed. SystemCallFaults.h puts each of them
// in at the right call.

#include "FileSystemCases.h"
#include "SettingsTestFiles.h"
#include "SystemCallFaults.h"
#include "plugin/files/FileReplacement.h"
#include "plugin/files/RegularFileRead.h"
#include "plugin/files/SettingsFile.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace quorvane
{

namespace
{
    using namespace testing;

    const std::string oldBytes = "the old file, which must stay whole\n";
    const std::string newBytes = std::string (3000, 'n');

    juce::File oldFileIn (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("Quorvane.settings");
        file.replaceWithData (oldBytes.data(), oldBytes.size());
        return file;
    }
}

TEST (FileFaults, AFlushThatFailsLeavesTheOldFileAndNothingBesideIt)
{
    ScopedFolder scoped ("quorvane-fault-test");
    const auto file = oldFileIn (scoped.folder);
    faults::ScopedFault fault;
    // The fault is aimed by a piece of the name that the writer gives its new file, so the flush
    // of the target itself is not what fails.
    faults::failFsyncOn (".saving-");

    const auto result = replaceFileContents (file, newBytes.data(), newBytes.size());
    ASSERT_TRUE (result.failed()) << "a write that never reached the disk was reported as done";
    // The caller has to be told the system's reason, so the message must carry the text for EIO
    // and not merely say that the write failed.
    EXPECT_TRUE (result.getErrorMessage().contains (std::strerror (EIO))) << result.getErrorMessage();
    EXPECT_TRUE (bytesOf (file) == oldBytes);
    EXPECT_EQ (namesIn (scoped.folder), juce::StringArray (file.getFileName()));
}

TEST (FileFaults, AnotherWritersFileUnderTheNewFilesNameIsLeftAlone)
{
    ScopedFolder scoped ("quorvane-fault-test");
    const auto file = oldFileIn (scoped.folder);
    const std::string theirs = "another writer's file";
    faults::ScopedFault fault;
    faults::collideAtCreate (".saving-", theirs);

    const auto result = replaceFileContents (file, newBytes.data(), newBytes.size());
    const auto collided = juce::File (juce::String::fromUTF8 (faults::collided().c_str()));
    // Without a collision the rest would pass for any writer, so the test first makes sure that
    // one took place.
    ASSERT_NE (collided, juce::File()) << "the writer created no file beside the target";
    // A taken name is no reason to give up: the write must still succeed, under another name of
    // its own, while the other file keeps both its name and its bytes.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (bytesOf (file) == newBytes);
    EXPECT_TRUE (collided.existsAsFile()) << "the other writer's file was taken over and renamed";
    EXPECT_TRUE (bytesOf (collided) == theirs) << "the other writer's file was written into";
}

TEST (FileFaults, AFifoPutInPlaceAfterTheTypeWasCheckedIsNeitherWaitedOnNorRead)
{
    ScopedFolder scoped ("quorvane-fault-test");
    const auto file = oldFileIn (scoped.folder);
    faults::ScopedFault fault;
    faults::fifoAtOpen (file.getFullPathName().toStdString());

    // Opening a FIFO for reading waits until a writer comes, so the read runs on a thread that the
    // helper can release after a minute. The bound of 1 MiB is far above the 36 old bytes, which
    // rules out a refusal for size.
    const auto read = withoutWaitingOn (file, [&] { return readRegularFile (file, 1 << 20); });
    ASSERT_FALSE (isRegularFile (file)) << "no FIFO was put in place";
    EXPECT_EQ (read.outcome, RegularFileRead::Outcome::notRegular);
    EXPECT_TRUE (read.bytes.empty());
}

TEST (FileFaults, AFileThatGrowsPastItsBoundWhileItIsReadIsRefusedNotCut)
{
    ScopedFolder scoped ("quorvane-fault-test");
    const auto file = oldFileIn (scoped.folder);
    const std::size_t bound = 4096;
    const auto growth = std::string (bound, 'g');

    struct Case
    {
        const char* name;
        std::size_t grownBy;
        RegularFileRead::Outcome outcome;
    };
    // The old file has 36 bytes. Grown by 4060 it reaches 4096, the bound itself, and is read;
    // grown by 4061 it has 4097 and is refused; grown by 12288 it has 12324, so the refusal is not
    // tied to passing the bound by one byte.
    for (const auto& c : { Case { "to its bound", bound - oldBytes.size(), RegularFileRead::Outcome::read },
                           Case { "a byte past it", bound - oldBytes.size() + 1, RegularFileRead::Outcome::tooLarge },
                           Case { "far past it", bound * 3, RegularFileRead::Outcome::tooLarge } })
    {
        SCOPED_TRACE (c.name);
        file.replaceWithData (oldBytes.data(), oldBytes.size());
        faults::ScopedFault fault;
        faults::growAtRead (file.getFullPathName().toStdString(), std::string (c.grownBy, 'g'));

        const auto read = readRegularFile (file, bound);
        // Measured on the disk after the read, this tells a fault that never struck from a reader
        // that missed the growth.
        ASSERT_EQ (static_cast<std::size_t> (file.getSize()), oldBytes.size() + c.grownBy) << "the file did not grow";
        EXPECT_EQ (read.outcome, c.outcome);
        if (c.outcome == RegularFileRead::Outcome::read)
        {
            EXPECT_EQ (read.bytes.size(), oldBytes.size() + c.grownBy);
        }
        else
        {
            // A refused read hands back no bytes at all, so a caller that overlooks the outcome
            // cannot take the first part for the file.
            EXPECT_TRUE (read.bytes.empty()) << read.bytes.size() << " bytes were kept";
        }
    }
}

TEST (FileFaults, SettingsThatCanBeNeitherReadNorSetAsideAreNeverCalledSaved)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ScopedFolder scoped ("quorvane-fault-test");
    const auto file = scoped.folder.getChildFile ("Quorvane.settings");
    const auto path = file.getFullPathName();
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* what;
        // The value expected after opening: none from the damaged file, but 120 from the other,
        // whose plain settings are still read although its saved state is refused.
        juce::String windowX;
    };
    for (const auto& c : { Case { "a damaged file", "<PROPERTIES>", "the settings file could not be read", {} },
                           Case { "a saved state that would not be restored", settingsText ("-1.A"),
                                  "the saved state in the settings file could not be read", "120" } })
    {
        SCOPED_TRACE (c.name);
        file.replaceWithData (c.bytes.data(), c.bytes.size());
        faults::ScopedFault fault;
        // With the rename refused the file cannot be set aside, so opening cannot keep its bytes
        // under another name and has to report that.
        faults::failRenameOf (path.toStdString(), EPERM);

        const auto opened = openSettingsFile (file);
        EXPECT_TRUE (opened.notSaved.startsWith (c.what) && opened.notSaved.contains (path)
                     && opened.notSaved.contains (std::strerror (EPERM)))
            << opened.notSaved;
        ASSERT_EQ (opened.logLines.size(), 1);
        EXPECT_TRUE (opened.logLines[0].contains (opened.notSaved)) << opened.logLines[0];
        EXPECT_EQ (opened.settings->getValue ("windowX"), c.windowX);
        // The settings must count as unsaved from the start, before any value is set, or the
        // saveIfNeeded below could return success without trying.
        EXPECT_TRUE (opened.settings->needsSaving()) << "settings that nothing on the disk holds are taken for saved";

        const auto saved = opened.settings->saveIfNeeded();
        ASSERT_TRUE (saved.failed()) << "a save that wrote nothing was reported as done";
        EXPECT_EQ (saved.getErrorMessage(), opened.notSaved);
        EXPECT_TRUE (bytesOf (file) == c.bytes) << "written over the file it could not read";
        EXPECT_EQ (namesIn (scoped.folder), juce::StringArray (file.getFileName()));
        // The failed save must not clear the need for one, or later calls would skip the write
        // with the values still only in memory.
        EXPECT_TRUE (opened.settings->needsSaving());

        // Once the file can be renamed, a save keeps it aside and writes the settings in its place.
        faults::disarm();
        opened.settings->setValue ("windowY", 5);
        ASSERT_TRUE (opened.settings->saveIfNeeded().wasOk());
        const auto kept = scoped.folder.findChildFiles (juce::File::findFiles, false, "Quorvane.settings.unreadable-*");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_TRUE (bytesOf (kept[0]) == c.bytes);

        // Later saves write over the settings they wrote, and set nothing more aside.
        for (const auto windowY : { 6, 7 })
        {
            opened.settings->setValue ("windowY", windowY);
            ASSERT_TRUE (opened.settings->saveIfNeeded().wasOk());
        }
        EXPECT_EQ (scoped.folder.findChildFiles (juce::File::findFiles, false, "Quorvane.settings.unreadable-*").size(), 1)
            << "a later save set the good file aside again";
        EXPECT_TRUE (bytesOf (kept[0]) == c.bytes);
        // Opening the file afresh proves that the values are on the disk: the last windowY set,
        // and the windowX found at the first opening.
        const auto again = openSettingsFile (file);
        EXPECT_TRUE (again.notSaved.isEmpty()) << again.notSaved;
        EXPECT_EQ (again.settings->getValue ("windowX"), c.windowX);
        EXPECT_EQ (again.settings->getValue ("windowY"), "7");
        // Both cases share the folder; a file set aside by the first would make the second find
        // two where it expects one.
        emptyFolder (scoped.folder);
    }
}

TEST (FileFaults, AnUnreadableFileGoneBeforeTheSaveLeavesNothingToSetAside)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    ScopedFolder scoped ("quorvane-fault-test");
    const auto file = scoped.folder.getChildFile ("Quorvane.settings");
    file.replaceWithText ("<PROPERTIES>");
    faults::ScopedFault fault;
    faults::failRenameOf (file.getFullPathName().toStdString(), EPERM);
    const auto opened = openSettingsFile (file);
    ASSERT_TRUE (opened.notSaved.isNotEmpty());

    // With the file gone there are no old bytes to protect. The rename fault is not disarmed here,
    // so the save has to succeed without setting anything aside.
    file.deleteFile();
    opened.settings->setValue ("windowX", 3);
    ASSERT_TRUE (opened.settings->save().wasOk());
    EXPECT_EQ (namesIn (scoped.folder), juce::StringArray (file.getFileName()));
    EXPECT_EQ (openSettingsFile (file).settings->getValue ("windowX"), "3");
}

} // namespace quorvane
