/*
 * Checks the resources built into the program against the files under ui/ and against a fixed
 * table of names, file names and folders. The table drives the comparisons of order, content and
 * hash, while further tests probe lookups that must fail or collide. The artwork tests read SVG
 * text through Theme::assetText, parse it, and compare titles, view boxes and drawn bounds with
 * the expected layout.
 */
#include "ui/Theme.h"

#include "QuorvaneAssets.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{

using quorvane::ui::Theme;

// Ties the identifier that getNamedResource takes to the file name that Theme::asset takes, and to
// the folder where the file lies on disk.
struct Resource
{
    const char* name;
    const char* file;
    const char* folder; // under ui/
};

// The resources in their fixed order.
const Resource resources[] = {
    { "tokens_cpp_json", "tokens.cpp.json", "tokens" },
    { "spec_json", "spec.json", "assets" },
    { "headerlockup_svg", "header-lockup.svg", "assets" },
    { "AnybodyBody400w100_ttf", "Anybody-Body-400-w100.ttf", "fonts" },
    { "AnybodyButton600w120_ttf", "Anybody-Button-600-w120.ttf", "fonts" },
    { "AnybodyGuess900w130_ttf", "Anybody-Guess-900-w130.ttf", "fonts" },
    { "AnybodyHeading800w120_ttf", "Anybody-Heading-800-w120.ttf", "fonts" },
    { "AnybodyLabel500w100_ttf", "Anybody-Label-500-w100.ttf", "fonts" },
    { "AnybodyRating800w110_ttf", "Anybody-Rating-800-w110.ttf", "fonts" },
    { "AnybodySure900w125_ttf", "Anybody-Sure-900-w125.ttf", "fonts" },
    { "AnybodyTitle850w125_ttf", "Anybody-Title-850-w125.ttf", "fonts" },
    { "DepartureMonoRegular_otf", "DepartureMono-Regular.otf", "fonts" },
    { "arrowright_svg", "arrow-right.svg", "assets" },
    { "check_svg", "check.svg", "assets" },
    { "chevrondown_svg", "chevron-down.svg", "assets" },
    { "chevronleft_svg", "chevron-left.svg", "assets" },
    { "chevronright_svg", "chevron-right.svg", "assets" },
    { "chevronup_svg", "chevron-up.svg", "assets" },
    { "close_svg", "close.svg", "assets" },
    { "compare_svg", "compare.svg", "assets" },
    { "guess_svg", "guess.svg", "assets" },
    { "hintbass_svg", "hint-bass.svg", "assets" },
    { "hintfx_svg", "hint-fx.svg", "assets" },
    { "hintlead_svg", "hint-lead.svg", "assets" },
    { "hintpad_svg", "hint-pad.svg", "assets" },
    { "hintperc_svg", "hint-perc.svg", "assets" },
    { "info_svg", "info.svg", "assets" },
    { "keyboard_svg", "keyboard.svg", "assets" },
    { "lock_svg", "lock.svg", "assets" },
    { "midi_svg", "midi.svg", "assets" },
    { "minus_svg", "minus.svg", "assets" },
    { "more_svg", "more.svg", "assets" },
    { "newsearch_svg", "new-search.svg", "assets" },
    { "play_svg", "play.svg", "assets" },
    { "plus_svg", "plus.svg", "assets" },
    { "settings_svg", "settings.svg", "assets" },
    { "sheet_svg", "sheet.svg", "assets" },
    { "stop_svg", "stop.svg", "assets" },
    { "undo_svg", "undo.svg", "assets" },
    { "unlock_svg", "unlock.svg", "assets" },
    { "warning_svg", "warning.svg", "assets" },
};

// h = 31 h + c over the name's bytes taken as signed, wrapping in 32 bits.
std::int32_t nameHash (const char* name)
{
    std::uint32_t h = 0;
    for (; *name != 0; ++name)
        h = 31u * h + (std::uint32_t) (std::int32_t) (signed char) *name;
    return (std::int32_t) h;
}

juce::File committedFile (const Resource& resource)
{
    return juce::File (QUORVANE_UI_DIR).getChildFile (resource.folder).getChildFile (resource.file);
}

