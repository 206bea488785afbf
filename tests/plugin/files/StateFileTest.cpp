/*
 * Checks how state files are read and written, on real files in folders that last for one case.
 * The first test builds a table of files, ordinary and odd, and compares whether each is read and
 * how many bytes come back. The second makes a write fail partway by capping the file size, then
 * checks that the old file is still there, alone and readable, before letting the same write
 * succeed.
 */
#include "FileSystemCases.h"
#include "SettingsTestFiles.h"
#include "plugin/files/StateFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane
{

namespace
{
    using namespace testing;

    juce::File fileOfBytes (const juce::File& file, std::size_t bytes)
    {
        const std::string zeros (bytes, '\0');
        file.replaceWithData (zeros.data(), zeros.size()); // which removes the file for no bytes
        file.create();
        return file;
    }
}

TEST (StateFile, OnlyARegularFileUpToTheLargestBlobIsRead)
{
    const struct
    {
        const char* name;
        std::function<juce::File (const juce::File& folder)> make;
        // No value means the read must be refused. Zero is a different result: an empty file is
        // read successfully and gives no bytes.
        std::optional<std::size_t> bytesRead;
    } cases[] = {
        { "the largest blob", [] (auto& folder) { return fileOfBytes (folder.getChildFile ("a.state"), largestStateBlobBytes); },
          largestStateBlobBytes },
        { "one byte more", [] (auto& folder) { return fileOfBytes (folder.getChildFile ("a.state"), largestStateBlobBytes + 1); },
          std::nullopt },
        { "2 GB, sparse",
          [] (auto& folder) {
              const auto file = folder.getChildFile ("a.state");
              file.create();
              // Truncating upwards sets the size without writing data, so the case needs hardly
              // any disk. The size is 2147483648, one more than a signed 32-bit int holds, hence
              // the 64-bit operand of the shift.
              EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), std::int64_t { 2 } << 30), 0);
              return file;
          },
          std::nullopt },
        { "an empty file", [] (auto& folder) { return fileOfBytes (folder.getChildFile ("a.state"), 0); }, std::size_t { 0 } },
        { "a link to a file", [] (auto& folder) {
              fileOfBytes (folder.getChildFile ("real.state"), 100);
              makeLink (folder.getChildFile ("a.state"), "real.state");
              return folder.getChildFile ("a.state");
          },
          std::size_t { 100 } },
        { "a FIFO", [] (auto& folder) { makeFifo (folder.getChildFile ("a.state")); return folder.getChildFile ("a.state"); }, std::nullopt },
        { "a directory", [] (auto& folder) { folder.getChildFile ("a.state").createDirectory(); return folder.getChildFile ("a.state"); }, std::nullopt },
        { "no file", [] (auto& folder) { return folder.getChildFile ("a.state"); }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedFolder scoped ("quorvane-state-file-test");
        const auto file = c.make (scoped.folder);
        // Opening a FIFO for reading normally blocks until a writer comes, so the read runs under
        // a guard and not directly.
        const auto read = withoutWaitingOn (file, [&file] { return readStateFile (file); });
        // This must stop the test on a mismatch, because the size check below dereferences the
        // expected value whenever something was read.
        ASSERT_EQ (read.has_value(), c.bytesRead.has_value());
        if (read)
        {
            EXPECT_EQ (read->getSize(), *c.bytesRead);
        }
    }
}

TEST (StateFile, AStateIsWrittenWholeOrTheOldFileStays)
{
    ScopedFolder scoped ("quorvane-state-file-test");
    const auto file = scoped.folder.getChildFile ("pad <warm>.state");
    const juce::MemoryBlock oldBlob (1000, true), newBlob (5000, true);
    ASSERT_TRUE (writeStateFile (file, oldBlob).wasOk());
    {
        // The limit lies between the two blobs: 1000 bytes fit and 5000 do not. The inner scope
        // lifts it before the final write.
        ScopedFileSizeLimit limit (2000);
        EXPECT_TRUE (writeStateFile (file, newBlob).failed());
    }
    EXPECT_EQ (readStateFile (file)->getSize(), oldBlob.getSize());
    // The state file must be the only name left, so a partial file remaining from the failed write
    // would show here.
    EXPECT_EQ (namesIn (scoped.folder), juce::StringArray (file.getFileName()));
    ASSERT_TRUE (writeStateFile (file, newBlob).wasOk());
    EXPECT_TRUE (*readStateFile (file) == newBlob);
}

} // namespace quorvane
