/*
 * Pins the content of the embedded layout: the pages, their modules, sample control places, show
 * conditions and two controls reached by position. The fixture reads the layout into pages, and
 * find picks one control from a page, so most checks compare a plain table with it. The last test
 * lists no places or counts; it checks the references in the layout against the parameter
 * catalogue and against the page they stand on, and so keeps its worth when controls are moved or
 * added.
 */
#include "ui/Layout.h"

#include "params/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace quorvane::ui;

class EmbeddedLayout : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the layout is read again each time and no
    // test sees another's state.
    const std::vector<PageSpec> pages = loadEmbeddedLayout();

    // Returns the first control whose id or display equals the name; the reference points into
    // pages and lives as long as the fixture. A missing page or control throws, which GoogleTest
    // reports as a failure of the running test. An empty name would match a control that leaves
    // either field empty, so a control without an id has to be reached by index.
    const ControlSpec& find (size_t page, const juce::String& idOrDisplay) const
    {
        const auto& controls = pages.at (page).controls;
        const auto found = std::find_if (controls.begin(), controls.end(), [&] (const ControlSpec& c)
                                         { return c.id == idOrDisplay || c.display == idOrDisplay; });
        if (found == controls.end())
            throw std::runtime_error ("no control " + idOrDisplay.toStdString());
        return *found;
    }
};

TEST_F (EmbeddedLayout, FourPagesWithTheirModulesAndControls)
{
    struct Expected
    {
        const char* name;
        std::vector<const char*> modules;
        // The number of controls left after reading, so an entry that the reader drops shows up as
        // a count that is one short.
        size_t controls;
    };
    const Expected expected[] = {
        { "Oscillators", { "oscA", "oscB", "oscC", "subNoise" }, 63 },
        { "Filters + envelopes", { "filter1", "filter2", "env" }, 48 },
        { "LFOs + matrix", { "lfo1", "lfo2", "matrix", "macros" }, 16 },
        { "Effects", { "dist", "chorus", "delay", "reverb" }, 25 },
    };
    ASSERT_EQ (pages.size(), 4u);
    for (size_t p = 0; p < 4; ++p)
    {
        const auto& page = pages[p];
        EXPECT_EQ (page.name, expected[p].name);
        ASSERT_EQ (page.modules.size(), expected[p].modules.size()) << page.name;
        for (size_t m = 0; m < page.modules.size(); ++m)
            EXPECT_EQ (page.modules[m].id, expected[p].modules[m]) << page.name;
        EXPECT_EQ (page.controls.size(), expected[p].controls) << page.name;
        EXPECT_EQ (page.top, 290.0f);
        EXPECT_EQ (page.heightKb, 326.0f);
        EXPECT_EQ (page.heightNoKb, 402.0f);
    }
}

TEST_F (EmbeddedLayout, Modules)
{
    ASSERT_EQ (pages.size(), 4u);
    struct Expected
    {
        size_t page, index;
        const char* title;
        const char* onParam;
        juce::StringArray lockGroups;
        float x, width;
        bool tabs;
    };
    // Neighbouring modules in these rows stand 8 units apart and the last one ends at 1084: Filter
    // 2 runs from 324 to 624 and Envelopes from 632 to 1084, Delay ends at 818 and Reverb starts
    // at 826.
    const Expected expected[] = {
        { 0, 0, "Osc A", "oscA_on", { "oscA" }, 16, 262, false },
        { 0, 3, "Sub + noise", "", { "subNoise" }, 826, 258, false },
        { 1, 1, "Filter 2", "flt2_on", { "filter2" }, 324, 300, false },
        { 1, 2, "Envelopes", "", { "ampEnv", "modEnv", "pitchEnv" }, 632, 452, true },
        { 2, 2, "Mod matrix", "", { "matrix" }, 520, 380, false },
        { 2, 3, "Macros", "", {}, 908, 176, false },
        { 3, 2, "Delay", "fxDelay_on", { "fx" }, 556, 262, false },
        { 3, 3, "Reverb", "fxReverb_on", { "fx" }, 826, 258, false },
    };
    for (const auto& e : expected)
    {
        const auto& module = pages[e.page].modules.at (e.index);
        EXPECT_EQ (module.title, e.title);
        EXPECT_EQ (module.onParam, e.onParam) << e.title;
        EXPECT_EQ (module.lockGroups, e.lockGroups) << e.title;
        EXPECT_EQ (module.x, e.x) << e.title;
        EXPECT_EQ (module.width, e.width) << e.title;
        EXPECT_EQ (module.tabs, e.tabs) << e.title;
    }
}

