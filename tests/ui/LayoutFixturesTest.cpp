/*
 * Checks how readLayout turns JSON text into page, module and control specs, using small documents
 * that each test one rule. Helpers splice raw JSON fragments into a page and wrap pages into a
 * document, so a test can put a wrong type in one place and keep the rest well formed. The tests
 * go from the outside in: the document, its pages, their modules, then the controls and the
 * pairing of the two control lists. In these cases bad input raises no error: it is dropped or
 * takes a default, and the tests pin which.
 */
#include "ui/Layout.h"

#include <gtest/gtest.h>

namespace
{

using namespace quorvane::ui;

// A one-page document around the given control lists and modules.
juce::String page (const juce::String& name, const juce::String& shown, const juce::String& hidden,
                   const juce::String& modules = "[]")
{
    // The arguments are pasted in as JSON without escaping, so a name must hold no quotes, while
    // the lists may be JSON of any type.
    return R"({"name": ")" + name + R"(", "modules": )" + modules
         + R"(, "withKeyboard": {"top": 290, "height": 326, "controls": )" + shown
         + R"(}, "withoutKeyboard": {"top": 290, "height": 402, "controls": )" + hidden + "}}";
}

juce::String document (const juce::StringArray& pages)
{
    return R"({"version": "1", "pages": [)" + pages.joinIntoString (", ") + "]}";
}

std::vector<PageSpec> readOnePage (const juce::String& shown, const juce::String& hidden = "[]")
{
    return readLayout (document ({ page ("P", shown, hidden) }));
}

TEST (LayoutFixtures, DocumentsWithoutPages)
{
    for (const char* text : { "", "not json", "[]", "42", "{}", R"({"pages": {}})", R"({"pages": "x"})",
                              R"({"pages": [1, "two", null, []]})", R"({"pages": [{"withKeyboard": {"controls": []}}]})" })
        EXPECT_TRUE (readLayout (text).empty()) << text;
}

TEST (LayoutFixtures, PageWithoutBothControlListsIsDropped)
{
    // Broken has a withoutKeyboard section but no controls in it, and Mistyped has an object where
    // the list belongs. Last proves that reading goes on after a dropped page and that the order
    // is kept.
    const auto pages = readLayout (document ({
        page ("First", "[]", "[]"),
        R"({"name": "Broken", "modules": [], "withKeyboard": {"top": 290, "height": 326, "controls": []},
            "withoutKeyboard": {"height": 402}})",
        R"({"name": "Mistyped", "withKeyboard": {"controls": {}}, "withoutKeyboard": {"controls": []}})",
        page ("Last", "[]", "[]"),
    }));
    ASSERT_EQ (pages.size(), 2u);
    EXPECT_EQ (pages[0].name, "First");
    EXPECT_EQ (pages[1].name, "Last");
}

TEST (LayoutFixtures, PageNumbersAlwaysComeFromTheFile)
{
    // A number as name becomes its text, and a height given as text is read as a number. Members
    // left out give 0, not the 290 or 402 that the other documents here carry.
    const auto pages = readLayout (document ({
        R"({"name": 7, "withKeyboard": {"height": "300", "controls": []}, "withoutKeyboard": {"controls": []}})" }));
    ASSERT_EQ (pages.size(), 1u);
    EXPECT_EQ (pages[0].name, "7");
    EXPECT_EQ (pages[0].top, 0.0f);
    EXPECT_EQ (pages[0].heightKb, 300.0f);
    EXPECT_EQ (pages[0].heightNoKb, 0.0f);
}

TEST (LayoutFixtures, Modules)
{
    // Entries that are not objects are skipped, so b ends up at index 1 although it is third in
    // the list.
    const auto pages = readLayout (document ({
        page ("P", "[]", "[]", R"([
            {"id": "a", "title": "A", "onParam": null, "lockGroups": "fx", "x": "16", "width": 100, "tabs": null},
            3,
            {"id": "b", "onParam": 5, "lockGroups": ["fx", 2], "tabs": []},
            "module"
        ])"),
        page ("Q", "[]", "[]", R"({"id": "c"})"),
    }));
    ASSERT_EQ (pages.size(), 2u);
    ASSERT_EQ (pages[0].modules.size(), 2u);
    const auto& a = pages[0].modules[0];
    EXPECT_EQ (a.id, "a");
    // onParam takes text alone: null and the number 5 both give an empty string, while the 2
    // inside b's lockGroups becomes "2".
    EXPECT_TRUE (a.onParam.isEmpty());
    // A bare string is no list, so it gives no lock groups rather than one.
    EXPECT_TRUE (a.lockGroups.isEmpty());
    EXPECT_EQ (a.x, 16.0f);
    // tabs records whether a list is present: null gives false, and b's empty list gives true.
    EXPECT_FALSE (a.tabs);
    const auto& b = pages[0].modules[1];
    EXPECT_TRUE (b.onParam.isEmpty());
    EXPECT_EQ (b.lockGroups, juce::StringArray ({ "fx", "2" }));
    EXPECT_TRUE (b.title.isEmpty());
    EXPECT_EQ (b.width, 0.0f);
    EXPECT_TRUE (b.tabs);
    // Modules of the wrong type cost the page its modules but not its place, unlike controls of
    // the wrong type.
    EXPECT_TRUE (pages[1].modules.empty());
}

