/*
 * Parses the embedded token JSON into name-keyed maps of colours, dimensions, durations, easings
 * and type styles, then answers the painters' lookups from them. The constructor does the parsing
 * and font loading up front; the lookups are const and give a fallback for an unknown name instead
 * of failing. Type sizes are kept in em units and become JUCE heights only when a font is made.
 * The free functions at the end measure and draw text, with text() relying on textWidth() for both
 * squeezing and alignment.
 */
#include "ui/Theme.h"

#include "ui/FontMetrics.h"

#include <cmath>

namespace quorvane::ui
{
namespace
{

const juce::Colour missingColour { 0xFFFF00FFu };

// The font file each type style is set in, chosen by the style's name only.
juce::String fontFileFor (const juce::String& style)
{
    if (style == "value" || style == "index")
        return "DepartureMono-Regular.otf";
    if (style == "title")
        return "Anybody-Title-850-w125.ttf";
    // Names are compared whole, so "session" does not catch "session-meta" below and the order of
    // these tests is free.
    if (style == "heading" || style == "session")
        return "Anybody-Heading-800-w120.ttf";
    if (style == "rating")
        return "Anybody-Rating-800-w110.ttf";
    if (style == "sure")
        return "Anybody-Sure-900-w125.ttf";
    if (style == "guess")
        return "Anybody-Guess-900-w130.ttf";
    if (style == "session-meta")
        return "Anybody-Body-400-w100.ttf";
    if (style == "button" || style == "button-small" || style == "tab" || style == "tooltip")
        return "Anybody-Button-600-w120.ttf";
    // "label" itself and every name not tested above end here, so a new token style is set in the
    // label face until it gets its own test.
    return "Anybody-Label-500-w100.ttf";
}

// One typeface per embedded font file, made from its bytes, with the factor
// that turns an em size into JUCE's height. A file that is missing or is no
// font gives no typeface.
struct LoadedFace
{
    juce::Typeface::Ptr typeface;
    float heightPerEm = 1.0f;
    float figureHeightPerEm = 0.0f;
};

LoadedFace loadFace (const juce::String& fileName)
{
    const auto bytes = Theme::asset (fileName);
    const auto metrics = readEmMetrics (bytes.getData(), bytes.getSize());
    if (! metrics)
        return {};

    LoadedFace face;
    face.typeface = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    // With ascender 950, descender -250 and 1000 units per em this is 1200 / 1000 = 1.2: the
    // descender is negative, so subtracting it adds its depth.
    face.heightPerEm = (float) (metrics->ascender - metrics->descender) / (float) metrics->unitsPerEm;
    // Outlines come in units of JUCE's height (ascent minus descent).
    juce::Path zero;
    // A zero 0.6 of the JUCE height tall, at 1.2 heights per em, is 0.72 em. Without an outline
    // the field stays 0, which fontFor reads as unknown.
    if (face.typeface != nullptr && face.typeface->getOutlineForGlyph ('0', zero))
        face.figureHeightPerEm = zero.getBounds().getHeight() * face.heightPerEm;
    return face;
}

// A missing group arrives as a void value with no dynamic object, so visit is not called and the
// constructor needs no check per group.
template <typename Visit>
void forEachProperty (const juce::var& object, Visit&& visit)
{
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            visit (property.name.toString(), property.value);
}

// Elements of an array that has at least `count` of them; null otherwise.
const juce::Array<juce::var>* arrayOfAtLeast (const juce::var& value, int count)
{
    auto* array = value.getArray();
    return array != nullptr && array->size() >= count ? array : nullptr;
}

float number (const juce::var& value) { return (float) (double) value; }

double bezier (double p1, double p2, double s)
{
    // The curve's ends are fixed at 0 and 1, so only the two inner control values are passed. For
    // p1 = 0, p2 = 1, s = 0.5 the terms are 0 + 0.375 + 0.125 = 0.5.
    const auto r = 1.0 - s;
    return 3.0 * p1 * s * r * r + 3.0 * p2 * s * s * r + s * s * s;
}

} // namespace

const Theme& Theme::get()
{
    static const Theme theme (assetText ("tokens.cpp.json"));
    return theme;
}

Theme::Theme (const juce::String& tokenJson)
{
    // Malformed text parses to a void value; every group below then counts as missing.
    const auto tokens = juce::JSON::parse (tokenJson);

    forEachProperty (tokens["color"], [this] (const juce::String& name, const juce::var& value)
                     { colours[name] = parseColour (value.toString()); });
    forEachProperty (tokens["dimension"], [this] (const juce::String& name, const juce::var& value)
                     { dimensions[name] = number (value); });

    const auto& motion = tokens["motion"];
    forEachProperty (motion["ms"], [this] (const juce::String& name, const juce::var& value)
                     { durations[name] = number (value); });
    forEachProperty (motion["ease"], [this] (const juce::String& name, const juce::var& value)
                     {
                         // A list with fewer than four numbers is not stored, so ease() treats
                         // that name as unknown and runs linearly.
                         if (auto* points = arrayOfAtLeast (value, 4))
                             easings[name] = { number (points->getReference (0)), number (points->getReference (1)),
                                               number (points->getReference (2)), number (points->getReference (3)) };
                     });

    std::map<juce::String, LoadedFace> faces;
    forEachProperty (tokens["type"], [this, &faces] (const juce::String& name, const juce::var& value)
                     {
                         const auto file = fontFileFor (name);
                         // Several styles share one file, so each file is loaded once. A failed
                         // load is kept too, as a face without a typeface, and is not tried again.
                         auto face = faces.find (file);
                         if (face == faces.end())
                             face = faces.emplace (file, loadFace (file)).first;

                         Style style;
                         style.typeface = face->second.typeface;
                         style.heightPerEm = face->second.heightPerEm;
                         style.figureHeightPerEm = face->second.figureHeightPerEm;
                         style.size = value.hasProperty ("size") ? number (value["size"]) : 0.0f;
                         style.pixelGrid = value.hasProperty ("pixelGrid");
                         styles[name] = style;
                     });

    const auto& temperature = tokens["temperature"];
    // All or nothing: a list of two thresholds leaves all three defaults in place.
    if (auto* thresholds = arrayOfAtLeast (temperature["thresholds"], 3))
        for (int i = 0; i < 3; ++i)
            temperatureThresholds[(size_t) i] = number (thresholds->getReference (i));

    // Three thresholds part the range into four bands, hence four colours per list. A shorter list
    // leaves its bands at JUCE's default colour, transparent black.
    const auto readBands = [&temperature] (const char* key, std::array<juce::Colour, 4>& bands)
    {
        if (auto* colours = arrayOfAtLeast (temperature[key], 4))
            for (int band = 0; band < 4; ++band)
                bands[(size_t) band] = parseColour (colours->getReference (band).toString());
    };
    readBands ("ground", temperatureGround);
    readBands ("text", temperatureText);
    readBands ("hover", temperatureHover);
}

// "#FF8000" becomes "FF8000FF", read as 0xFF8000FF. Shifting left by 24 leaves the alpha on top,
// shifting right by 8 leaves 0x00FF8000, and together they give 0xFFFF8000.
juce::Colour Theme::parseColour (const juce::String& text)
{
    auto digits = text.trim();
    while (digits.startsWithChar ('#'))
        digits = digits.substring (1);
    if (digits.length() == 6)
        digits += "FF";

    // Unsigned, so with more than eight hex digits the earliest shift out and the last eight
    // remain.
    juce::uint32 value = 0;
    for (auto character : digits)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (character);
        if (digit >= 0)
            value = (value << 4) + (juce::uint32) digit;
    }
    // RRGGBBAA to JUCE's ARGB.
    return juce::Colour ((value << 24) | (value >> 8));
}

