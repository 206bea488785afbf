#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>

namespace quorvane::ui
{

// Horizontal alignment of a text at its x position.
enum class Align
{
    left = 0,
    centre = 1,
    right = 2
};

// The design-token store: every colour, type style, easing curve and the few
// dimensions and durations the painters look up by name. Built once from the
// embedded "tokens.cpp.json"; read-only afterwards and used on the message
// thread only.
class Theme
{
public:
    struct Style
    {
        juce::Typeface::Ptr typeface;
        float size = 11.0f;     // em size in canvas units
        bool pixelGrid = false; // a bitmap-like face, sharp only at whole-number scales
        // JUCE 7 on FreeType sizes a font by ascent minus descent, not by its
        // em: a font of height size * heightPerEm has an em of size.
        float heightPerEm = 1.0f;
        // The height of the figure 0 per em, 0 when the face has none: what
        // sizes a stand-in face so that numbers keep their height.
        float figureHeightPerEm = 0.0f;
    };

    // The process's theme, built from the embedded tokens on first use.
    static const Theme& get();

    // Builds a theme from token text. Missing groups leave their maps empty
    // and keep the temperature defaults; fonts come from the embedded files.
    explicit Theme (const juce::String& tokenJson);

    // A copy of the embedded resource whose file name ("spec.json") equals
    // fileName exactly; an empty block when there is none.
    static juce::MemoryBlock asset (const juce::String& fileName);

    // The same resource read as UTF-8 text; empty when there is none.
    static juce::String assetText (const juce::String& fileName);

    // "#RRGGBB" (opaque) or "#RRGGBBAA"; blanks around it and any number of
    // leading '#' are ignored, non-hex characters skipped.
    static juce::Colour parseColour (const juce::String& text);

    // The named colour; opaque magenta (0xFFFF00FF) when the name is missing.
    juce::Colour colour (const juce::String& name) const;

    // The named dimension in canvas units, or fallback when missing.
    float dimension (const juce::String& name, float fallback) const;

    // The named duration in milliseconds, 0 when missing.
    float duration (const juce::String& name) const;

    // The named cubic-Bezier easing at t (0..1), not clamped, so overshooting
    // curves go above 1. An unknown name, or t outside (0, 1), gives t
    // clamped to [0, 1]; NaN gives 0.
    float ease (const juce::String& name, float t) const;

    // The style's font at its em size; JUCE's default font at height 11 for a
    // missing style or one without a typeface.
    juce::Font font (const juce::String& styleName) const;

    // The font a painter uses at a window scale: a pixel-grid style at a scale
    // more than 0.01 away from a whole number would blur, so it falls back to
    // the "label" typeface there, sized so that its figures stand as tall as
    // the pixel font's (at the label's own size they read a size smaller than
    // the same value at a whole-number scale).
    juce::Font fontFor (const juce::String& styleName, float windowScale) const;

    // Temperature band of a confidence: how many thresholds it reaches
    // (confidence >= threshold), 0 cold .. 3 hot; NaN reaches none.
    int temperatureBand (float confidence) const;

    std::map<juce::String, juce::Colour> colours;
    std::map<juce::String, float> dimensions;
    std::map<juce::String, float> durations;
    std::map<juce::String, std::array<float, 4>> easings; // x1, y1, x2, y2
    std::map<juce::String, Style> styles;
    std::array<float, 3> temperatureThresholds { 0.25f, 0.5f, 0.75f };
    std::array<juce::Colour, 4> temperatureGround {};
    std::array<juce::Colour, 4> temperatureText {};
    std::array<juce::Colour, 4> temperatureHover {};
};

// Colour lookup in the process's theme; a null or missing name gives magenta.
juce::Colour c (const char* name);

// Width of s in font: the one text measure used everywhere.
float textWidth (const juce::Font& font, const juce::String& s);

// Draws s with its baseline at y. With maxWidth > 0 a wider text is squeezed
// horizontally, to 70 % of its width at most (it may then still overflow).
void text (juce::Graphics& g, const juce::Font& font, float x, float y, const juce::String& s,
           juce::Colour colour, Align align, float maxWidth = 0.0f);

} // namespace quorvane::ui