TEST (LayoutFixtures, EnvelopeTabConditionsOutsideTheEnvelopeModule)
{
    // Outside the env module an envelopeTab condition of Amp is removed and the control stays (a),
    // while another value drops the control (b, and h with the number 1). Inside env both
    // conditions are kept. Of two members in showWhen the first counts (e), and an empty or
    // non-object showWhen means no condition (f, g). Six of the eight controls remain.
    const auto pages = readOnePage (R"([
        {"kind": "knob", "module": "filter1", "id": "a", "rect": [0, 0, 1, 1], "showWhen": {"envelopeTab": "Amp"}},
        {"kind": "knob", "module": "filter1", "id": "b", "rect": [0, 0, 1, 1], "showWhen": {"envelopeTab": "Mod"}},
        {"kind": "knob", "module": "env", "id": "c", "rect": [0, 0, 1, 1], "showWhen": {"envelopeTab": "Mod"}},
        {"kind": "knob", "module": "env", "id": "d", "rect": [0, 0, 1, 1], "showWhen": {"envelopeTab": "Amp"}},
        {"kind": "knob", "module": "lfo1", "id": "e", "rect": [0, 0, 1, 1], "showWhen": {"lfo1_sync": "Free", "x": "y"}},
        {"kind": "knob", "module": "lfo1", "id": "f", "rect": [0, 0, 1, 1], "showWhen": {}},
        {"kind": "knob", "module": "lfo1", "id": "g", "rect": [0, 0, 1, 1], "showWhen": "envelopeTab"},
        {"kind": "knob", "module": "filter1", "id": "h", "rect": [0, 0, 1, 1], "showWhen": {"envelopeTab": 1}}
    ])");
    ASSERT_EQ (pages.size(), 1u);
    const std::tuple<const char*, const char*, const char*> expected[] = {
        { "a", "", "" }, { "c", "envelopeTab", "Mod" }, { "d", "envelopeTab", "Amp" },
        { "e", "lfo1_sync", "Free" }, { "f", "", "" }, { "g", "", "" },
    };
    ASSERT_EQ (pages[0].controls.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& [id, key, value] = expected[i];
        EXPECT_EQ (pages[0].controls[i].id, id);
        EXPECT_EQ (pages[0].controls[i].showKey, key) << id;
        EXPECT_EQ (pages[0].controls[i].showValue, value) << id;
    }
}

TEST (LayoutFixtures, ControlsWithoutAPlaceAreDropped)
{
    // A rect must be a list of exactly four entries, or the control is dropped. The entries
    // themselves are read leniently: "10" gives 10, while null and "x" give 0. A bad centre does
    // not drop the control; it leaves the point at the origin.
    const auto pages = readOnePage (R"([
        {"id": "none"},
        {"id": "number", "rect": 5},
        {"id": "object", "rect": {"x": 1}},
        {"id": "three", "rect": [1, 2, 3]},
        {"id": "five", "rect": [1, 2, 3, 4, 5]},
        "not a control",
        {"id": "kept", "rect": ["10", 20, null, "x"], "centre": 4},
        {"id": "short centre", "rect": [1, 2, 3, 4], "centre": [7]}
    ])");
    ASSERT_EQ (pages.size(), 1u);
    ASSERT_EQ (pages[0].controls.size(), 2u);
    const auto& kept = pages[0].controls[0];
    EXPECT_EQ (kept.id, "kept");
    EXPECT_EQ (kept.rect, juce::Rectangle<float> (10, 20, 0, 0));
    EXPECT_EQ (kept.centre, juce::Point<float>());
    EXPECT_EQ (pages[0].controls[1].centre, juce::Point<float>());
}

