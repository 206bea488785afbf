/*
 * Checks how plain parameter values turn into display text and how typed text turns back into
 * plain values. Two tables pin each direction case by case, using real catalogue entries because
 * the unit, range and choices of an entry decide the format. Further tests cover choice names
 * taking priority over a unit, the point where a long decay becomes "Hold", and the round trip
 * from text to value and back over the catalogue's number entries. Parsing does not limit its
 * result to the range; that is left to the host parameter.
 */
#include "params/ParameterFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using quorvane::formatValue;
using quorvane::parseValue;
using quorvane::params::all;
using quorvane::params::indexOf;
using quorvane::params::ParamDef;

// U+2212 and U+221E as UTF-8 bytes, kept apart from the text that follows
// so that no digit is read as part of the escape.
const std::string minus = "\xe2\x88\x92";
const std::string infinity = "\xe2\x88\x9e";

// Finds a catalogue entry by ID. An unknown ID is reported as a failure, and index 0 then stands
// in so that the lookup stays within the list.
const ParamDef& entry (const std::string& id)
{
    const int index = indexOf (id);
    EXPECT_GE (index, 0) << id;
    return all().at (static_cast<std::size_t> (std::max (index, 0)));
}

// The expected texts hold raw UTF-8 bytes for signs such as minus, infinity and degree, so they
// must be decoded explicitly before they can equal a juce::String.
juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

struct FormatCase
{
    std::string id;
    // A plain value in the parameter's own terms, not the host's 0..1 form, and it may lie outside
    // the range.
    float value;
    std::string text;
};