juce::Colour Theme::colour (const juce::String& name) const
{
    const auto found = colours.find (name);
    return found != colours.end() ? found->second : missingColour;
}

float Theme::dimension (const juce::String& name, float fallback) const
{
    const auto found = dimensions.find (name);
    return found != dimensions.end() ? found->second : fallback;
}

float Theme::duration (const juce::String& name) const
{
    const auto found = durations.find (name);
    return found != durations.end() ? found->second : 0.0f;
}

float Theme::ease (const juce::String& name, float t) const
{
    // Must come first: NaN fails every comparison, so the clamp below would hand it back
    // unchanged.
    if (std::isnan (t))
        return 0.0f;
    const auto found = easings.find (name);
    if (found == easings.end() || ! (t > 0.0f && t < 1.0f))
        return juce::jlimit (0.0f, 1.0f, t);

    const auto [x1, y1, x2, y2] = found->second;
    // x(s) rises monotonically for control points with x in [0, 1], so
    // bisection finds the curve parameter whose x is t.
    double lo = 0.0, hi = 1.0, mid = 0.5;
    // Thirty halvings narrow the interval to about 1e-9, finer than a float t can resolve. With x1
    // = 0, x2 = 1 and t = 0.25, x(0.5) = 0.5 is too far, so hi drops to 0.5; x(0.25) is about
    // 0.156, so lo rises to 0.25.
    for (int step = 0; step < 30; ++step)
    {
        mid = 0.5 * (lo + hi);
        if (bezier (x1, x2, mid) < t)
            lo = mid;
        else
            hi = mid;
    }
    return (float) bezier (y1, y2, mid);
}

