/*
 * Tests makeDisplay, which turns a display kind, parameter values and a rectangle into the line
 * and area of a module's picture. A test fills a FixedValues, hands over its source, reads the
 * returned path back as points with curve or subPaths, and compares their positions with numbers
 * worked out in the test, so a change to a picture has to change both. The filter tests also call
 * the response function directly; its cache lives on from call to call and from test to test, so
 * they measure its size before they rely on it.
 */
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

    // Looks in the map first, then takes the catalogue default, and gives 0 for an id unknown to
    // both. A set value is returned as it is, not limited to the parameter's range.
    float plainOf (const char* id) const
    {
        if (const auto found = plain.find (id); found != plain.end())
            return found->second;
        const int index = params::indexOf (id);
        return index < 0 ? 0.0f : params::all()[static_cast<std::size_t> (index)].defaultValue;
    }

    // Gives the normalised reader first and the plain one second, both resting on plainOf so that
    // they agree. The functions hold a pointer to this object, which must outlive the returned
    // source.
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

// Splits a path into its separate strokes, one list of points each. Only starts and straight lines
// are taken; other elements are passed over. A line adds to the last list, so a start must come
// before it.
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

// Gives the first sub-path alone, or an empty list when nothing was drawn, so check the size
// before indexing.
std::vector<juce::Point<float>> curve (const DisplayPaths& paths)
{
    const auto parts = subPaths (paths.line);
    return parts.empty() ? std::vector<juce::Point<float>> {} : parts.front().points;
}

// Lies away from the origin and is not square, so a forgotten offset or a swapped width and height
// shows up. It spans x 100 to 300 and y 50 to 130, with its centre line at 90.
const juce::Rectangle<float> box { 100.0f, 50.0f, 200.0f, 80.0f };

TEST (ModuleDisplay, LfoSinePeaksAndTroughs)
{
    FixedValues values { { { "lfo1_shape", 0.0f }, { "lfo1_phase", 0.0f }, { "lfo1_rise", 0.0f } } };
    const auto paths = makeDisplay ("lfo", 1, 1, values.source(), box);
    const auto points = curve (paths);
    ASSERT_EQ (points.size(), 129u);

    // y grows downwards: the wave swings 0.4 * 80 = 32 units, so its top is at 58 and its bottom
    // at 122.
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
    // Point 64 is t = 0.5, where the square is high: it stands 32 * 0.5 / 0.9 = 17.8 units above
    // the centre line. Point 120 falls on the low half, so only its distance is compared.
    const auto faded = curve (makeDisplay ("lfo", 2, 1, slow.source(), box));
    // Fade = t / 0.9: half amplitude at t = 0.45 (i = 57.6), full from t = 0.9 on.
    EXPECT_NEAR (faded[64].y, box.getCentreY() - 0.4f * box.getHeight() * (0.5f / 0.9f), 1e-3f);
    EXPECT_NEAR (std::abs (faded[120].y - box.getCentreY()), 0.4f * box.getHeight(), 1e-3f);
}

