// Runs the ui_snapshot tool as a developer does and probes what it wrote.

#include "ui/Layout.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::testing
{
namespace
{

// Both reference colours are fully opaque, so a pixel's ARGB value can be compared for exact
// equality with no blending to allow for.
constexpr juce::uint32 panelArgb = 0xff1a1a18;
// The theme answers an unknown colour name with this same value, so a single such pixel means that
// some drawing code asked for a token that does not exist.
constexpr juce::uint32 magentaArgb = 0xffff00ff;

// What one run left on disk, already decoded. A PNG that cannot be read gives a null image of
// width 0 and unreadable JSON gives a void var, so tests check the size or the array before they
// trust the contents.
struct Snapshot
{
    juce::Image image;
    juce::var hits;
};

class SnapshotTool : public ::testing::Test
{
protected:
    // The arguments come by value because the program path and output options are added to them.
    // Each run in a test uses the same two file names, so the results are loaded here before a
    // later run can replace them.
    Snapshot run (juce::StringArray arguments)
    {
        const auto png = folder.getFile().getChildFile ("shot.png");
        const auto json = folder.getFile().getChildFile ("hits.json");
        // ChildProcess takes the program to start from the first element, so the path has to go in
        // front of the options.
        arguments.insert (0, QUORVANE_UI_SNAPSHOT);
        arguments.addArray ({ "--png", png.getFullPathName(), "--hits", json.getFullPathName() });

        juce::ChildProcess tool;
        EXPECT_TRUE (tool.start (arguments, juce::ChildProcess::wantStdErr));
        // Reading goes on until the tool closes its stream. Draining it before the wait matters,
        // because a tool that fills the pipe would otherwise block and never exit.
        const auto errors = tool.readAllProcessOutput();
        EXPECT_TRUE (tool.waitForProcessToFinish (600000));
        EXPECT_EQ (tool.getExitCode(), 0u) << errors;
        return { juce::ImageFileFormat::loadFrom (png), juce::JSON::parse (json) };
    }

    // Declared first so that JUCE is running before the other members are built and is shut down
    // after they are destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::TemporaryFile folder;
    // Expected positions come from the layout itself, so the page test follows a moved module
    // without new numbers.
    const std::vector<ui::PageSpec> pages = ui::loadEmbeddedLayout();
};

// A null image has no pixels and therefore counts 0, which is why callers also check the image's
// size.
int countMagenta (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getARGB() == magentaArgb ? 1 : 0;
    return count;
}

// Anything other than an array answers false, the same as a list without the name.
bool hasHit (const juce::var& hits, const juce::String& name)
{
    if (const auto* list = hits.getArray())
        for (const auto& area : *list)
            if (area["name"].toString() == name)
                return true;
    return false;
}

TEST_F (SnapshotTool, EveryPageWithAndWithoutKeyboard)
{
    // TemporaryFile only picks an unused name. Each test turns that name into a directory before
    // its first run.
    ASSERT_FALSE (folder.getFile().exists());
    ASSERT_TRUE (folder.getFile().createDirectory());
    for (int page = 0; page < 4; ++page)
    {
        for (const bool keyboard : { true, false })
        {
            SCOPED_TRACE ("page " + std::to_string (page) + (keyboard ? " with keyboard" : " without keyboard"));
            const auto shot = run ({ "--page", juce::String (page), "--keyboard", keyboard ? "on" : "off" });
            ASSERT_EQ (shot.image.getWidth(), 1100);
            ASSERT_EQ (shot.image.getHeight(), 700);
            EXPECT_EQ (countMagenta (shot.image), 0) << "a colour token is missing";

            const auto& spec = pages[static_cast<std::size_t> (page)];
            const float height = keyboard ? spec.heightKb : spec.heightNoKb;
            for (const auto& module : spec.modules)
            {
                // The panel's bottom corners lie clear of every control.
                const int bottom = juce::roundToInt (spec.top + height) - 2;
                // Both columns lie one pixel inside the panel: x 16 with width 262 gives 17 and
                // 276, between the edge columns 16 and 277.
                for (const int x : { juce::roundToInt (module.x) + 1, juce::roundToInt (module.x + module.width) - 2 })
                    EXPECT_EQ (shot.image.getPixelAt (x, bottom).getARGB(), panelArgb) << module.id << " at " << x << ", " << bottom;
                for (const auto& group : module.lockGroups)
                {
                    // No tab is requested in these runs, so a tabbed module shows only its first
                    // group's lock, while an untabbed module shows all of its locks.
                    const bool drawn = ! module.tabs || group == module.lockGroups[0]; // the Amp tab's group
                    EXPECT_EQ (hasHit (shot.hits, "lock:" + group), drawn) << group;
                }
            }
        }
    }
}

TEST_F (SnapshotTool, OscillatorPanelsWhereTheLayoutPutsThem)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto shot = run ({});
    // Osc A's panel is (16, 290, 262, 326): its corners inside, the ground outside.
    const struct
    {
        // The far edges are exclusive: 16 + 262 = 278 is the first column outside, so 277 is the
        // last inside, and 290 + 326 = 616 makes 615 the last row.
        int x, y;
        juce::uint32 argb;
    } probes[] { { 16, 290, panelArgb }, { 277, 290, panelArgb }, { 16, 615, panelArgb }, { 277, 615, panelArgb },
                 { 15, 400, 0xff0c0c0b }, { 278, 400, 0xff0c0c0b }, { 100, 616, 0xff0c0c0b }, { 100, 289, 0xff0c0c0b } };
    for (const auto& probe : probes)
        EXPECT_EQ (shot.image.getPixelAt (probe.x, probe.y).getARGB(), probe.argb) << probe.x << ", " << probe.y;

    ASSERT_TRUE (shot.hits.isArray());
    for (const auto& area : *shot.hits.getArray())
    {
        const juce::Rectangle<float> r (area["x"], area["y"], area["w"], area["h"]);
        EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 1100.0f, 700.0f).contains (r)) << area["name"].toString();
    }
    EXPECT_TRUE (hasHit (shot.hits, "knob:oscA_pos"));
    EXPECT_TRUE (hasHit (shot.hits, "step:oscA_oct:-1"));
}