TEST_F (EmbeddedLayout, Placements)
{
    ASSERT_EQ (pages.size(), 4u);
    using R = juce::Rectangle<float>;
    using P = juce::Point<float>;
    struct Expected
    {
        size_t page;
        const char* idOrDisplay;
        R rect, rectNoKb;
        P centre, centreNoKb;
        float radius;
    };
    // Without the keyboard a page is 76 units taller (402 against 326), and the rows show where
    // they go. Controls at the foot move down by 76, as oscA_pos from 410 to 486, while wavetable
    // B above them grows by it, from 54 to 130. On the right, sub and noise share it, 38 each:
    // both grow from 51 to 89, sub_pan and noise_on between them move by 38, and noise_color below
    // both moves by 76. Rows with P() have their centre at the origin.
    const Expected expected[] = {
        { 0, "oscA_pos", R (24, 410, 82, 64), R (24, 486, 82, 64), P (65, 435), P (65, 511), 20 },
        { 0, "oscA_table", R (24, 322, 246, 22), R (24, 322, 246, 22), P(), P(), 15 },
        { 0, "wavetable B", R (294, 350, 246, 54), R (294, 350, 246, 130), P(), P(), 15 },
        { 0, "oscC_pan", R (760.8f, 562, 49.2f, 48), R (760.8f, 638, 49.2f, 48), P (785.4f, 578), P (785.4f, 654), 11 },
        { 0, "sub", R (834, 350, 242, 51), R (834, 350, 242, 89), P(), P(), 15 },
        { 0, "sub_pan", R (1015.5f, 407, 60.5f, 56), R (1015.5f, 445, 60.5f, 56), P (1045.75f, 423), P (1045.75f, 461), 11 },
        { 0, "noise_on", R (834, 469, 242, 22), R (834, 507, 242, 22), P(), P(), 15 },
        { 0, "noise", R (834, 497, 242, 51), R (834, 535, 242, 89), P(), P(), 15 },
        { 0, "noise_color", R (834, 554, 60.5f, 56), R (834, 630, 60.5f, 56), P (864.25f, 574), P (864.25f, 650), 15 },
        { 1, "flt1_key", R (24, 562, 94.67f, 48), R (24, 638, 94.67f, 48), P (71.34f, 578), P (71.34f, 654), 11 },
        { 1, "flt2_mix", R (521.33f, 562, 94.67f, 48), R (521.33f, 638, 94.67f, 48), P (568.67f, 578), P (568.67f, 654), 11 },
        { 1, "envelope", R (640, 322, 436, 168), R (640, 322, 436, 244), P(), P(), 15 },
        { 1, "env3_amount", R (967, 562, 109, 48), R (967, 638, 109, 48), P (1021.5f, 578), P (1021.5f, 654), 11 },
        { 2, "lfo2_sync", R (276, 516, 228, 22), R (276, 592, 228, 22), P(), P(), 15 },
        { 3, "fxReverb_predelay", R (995.33f, 484, 80.67f, 60), R (995.33f, 560, 80.67f, 60), P (1035.67f, 504), P (1035.67f, 580), 15 },
        { 3, "fxDelay_timeSync", R (564, 482, 123, 66), R (564, 558, 123, 66), P (625.5f, 507), P (625.5f, 583), 20 },
    };
    for (const auto& e : expected)
    {
        const auto& control = find (e.page, e.idOrDisplay);
        EXPECT_EQ (control.rect, e.rect) << e.idOrDisplay;
        EXPECT_EQ (control.rectNoKb, e.rectNoKb) << e.idOrDisplay;
        EXPECT_EQ (control.centre, e.centre) << e.idOrDisplay;
        EXPECT_EQ (control.centreNoKb, e.centreNoKb) << e.idOrDisplay;
        EXPECT_EQ (control.radius, e.radius) << e.idOrDisplay;
    }
}

TEST_F (EmbeddedLayout, ShowConditions)
{
    ASSERT_EQ (pages.size(), 4u);
    for (const auto& control : pages[1].controls)
    {
        if (control.module != "env")
        {
            EXPECT_TRUE (control.showKey.isEmpty() && control.showValue.isEmpty()) << control.id;
        }
    }

    std::map<juce::String, int> envelopeTabs;
    for (const auto& control : pages[1].controls)
    {
        if (control.module == "env")
        {
            EXPECT_EQ (control.showKey, "envelopeTab");
            ++envelopeTabs[control.showValue];
        }
    }
    // These are 28 of the page's 48 controls; a control moved to the wrong tab changes two of the
    // counts.
    EXPECT_EQ (envelopeTabs, (std::map<juce::String, int> { { "Amp", 10 }, { "Mod", 9 }, { "Pitch", 9 } }));

    const std::tuple<size_t, const char*, const char*, const char*> conditions[] = {
        { 2, "lfo1_rateHz", "lfo1_sync", "Free" },       { 2, "lfo1_rateSync", "lfo1_sync", "Tempo" },
        { 2, "lfo2_rateHz", "lfo2_sync", "Free" },       { 2, "lfo2_rateSync", "lfo2_sync", "Tempo" },
        { 3, "fxDelay_timeMs", "fxDelay_sync", "Free" }, { 3, "fxDelay_timeSync", "fxDelay_sync", "Tempo" },
    };
    for (const auto& [page, id, key, value] : conditions)
    {
        EXPECT_EQ (find (page, id).showKey, key) << id;
        EXPECT_EQ (find (page, id).showValue, value) << id;
    }
    // The two rate controls occupy one place, which works only because their conditions, Free and
    // Tempo, exclude each other.
    EXPECT_EQ (find (2, "lfo1_rateHz").rect, find (2, "lfo1_rateSync").rect);
    EXPECT_EQ (pages[2].controls.back().id, "lfo2_rateSync");
}

