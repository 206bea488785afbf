#include "FileSystemCases.h"
#include "SettingsTestFiles.h"
#include "plugin/files/FileReplacement.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane
{

namespace
{
    using namespace testing;

    const std::string oldBytes = "old settings, a hundred bytes or so, that a failed write must leave exactly as they are.\n";
    const std::string newBytes = std::string (4000, 'n') + "\n";

    mode_t defaultMode()
    {
        const auto mask = ::umask (0);
        ::umask (mask);
        return 0666 & ~mask;
    }

    juce::File writeOld (const juce::File& file, mode_t mode)
    {
        file.replaceWithData (oldBytes.data(), oldBytes.size());
        ::chmod (file.getFullPathName().toRawUTF8(), mode);
        return file;
    }

    /** Where a case writes, and the file its bytes must land in: another one when the path is a link. */
    struct Paths
    {
        juce::File path, landing;
    };

    Paths at (const juce::File& path) { return { path, path }; }

    /** One thing at the path written to: what is made there first, and what the write must do. */
    struct Case
    {
        const char* name;
        std::function<Paths (const juce::File& folder)> make;
        bool written;
        mode_t modeAfter = 0; // checked when not 0
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };

    juce::File settingsIn (const juce::File& folder) { return folder.getChildFile ("Quorvane.settings"); }
}

TEST (FileReplacement, TheFileHoldsAllItsOldBytesOrAllTheNewOnesAndNothingIsLeftBeside)
{
    const Case cases[] = {
        { "no file", [] (auto& folder) { return at (settingsIn (folder)); }, true, defaultMode() },
        { "a file of mode 0600", [] (auto& folder) { return at (writeOld (settingsIn (folder), 0600)); }, true, 0600 },
        { "a file of mode 0640", [] (auto& folder) { return at (writeOld (settingsIn (folder), 0640)); }, true, 0640 },
        { "a link to a file in another folder",
          [] (auto& folder) {
              folder.getChildFile ("dotfiles").createDirectory();
              makeLink (settingsIn (folder), "dotfiles/real.settings");
              return Paths { settingsIn (folder), writeOld (folder.getChildFile ("dotfiles/real.settings"), 0600) };
          },
          true, 0600 },
        { "links to links, relative and absolute",
          [] (auto& folder) {
              const auto real = writeOld (folder.getChildFile ("real.settings"), 0644);
              makeLink (folder.getChildFile ("middle"), real.getFullPathName());
              makeLink (settingsIn (folder), "middle");
              return Paths { settingsIn (folder), real };
          },
          true, 0644 },
        { "a link to nothing yet",
          [] (auto& folder) {
              makeLink (settingsIn (folder), "later.settings");
              return Paths { settingsIn (folder), folder.getChildFile ("later.settings") };
          },
          true, defaultMode() },
        { "a FIFO", [] (auto& folder) { makeFifo (settingsIn (folder)); return at (settingsIn (folder)); }, false },
        { "a link to a FIFO",
          [] (auto& folder) {
              makeFifo (folder.getChildFile ("fifo"));
              makeLink (settingsIn (folder), "fifo");
              return Paths { settingsIn (folder), folder.getChildFile ("fifo") };
          },
          false },
        { "a directory", [] (auto& folder) { settingsIn (folder).createDirectory(); return at (settingsIn (folder)); }, false },
        { "a loop of links",
          [] (auto& folder) {
              makeLink (settingsIn (folder), "other");
              makeLink (folder.getChildFile ("other"), "Quorvane.settings");
              return at (settingsIn (folder));
          },
          false },
        { "no folder", [] (auto& folder) { return at (folder.getChildFile ("missing/Quorvane.settings")); }, false },
        { "a file-size limit under the new size",
          [] (auto& folder) { return at (writeOld (settingsIn (folder), 0600)); }, false, 0, newBytes.size() / 2 },
        { "a file-size limit under the old size",
          [] (auto& folder) { return at (writeOld (settingsIn (folder), 0600)); }, false, 0, oldBytes.size() / 2 },
        { "a file-size limit at the new size",
          [] (auto& folder) { return at (writeOld (settingsIn (folder), 0600)); }, true, 0600, newBytes.size() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedFolder scoped ("quorvane-replace-test");
        const auto [path, landing] = c.make (scoped.folder);
        const auto landingFolder = landing.getParentDirectory();
        const auto namesBefore = namesIn (landingFolder);
        const auto linkBefore = path.isSymbolicLink() ? path.getLinkedTarget() : juce::File();
        const auto wasRegular = isRegularFile (landing);
        const auto bytesBefore = wasRegular ? bytesOf (landing) : std::string();

        juce::Result result = juce::Result::ok();
        {
            ScopedFileSizeLimit limit (c.fileSizeLimit);
            result = replaceFileContents (path, newBytes.data(), newBytes.size());
        }

        EXPECT_EQ (result.wasOk(), c.written) << result.getErrorMessage();
        if (c.written)
        {
            EXPECT_TRUE (bytesOf (landing) == newBytes);
            if (c.modeAfter != 0)
            {
                EXPECT_EQ (statOf (landing).st_mode & 07777, c.modeAfter);
            }
        }
        else
        {
            EXPECT_TRUE (result.getErrorMessage().contains (landing.getFileName())) << result.getErrorMessage();
            EXPECT_EQ (isRegularFile (landing), wasRegular);
            if (wasRegular)
            {
                EXPECT_TRUE (bytesOf (landing) == bytesBefore) << "the old file was changed";
            }
        }
        if (linkBefore != juce::File())
        {
            EXPECT_TRUE (path.isSymbolicLink()) << "the link was replaced";
            EXPECT_EQ (path.getLinkedTarget(), linkBefore);
        }
        auto namesAfter = namesIn (landingFolder), expected = namesBefore;
        namesAfter.removeString (landing.getFileName());
        expected.removeString (landing.getFileName());
        EXPECT_EQ (namesAfter, expected) << "left beside: " << namesAfter.joinIntoString (", ");
    }
}

TEST (FileReplacement, ShortWriteIsReportedWithWhatTheSystemSaid)
{
    ScopedFolder scoped ("quorvane-replace-test");
    const auto file = writeOld (scoped.folder.getChildFile ("f"), 0644);
    ScopedFileSizeLimit limit (100);
    const auto result = replaceFileContents (file, newBytes.data(), newBytes.size());
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (std::strerror (EFBIG))) << result.getErrorMessage();
}

} // namespace quorvane
