// The file code meeting what the disk and other programs do between its calls: a flush that fails,
// another writer's file under the new file's name, a FIFO swapped in after the type was checked, a
// file growing while it is read. SystemCallFaults.h puts each of them in at the right call.

#include "FileSystemCases.h"
#include "SettingsTestFiles.h"
#include "SystemCallFaults.h"
#include "plugin/files/FileReplacement.h"
#include "plugin/files/RegularFileRead.h"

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
    faults::failFsyncOn (".saving-");

    const auto result = replaceFileContents (file, newBytes.data(), newBytes.size());
    ASSERT_TRUE (result.failed()) << "a write that never reached the disk was reported as done";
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
    ASSERT_NE (collided, juce::File()) << "the writer created no file beside the target";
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
    for (const auto& c : { Case { "to its bound", bound - oldBytes.size(), RegularFileRead::Outcome::read },
                           Case { "a byte past it", bound - oldBytes.size() + 1, RegularFileRead::Outcome::tooLarge },
                           Case { "far past it", bound * 3, RegularFileRead::Outcome::tooLarge } })
    {
        SCOPED_TRACE (c.name);
        file.replaceWithData (oldBytes.data(), oldBytes.size());
        faults::ScopedFault fault;
        faults::growAtRead (file.getFullPathName().toStdString(), std::string (c.grownBy, 'g'));

        const auto read = readRegularFile (file, bound);
        ASSERT_EQ (static_cast<std::size_t> (file.getSize()), oldBytes.size() + c.grownBy) << "the file did not grow";
        EXPECT_EQ (read.outcome, c.outcome);
        if (c.outcome == RegularFileRead::Outcome::read)
        {
            EXPECT_EQ (read.bytes.size(), oldBytes.size() + c.grownBy);
        }
        else
        {
            EXPECT_TRUE (read.bytes.empty()) << read.bytes.size() << " bytes were kept";
        }
    }
}

} // namespace quorvane