TEST (LayoutFixtures, MissingMembersTakeTheirDefaults)
{
    const auto pages = readOnePage (R"([{"kind": "knob", "label": null, "size": null, "rect": [1, 2, 3, 4]},
                                        {"kind": "knob", "radius": "20", "rect": [1, 2, 3, 4]}])");
    ASSERT_EQ (pages.size(), 1u);
    ASSERT_EQ (pages[0].controls.size(), 2u);
    const auto& control = pages[0].controls[0];
    EXPECT_TRUE (control.id.isEmpty() && control.label.isEmpty() && control.size.isEmpty());
    EXPECT_TRUE (control.module.isEmpty() && control.display.isEmpty() && control.route.isEmpty());
    // Without a radius in the file a control gets 15; a radius given as text is still read, as the
    // second control shows.
    EXPECT_EQ (control.radius, 15.0f);
    EXPECT_EQ (control.centre, juce::Point<float>());
    EXPECT_EQ (control.rectNoKb, control.rect);
    EXPECT_EQ (pages[0].controls[1].radius, 20.0f);
}

TEST (LayoutFixtures, TwinsMatchByKindModuleIdDisplayAndCondition)
{
    // Two knobs alike but for their condition; the hidden list holds them in
    // the other order, after decoys that differ in one field each.
    const auto pages = readOnePage (
        R"([
            {"kind": "knob", "module": "m", "id": "k", "rect": [0, 10, 5, 5], "centre": [2, 12], "showWhen": {"s": "Free"}},
            {"kind": "knob", "module": "m", "id": "k", "rect": [0, 10, 5, 5], "centre": [2, 12], "showWhen": {"s": "Tempo"}},
            {"kind": "knob", "module": "filter1", "id": "f", "rect": [0, 10, 5, 5], "showWhen": {"envelopeTab": "Amp"}},
            {"kind": "display", "module": "m", "display": "d", "rect": [0, 0, 9, 9]},
            {"kind": "menu", "module": "m", "id": "lonely", "rect": [1, 1, 1, 1], "centre": [3, 3]},
            {"kind": "menu", "module": "m", "id": "broken twin", "rect": [1, 1, 1, 1]}
        ])",
        R"([
            {"kind": "menu", "module": "m", "id": "k", "rect": [0, 99, 5, 5], "showWhen": {"s": "Tempo"}},
            {"kind": "knob", "module": "m", "id": "k", "rect": [0, 99, 5, 5], "showWhen": {"s": "Other"}},
            {"kind": "knob", "module": "m", "id": "k", "rect": [0, 50, 5, 5], "centre": [2, 52], "showWhen": {"s": "Tempo"}},
            {"kind": "knob", "module": "m", "id": "k", "rect": [0, 60, 5, 5], "showWhen": {"s": "Free"}},
            {"kind": "knob", "module": "m", "id": "k", "rect": [0, 99, 5, 5], "showWhen": {"s": "Free"}},
            {"kind": "knob", "module": "filter1", "id": "f", "rect": [0, 99, 5, 5], "showWhen": {"envelopeTab": "Mod"}},
            {"kind": "knob", "module": "filter1", "id": "f", "rect": [0, 70, 5, 5], "showWhen": {"envelopeTab": "Amp"}},
            {"kind": "display", "module": "m", "display": "d2", "rect": [0, 0, 9, 99]},
            {"kind": "display", "module": "m", "display": "d", "rect": [0, 0, 9, 40]},
            {"kind": "menu", "module": "m", "id": "broken twin", "rect": [1, 1]},
            {"kind": "menu", "module": "m", "id": "broken twin", "rect": [1, 99, 1, 1]}
        ])");
    ASSERT_EQ (pages.size(), 1u);
    const auto& controls = pages[0].controls;
    ASSERT_EQ (controls.size(), 6u);
    using R = juce::Rectangle<float>;
    using P = juce::Point<float>;
    // The hidden list is searched in order and the first full match wins: 60 is taken, and the
    // later Free entry at 99 is not.
    EXPECT_EQ (controls[0].rectNoKb, R (0, 60, 5, 5));
    EXPECT_EQ (controls[0].centreNoKb, P (2, 12)); // the twin gives no centre
    EXPECT_EQ (controls[1].rectNoKb, R (0, 50, 5, 5));
    EXPECT_EQ (controls[1].centreNoKb, P (2, 52));
    EXPECT_EQ (controls[2].rectNoKb, R (0, 70, 5, 5));
    EXPECT_EQ (controls[3].rectNoKb, R (0, 0, 9, 40));
    EXPECT_EQ (controls[4].rectNoKb, R (1, 1, 1, 1));
    EXPECT_EQ (controls[4].centreNoKb, P (3, 3));
    // The first match has a rect of two numbers and so gives no place, yet the search does not go
    // on to the valid entry at 99: the control keeps its own rect.
    EXPECT_EQ (controls[5].rectNoKb, R (1, 1, 1, 1));
}

} // namespace
