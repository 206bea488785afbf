/*
 * Runs the program's file replacing and its clean-up of leftovers against real files in a
 * temporary folder. A table of cases builds a scene at the path, such as a link, a FIFO or a low
 * file-size limit, replaces the contents, and compares bytes, mode, links and the folder's names
 * with what was there before. Further tests follow the name of the new file made beside the
 * target, up to the system's limit on names, and check which old files of that form are removed.
 * Leftovers are dated after they are written, since a write would make them new again.
 */
#include "FileSystemCases.h"
#include "SettingsTestFiles.h"
#include "plugin/files/FileReplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include <sys/time.h>

namespace quorvane
{

namespace
{
    using namespace testing;

    const std::string oldBytes = "old settings, a hundred bytes or so, that a failed write must leave exactly as they are.\n";
    const std::string newBytes = std::string (4000, 'n') + "\n";

    mode_t defaultMode()
    {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 the result is 0666 & ~022, which is 0644.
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
    // The file-size limits work out from 89 old bytes and 4001 new ones: 2000 stops the write part
    // way, 44 would not even hold the old file, and 4001 is just enough, so reaching the limit
    // exactly must not count as passing it.
    const Case cases[] = {
        { "no file", [] (auto& folder) { return at (settingsIn (folder)); }, true, defaultMode() },
        { "a file of mode 0600", [] (auto& folder) { return at (writeOld (settingsIn (folder), 0600)); }, true, 0600 },
        { "a file of mode 0640", [] (auto& folder) { return at (writeOld (settingsIn (folder), 0640)); }, true, 0640 },
        { "a link to a file in another folder",
          [] (auto& folder) {
              folder.getChildFile ("dotfiles").createDirectory();
              // A relative target is resolved from the folder that holds the link, so the new
              // bytes belong in dotfiles, where the real file is, and not beside the link.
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
              // Two links that name each other lead to no file, so the path itself stands as the
              // landing, whose name the error must hold.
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
            // The limit holds for the whole process, including a test report written to a file, so
            // it is kept to the one call.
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
            // Through a link, the error has to name the file at its end: for the link to a FIFO
            // that is "fifo".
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
        // The target's own name is taken out of both lists, as it may be new. With no file at
        // first, the folder goes from empty to holding Quorvane.settings; without that name both
        // lists are empty, and anything more is a leftover.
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
    // The 4001 new bytes cannot fit, so writing stops at 100 and fails with EFBIG, whose text the
    // message must carry. The old 89 bytes were written before the limit was set.
    ScopedFileSizeLimit limit (100);
    const auto result = replaceFileContents (file, newBytes.data(), newBytes.size());
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (std::strerror (EFBIG))) << result.getErrorMessage();
}

namespace
{
    void makeOld (const juce::File& file, int minutesAgo)
    {
        const auto when = ::time (nullptr) - minutesAgo * 60;
        const timeval times[2] = { { when, 0 }, { when, 0 } };
        // lutimes dates a link itself, where utimes would date the file it names; the tests need
        // links that are old by their own time.
        ASSERT_EQ (::lutimes (file.getFullPathName().toRawUTF8(), times), 0) << std::strerror (errno);
    }

    juce::File leftover (const juce::File& folder, const juce::String& name, int minutesAgo)
    {
        // Written in place: JUCE's writer names a file of its own beside it, too long for a long name.
        const auto file = folder.getChildFile (name);
        // The stream is a temporary that flushes and closes at the end of this statement, so
        // makeOld comes after the last write; a stream still open could renew the time later.
        juce::FileOutputStream (file).writeText ("cut short", false, false, nullptr);
        makeOld (file, minutesAgo);
        return file;
    }
}

TEST (FileReplacement, ANameUpToTheSystemsLimitIsSavedOverAndAnewItsNewFileNamedInWholeCharacters)
{
    // 255 bytes is the system's limit on a name; the new file beside it must fit it too, its name
    // cut where it must be at a character's start, and a leftover of that name must be known.
    const std::string e = "\xC3\xA9", note = "\xE2\x99\xAA", keys = "\xF0\x9F\x8E\xB9";
    // The length is asciiBytes, plus count times the character's bytes, plus 6 for ".state": named
    // (224, e, 1) has 224 + 2 + 6 = 232 bytes, one past the length that fits uncut.
    const auto named = [] (std::size_t asciiBytes, const std::string& character, std::size_t count) {
        return std::string (asciiBytes, 'n') + repeated (character, count) + ".state";
    };
    // A name past 231 bytes is cut: names around that length, then names of characters of two, three
    // and four bytes that a cut at 231 bytes would split after each of their bytes.
    const std::string names[] = {
        named (192, e, 1), named (223, e, 1), named (224, e, 1), named (246, e, 1), named (247, e, 1), named (0, e, 124),
        named (1, note, 82), named (2, note, 82),
        named (0, keys, 62), named (1, keys, 62), named (2, keys, 61),
    };
    const auto longest = static_cast<std::size_t> (NAME_MAX);
    // Eight bytes of ".saving-" and sixteen hex digits make 24, which leaves 255 - 24 = 231 for
    // the name.
    const auto suffix = std::string (".saving-").size() + 16;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.size());
        ASSERT_LE (name.size(), longest);
        ScopedFolder scoped ("quorvane-replace-test");
        const auto file = scoped.folder.getChildFile (juce::String::fromUTF8 (name.c_str()));
        ASSERT_EQ (file.getFileName().toStdString(), name);
        // The new files are gone from the folder before a listing could show them, so a watch, set
        // before the first save, records their names.
        NamesMadeIn made (scoped.folder);

        ASSERT_TRUE (replaceFileContents (file, oldBytes.data(), oldBytes.size()).wasOk()) << "a new file";
        const auto result = replaceFileContents (file, newBytes.data(), newBytes.size());
        ASSERT_TRUE (result.wasOk()) << "over an existing file: " << result.getErrorMessage();
        EXPECT_TRUE (bytesOf (file) == newBytes);
        EXPECT_EQ (namesIn (scoped.folder), juce::StringArray (file.getFileName()));

        const auto newFiles = made.take();
        // One new file for each of the two saves. The watch reports names created, not names
        // renamed to, so the target does not appear.
        ASSERT_EQ (newFiles.size(), 2u);
        for (const auto& newFile : newFiles)
        {
            SCOPED_TRACE (newFile);
            EXPECT_LE (newFile.size(), longest);
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (newFile.data(), static_cast<int> (newFile.size())))
                << "the name is cut inside a character";
            ASSERT_GE (newFile.size(), suffix);
            const auto kept = newFile.size() - suffix;
            EXPECT_TRUE (newFile.compare (0, kept, name, 0, kept) == 0);
            // A character has at most four bytes, so going back to its start gives up three at
            // most. With 62 characters of four bytes, byte 231 falls inside the 58th, the cut is
            // at 57 * 4 = 228, and 228 + 3 just meets 231.
            EXPECT_GE (kept + 3, std::min (name.size(), longest - suffix)) << "cut shorter than it must be";
        }

        // What a save killed at that moment leaves is taken for a leftover.
        leftover (scoped.folder, juce::String::fromUTF8 (newFiles[0].c_str()), 60);
        // The name is one the writer really made, so the form the clean-up knows and the form the
        // writer uses cannot drift apart unnoticed.
        EXPECT_EQ (removeLeftoversBeside (file, std::chrono::minutes (10)), 1);
        EXPECT_EQ (namesIn (scoped.folder), juce::StringArray (file.getFileName()));
    }
}

TEST (FileReplacement, OnlyItsOwnLeftoversOlderThanTheBoundAreRemoved)
{
    ScopedFolder scoped ("quorvane-replace-test");
    const auto& folder = scoped.folder;
    const auto settings = writeOld (settingsIn (folder), 0600);
    const juce::String own = "Quorvane.settings.saving-";

    // Each has sixteen lower-case hex digits and is made 11 minutes old, just past the bound of
    // 10; the file of 9 minutes below lies just inside it.
    const char* removed[] = { "0123456789abcdef", "00000000000000ff", "ffffffffffffffff" };
    for (auto* hex : removed)
        leftover (folder, own + hex, 11);

    juce::StringArray kept { "Quorvane.settings" };
    const auto keep = [&] (const juce::String& name, int minutesAgo) {
        leftover (folder, name, minutesAgo);
        kept.add (name);
    };
    keep (own + "0123456789abcde0", 9);            // a save that may still be running
    keep (own + "0123456789ABCDEF", 60);           // not the writer's digits
    keep (own + "0123456789abcde", 60);            // one digit short
    keep (own + "0123456789abcdef0", 60);          // one digit more
    keep (own + "0123456789abcdeg", 60);           // not hex
    keep (own + "0123456789abcdef.bak", 60);       // a user's copy of one
    keep ("Other.settings.saving-0123456789abcdef", 60);
    keep ("xQuorvane.settings.saving-0123456789abcdef", 60);
    keep ("Quorvane.settings.unreadable-2026-01-01-000000", 60);
    {
        const auto directory = folder.getChildFile (own + "1111111111111111");
        directory.createDirectory();
        makeOld (directory, 60);
        kept.add (directory.getFileName());
        makeLink (folder.getChildFile (own + "2222222222222222"), "Quorvane.settings");
        makeOld (folder.getChildFile (own + "2222222222222222"), 60);
        kept.add (own + "2222222222222222");
    }
    // A link named like an old leftover, to an old regular file: followed, it would look like one.
    const auto elsewhere = folder.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    kept.add (elsewhere.getFileName());
    const auto linked = leftover (elsewhere, "notes", 60);
    makeLink (folder.getChildFile (own + "3333333333333333"), linked.getFullPathName());
    makeOld (folder.getChildFile (own + "3333333333333333"), 60);
    kept.add (own + "3333333333333333");

    EXPECT_EQ (removeLeftoversBeside (settings, std::chrono::minutes (10)), 3);
    // The two lists are compared in order, so this one must be sorted the same way as namesIn
    // sorts, with case counting.
    kept.sort (false);
    EXPECT_EQ (namesIn (folder), kept);
    EXPECT_TRUE (bytesOf (settings) == oldBytes);
    for (const auto& link : { own + "2222222222222222", own + "3333333333333333" })
        EXPECT_TRUE (folder.getChildFile (link).isSymbolicLink()) << link;
    EXPECT_TRUE (bytesOf (linked) == "cut short") << "the file a link names was removed";
}

TEST (FileReplacement, TheLeftoversOfALongNameAreTheWritersOwnCutName)
{
    ScopedFolder scoped ("quorvane-replace-test");
    const auto name = juce::String (std::string (250, 'n').c_str());
    const auto file = leftover (scoped.folder, name, 0);
    // The whole name would need 250 + 24 = 274 bytes, so the writer keeps 231 of it: 231 + 24 =
    // 255. A name with 230 kept is possible too, but it is not the writer's and must stay.
    const auto cut = name.substring (0, 231) + ".saving-0123456789abcdef";
    leftover (scoped.folder, cut, 60);
    // The whole name would pass the limit, so no file of it can exist: only the cut one is the writer's.
    leftover (scoped.folder, name.substring (0, 230) + ".saving-0123456789abcdef", 60);

    EXPECT_EQ (removeLeftoversBeside (file, std::chrono::minutes (10)), 1);
    EXPECT_FALSE (scoped.folder.getChildFile (cut).exists());
    EXPECT_EQ (namesIn (scoped.folder).size(), 2);
}

} // namespace quorvane