TEST (ModuleDisplay, LfoShapesTable)
{
    // Shape 6 is back at its first value, 0.6, when the cycle ends, so cycles join without a jump,
    // whereas 5 ends at -0.6. Shape 9 is outside the known numbers and is drawn as the sine: sin
    // (2 pi * 0.75) = -1.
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
    // Each bar is its own sub-path of two points, the foot first and the top second. The helper
    // checks the flag and the empty area on every call, since they hold even when no bar fits.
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
    FixedValues tempo { { { "fxDelay_feedback", 0.5f }, { "fxDelay_sync", 1.0f }, { "fxDelay_timeSync", 8.0f } } };
    // The width stands for two seconds, so half a second is 200 / 4 = 50 units; a fifth bar at 204
    // would be past the limit.
    const auto repeats = bars (tempo, box);
    ASSERT_GE (repeats.size(), 2u);
    EXPECT_FLOAT_EQ (repeats[1].points[0].x - repeats[0].points[0].x, 0.25f * box.getWidth());
    EXPECT_FLOAT_EQ (repeats[1].points[1].y, box.getBottom() - (box.getHeight() - 6.0f) * 0.5f);
    // Offsets 4, 54, 104, 154 fit in 198; factors 1, 0.5, 0.25, 0.125.
    EXPECT_EQ (repeats.size(), 4u);

    // The repeats stop once they fall to 0.03 or below: 0.2^2 = 0.04 is drawn, 0.008 is not.
    FixedValues quiet { { { "fxDelay_feedback", 0.2f }, { "fxDelay_sync", 0.0f }, { "fxDelay_timeMs", 20.0f } } };
    EXPECT_EQ (bars (quiet, box).size(), 3u);

    EXPECT_TRUE (bars (single, { 0.0f, 0.0f, 5.0f, 40.0f }).empty()) << "narrower than 6 units: no bar";
}

// Each repeat is the one before times the feedback gain: at the top of its
// range (0.95) the repeats still fade, one bar after another.
TEST (ModuleDisplay, DelayAtTopFeedbackFadesEveryRepeat)
{
    // Here the width ends the row, not the 0.03 limit: at 25 units apart the eighth bar stands at
    // 179 and still has 0.95^7 = 0.70 of the full height.
    FixedValues values { { { "fxDelay_feedback", 0.95f }, { "fxDelay_sync", 0.0f }, { "fxDelay_timeMs", 250.0f } } };
    const auto repeats = subPaths (makeDisplay ("delay", 0, 1, values.source(), box).line);
    ASSERT_EQ (repeats.size(), 8u) << "offsets 4, 29 .. 179 fit in 198";
    const float fullHeight = box.getHeight() - 6.0f;
    for (std::size_t k = 0; k < repeats.size(); ++k)
        EXPECT_NEAR (box.getBottom() - repeats[k].points[1].y, fullHeight * std::pow (0.95f, static_cast<float> (k)), 1e-3f) << k;
}

TEST (ModuleDisplay, DistortionCrushAtFullDriveHasFiveLevels)
{
    FixedValues values { { { "fxDist_type", 4.0f }, { "fxDist_drive", 1.0f } } };
    const auto points = curve (makeDisplay ("distortion", 0, 1, values.source(), box));
    ASSERT_EQ (points.size(), 129u);

    // The curve is drawn in a centred square, 0.9 * 80 = 72 units wide, so it spans x 164 to 236,
    // and 36 units stand for a level of 1.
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
    // The last point is the output for the largest input. Type 3 at full drive gives sin (7) =
    // 0.657, so that curve folds back rather than flattening out.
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

    // The drawing keeps 3 units free below and 5 above, so level 0 is y 127 and level 1 is y 55.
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
        // The release starts and ends at 100 + 200 * 0.35 / 0.351 = 299.43, just inside the right
        // edge.
        EXPECT_NEAR (points[i].x, box.getX() + box.getWidth() * 0.35f / 0.351f, 1e-3f) << i;
        EXPECT_FLOAT_EQ (points[i].y, levelZeroY) << i;
    }
}