TEST (EmbeddedResources, NamesAndFileNamesAreInTheirFixedOrder)
{
    // Both sizes are asserted before the loop, because a shorter list would be read past its end.
    ASSERT_EQ (QuorvaneAssets::namedResourceListSize, 41);
    ASSERT_EQ (std::size (resources), 41u);
    for (int i = 0; i < 41; ++i)
    {
        EXPECT_STREQ (QuorvaneAssets::namedResourceList[i], resources[i].name) << i;
        EXPECT_STREQ (QuorvaneAssets::originalFilenames[i], resources[i].file) << i;
    }
}

TEST (EmbeddedResources, EachResourceHoldsItsCommittedFileExactly)
{
    for (const auto& resource : resources)
    {
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (committedFile (resource).loadFileAsData (onDisk)) << resource.file;

        // Starts at a value no file size can equal, so a lookup that leaves it unset fails the
        // comparison below.
        int size = -1;
        const auto* data = QuorvaneAssets::getNamedResource (resource.name, size);
        ASSERT_NE (data, nullptr) << resource.name;
        EXPECT_EQ ((size_t) size, onDisk.getSize()) << resource.name;
        EXPECT_EQ (juce::MemoryBlock (data, (size_t) size), onDisk) << resource.name;
        EXPECT_EQ (Theme::asset (resource.file), onDisk) << resource.file;
    }
}

TEST (EmbeddedResources, DepartureMonoIsTheReleasedFile)
{
    int size = 0;
    // The returned pointer is not needed: a name that is not found sets the size to 0, which fails
    // the check.
    QuorvaneAssets::getNamedResource ("DepartureMonoRegular_otf", size);
    EXPECT_EQ (size, 84480);
}

TEST (EmbeddedResources, NameHashesAreDistinctAndMatchTheKnownValues)
{
    // These constants check the helper itself, without calling the embedded lookup. The negative
    // ones depend on the 32-bit wrap and the final signed cast.
    EXPECT_EQ (nameHash ("tokens_cpp_json"), 846334729);
    EXPECT_EQ (nameHash ("spec_json"), -1703720212);
    EXPECT_EQ (nameHash ("headerlockup_svg"), -1662122504);

    // A set drops repeats, so two names sharing a hash would leave fewer than 41 entries.
    std::set<std::int32_t> hashes;
    for (const auto& resource : resources)
        hashes.insert (nameHash (resource.name));
    EXPECT_EQ (hashes.size(), 41u);
}

TEST (EmbeddedResources, LookupByNameDecidesByHashAlone)
{
    // 't' is one more than 's' and 'Q' 31 less than 'p': the same hash.
    const char* collider = "tQec_json";
    // The first two letters give 31 * 115 + 112 = 3677 for "sp" and 31 * 116 + 81 = 3677 for "tQ".
    // The remaining letters are the same, so the hashes stay equal to the end. This must hold
    // first, or the lookups below would prove nothing about collisions.
    ASSERT_EQ (nameHash (collider), nameHash ("spec_json"));

    int colliderSize = 0, specSize = 0;
    const auto* fromCollider = QuorvaneAssets::getNamedResource (collider, colliderSize);
    const auto* fromName = QuorvaneAssets::getNamedResource ("spec_json", specSize);
    EXPECT_NE (fromCollider, nullptr);
    EXPECT_EQ (fromCollider, fromName);
    EXPECT_EQ (colliderSize, specSize);
}

