#include "params/ParameterFactory.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvane
{
namespace
{
    const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));    // U+2212
    const juce::String infinitySign (juce::CharPointer_UTF8 ("\xe2\x88\x9e")); // U+221E

    juce::String withMinusSign (const juce::String& text)
    {
        return text.replace ("-", minusSign);
    }

    juce::String utf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    // Nearest whole number, halves to even. The value is float arithmetic
    // (v * 100 and the like are formed in float before they arrive here).
    int whole (float value)
    {
        return juce::roundToInt (static_cast<double> (value));
    }

    juce::String wholeText (float value)
    {
        return juce::String (whole (value));
    }

    // Fixed notation with exactly `decimals` places; "-0.0" keeps its sign.
    juce::String fixed (float value, int decimals)
    {
        return juce::String (static_cast<double> (value), decimals);
    }

    // At most two decimals, without trailing zeros: 0.5, 16, 0.13.
    juce::String shortNumber (float value)
    {
        const float hundredths = value * 100.0f;
        const float rounded = std::trunc (hundredths + std::copysign (0.49999997f, hundredths));
        auto text = fixed (rounded / 100.0f, 2);

        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text == "-0" ? juce::String ("0") : text;
    }

    // A whole number with "+" when the raw value is above `plusAbove`; the
    // sign test looks at the raw value, so "+0 st" can appear for 0.3.
    juce::String signedWhole (float shown, float raw, float plusAbove, const char* suffix)
    {
        return withMinusSign (juce::String (raw > plusAbove ? "+" : "") + wholeText (shown) + suffix);
    }

    juce::String secondsText (const params::ParamDef& def, float seconds)
    {
        if (def.holdAtMax && params::toNormalised (def, seconds) > 0.995f)
            return "Hold";

        if (seconds >= 1.0f)
            return fixed (seconds, 2) + " s";

        const float ms = seconds * 1000.0f;
        return ms < 10.0f ? fixed (ms, 1) + " ms" : wholeText (ms) + " ms";
    }

    juce::String hertzText (float hz)
    {
        if (hz >= 1000.0f)
            return fixed (hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";

        return hz < 10.0f ? fixed (hz, 2) + " Hz" : wholeText (hz) + " Hz";
    }

    juce::String panText (float position)
    {
        if (std::abs (position) < 0.02f)
            return "C";

        return juce::String (position < 0.0f ? "L" : "R") + wholeText (std::abs (position) * 100.0f);
    }

    // The value is a linear gain factor; below 0.001 (-60 dB) it shows as silence.
    juce::String decibelText (float gain)
    {
        if (gain < 0.001f)
            return minusSign + infinitySign + " dB";

        return withMinusSign (fixed (20.0f * std::log10 (gain), 1)) + " dB";
    }

    juce::String numberText (const params::ParamDef& def, float v)
    {
        const auto& unit = def.unit;

        if (unit == "%")      return wholeText (v * 100.0f) + "%";
        if (unit == "s")      return secondsText (def, v);
        if (unit == "Hz")     return hertzText (v);
        if (unit == "ms")     return wholeText (v) + " ms";
        if (unit == "st")     return signedWhole (v, v, 0.05f, " st");
        if (unit == "ct")     return signedWhole (v, v, 0.5f, " ct");
        if (unit == "oct")    return signedWhole (v, v, 0.0f, "");
        if (unit == "bip")    return signedWhole (v * 100.0f, v, 0.005f, "%");
        if (unit == "voices") return wholeText (v);
        if (unit == "\u00B0") return wholeText (v) + utf8 (unit);
        if (unit == "L/R")    return panText (v);
        if (unit == "dB")     return decibelText (v);

        return shortNumber (v);
    }

    // A plain number found in the text scaled by the unit words around it.
    float valueInUnit (const params::ParamDef& def, float number, const juce::String& text, const juce::String& lower)
    {
        const auto& unit = def.unit;

        if (unit == "%" || unit == "bip")
            return number / 100.0f;

        if (unit == "s")
            return lower.endsWith ("ms") ? number / 1000.0f : number;

        if (unit == "Hz")
            return lower.containsChar ('k') ? number * 1000.0f : number;

        if (unit == "dB")
        {
            if (lower.contains ("inf") || text.contains (infinitySign))
                return 0.0f;

            return number > -1000.0f ? std::pow (10.0f, number * 0.05f) : 0.0f;
        }

        if (unit == "L/R")
        {
            // A bare number is a plain position from -1 to 1, not a percentage.
            if (lower == "c")          return 0.0f;
            if (lower.startsWith ("l")) return number / -100.0f;
            if (lower.startsWith ("r")) return number / 100.0f;
        }

        return number;
    }

    juce::StringArray choiceNames (const params::ParamDef& def)
    {
        juce::StringArray names;

        for (const auto& choice : def.choices)
            names.add (utf8 (choice));

        return names;
    }

    // The catalogue entries live for the whole process (params::all() is
    // built once), so the text functions may keep references to them.
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const params::ParamDef& def)
    {
        const juce::ParameterID id { utf8 (def.id), 1 };
        const auto name = utf8 (def.name);

        if (def.isToggle())
            return std::make_unique<juce::AudioParameterBool> (id, name, def.defaultValue >= 0.5f);

        if (! def.choices.empty())
            return std::make_unique<juce::AudioParameterChoice> (id, name, choiceNames (def), juce::roundToInt (def.defaultValue));

        if (def.integer)
        {
            // Clamped before rounding: roundToInt wraps outside the int range,
            // which would turn a huge typed number into the minimum.
            const auto attributes = juce::AudioParameterIntAttributes()
                                        .withStringFromValueFunction ([&def] (int value, int) { return formatValue (def, static_cast<float> (value)); })
                                        .withValueFromStringFunction ([&def] (const juce::String& text)
                                                                      { return juce::roundToInt (juce::jlimit (def.minValue, def.maxValue, parseValue (def, text))); });
            return std::make_unique<juce::AudioParameterInt> (id, name, juce::roundToInt (def.minValue), juce::roundToInt (def.maxValue),
                                                              juce::roundToInt (def.defaultValue), attributes);
        }

        // A plain (not symmetric) skew with the catalogue's exponent, so that
        // the host's normalised value is params::toNormalised of the plain one.
        const juce::NormalisableRange<float> range { def.minValue, def.maxValue, 0.0f, def.skewExponent, false };
        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withStringFromValueFunction ([&def] (float value, int) { return formatValue (def, value); })
                                    .withValueFromStringFunction ([&def] (const juce::String& text) { return parseValue (def, text); });
        return std::make_unique<juce::AudioParameterFloat> (id, name, range, def.defaultValue, attributes);
    }
} // namespace

