#include "app/StateFileChooser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace quorvane
{
namespace
{
    /** The browser opened on the last of a few state files, as the options menu opens it, on a
        folder it reads only when the test says: as on a slow disk, anything may happen before. */
    struct OpenedBrowser : ::testing::Test
    {
        ~OpenedBrowser() override { folder.getFile().deleteRecursively(); }

        juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

        juce::TextEditor& field()
        {
            for (auto* child : browser.getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    return *editor;
            throw std::logic_error ("the browser has no file name field");
        }

        juce::ListBox& list()
        {
            for (auto* child : browser.getChildren())
                if (auto* rows = dynamic_cast<juce::ListBox*> (child))
                    return *rows;
            throw std::logic_error ("the browser has no list of files");
        }

        /** Makes the folder, has the browser read it, and runs the message loop until the listing
            has reached the file the browser opened on and selected its row. */
        bool folderRead()
        {
            bool made = folder.getFile().createDirectory().wasOk();
            for (const auto* name : { "a.state", "b.state", "last.state" })
                made = made && file (name).replaceWithText ("VC2!");
            if (! made)
                return false;
            browser.refresh();
            for (int i = 0; i < 1000 && browser.getHighlightedFile() != file ("last.state"); ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            return browser.getHighlightedFile() == file ("last.state");
        }

        juce::ScopedJuceInitialiser_GUI gui;
        juce::TemporaryFile folder { juce::String(), juce::TemporaryFile::useHiddenFile };
        juce::WildcardFileFilter filter { "*", {}, {} };
        StateFileBrowser browser { juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   file ("last.state"), &filter };
    };

    TEST_F (OpenedBrowser, keepsANameTypedBeforeItsFolderIsRead)
    {
        const auto typed = file ("a.state").getFullPathName();
        field().setText (typed, true);

        ASSERT_TRUE (folderRead());
        EXPECT_EQ (field().getText(), typed);
        EXPECT_EQ (browser.getSelectedFile (0).getFullPathName(), typed);
    }

    TEST_F (OpenedBrowser, namesTheFileItOpenedOnWhenNothingWasTyped)
    {
        ASSERT_TRUE (folderRead());
        EXPECT_EQ (field().getText(), juce::String ("last.state"));
        EXPECT_EQ (browser.getSelectedFile (0).getFullPathName(), file ("last.state").getFullPathName());
    }

    TEST_F (OpenedBrowser, aRowPickedOnceTheFolderIsReadNamesItsFile)
    {
        field().setText (file ("a.state").getFullPathName(), true);
        ASSERT_TRUE (folderRead());

        // The rows are sorted by name: a.state, b.state, last.state; the last one picked again too.
        for (const auto& [row, name] : { std::pair { 1, "b.state" }, std::pair { 2, "last.state" } })
        {
            list().selectRow (row);
            EXPECT_EQ (browser.getHighlightedFile().getFullPathName(), file (name).getFullPathName());
            EXPECT_EQ (field().getText(), juce::String (name));
            EXPECT_EQ (browser.getSelectedFile (0).getFullPathName(), file (name).getFullPathName());
        }
    }
} // namespace
} // namespace quorvane
