// Runs on an X display of its own (its ctest entry starts one): the chooser is shown in a window, as
// the options menu shows it.

#include "app/StateFileChooser.h"
#include "ui/WindowManagerProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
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
        browser.fileNameField().setText (typed, true);

        ASSERT_TRUE (folderRead());
        EXPECT_EQ (browser.fileNameField().getText(), typed);
        EXPECT_EQ (browser.getSelectedFile (0).getFullPathName(), typed);
    }

    TEST_F (OpenedBrowser, namesTheFileItOpenedOnWhenNothingWasTyped)
    {
        ASSERT_TRUE (folderRead());
        EXPECT_EQ (browser.fileNameField().getText(), juce::String ("last.state"));
        EXPECT_EQ (browser.getSelectedFile (0).getFullPathName(), file ("last.state").getFullPathName());
    }

    TEST_F (OpenedBrowser, aRowPickedOnceTheFolderIsReadNamesItsFile)
    {
        browser.fileNameField().setText (file ("a.state").getFullPathName(), true);
        ASSERT_TRUE (folderRead());

        // The rows are sorted by name: a.state, b.state, last.state; the last one picked again too.
        for (const auto& [row, name] : { std::pair { 1, "b.state" }, std::pair { 2, "last.state" } })
        {
            list().selectRow (row);
            EXPECT_EQ (browser.getHighlightedFile().getFullPathName(), file (name).getFullPathName());
            EXPECT_EQ (browser.fileNameField().getText(), juce::String (name));
            EXPECT_EQ (browser.getSelectedFile (0).getFullPathName(), file (name).getFullPathName());
        }
    }

    /** The chooser as the options menu shows it, in a window of its own, opened on the last of a few
        state files, and driven through that window's mouse and key events as a person drives it. */
    struct ShownChooser
    {
        ShownChooser()
        {
            nameWindowManagerProtocol();
            made = folder.getFile().createDirectory().wasOk();
            for (const auto* name : listed)
                made = made && file (name).replaceWithText ("VC2!");
        }

        ~ShownChooser()
        {
            chooser.reset();
            folder.getFile().deleteRecursively();
        }

        juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

        /** Shows the chooser and waits until its folder has been read and the last file's row selected. */
        bool show (int modeFlags)
        {
            chooser = std::make_unique<StateFileChooser> ("State file", modeFlags | juce::FileBrowserComponent::canSelectFiles,
                                                          file ("last.state"));
            chooser->launch ([this] (const juce::File& file) { chosen = file; });
            for (int i = 0; browser == nullptr && i < desktop().getNumComponents(); ++i)
                browser = findIn<StateFileBrowser> (*desktop().getComponent (i), [] (auto&) { return true; });
            return made && browser != nullptr
                && until ([this] { return browser->isShowing() && browser->getHighlightedFile() == file ("last.state"); });
        }

        /** A press on the file name field, which takes the keyboard focus, then the name typed key by key. */
        void type (const juce::String& name)
        {
            auto& field = browser->fileNameField();
            click (field, field.getLocalBounds().getCentre());
            ASSERT_TRUE (field.hasKeyboardFocus (true)) << "the file name field did not take the keyboard focus";
            for (const auto character : name)
                browser->getPeer()->handleKeyPress (juce::KeyPress (static_cast<int> (character), {}, character));
            settle();
            ASSERT_EQ (field.getText(), name);
        }

        void press (int keyCode)
        {
            browser->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
            settle();
        }

        void clickButton (const juce::String& text)
        {
            clickButtonIn (*browser->getTopLevelComponent(), text);
        }

        void clickRow (const char* name)
        {
            auto* rows = findIn<juce::ListBox> (*browser, [] (auto&) { return true; });
            ASSERT_NE (rows, nullptr);
            // The rows are sorted by name, as listed.
            const auto row = std::find (std::begin (listed), std::end (listed), std::string_view (name)) - std::begin (listed);
            click (*rows, rows->getRowPosition (static_cast<int> (row), true).getCentre());
            ASSERT_EQ (browser->getHighlightedFile(), file (name));
            ASSERT_EQ (browser->fileNameField().getText(), juce::String (name));
        }

        void closeWindow()
        {
            browser->getPeer()->handleUserClosingWindow();
            settle();
        }

        /** Answers "Overwrite" to the question whether to write over a file that exists. */
        void overwrite()
        {
            juce::AlertWindow* question = nullptr;
            until ([&] {
                for (int i = 0; question == nullptr && i < desktop().getNumComponents(); ++i)
                    question = dynamic_cast<juce::AlertWindow*> (desktop().getComponent (i));
                return question != nullptr && question->isShowing();
            });
            ASSERT_NE (question, nullptr) << "no question whether to write over the file";
            clickButtonIn (*question, "Overwrite");
        }

        /** The file given to the chooser's caller (none when it was cancelled), once it has been given. */
        std::optional<juce::File> choice()
        {
            until ([this] { return chosen.has_value(); });
            return chosen;
        }

        static juce::Desktop& desktop() { return juce::Desktop::getInstance(); }

        template <typename Wanted, typename Matches>
        static Wanted* findIn (juce::Component& root, Matches matches)
        {
            if (auto* wanted = dynamic_cast<Wanted*> (&root); wanted != nullptr && matches (*wanted))
                return wanted;
            for (auto* child : root.getChildren())
                if (auto* found = findIn<Wanted> (*child, matches))
                    return found;
            return nullptr;
        }

        static void clickButtonIn (juce::Component& window, const juce::String& text)
        {
            auto* button = findIn<juce::TextButton> (window, [&] (auto& candidate) { return candidate.getButtonText() == text; });
            ASSERT_NE (button, nullptr) << "no button " << text;
            click (*button, button->getLocalBounds().getCentre());
        }

        /** A press and release of the left button at a point of the component, through its window. */
        static void click (juce::Component& target, juce::Point<int> point)
        {
            auto* peer = target.getPeer();
            const auto at = peer->getComponent().getLocalPoint (&target, point).toFloat();
            for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
            settle();
        }

        /** Runs the message loop until the condition holds, for at most about a minute (a whole case
            has taken 12 s on a machine at load 36). */
        template <typename Condition>
        static bool until (Condition condition)
        {
            for (int i = 0; i < 6000 && ! condition(); ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            return condition();
        }

        /** Runs the message loop until every message posted so far has been handled. */
        static void settle()
        {
            bool reached = false;
            juce::MessageManager::callAsync ([&reached] { reached = true; });
            until ([&reached] { return reached; });
        }

        static constexpr const char* listed[] = { "a.state", "b.state", "last.state" };

        juce::ScopedJuceInitialiser_GUI gui;
        juce::TemporaryFile folder { juce::String(), juce::TemporaryFile::useHiddenFile };
        bool made = false;
        std::unique_ptr<StateFileChooser> chooser;
        StateFileBrowser* browser = nullptr;
        std::optional<juce::File> chosen;
    };

    constexpr int load = juce::FileBrowserComponent::openMode;
    // As the options menu saves.
    constexpr int save = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;

    /** A name typed into the chooser opened on last.state, then what the person does; the file the
        chooser gives (none: cancelled). */
    struct Choosing
    {
        const char* name;
        int mode;
        const char* typed;
        void (*act) (ShownChooser&);
        const char* chosen;
    };

    const Choosing choosings[] = {
        { "LoadReturn", load, "a.state", [] (ShownChooser& c) { c.press (juce::KeyPress::returnKey); }, "a.state" },
        { "LoadOpenClicked", load, "a.state", [] (ShownChooser& c) { c.clickButton ("Open"); }, "a.state" },
        { "LoadRowClickedThenOpen", load, "a.state", [] (ShownChooser& c) { c.clickRow ("b.state"); c.clickButton ("Open"); }, "b.state" },
        { "LoadHighlightedRowClickedThenOpen", load, "a.state",
          [] (ShownChooser& c) { c.clickRow ("last.state"); c.clickButton ("Open"); }, "last.state" },
        { "LoadCancel", load, "a.state", [] (ShownChooser& c) { c.clickButton ("Cancel"); }, nullptr },
        { "LoadEscape", load, "a.state", [] (ShownChooser& c) { c.press (juce::KeyPress::escapeKey); }, nullptr },
        { "LoadWindowClosed", load, "a.state", [] (ShownChooser& c) { c.closeWindow(); }, nullptr },
        { "SaveReturn", save, "new.state", [] (ShownChooser& c) { c.press (juce::KeyPress::returnKey); }, "new.state" },
        { "SaveClicked", save, "new.state", [] (ShownChooser& c) { c.clickButton ("Save"); }, "new.state" },
        { "SaveHighlightedRowClickedThenOverwritten", save, "new.state",
          [] (ShownChooser& c) { c.clickRow ("last.state"); c.clickButton ("Save"); c.overwrite(); }, "last.state" },
        { "SaveCancel", save, "new.state", [] (ShownChooser& c) { c.clickButton ("Cancel"); }, nullptr },
        { "SaveEscape", save, "new.state", [] (ShownChooser& c) { c.press (juce::KeyPress::escapeKey); }, nullptr },
        { "SaveWindowClosed", save, "new.state", [] (ShownChooser& c) { c.closeWindow(); }, nullptr },
    };

    void PrintTo (const Choosing& choosing, std::ostream* out) { *out << choosing.name; }

    struct ChoosingAFile : ShownChooser, ::testing::TestWithParam<Choosing>
    {
    };

    TEST_P (ChoosingAFile, givesTheFileTheFieldNamesOrNoneWhenCancelled)
    {
        const auto& choosing = GetParam();
        ASSERT_TRUE (show (choosing.mode)) << "the chooser did not show its folder with last.state selected";
        ASSERT_NO_FATAL_FAILURE (type (choosing.typed));
        ASSERT_NO_FATAL_FAILURE (choosing.act (*this));

        const auto given = choice();
        ASSERT_TRUE (given.has_value()) << "the chooser gave nothing to its caller";
        EXPECT_EQ (given->getFullPathName(), choosing.chosen == nullptr ? juce::String() : file (choosing.chosen).getFullPathName());
    }

    INSTANTIATE_TEST_SUITE_P (, ChoosingAFile, ::testing::ValuesIn (choosings),
                              [] (const auto& test) { return std::string (test.param.name); });
} // namespace
} // namespace quorvane