TEST_F (EmbeddedLayout, PlaceholderAndNote)
{
    ASSERT_EQ (pages.size(), 4u);
    // The reader keeps a knob without id or label, and this one takes the same rect as
    // env3_amount. It is reached by position, so adding a control ahead of it moves the index.
    const auto& placeholder = pages[1].controls.at (38);
    EXPECT_EQ (placeholder.kind, "knob");
    EXPECT_TRUE (placeholder.id.isEmpty());
    EXPECT_TRUE (placeholder.label.isEmpty());
    EXPECT_EQ (placeholder.size, "S");
    EXPECT_EQ (placeholder.radius, 11.0f);
    EXPECT_EQ (placeholder.showValue, "Mod");
    EXPECT_EQ (placeholder.rectNoKb, juce::Rectangle<float> (967, 638, 109, 48));

    const auto& note = pages[1].controls.at (11);
    EXPECT_EQ (note.kind, "note");
    EXPECT_EQ (note.module, "filter2");
    EXPECT_EQ (note.rect, juce::Rectangle<float> (474, 322, 142, 22));
}

// Every id in the file names a catalogue parameter, every condition on a
// parameter names one of its choices, every control a module of its page, and
// knob sizes pair with their radii: a typo anywhere would leave a control dead.
TEST_F (EmbeddedLayout, EveryReferenceResolves)
{
    namespace params = quorvane::params;
    const std::map<juce::String, float> radii { { "S", 11.0f }, { "M", 15.0f }, { "L", 20.0f } };
    for (const auto& page : pages)
        for (const auto& control : page.controls)
        {
            const auto label = page.name + " " + control.kind + " " + control.id + control.display;
            // Either field may be empty, as the id of the placeholder knob is, and then refers to
            // nothing. Any other text must be in the catalogue, where indexOf gives a negative
            // number for an unknown id.
            for (const auto& id : { control.id, control.route })
            {
                if (id.isNotEmpty())
                {
                    EXPECT_GE (params::indexOf (id.toStdString()), 0) << label;
                }
            }
            EXPECT_TRUE (std::any_of (page.modules.begin(), page.modules.end(),
                                      [&] (const ModuleSpec& m) { return m.id == control.module; })) << label;
            if (control.kind == "knob")
            {
                // A size other than S, M or L makes at throw and ends the test.
                EXPECT_EQ (radii.at (control.size), control.radius) << label;
                // Places in the layout are rounded to two decimals, so a centre can be off by
                // 0.005: flt1_key gives 24 + 94.67 / 2 = 71.335 and the layout has 71.34. Its y
                // follows from the radius: 562 + 11 + 5 = 578.
                EXPECT_NEAR (control.centre.x, control.rect.getCentreX(), 0.006f) << label;
                EXPECT_NEAR (control.centre.y, control.rect.getY() + control.radius + 5, 1.0e-3f) << label;
            }
            // envelopeTab is not looked up as a parameter, so there are no choices to compare its
            // value with.
            if (control.showKey.isNotEmpty() && control.showKey != "envelopeTab")
            {
                const auto index = params::indexOf (control.showKey.toStdString());
                // Must stop the test here: a negative index cast to size_t would read far outside
                // the list.
                ASSERT_GE (index, 0) << label;
                const auto& choices = params::all()[(size_t) index].choices;
                EXPECT_NE (std::find (choices.begin(), choices.end(), control.showValue.toStdString()), choices.end()) << label;
            }
        }
    for (const auto& page : pages)
        for (const auto& module : page.modules)
        {
            if (module.onParam.isNotEmpty())
            {
                EXPECT_GE (params::indexOf (module.onParam.toStdString()), 0) << module.id;
            }
            for (const auto& group : module.lockGroups)
                EXPECT_TRUE (std::any_of (params::lockGroups().begin(), params::lockGroups().end(),
                                          [&] (const params::LockGroup& g) { return g.id == group.toStdString(); }))
                    << module.id;
        }
}

} // namespace