// The curve settings are bipolar (-1..1); each segment bends by its own sign
// convention. Every value sits at 0.5 of its range except the one bent.
TEST (ModuleDisplay, EnvelopeCurveSigns)
{
    // Halfway through a fall, a bend of +1 has covered 0.875 of it and -1 only 0.125. Decay from 1
    // to 0.5 gives 1 - 0.5 * 0.875 = 0.5625 or 1 - 0.5 * 0.125 = 0.9375; release from 0.5 to 0
    // gives 0.0625 or 0.4375. The attack bends the other way: +1 has covered only 0.125.
    const struct
    {
        int tab;
        const char* field;
        float curve;         // plain, -1..1
        // The attack takes points 0 to 20, the decay 22 to 42 and the release 44 to 64, so the
        // middles are 10, 32 and 54.
        std::size_t midPoint; // the point halfway through the segment
        float level;
    } rows[] {
        // Attack, 0 to 1: c = u^3 for +1, 1 - (1 - u)^3 for -1.
        { 1, "attackCurve", 1.0f, 10, 0.125f },   { 1, "attackCurve", -1.0f, 10, 0.875f },
        { 2, "attackCurve", 0.0f, 10, 0.5f },
        // Decay, 1 to the sustain 0.5: +1 drops fast, -1 holds up.
        { 1, "decayCurve", 1.0f, 32, 0.5625f },   { 3, "decayCurve", -1.0f, 32, 0.9375f },
        { 2, "decayCurve", 0.0f, 32, 0.75f },
        // Release, the sustain 0.5 to 0.
        { 3, "releaseCurve", 1.0f, 54, 0.0625f }, { 1, "releaseCurve", -1.0f, 54, 0.4375f },
        { 2, "releaseCurve", 0.0f, 54, 0.25f },
    };
    for (const auto& row : rows)
    {
        const auto prefix = "env" + std::to_string (row.tab) + "_";
        FixedValues values;
        for (const char* field : { "attack", "hold", "decay", "sustain", "release" })
        {
            const auto id = prefix + field;
            values.plain[id] = params::fromNormalised (params::all()[static_cast<std::size_t> (params::indexOf (id))], 0.5f);
        }
        for (const char* field : { "attackCurve", "decayCurve", "releaseCurve" })
            values.plain[prefix + field] = 0.0f;
        // Must follow the loop above, which sets all three curves to 0 and would wipe out the
        // bend.
        values.plain[prefix + row.field] = row.curve;

        const auto points = curve (makeDisplay ("envelope", 0, row.tab, values.source(), box));
        ASSERT_EQ (points.size(), 65u);
        const float level = (box.getBottom() - 3.0f - points[row.midPoint].y) / (box.getHeight() - 8.0f);
        EXPECT_NEAR (level, row.level, 1e-4f) << "env" << row.tab << " " << row.field << " " << row.curve;
    }
}