juce::Font Theme::font (const juce::String& styleName) const
{
    const auto found = styles.find (styleName);
    if (found == styles.end() || found->second.typeface == nullptr)
        return juce::Font (11.0f);

    const auto& style = found->second;
    return juce::Font (style.typeface).withHeight (style.size * style.heightPerEm);
}

juce::Font Theme::fontFor (const juce::String& styleName, float windowScale) const
{
    const auto found = styles.find (styleName);
    // Measured to the nearest whole number: 1.25 is 0.25 away and off the grid, 2.005 is within
    // the tolerance.
    const bool offGrid = std::abs (windowScale - std::round (windowScale)) > 0.01f;
    if (found == styles.end() || ! found->second.pixelGrid || ! offGrid)
        return font (styleName);

    const auto standIn = styles.find ("label");
    // font() finds the same gap and returns its default font.
    if (standIn == styles.end() || standIn->second.typeface == nullptr)
        return font ("label");

    const auto& pixel = found->second;
    const auto& label = standIn->second;
    // Both heights must be known, which also keeps the division from having a zero divisor. A
    // pixel size of 12 with figures 0.6 em tall gives 7.2; a label face with 0.8 em figures then
    // needs 7.2 / 0.8 = 9. Otherwise the label's own size is used.
    const bool figuresKnown = pixel.figureHeightPerEm > 0.0f && label.figureHeightPerEm > 0.0f;
    const float emSize = figuresKnown ? pixel.size * pixel.figureHeightPerEm / label.figureHeightPerEm : label.size;
    return juce::Font (label.typeface).withHeight (emSize * label.heightPerEm);
}

int Theme::temperatureBand (float confidence) const
{
    // With the default thresholds 0.6 passes 0.25 and 0.5 but not 0.75, giving band 2. The result
    // can index the four-colour band arrays directly.
    int band = 0;
    for (auto threshold : temperatureThresholds)
        if (confidence >= threshold)
            ++band;
    return band;
}

juce::Colour c (const char* name)
{
    return Theme::get().colour (name != nullptr ? juce::String::fromUTF8 (name) : juce::String());
}

float textWidth (const juce::Font& font, const juce::String& s)
{
    juce::GlyphArrangement line;
    line.addLineOfText (font, s, 0.0f, 0.0f);
    // -1 takes in the glyphs to the end of the line, and true counts whitespace, so trailing
    // spaces widen the result.
    return line.getBoundingBox (0, -1, true).getWidth();
}

void text (juce::Graphics& g, const juce::Font& font, float x, float y, const juce::String& s,
           juce::Colour colour, Align align, float maxWidth)
{
    if (s.isEmpty())
        return;

    auto drawn = font;
    auto width = textWidth (drawn, s);
    if (maxWidth > 0.0f && width > maxWidth)
    {
        // Multiplies the scale the font already has. A text 100 wide with room for 80 is scaled by
        // 0.8; with room for 50 it stops at 0.7. It is measured again because the alignment below
        // needs the width as drawn.
        drawn = drawn.withHorizontalScale (drawn.getHorizontalScale() * std::max (maxWidth / width, 0.7f));
        width = textWidth (drawn, s);
    }

    if (align == Align::centre)
        x -= width / 2.0f;
    else if (align == Align::right)
        x -= width;

    juce::GlyphArrangement line;
    line.addCurtailedLineOfText (drawn, s, x, y, 1.0e10f, false);
    // The colour stays set on g after the call.
    g.setColour (colour);
    line.draw (g);
}

} // namespace quorvane::ui
