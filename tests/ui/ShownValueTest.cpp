/*
 * Checks the value a view shows for a parameter while a glide runs, and what it shows when no
 * glide applies. The tests put glides straight into the controller's list, set nowMs by hand and
 * read the view again, so the moment within a glide is exact. The same value is read by index
 * through shown and by id through values, while formatted gives text that follows the host value
 * instead of the glide.
 */
#include "ViewFixture.h"

#include "params/ParameterFactory.h"

#include <algorithm>

namespace quorvane::testing
{
namespace
{

class ShownValue : public ViewFixture
{
protected:
    static constexpr double durationMs = 400.0;

    // Appends without clearing the list and leaves the host value alone, so shown can differ from
    // what the host holds. The returned index is what shown takes.
    int glideOn (std::string_view id, float from, float to, double startMs)
    {
        const int index = indexOf (id);
        processor->controller->glides.push_back ({ index, from, to, startMs, durationMs });
        return index;
    }

    // The highest and lowest values shown over the whole glide, sampled every 0.4 ms.
    std::pair<float, float> range (int index)
    {
        // Kept because the loop overwrites nowMs. The last step, i = 1000, leaves the clock at
        // start + 400 ms, the end of a glide that began at start.
        const double start = nowMs;
        // Starting from the opposite ends of 0 to 1 lets the first sample replace both.
        float lowest = 1.0f, highest = 0.0f;
        for (int i = 0; i <= 1000; ++i)
        {
            nowMs = start + durationMs * i / 1000.0;
            const float v = view->shown (index);
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }
        return { lowest, highest };
    }
};

TEST_F (ShownValue, GlidesOvershootAlongMarcatoAndAreHeldNearTheTarget)
{
    const struct
    {
        float from, to;
        float highest, lowest;
    } rows[] {
        { 0.4f, 0.7f, 0.7293f, 0.4f },  // peak of the curve, 1.098 at 57 % of the time
        { 0.1f, 0.7f, 0.74f, 0.1f },    // would reach 0.76: held 0.04 beyond the target
        { 0.7f, 0.1f, 0.7f, 0.06f },    // downwards, held 0.04 below
        { 0.6f, 1.0f, 1.0f, 0.6f },     // never above the range
    };
    for (const auto& row : rows)
    {
        // One glide at a time, so an earlier row's finished glide on the same parameter can't
        // affect this one.
        processor->controller->glides.clear();
        const int index = glideOn ("flt1_cutoff", row.from, row.to, nowMs);
        const auto [lowest, highest] = range (index);
        EXPECT_NEAR (highest, row.highest, 5e-4f) << row.from << " -> " << row.to;
        EXPECT_NEAR (lowest, row.lowest, 5e-4f) << row.from << " -> " << row.to;
        EXPECT_NEAR (view->shown (index), row.to, 1e-6f) << "settles on the target";
    }
}

TEST_F (ShownValue, WithoutAGlideTheHostValueAndAWaitingGlideItsStart)
{
    setNormalised ("flt1_res", 0.35f);
    EXPECT_FLOAT_EQ (view->shown (indexOf ("flt1_res")), host ("flt1_res").getValue());

    const int index = glideOn ("flt1_res", 0.2f, 0.9f, nowMs + 150.0);
    EXPECT_FLOAT_EQ (view->shown (index), 0.2f) << "a staggered start shows the start value";

    // Elapsed time and duration are both 0 here, so dividing one by the other gives no usable
    // progress; the target, 1, is expected.
    processor->controller->glides.insert (processor->controller->glides.begin(), { indexOf ("flt1_drive"), 0.0f, 1.0f, nowMs, 0.0 });
    EXPECT_FLOAT_EQ (view->shown (indexOf ("flt1_drive")), 1.0f) << "a glide of no duration is at its end";
    EXPECT_FLOAT_EQ (view->shown (-1), 0.0f);
    EXPECT_FLOAT_EQ (view->shown (100000), 0.0f);
}

TEST_F (ShownValue, ValueSourceFollowsTheGlideInBothUnits)
{
    const int index = glideOn ("flt1_cutoff", 0.2f, 0.8f, nowMs);
    const auto values = view->values();
    nowMs += durationMs / 2.0;
    const float shownNow = view->shown (index);
    EXPECT_FLOAT_EQ (values.normalised ("flt1_cutoff"), shownNow);
    EXPECT_FLOAT_EQ (values.real ("flt1_cutoff"), host ("flt1_cutoff").convertFrom0to1 (shownNow));

    // Now 200 + 400 = 600 ms after the start, past the 400 ms glide.
    nowMs += durationMs;
    EXPECT_FLOAT_EQ (values.normalised ("flt1_cutoff"), 0.8f) << "one source reads the live state at every call";
    EXPECT_FLOAT_EQ (values.normalised ("noSuchParameter"), 0.0f);
    EXPECT_FLOAT_EQ (values.real ("noSuchParameter"), 0.0f);
}

TEST_F (ShownValue, ValueTextShowsTheMovingHostValue)
{
    // The controller moves the host value itself during a glide; the text follows it.
    const int index = glideOn ("flt1_cutoff", 0.2f, 0.8f, nowMs);
    // The clock still stands at the glide's start, where its value is 0.2, so text for 0.45 has to
    // come from the host.
    setNormalised ("flt1_cutoff", 0.45f);
    const auto& def = params::all()[static_cast<std::size_t> (index)];
    EXPECT_EQ (view->formatted (index), formatValue (def, host ("flt1_cutoff").convertFrom0to1 (0.45f)));
    EXPECT_EQ (view->formatted (-1), juce::String());
}

} // namespace
} // namespace quorvane::testing