TEST (EmbeddedResources, NamesThatFindNothing)
{
    // The cast gives the null the same type as the other entries, which the braced list needs. The
    // rest are near misses: the file name instead of the identifier, a capital letter and a
    // trailing space.
    for (const char* name : { (const char*) nullptr, "", "spec.json", "Spec_json", "spec_json " })
    {
        // Starts away from 0 so that the check below proves the lookup wrote the size.
        int size = 123;
        EXPECT_EQ (QuorvaneAssets::getNamedResource (name, size), nullptr) << (name ? name : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, AssetMatchesFileNamesExactly)
{
    EXPECT_GT (Theme::asset ("spec.json").getSize(), 0u);
    // Varies one thing at a time: case, the identifier in place of the file name, a trailing
    // space, nothing at all, and a folder in front.
    for (const char* name : { "Spec.json", "spec_json", "spec.json ", "", "fonts/DepartureMono-Regular.otf" })
        EXPECT_EQ (Theme::asset (name).getSize(), 0u) << name;
    EXPECT_TRUE (Theme::assetText ("missing.svg").isEmpty());
}

// Returns null when the text does not parse as XML, so callers assert on the result before using
// it.
std::unique_ptr<juce::Drawable> drawableOf (const juce::String& fileName)
{
    const auto xml = juce::XmlDocument::parse (Theme::assetText (fileName));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

juce::String titleOf (const juce::String& fileName)
{
    const auto xml = juce::XmlDocument::parse (Theme::assetText (fileName));
    // Looks among the root's direct children, so a title nested inside a group is not found and
    // yields an empty string, which fails the title comparison.
    auto* title = xml != nullptr ? xml->getChildByName ("title") : nullptr;
    return title != nullptr ? title->getAllSubText() : juce::String();
}

juce::String viewBoxOf (const juce::String& fileName)
{
    const auto xml = juce::XmlDocument::parse (Theme::assetText (fileName));
    return xml != nullptr ? xml->getStringAttribute ("viewBox") : juce::String();
}

TEST (EmbeddedArtwork, IconsAreTitledTwentyFourUnitDrawings)
{
    // Declared before any drawable so that it is destroyed after them, keeping JUCE initialised
    // for their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    const std::pair<const char*, const char*> titles[] = {
        { "arrow-right.svg", "Arrow right" }, { "check.svg", "Check" }, { "chevron-down.svg", "Chevron down" },
        { "chevron-left.svg", "Chevron left" }, { "chevron-right.svg", "Chevron right" },
        { "chevron-up.svg", "Chevron up" }, { "close.svg", "Close" }, { "compare.svg", "Compare" },
        { "guess.svg", "Guess" }, { "hint-bass.svg", "Bass" }, { "hint-fx.svg", "FX" }, { "hint-lead.svg", "Lead" },
        { "hint-pad.svg", "Pad" }, { "hint-perc.svg", "Perc" }, { "info.svg", "Info" },
        { "keyboard.svg", "Keyboard" }, { "lock.svg", "Lock" }, { "midi.svg", "MIDI" }, { "minus.svg", "Minus" },
        { "more.svg", "More" }, { "new-search.svg", "New search" }, { "play.svg", "Play" }, { "plus.svg", "Plus" },
        { "settings.svg", "Settings" }, { "stop.svg", "Stop" }, { "undo.svg", "Undo" }, { "unlock.svg", "Unlock" },
        { "warning.svg", "Warning" },
    };
    for (const auto& [file, title] : titles)
    {
        EXPECT_EQ (titleOf (file), title) << file;
        EXPECT_EQ (viewBoxOf (file), "0 0 24 24") << file;
        const auto drawable = drawableOf (file);
        ASSERT_NE (drawable, nullptr) << file;
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_FALSE (bounds.isEmpty()) << file;
        // Drawn bounds may pass the view box by one unit on each side, so anything from -1 to 25
        // is accepted in both directions.
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, 24, 24).expanded (1.0f).contains (bounds)) << file;
    }
}

TEST (EmbeddedArtwork, HeaderAndSheetFillTheirBoxes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    EXPECT_EQ (viewBoxOf ("header-lockup.svg"), "0 0 278.46 44");
    EXPECT_EQ (viewBoxOf ("sheet.svg"), "0 0 984 520");

    const auto header = drawableOf ("header-lockup.svg");
    ASSERT_NE (header, nullptr);
    const auto bounds = header->getDrawableBounds();
    // Unlike the icons, the header gets no margin. The width check that follows rules out a
    // drawing that fits only because most of it is missing.
    EXPECT_TRUE (juce::Rectangle<float> (0, 0, 278.46f, 44).contains (bounds)) << bounds.toString();
    EXPECT_GT (bounds.getWidth(), 200.0f);

    const auto sheet = drawableOf ("sheet.svg");
    ASSERT_NE (sheet, nullptr);
    // Compared exactly, so the sheet must start at the origin and reach all four edges of its box.
    EXPECT_EQ (sheet->getDrawableBounds(), juce::Rectangle<float> (0, 0, 984, 520));
}

} // namespace