juce::String formatValue (const params::ParamDef& def, float plainValue)
{
    if (! def.choices.empty())
    {
        const int last = static_cast<int> (def.choices.size()) - 1;
        return utf8 (def.choices[static_cast<std::size_t> (std::clamp (whole (plainValue), 0, last))]);
    }

    return numberText (def, plainValue);
}

float parseValue (const params::ParamDef& def, const juce::String& text)
{
    const auto trimmed = text.trim().replace (minusSign, "-");
    const auto lower = trimmed.toLowerCase();

    if (def.holdAtMax && lower == "hold")
        return def.maxValue;

    // Every character that cannot be part of a number is dropped, wherever it
    // stands: "1e3" reads as 13, and "-6.0 dB" as -6.
    const auto number = static_cast<float> (trimmed.retainCharacters ("0123456789.-+").getDoubleValue());
    return valueInUnit (def, number, trimmed, lower);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addGroup = [&layout] (const std::string& lockGroup, const juce::String& groupId, const juce::String& groupName)
    {
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (groupId, groupName, " | ");

        for (const auto& def : params::all())
            if (def.lockGroup == lockGroup)
                group->addChild (makeParameter (def));

        layout.add (std::move (group));
    };

    for (const auto& lockGroup : params::lockGroups())
        addGroup (lockGroup.id, utf8 (lockGroup.id), utf8 (lockGroup.label));

    addGroup ({}, "global", "Global");
    return layout;
}

} // namespace quorvane