TEST (ValueText, FormatsByUnit)
{
    // Many rows sit on either side of a switch in format. The kHz form is chosen before rounding,
    // so 999.6 shows as "1000 Hz". For semitones 0.3 gives "+0 st", while for cents it gives "0
    // ct". Pan turns from "C" to a side at 0.02. A gain of 0.001 is 20 * log10 (0.001) = -60 dB,
    // and 0.0009 already shows as minus infinity. For choices, 2.5 goes to the even index 2.
    const std::vector<FormatCase> cases {
        // percentages of a 0..1 fraction
        { "flt1_res", 0.25f, "25%" }, { "flt1_res", 1.0f, "100%" },
        // seconds, milliseconds below one second, and tenths below 10 ms
        { "env1_decay", 2.5f, "2.50 s" }, { "env1_decay", 1.0f, "1.00 s" }, { "env1_decay", 0.5f, "500 ms" },
        { "env1_decay", 0.002f, "2.0 ms" }, { "env1_attack", 0.0005f, "0.5 ms" }, { "env1_decay", 0.99f, "990 ms" },
        { "env1_decay", 0.0099f, "9.9 ms" }, { "env1_decay", 0.01f, "10 ms" }, { "env1_decay", 10.0f, "10.00 s" },
        // hold at the top of the noise decay only
        { "noise_decay", 5.0f, "Hold" }, { "noise_decay", 4.9f, "Hold" }, { "noise_decay", 4.8f, "4.80 s" },
        { "noise_decay", 4.88f, "4.88 s" },
        // hertz
        { "flt1_cutoff", 20000.0f, "20.0 kHz" }, { "flt1_cutoff", 1000.0f, "1.00 kHz" }, { "flt1_cutoff", 440.0f, "440 Hz" },
        { "lfo1_rateHz", 2.0f, "2.00 Hz" }, { "lfo1_rateHz", 0.01f, "0.01 Hz" }, { "flt1_cutoff", 999.6f, "1000 Hz" },
        { "flt1_cutoff", 12345.0f, "12.3 kHz" }, { "lfo1_rateHz", 9.999f, "10.00 Hz" },
        { "fxDelay_timeMs", 375.0f, "375 ms" },
        // signed whole numbers; the plus sign looks at the raw value
        { "oscA_semi", 12.0f, "+12 st" }, { "oscA_semi", -7.0f, minus + "7 st" }, { "oscA_semi", 0.0f, "0 st" },
        { "env3_amount", 0.3f, "+0 st" }, { "env3_amount", -0.3f, "0 st" },
        { "oscA_fine", 50.0f, "+50 ct" }, { "oscA_fine", -100.0f, minus + "100 ct" },
        { "oscA_fine", 0.3f, "0 ct" }, { "oscA_fine", 0.7f, "+1 ct" },
        { "oscA_oct", 1.0f, "+1" }, { "oscA_oct", -2.0f, minus + "2" }, { "oscA_oct", 0.0f, "0" },
        { "flt1_env", 0.5f, "+50%" }, { "flt1_env", -0.25f, minus + "25%" }, { "flt1_env", 0.0f, "0%" },
        { "flt1_env", 0.004f, "0%" }, { "flt1_env", 0.006f, "+1%" }, { "flt1_env", -0.006f, minus + "1%" },
        { "oscA_uniVoices", 8.0f, "8" },
        { "oscA_phase", 90.0f, "90\xc2\xb0" },
        // pan
        { "oscA_pan", 0.0f, "C" }, { "oscA_pan", -0.5f, "L50" }, { "oscA_pan", 1.0f, "R100" },
        { "oscA_pan", 0.019f, "C" }, { "oscA_pan", 0.02f, "R2" }, { "oscA_pan", -0.019f, "C" },
        // a linear gain shown in decibels; a negative value that rounds to zero keeps its sign
        { "oscA_level", 0.0f, minus + infinity + " dB" }, { "oscA_level", 0.0009f, minus + infinity + " dB" },
        { "oscA_level", 0.001f, minus + "60.0 dB" }, { "oscA_level", 0.5f, minus + "6.0 dB" },
        { "oscA_level", 1.0f, "0.0 dB" }, { "master_level", 1.995f, "6.0 dB" },
        { "master_level", 0.5012f, minus + "6.0 dB" }, { "oscA_level", 0.999f, minus + "0.0 dB" },
        // no unit: at most two decimals, no trailing zeros
        { "sub_shape", 0.5f, "0.5" }, { "voice_poly", 16.0f, "16" }, { "sub_shape", 0.125f, "0.13" },
        { "sub_shape", 2.25f, "2.25" }, { "sub_shape", 0.999f, "1" }, { "sub_shape", -0.001f, "0" },
        // choices: by index only, rounded half to even and clamped
        { "oscA_table", 2.4f, "Vocal Formants" }, { "oscA_table", 2.5f, "Vocal Formants" },
        { "oscA_table", -3.0f, "Basic Shapes" }, { "oscA_table", 99.0f, "Organ Drawbars" },
        { "oscA_warpMode", 3.0f, "Bend" + minus }, { "lfo1_rateSync", 9.0f, "1/4" },
        { "fxDelay_timeSync", 7.0f, "3/16" }, { "mtx2_dst", 56.0f, "All osc pitch" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatValue (entry (c.id), c.value), fromUtf8 (c.text)) << c.id << " at " << c.value;
}

// Uses a hand-made entry with both a unit and choices; without the choices, a value of 1 in hertz
// would read "1.00 Hz".
TEST (ValueText, ChoiceNamesWinOverTheUnit)
{
    ParamDef def;
    def.unit = "Hz";
    def.maxValue = 1.0f;
    def.choices = { "Low", "High" };
    EXPECT_EQ (formatValue (def, 1.0f), "High");
}

TEST (ValueText, HoldStartsWhereTheNormalisedValuePasses0995)
{
    const auto& decay = entry ("noise_decay");

    // Sweeps in steps of about one millisecond across the change: the table above still shows 4.88
    // as a number and has 4.9 as "Hold".
    for (float seconds = 4.80f; seconds <= 5.0f; seconds += 0.001f)
    {
        const bool hold = quorvane::params::toNormalised (decay, seconds) > 0.995f;
        // Comparing two booleans checks both sides, so "Hold" appearing too early fails just as it
        // does when it appears too late.
        EXPECT_EQ (formatValue (decay, seconds) == "Hold", hold) << seconds;
    }
}

struct ParseCase
{
    std::string id;
    std::string text;
    // The plain value before any limiting, so it can lie outside the parameter's range.
    float value;
};

TEST (ValueText, ParsesByUnit)
{
    // The entry's unit decides how a bare number reads: "25" is 0.25 for a percentage, but "250"
    // is 250 seconds for a decay, where only "ms" divides by 1000. Decibels become a gain by
    // 10^(dB / 20), so -6 gives 0.501187, and "dB" without a number counts as 0 dB, a gain of 1.
    // Letters inside a number are dropped, so "1e3" reads as 13. Pan needs its side letter: "R100"
    // is 1, but "50" stays 50.
    const std::vector<ParseCase> cases {
        { "oscA_semi", "  " + minus + "12 st  ", -12.0f }, { "oscA_semi", "+7 st", 7.0f },
        { "flt1_cutoff", "1.5k", 1500.0f }, { "flt1_cutoff", "1.5 kHz", 1500.0f }, { "flt1_cutoff", "1.00 kHz", 1000.0f },
        { "flt1_cutoff", "440 Hz", 440.0f },
        { "env1_decay", "250 ms", 0.25f }, { "env1_decay", "250", 250.0f }, { "env1_decay", "2.50 s", 2.5f },
        { "env1_decay", "hold", 0.0f }, { "noise_decay", "Hold", 5.0f }, { "noise_decay", " HOLD ", 5.0f },
        { "noise_decay", "500 ms", 0.5f },
        { "flt1_res", "25", 0.25f }, { "flt1_res", "25%", 0.25f },
        { "flt1_env", "+50%", 0.5f }, { "flt1_env", minus + "25%", -0.25f },
        { "oscA_level", "-inf", 0.0f }, { "oscA_level", minus + infinity + " dB", 0.0f }, { "oscA_level", "INF", 0.0f },
        { "oscA_level", "dB", 1.0f }, { "oscA_level", "-60 dB", 0.001f }, { "oscA_level", "-1000", 0.0f },
        { "oscA_level", minus + "6.0 dB", 0.501187f }, { "master_level", "6.0 dB", 1.995262f },
        { "oscA_pan", "R100", 1.0f }, { "oscA_pan", "l25", -0.25f }, { "oscA_pan", "L50", -0.5f },
        { "oscA_pan", "C", 0.0f }, { "oscA_pan", "c", 0.0f }, { "oscA_pan", "50", 50.0f }, { "oscA_pan", "-0.5", -0.5f },
        { "sub_shape", "1e3", 13.0f }, { "sub_shape", "", 0.0f }, { "sub_shape", "abc", 0.0f },
        { "voice_poly", "16", 16.0f }, { "oscA_phase", "90\xc2\xb0", 90.0f }, { "fxDelay_timeMs", "375 ms", 375.0f },
        // never clamped here
        { "flt1_res", "250%", 2.5f }, { "flt1_cutoff", "50k", 50000.0f }, { "oscA_semi", "-40", -40.0f },
    };

    for (const auto& c : cases)
    {
        const float parsed = parseValue (entry (c.id), fromUtf8 (c.text));
        // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.000001 for
        // 0.25, but 0.05 for 50000.
        EXPECT_NEAR (parsed, c.value, 1e-6f * std::max (1.0f, std::abs (c.value))) << c.id << " from \"" << c.text << '"';
    }
}

// What a person reads, typed back, shows the same text again: every number
// text reads back to the value it shows, within the shown rounding.
TEST (ValueText, ShownTextsReadBack)
{
    for (const auto& def : all())
    {
        // Choice entries show names and not numbers, so they are left out of this round trip.
        if (! def.choices.empty())
            continue;

        for (int step = 0; step <= 40; ++step)
        {
            float plain = def.minValue + (def.maxValue - def.minValue) * static_cast<float> (step) / 40.0f;
            // Whole-number entries are tested only at values they can hold: in a range of 1 to 32,
            // step 1 gives 1.775, which becomes 2.
            if (def.integer)
                plain = std::round (plain);

            // "-0.0 dB", a gain just below unity, reads back as exactly unity.
            const auto shown = formatValue (def, plain);
            // Texts are compared instead of values, because the shown rounding loses digits that
            // parsing cannot bring back.
            const auto again = formatValue (def, parseValue (def, shown));
            // The replaced text begins with the minus sign, so a reading such as minus 10.0 dB,
            // which merely ends in the same characters, is left alone.
            EXPECT_EQ (again, shown.replace (fromUtf8 (minus + "0.0 dB"), "0.0 dB")) << def.id << " at " << plain;
        }
    }
}

} // namespace