// A NaN wavetable position indexed outside the table; a NaN delay time with
// the feedback at its top looped for ever.
TEST_F (SnapshotTool, NonFiniteValuesDraw)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    const juce::StringArray rows[] {
        { "--page", "0", "--set", "oscA_pos=nan", "--set", "oscB_on=1", "--set", "oscB_warp=inf" },
        { "--page", "3", "--set", "fxDelay_sync=0", "--set", "fxDelay_feedback=0.95", "--set", "fxDelay_timeMs=nan" },
        { "--page", "1", "--tab", "2", "--set", "flt1_cutoff=nan", "--set", "env2_decay=-inf" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.joinIntoString (" ").toStdString());
        // run itself expects exit code 0, so a crash on one of these values already fails there.
        const auto shot = run (row);
        EXPECT_EQ (shot.image.getWidth(), 1100);
        EXPECT_EQ (countMagenta (shot.image), 0);
    }
}

TEST_F (SnapshotTool, ParametersScaleAndBadArguments)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto doubled = run ({ "--scale", "2", "--set", "oscB_on=1", "--lock", "oscA" });
    EXPECT_EQ (doubled.image.getWidth(), 2200);
    EXPECT_EQ (doubled.image.getHeight(), 1400);
    EXPECT_EQ (countMagenta (doubled.image), 0);

    // An unknown parameter, an unknown lock group and an option without its value must all end
    // with exit code 2. The tool is started directly because run would report any code but 0 as a
    // failure.
    for (const auto& bad : { juce::StringArray { "--set", "noSuchId=1" }, juce::StringArray { "--lock", "nowhere" },
                             juce::StringArray { "--page" } })
    {
        juce::ChildProcess tool;
        auto arguments = bad;
        arguments.insert (0, QUORVANE_UI_SNAPSHOT);
        ASSERT_TRUE (tool.start (arguments, juce::ChildProcess::wantStdErr));
        tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (600000));
        EXPECT_EQ (tool.getExitCode(), 2u) << bad.joinIntoString (" ");
    }
}

} // namespace
} // namespace quorvane::testing
