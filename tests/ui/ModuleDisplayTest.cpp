#include "params/Catalogue.h"
#include "ui/ModuleDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvane::testing
{
namespace
{

using ui::DisplayPaths;
using ui::makeDisplay;

// Values as plain numbers per id; every other parameter at its default.
struct FixedValues
{
    std::map<std::string, float> plain;

    float plainOf (const char* id) const
    {
        if (const auto found = plain.find (id); found != plain.end())
            return found->second;
        const int index = params::indexOf (id);
        return index < 0 ? 0.0f : params::all()[static_cast<std::size_t> (index)].defaultValue;
    }

    ui::ValueSource source() const
    {
        return {
            [this] (const char* id) {
                const int index = params::indexOf (id);
                return index < 0 ? 0.0f : params::toNormalised (params::all()[static_cast<std::size_t> (index)], plainOf (id));
            },
            [this] (const char* id) { return plainOf (id); },
        };
    }
};

struct SubPath
{
    std::vector<juce::Point<float>> points;
};

std::vector<SubPath> subPaths (const juce::Path& path)
{
    std::vector<SubPath> result;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            result.push_back ({ { { it.x1, it.y1 } } });
        else if (it.elementType == juce::Path::Iterator::lineTo)
            result.back().points.emplace_back (it.x1, it.y1);
    }
    return result;
}

std::vector<juce::Point<float>> curve (const DisplayPaths& paths)
{
    const auto parts = subPaths (paths.line);
    return parts.empty() ? std::vector<juce::Point<float>> {} : parts.front().points;
}

const juce::Rectangle<float> box { 100.0f, 50.0f, 200.0f, 80.0f };

TEST (ModuleDisplay, LfoSinePeaksAndTroughs)
{
    FixedValues values { { { "lfo1_shape", 0.0f }, { "lfo1_phase", 0.0f }, { "lfo1_rise", 0.0f } } };
    const auto paths = makeDisplay ("lfo", 1, 1, values.source(), box);
    const auto points = curve (paths);
    ASSERT_EQ (points.size(), 129u);

    const float top = box.getCentreY() - 0.4f * box.getHeight(), bottom = box.getCentreY() + 0.4f * box.getHeight();
    // Two cycles across the width: peaks at 1/8 and 5/8, troughs at 3/8 and 7/8.
    const struct
    {
        std::size_t i;
        float y;
    } rows[] { { 0, box.getCentreY() }, { 16, top }, { 48, bottom }, { 64, box.getCentreY() }, { 80, top }, { 112, bottom } };
    for (const auto& row : rows)
    {
        EXPECT_NEAR (points[row.i].x, box.getX() + box.getWidth() * static_cast<float> (row.i) / 128.0f, 1e-3f) << row.i;
        EXPECT_NEAR (points[row.i].y, row.y, 1e-3f) << row.i;
    }
    EXPECT_FALSE (paths.area.isEmpty());
    EXPECT_FALSE (paths.bars);
}

TEST (ModuleDisplay, LfoRiseFadesIn)
{
    FixedValues instant { { { "lfo2_shape", 4.0f }, { "lfo2_rise", 0.0f } } };
    const auto square = curve (makeDisplay ("lfo", 2, 1, instant.source(), box));
    EXPECT_FLOAT_EQ (square[0].y, box.getCentreY()) << "the first point sits on the centre line";
    EXPECT_FLOAT_EQ (square[1].y, box.getCentreY() - 0.4f * box.getHeight()) << "full amplitude from the second point";

    FixedValues slow { { { "lfo2_shape", 4.0f }, { "lfo2_rise", params::fromNormalised (params::all()[static_cast<std::size_t> (params::indexOf ("lfo2_rise"))], 1.0f) } } };
    const auto faded = curve (makeDisplay ("lfo", 2, 1, slow.source(), box));
    // Fade = t / 0.9: half amplitude at t = 0.45 (i = 57.6), full from t = 0.9 on.
    EXPECT_NEAR (faded[64].y, box.getCentreY() - 0.4f * box.getHeight() * (0.5f / 0.9f), 1e-3f);
    EXPECT_NEAR (std::abs (faded[120].y - box.getCentreY()), 0.4f * box.getHeight(), 1e-3f);
}

TEST (ModuleDisplay, LfoShapesTable)
{
    const struct
    {
        int shape;
        float phase, value;
    } rows[] {
        { 1, 0.5f, 1.0f },   { 1, 0.0f, -1.0f },  { 2, 0.75f, 0.5f },   { 3, 0.75f, -0.5f }, { 4, 0.49f, 1.0f },
        { 4, 0.5f, -1.0f },  { 5, 0.0f, 0.6f },   { 5, 0.99f, -0.6f },  { 5, 0.3f, 0.9f },   { 6, 0.0f, 0.6f },
        { 6, 0.0625f, 0.1f }, { 6, 0.99999f, 0.6f }, { 0, 0.25f, 1.0f }, { 9, 0.75f, -1.0f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (ui::detail::lfoShape (row.shape, row.phase), row.value, 1e-3f) << row.shape << " at " << row.phase;
}

TEST (ModuleDisplay, DelayBars)
{
    const auto bars = [] (const FixedValues& values, juce::Rectangle<float> r) {
        const auto paths = makeDisplay ("delay", 0, 1, values.source(), r);
        EXPECT_TRUE (paths.bars);
        EXPECT_TRUE (paths.area.isEmpty());
        return subPaths (paths.line);
    };

    FixedValues single { { { "fxDelay_feedback", 0.0f }, { "fxDelay_sync", 0.0f }, { "fxDelay_timeMs", 500.0f } } };
    const auto one = bars (single, box);
    ASSERT_EQ (one.size(), 1u) << "feedback 0: one bar";
    EXPECT_FLOAT_EQ (one[0].points[0].x, box.getX() + 4.0f);
    EXPECT_FLOAT_EQ (one[0].points[0].y, box.getBottom());
    EXPECT_FLOAT_EQ (one[0].points[1].y, box.getBottom() - (box.getHeight() - 6.0f));

    // Tempo, sync index 8 (one beat, 0.5 s at 120 bpm): a quarter of the width apart.
    const auto& feedback = params::all()[static_cast<std::size_t> (params::indexOf ("fxDelay_feedback"))];
    FixedValues tempo { { { "fxDelay_feedback", params::fromNormalised (feedback, 0.5f) }, { "fxDelay_sync", 1.0f }, { "fxDelay_timeSync", 8.0f } } };
    const auto repeats = bars (tempo, box);
    ASSERT_GE (repeats.size(), 2u);
    EXPECT_FLOAT_EQ (repeats[1].points[0].x - repeats[0].points[0].x, 0.25f * box.getWidth());
    EXPECT_FLOAT_EQ (repeats[1].points[1].y, box.getBottom() - (box.getHeight() - 6.0f) * 0.5f);
    // Offsets 4, 54, 104, 154 fit in 198; factors 1, 0.5, 0.25, 0.125.
    EXPECT_EQ (repeats.size(), 4u);

    // The repeats stop once they fall to 0.03 or below: 0.2^2 = 0.04 is drawn, 0.008 is not.
    FixedValues quiet { { { "fxDelay_feedback", params::fromNormalised (feedback, 0.2f) }, { "fxDelay_sync", 0.0f }, { "fxDelay_timeMs", 20.0f } } };
    EXPECT_EQ (bars (quiet, box).size(), 3u);

    EXPECT_TRUE (bars (single, { 0.0f, 0.0f, 5.0f, 40.0f }).empty()) << "narrower than 6 units: no bar";
}

TEST (ModuleDisplay, DistortionCrushAtFullDriveHasFiveLevels)
{
    FixedValues values { { { "fxDist_type", 4.0f }, { "fxDist_drive", 1.0f } } };
    const auto points = curve (makeDisplay ("distortion", 0, 1, values.source(), box));
    ASSERT_EQ (points.size(), 129u);

    const float side = 0.9f * std::min (box.getWidth(), box.getHeight());
    std::set<float> levels;
    for (const auto& p : points)
        levels.insert (std::round ((box.getCentreY() - p.y) / (0.5f * side) * 1000.0f) / 1000.0f);
    EXPECT_EQ (levels, (std::set<float> { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f }));
    EXPECT_FLOAT_EQ (points.front().x, box.getCentreX() - side / 2.0f);
    EXPECT_FLOAT_EQ (points.back().x, box.getCentreX() + side / 2.0f);
}

TEST (ModuleDisplay, DistortionTypesAtTheEnds)
{
    const float side = 0.9f * std::min (box.getWidth(), box.getHeight());
    const struct
    {
        float type, drive, lastOutput;
    } rows[] {
        { 0.0f, 0.0f, std::tanh (0.35f) },         { 1.0f, 0.0f, 0.5f }, { 1.0f, 1.0f, 1.0f },
        { 2.0f, 0.0f, std::tanh (0.4f) },          { 3.0f, 1.0f, std::sin (7.0f) },
        { 4.0f, 0.0f, 1.0f },
    };
    for (const auto& row : rows)
    {
        FixedValues values { { { "fxDist_type", row.type }, { "fxDist_drive", row.drive } } };
        const auto points = curve (makeDisplay ("distortion", 0, 1, values.source(), box));
        EXPECT_NEAR ((box.getCentreY() - points.back().y) / (0.5f * side), row.lastOutput, 1e-4f) << row.type;
    }
}

TEST (ModuleDisplay, EnvelopeWithEveryValueZero)
{
    FixedValues values;
    for (const char* field : { "attack", "hold", "decay", "sustain", "release", "attackCurve", "decayCurve", "releaseCurve" })
    {
        const auto id = std::string ("env2_") + field;
        values.plain[id] = params::all()[static_cast<std::size_t> (params::indexOf (id))].minValue;
    }
    const auto points = curve (makeDisplay ("envelope", 0, 2, values.source(), box));
    ASSERT_EQ (points.size(), 65u);

    const float levelZeroY = box.getBottom() - 3.0f;
    const float levelOneY = box.getBottom() - 3.0f - (box.getHeight() - 8.0f);
    // Attack and decay collapse onto a vertical line at x; the release onto one point.
    for (std::size_t i = 0; i <= 42; ++i)
        EXPECT_FLOAT_EQ (points[i].x, box.getX()) << i;
    EXPECT_FLOAT_EQ (points[0].y, levelZeroY);
    EXPECT_FLOAT_EQ (points[20].y, levelOneY);
    EXPECT_FLOAT_EQ (points[42].y, levelZeroY) << "decays to a sustain of 0";
    for (std::size_t i = 43; i < 65; ++i)
    {
        EXPECT_NEAR (points[i].x, box.getX() + box.getWidth() * 0.35f / 0.351f, 1e-3f) << i;
        EXPECT_FLOAT_EQ (points[i].y, levelZeroY) << i;
    }
}

TEST (ModuleDisplay, ReverbPredelayHoldsTheLevelAtZero)
{
    FixedValues values { { { "fxReverb_decay", 2.0f }, { "fxReverb_predelay", 250.0f } } };
    const auto points = curve (makeDisplay ("reverb", 0, 1, values.source(), box));
    ASSERT_EQ (points.size(), 81u);
    // Time = 6 i / 80: 0.225 s at i = 3, 0.3 s at i = 4.
    for (std::size_t i = 0; i <= 3; ++i)
        EXPECT_FLOAT_EQ (points[i].y, box.getBottom()) << i;
    EXPECT_NEAR (points[4].y, box.getBottom() - (box.getHeight() - 4.0f) * std::exp (-6.9f * 0.05f / 2.0f), 1e-3f);
}

TEST (ModuleDisplay, WavetablePwmAtFullAmountSqueezesTheFrame)
{
    FixedValues values { { { "oscB_warpMode", 4.0f }, { "oscB_warp", 1.0f } } };
    const auto points = curve (makeDisplay ("wavetable", 1, 1, values.source(), box));
    ASSERT_EQ (points.size(), 129u);
    for (std::size_t i = 7; i < points.size(); ++i) // t >= 0.05
        EXPECT_FLOAT_EQ (points[i].y, box.getCentreY()) << i;
    bool drawnBefore = false;
    for (std::size_t i = 0; i < 7; ++i)
        drawnBefore = drawnBefore || points[i].y != box.getCentreY();
    EXPECT_TRUE (drawnBefore);
}

TEST (ModuleDisplay, NoiseColourZeroIsAJitteredFlatBand)
{
    FixedValues values { { { "noise_color", 0.0f } } };
    const auto points = curve (makeDisplay ("noise", 0, 1, values.source(), box));
    ASSERT_EQ (points.size(), 65u);
    for (const auto& p : points)
    {
        const float v = (p.y - box.getY()) / box.getHeight();
        EXPECT_LE (v, 0.67f + 1e-5f);
        EXPECT_GT (v, 0.42f);
    }
    const auto again = curve (makeDisplay ("noise", 0, 1, values.source(), box));
    EXPECT_EQ (again, points) << "the jitter is the same on every paint";
}

TEST (ModuleDisplay, ChorusTwoCurvesAndUnknownKinds)
{
    FixedValues values;
    const auto chorus = makeDisplay ("chorus", 0, 1, values.source(), box);
    const auto parts = subPaths (chorus.line);
    ASSERT_EQ (parts.size(), 2u);
    EXPECT_EQ (parts[0].points.size(), 97u);
    EXPECT_EQ (parts[1].points.size(), 97u);
    EXPECT_TRUE (chorus.area.isEmpty());

    const auto unknown = makeDisplay ("oscilloscope", 0, 1, values.source(), box);
    EXPECT_TRUE (unknown.line.isEmpty() && unknown.area.isEmpty() && ! unknown.bars);
}

TEST (ModuleDisplay, FilterZeroDecibelsIsAThirdBelowTheTop)
{
    // A clean low-pass wide open passes the low end at unity.
    FixedValues values { { { "flt2_type", 0.0f }, { "flt2_cutoff", 20000.0f }, { "flt2_res", 0.0f }, { "flt2_drive", 0.0f }, { "flt2_morph", 0.0f } } };
    const auto points = curve (makeDisplay ("filter", 2, 1, values.source(), box));
    ASSERT_EQ (points.size(), 97u);
    EXPECT_NEAR (points[10].y, box.getY() + box.getHeight() / 3.0f, box.getHeight() * 0.5f / 54.0f);
    EXPECT_FLOAT_EQ (points.back().x, box.getRight());
}

TEST (ModuleDisplay, FilterCacheReusesAndEmptiesWhenFull)
{
    const auto first = ui::detail::filterResponseDb (1, 1234.5f, 0.3f, 0.2f, 0.1f);
    const auto size = ui::detail::filterCacheSize();
    EXPECT_EQ (ui::detail::filterResponseDb (1, 1234.5f, 0.3f, 0.2f, 0.1f), first);
    EXPECT_EQ (ui::detail::filterCacheSize(), size) << "the same settings hit the cache";

    // Fill it to its bound of 65, then one more distinct setting.
    for (int i = 0; ui::detail::filterCacheSize() < 65; ++i)
        ui::detail::filterResponseDb (0, 100.0f + static_cast<float> (i), 0.0f, 0.0f, 0.0f);
    ui::detail::filterResponseDb (0, 99.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (ui::detail::filterCacheSize(), 1u);
}

TEST (ModuleDisplay, FilterCacheKeepsItsOrderWithNaNSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ui::detail::filterResponseDb (0, 40.0f, 0.0f, 0.0f, 0.0f); // may empty a full cache first
    const auto before = ui::detail::filterCacheSize();
    ASSERT_LT (before + 4, 65u);

    const auto withNaN = ui::detail::filterResponseDb (0, nan, 0.5f, 0.0f, 0.0f);
    ui::detail::filterResponseDb (0, 500.0f, 0.5f, 0.0f, 0.0f);
    ui::detail::filterResponseDb (0, 50.0f, nan, 0.0f, 0.0f);
    EXPECT_EQ (ui::detail::filterCacheSize(), before + 3);

    EXPECT_EQ (ui::detail::filterResponseDb (0, nan, 0.5f, 0.0f, 0.0f), withNaN);
    ui::detail::filterResponseDb (0, 50.0f, nan, 0.0f, 0.0f);
    ui::detail::filterResponseDb (0, 500.0f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ (ui::detail::filterCacheSize(), before + 3) << "each setting, NaN or not, is found again";
    for (float db : withNaN)
        EXPECT_TRUE (std::isfinite (db)) << "the filter reads a NaN cutoff as its lower limit";
}

} // namespace
} // namespace quorvane::testing
