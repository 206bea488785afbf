#include "ViewFixture.h"

namespace quorvane::testing
{
namespace
{

class ViewRename : public ViewFixture
{
protected:
    // The field reports keys and focus through messages it posts to itself.
    void pump() { runPostedMessages(); }

    juce::String macroName (int number) const
    {
        return processor->interfaceState.getProperty ("macroName" + juce::String (number)).toString();
    }

    // Presses a key in the field as the keyboard would.
    void pressInField (int keyCode)
    {
        ASSERT_NE (view->renameEditor, nullptr);
        view->renameEditor->keyPressed (juce::KeyPress (keyCode));
    }
};

TEST_F (ViewRename, FieldsSitOverTheMacros)
{
    const juce::Rectangle<int> expected[] { { 920, 387, 72, 16 }, { 1000, 387, 72, 16 }, { 920, 479, 72, 16 }, { 1000, 479, 72, 16 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (view->renameBounds (i), expected[i]) << i;

    // A layout without a third page, or without its macros module, falls back to the same places.
    view->pages.resize (2);
    EXPECT_EQ (view->renameBounds (3), expected[3]);
    view->pages.clear();
    EXPECT_EQ (view->renameBounds (0), expected[0]);
}

TEST_F (ViewRename, CommittedNamesAreTrimmedAndCut)
{
    struct Row { const char* typed; const char* stored; };
    const Row rows[] { { "  Wobble  ", "Wobble" },
                       { "   ", "Macro 2" },
                       { "", "Macro 2" },
                       { "Twenty characters!!", "Twenty character" },
                       { "Sixteen exactly!", "Sixteen exactly!" } };
    for (const auto& row : rows)
    {
        view->click ("rename:1");
        ASSERT_NE (view->renameEditor, nullptr);
        EXPECT_EQ (view->renameIndex, 1);
        view->renameEditor->setText (row.typed, false);
        pressInField (juce::KeyPress::returnKey);
        pump();
        EXPECT_EQ (macroName (2), row.stored) << "'" << row.typed << "'";
        EXPECT_EQ (view->renameEditor, nullptr);
        EXPECT_EQ (view->renameIndex, -1);
    }
}

juce::String utf32 (const char32_t* text)
{
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (text)));
}

// The interface's fonts draw Latin script but not all of it (Latin
// Extended-B only in part) and no other script: a character they lack would
// draw as a box, so the field does not take it, typed or pasted.
TEST_F (ViewRename, TheFieldTakesOnlyWhatTheFontDraws)
{
    struct Row { const char32_t* typed; const char32_t* stored; };
    const Row rows[] { { U"B\u0227ss", U"Bss" },                           // ȧ, Latin Extended-B, not drawn
                       { U"\u0218tefan \u01C4", U"\u0218tefan \u01C4" }, // Ș and Ǆ, Latin Extended-B, drawn
                       { U"\u00C5ngstr\u00F6m", U"\u00C5ngstr\u00F6m" },
                       { U"Pad \U0001F3B9", U"Pad" },                      // an emoji
                       { U"\u0416\u0443\u043A", U"Macro 2" },             // Cyrillic only
                       { U"\u97F3\tA", U"A" } };                          // CJK, a tab
    for (const auto& row : rows)
    {
        view->click ("rename:1");
        ASSERT_NE (view->renameEditor, nullptr);
        view->renameEditor->insertTextAtCaret (utf32 (row.typed)); // replaces the selected name
        pressInField (juce::KeyPress::returnKey);
        pump();
        EXPECT_EQ (macroName (2), utf32 (row.stored)) << utf32 (row.typed);
    }
}

// Whatever is typed or pasted, the name the field keeps is saved in a state
// that is read back, and comes back the same. Characters XML cannot carry
// (controls but tab, line feed and return; U+FFFE, U+FFFF; surrogate halves)
// never get in: JUCE would write them as references that the reader refuses,
// and the whole saved state with them. The fonts happen to draw none of them,
// so the field's own filter keeps them out of what is typed; the name is kept
// without them whatever the field holds.
TEST_F (ViewRename, ATypedNameIsSavedAndRestoredAsItIsKept)
{
    struct Row { const char32_t* typed; const char32_t* stored; };
    const Row rows[] { { U"<&>\"'", U"<&>\"'" },
                       { U"&amp; &#65;", U"&amp; &#65;" },
                       { U"\u00C5\u0001ng\u0008", U"\u00C5ng" },
                       { U"\u000b\u000c\u001fLead", U"Lead" },
                       { U"Pad\ufffe\uffff", U"Pad" },
                       { U"a\xd800" U"b\xdc00" U"c", U"abc" },
                       { U"\u0001 Bass \u0002", U"Bass" },
                       { U"\u0001\u0002\u0003Sixteen exactly!", U"Sixteen exactly!" } };
    for (const bool throughTheFilter : { true, false })
        for (const auto& row : rows)
        {
            view->click ("rename:1");
            ASSERT_NE (view->renameEditor, nullptr);
            if (throughTheFilter)
                view->renameEditor->insertTextAtCaret (utf32 (row.typed));
            else
                view->renameEditor->setText (utf32 (row.typed), false);
            pressInField (juce::KeyPress::returnKey);
            pump();
            EXPECT_EQ (macroName (2), utf32 (row.stored)) << utf32 (row.typed) << (throughTheFilter ? ", typed" : ", set");

            juce::MemoryBlock saved;
            processor->getStateInformation (saved);
            QuorvaneProcessor restored;
            restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            EXPECT_EQ (restored.interfaceState["macroName2"].toString(), macroName (2)) << utf32 (row.typed);
        }
}

// A saved state may hold a name the field would not have taken: the macro
// shows it, and its field opens with it, without the characters the font lacks.
TEST_F (ViewRename, ARestoredNameDrawsWithoutBoxes)
{
    view->page = 2;
    const auto frameWithName = [this] (const juce::String& name) {
        processor->interfaceState.setProperty ("macroName1", name, nullptr);
        return paintFrame();
    };
    const auto imagesEqual = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto drawable = frameWithName ("Bss");
    EXPECT_TRUE (imagesEqual (frameWithName (utf32 (U"B\u0227s\u0416s")), drawable));
    view->startRename (0);
    EXPECT_EQ (view->renameEditor->getText(), "Bss");
    pressInField (juce::KeyPress::escapeKey);
    pump();

    const auto byDefault = frameWithName ("Macro 1");
    EXPECT_TRUE (imagesEqual (frameWithName (utf32 (U"\u0416\u0443\u043A")), byDefault)) << "nothing drawable is left";
    EXPECT_FALSE (imagesEqual (drawable, byDefault)) << "the probe tells names apart";
}

TEST_F (ViewRename, TheFieldOpensWithTheCurrentNameSelected)
{
    view->startRename (2);
    EXPECT_EQ (view->renameEditor->getText(), "Macro 3");
    EXPECT_EQ (view->renameEditor->getHighlightedText(), "Macro 3");
    EXPECT_EQ (view->renameEditor->getBounds(), juce::Rectangle<int> (920, 479, 72, 16));
}

// The field's callbacks run from messages it posts to itself; deleting it
// inside one freed the callback that was running (AddressSanitizer reports
// the use after free).
TEST_F (ViewRename, EscapeCancelsWithoutDeletingTheFieldInsideItsCallback)
{
    processor->interfaceState.setProperty ("macroName1", "Kept", nullptr);
    view->startRename (0);
    view->renameEditor->setText ("Dropped", false);
    pressInField (juce::KeyPress::escapeKey);
    pump();
    EXPECT_EQ (view->renameEditor, nullptr);
    EXPECT_EQ (view->renameIndex, -1);
    EXPECT_EQ (macroName (1), "Kept");
}

TEST_F (ViewRename, SwitchingStraightToAnotherMacroKeepsBothEdits)
{
    view->startRename (0);
    view->renameEditor->setText ("First", false);
    view->renameEditor->focusLost (juce::Component::focusChangedByMouseClick); // posts its commit
    view->startRename (1);
    EXPECT_EQ (macroName (1), "First"); // settled at once

    view->renameEditor->setText ("Second", false);
    pump(); // the first field's posted loss of focus must not touch the second field
    ASSERT_NE (view->renameEditor, nullptr);
    EXPECT_EQ (view->renameIndex, 1);
    EXPECT_EQ (view->renameEditor->getText(), "Second");

    pressInField (juce::KeyPress::returnKey);
    pump();
    EXPECT_EQ (macroName (2), "Second");
    EXPECT_EQ (macroName (1), "First");
    EXPECT_EQ (view->renameEditor, nullptr);
}

TEST_F (ViewRename, ADeferredDeletionRemovesOnlyItsOwnField)
{
    view->startRename (0);
    view->renameEditor->onReturnKey(); // commits and posts the deletion of this field
    view->startRename (3);             // opened before the posted deletion runs
    pump();
    ASSERT_NE (view->renameEditor, nullptr);
    EXPECT_EQ (view->renameIndex, 3);
    EXPECT_TRUE (view->renameEditor->isVisible());
}

TEST_F (ViewRename, TheViewCanGoWhileAFieldIsOpenOrClosing)
{
    view->startRename (0);
    pressInField (juce::KeyPress::escapeKey);
    view.reset();
    pump();
    SUCCEED();
}

} // namespace
} // namespace quorvane::testing