// The shape knob morphs sine -> triangle -> saw -> square (at 0.9).
TEST (ModuleDisplay, SubMorphsThroughItsShapes)
{
    // The pure shapes sit at 0, 1/3, 2/3 and 1, and values between them mix two neighbours: 1/6 at
    // point 12 gives (0.70711 + 0.5) / 2 = 0.60355. Sine and triangle both reach 1 at point 24, so
    // only a point such as 12 tells them apart.
    const struct
    {
        float shape;
        std::size_t i; // t = i / 96
        float value;
    } rows[] {
        { 0.0f, 24, 1.0f },         { 0.0f, 12, 0.70711f },     // sine
        { 1.0f / 6.0f, 12, 0.60355f },                          // half sine, half triangle
        { 1.0f / 3.0f, 12, 0.5f },  { 1.0f / 3.0f, 72, -1.0f }, // triangle
        { 0.5f, 24, 0.75f },                                    // half triangle, half saw
        { 2.0f / 3.0f, 24, 0.5f },  { 2.0f / 3.0f, 72, -0.5f }, // saw
        { 5.0f / 6.0f, 24, 0.7f },                              // half saw, half square
        { 1.0f, 24, 0.9f },         { 1.0f, 72, -0.9f },        // square
    };
    for (const auto& row : rows)
    {
        FixedValues values { { { "sub_shape", row.shape } } };
        const auto points = curve (makeDisplay ("sub", 0, 1, values.source(), box));
        ASSERT_EQ (points.size(), 97u);
        EXPECT_NEAR ((box.getCentreY() - points[row.i].y) / (0.4f * box.getHeight()), row.value, 1e-4f)
            << "shape " << row.shape << " at " << row.i;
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
    // The decay counts time from the end of the predelay: point 4 is 0.3 s, so 0.05 s has passed,
    // and exp (-6.9 * 0.05 / 2) = 0.84 puts the line at y 66.
    EXPECT_NEAR (points[4].y, box.getBottom() - (box.getHeight() - 4.0f) * std::exp (-6.9f * 0.05f / 2.0f), 1e-3f);
}

TEST (ModuleDisplay, WavetablePwmAtFullAmountSqueezesTheFrame)
{
    FixedValues values { { { "oscB_warpMode", 4.0f }, { "oscB_warp", 1.0f } } };
    const auto points = curve (makeDisplay ("wavetable", 1, 1, values.source(), box));
    ASSERT_EQ (points.size(), 129u);
    for (std::size_t i = 7; i < points.size(); ++i) // t >= 0.05
        EXPECT_FLOAT_EQ (points[i].y, box.getCentreY()) << i;
    // Guards against a curve that is flat from the start, which would pass the loop above.
    bool drawnBefore = false;
    for (std::size_t i = 0; i < 7; ++i)
        drawnBefore = drawnBefore || points[i].y != box.getCentreY();
    EXPECT_TRUE (drawnBefore);
}

// Each warp mode moves the read phase: where the moved phase lands on another
// point's t, the warped point equals that point of the unwarped picture.
TEST (ModuleDisplay, WarpModesMoveTheReadPhase)
{
    // Table and position are the same in each picture, so only the warp can make two pictures
    // differ.
    const auto picture = [] (float mode, float amount) {
        FixedValues values { { { "oscA_table", 1.0f }, { "oscA_pos", 0.4f }, { "oscA_warpMode", mode }, { "oscA_warp", amount } } };
        return curve (makeDisplay ("wavetable", 0, 1, values.source(), box));
    };
    const auto plain = picture (0.0f, 0.0f);
    ASSERT_EQ (plain.size(), 129u);

    // A point divided by 128 is its phase. Sync at 17: 8 * 17 / 128 = 1.0625, less 1 is 0.0625,
    // which is point 8. FM at 16: 0.125 + 0.25 * sin (pi / 2) = 0.375, which is point 48. A gain
    // of -1 mirrors the point about the centre line, and the RM row with amount 0 shows that the
    // curve is then left alone.
    const struct
    {
        float mode, amount;
        std::size_t i;     // the warped point, t = i / 128
        std::size_t read;  // the unwarped point it shows
        float gain;
    } rows[] {
        { 1, 1.0f, 17, 8, 1 },    // Sync: p = 8t mod 1
        { 2, 1.0f, 32, 4, 1 },    // Bend+: k = 4, 0.5 (0.5)^4
        { 2, 1.0f, 96, 124, 1 },  //        1 - 0.5 (0.5)^4
        { 3, 1.0f, 4, 32, 1 },    // Bend-: k = 1/4, 0.5 (1/16)^(1/4)
        { 5, 1.0f, 64, 8, 1 },    // Asym+: (1/2)^4
        { 6, 1.0f, 64, 120, 1 },  // Asym-: 1 - (1/2)^4
        { 7, 1.0f, 16, 32, 1 },   // Mirror: 2t
        { 7, 1.0f, 112, 32, 1 },  //         2 - 2t
        { 8, 1.0f, 40, 0, 1 },    // Quantize: two steps
        { 8, 1.0f, 100, 64, 1 },
        { 9, 1.0f, 16, 48, 1 },   // FM: t + 0.25 sin(4 pi t)
        { 10, 1.0f, 48, 16, 1 },  // PM
        { 11, 1.0f, 32, 32, -1 }, // RM: gain sin(6 pi t) = -1 at t = 1/4
        { 11, 0.0f, 32, 32, 1 },
        { 12, 1.0f, 50, 50, 1 },  // beyond the list: Off
    };
    for (const auto& row : rows)
    {
        const auto warped = picture (row.mode, row.amount);
        const float expected = box.getCentreY() + row.gain * (plain[row.read].y - box.getCentreY());
        EXPECT_NEAR (warped[row.i].y, expected, 0.02f) << "mode " << row.mode << " at " << row.i;
    }
}

TEST (ModuleDisplay, NoiseColourZeroIsAJitteredFlatBand)
{
    FixedValues values { { { "noise_color", 0.0f } } };
    const auto points = curve (makeDisplay ("noise", 0, 1, values.source(), box));
    ASSERT_EQ (points.size(), 65u);
    for (const auto& p : points)
    {
        // The share of the height counted from the top: the flat line lies at 0.67, and the jitter
        // can only lift it, by less than 0.25.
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
    // The height covers 54 dB, from +18 at the top to -36 at the bottom, so 0 dB lies 18 / 54 of
    // the way down, at y 76.7. The tolerance is half a decibel, 0.74 units.
    const auto points = curve (makeDisplay ("filter", 2, 1, values.source(), box));
    ASSERT_EQ (points.size(), 97u);
    EXPECT_NEAR (points[10].y, box.getY() + box.getHeight() / 3.0f, box.getHeight() * 0.5f / 54.0f);
    EXPECT_FLOAT_EQ (points.back().x, box.getRight());
}

// Responses beyond +18 dB and below -36 dB sit on the display's edges; at the
// top the curve keeps the half of its 2-unit stroke that would fall outside.
TEST (ModuleDisplay, FilterClampsKeepTheCurveInside)
{
    FixedValues values { { { "flt1_type", 0.0f }, { "flt1_cutoff", 2000.0f }, { "flt1_res", 1.0f }, { "flt1_drive", 0.0f }, { "flt1_morph", 0.0f } } };
    const auto responseDb = ui::detail::filterResponseDb (0, 2000.0f, 1.0f, 0.0f, 0.0f);
    const auto points = curve (makeDisplay ("filter", 1, 1, values.source(), box));
    ASSERT_EQ (points.size(), 97u);

    // Counted so that the test fails if the response reaches no edge and the checks inside the
    // branches do not run.
    int above = 0, below = 0;
    for (std::size_t k = 0; k < points.size(); ++k)
    {
        EXPECT_GE (points[k].y, box.getY() + 1.0f) << k;
        EXPECT_LE (points[k].y, box.getBottom()) << k;
        if (responseDb[k] >= 18.0f)
        {
            ++above;
            EXPECT_FLOAT_EQ (points[k].y, box.getY() + 1.0f) << k;
        }
        if (responseDb[k] <= -36.0f)
        {
            ++below;
            EXPECT_FLOAT_EQ (points[k].y, box.getBottom()) << k;
        }
        // The unit kept free at the top is worth 54 / 80 = 0.675 dB, so the curve is held back
        // from about 17.3 dB on; 17 stays below that.
        if (responseDb[k] > -36.0f && responseDb[k] < 17.0f) // clear of both edges
            EXPECT_NEAR (points[k].y, box.getY() + box.getHeight() * (18.0f - responseDb[k]) / 54.0f, 1e-3f) << k;
    }
    EXPECT_GT (above, 0) << "a resonant peak above +18 dB";
    EXPECT_GT (below, 0) << "a stop band below -36 dB";
}

// Every display reads a NaN or an infinity as the parameter's default: the
// picture is the default's picture, finite, and drawing it ends (a NaN table
// position read outside the table; a NaN delay time looped for ever).
TEST (ModuleDisplay, NonFiniteValuesDrawTheDefault)
{
    struct Display
    {
        const char* kind;
        int index, tab;
        std::map<std::string, float> settings;
    };
    // Which ids a display reads can depend on its settings, so some kinds appear again with
    // settings that open another branch, such as fxDelay_sync 0, where the delay takes its spacing
    // from fxDelay_timeMs.
    const Display displays[] {
        { "wavetable", 0, 1, { { "oscA_warpMode", 7.0f } } }, { "wavetable", 2, 1, {} },
        { "sub", 0, 1, {} }, { "noise", 0, 1, {} }, { "filter", 1, 1, {} }, { "filter", 2, 1, { { "flt2_type", 5.0f } } },
        { "envelope", 0, 1, {} }, { "envelope", 0, 2, {} }, { "envelope", 0, 3, {} },
        { "lfo", 1, 1, {} }, { "lfo", 2, 1, { { "lfo2_shape", 6.0f } } }, { "distortion", 0, 1, {} },
        { "chorus", 0, 1, {} }, { "delay", 0, 1, {} }, { "delay", 0, 1, { { "fxDelay_sync", 0.0f }, { "fxDelay_feedback", 0.95f } } },
        { "reverb", 0, 1, {} },
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // Turns a picture into plain numbers so that two can be compared exactly. The -1 after each
    // path marks its end, so points moved from line to area do not compare equal.
    const auto flattened = [] (const DisplayPaths& paths) {
        std::vector<float> numbers { paths.bars ? 1.0f : 0.0f };
        for (const auto* path : { &paths.line, &paths.area })
        {
            juce::Path::Iterator it (*path);
            while (it.next())
                numbers.insert (numbers.end(), { static_cast<float> (it.elementType) * 1000.0f, it.x1, it.y1 });
            numbers.push_back (-1.0f);
        }
        return numbers;
    };

    for (const auto& display : displays)
    {
        // The ids this display reads.
        std::set<std::string> ids;
        FixedValues base { display.settings };
        // Notes each id asked for through either function while passing the base values on, so the
        // list of parameters to spoil follows the display code by itself.
        const ui::ValueSource recording {
            [&] (const char* id) { ids.insert (id); return base.source().normalised (id); },
            [&] (const char* id) { ids.insert (id); return base.source().real (id); },
        };
        makeDisplay (display.kind, display.index, display.tab, recording, box);
        ASSERT_FALSE (ids.empty()) << display.kind;

        for (const auto& id : ids)
        {
            // The default replaces the id's own entry in settings too: when oscA_warpMode is
            // spoiled, the expected picture has the default mode, not 7.
            FixedValues atDefault = base;
            atDefault.plain[id] = params::all()[static_cast<std::size_t> (params::indexOf (id))].defaultValue;
            const auto expected = flattened (makeDisplay (display.kind, display.index, display.tab, atDefault.source(), box));
            // A NaN does not equal itself, so the expected numbers must be finite for the
            // comparison below to mean anything.
            for (const float v : expected)
                ASSERT_TRUE (std::isfinite (v)) << display.kind << " " << id;

            for (const float bad : { nan, inf, -inf })
            {
                const auto source = base.source();
                const ui::ValueSource broken {
                    [&] (const char* asked) { return id == asked ? bad : source.normalised (asked); },
                    [&] (const char* asked) { return id == asked ? bad : source.real (asked); },
                };
                const auto drawn = flattened (makeDisplay (display.kind, display.index, display.tab, broken, box));
                EXPECT_TRUE (drawn == expected) << display.kind << " " << display.index << " tab " << display.tab << ": " << id
                                                << " = " << bad;
            }
        }
    }
}

TEST (ModuleDisplay, FilterCacheReusesAndEmptiesWhenFull)
{
    // Held as a copy, so it stays valid when the cache is emptied.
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

// A NaN compares false with every number, so an ordering by plain < would take it as equal to all
// keys, and a lookup could miss its entry or return another setting's response. The sizes show
// that each NaN setting is a key of its own.
TEST (ModuleDisplay, FilterCacheKeepsItsOrderWithNaNSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ui::detail::filterResponseDb (0, 40.0f, 0.0f, 0.0f, 0.0f); // may empty a full cache first
    const auto before = ui::detail::filterCacheSize();
    // Three more settings must fit, since emptying the cache in between would spoil the counts
    // below.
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
