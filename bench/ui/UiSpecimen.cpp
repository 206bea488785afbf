// ui_specimen <out.png> [scale]
//   Draws the theme's type styles, the temperature colours and the header
//   artwork on the ground colour, at a window scale (default 2), into a PNG.
// ui_specimen --sheet <out.png>
//   Draws the embedded icon sheet at its own size.

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

using namespace quorvane::ui;

// The rows appear in this order, and each name is both the key for the font lookup and the label
// printed at the left of its row.
constexpr const char* styleNames[] = { "label", "menu", "note", "tooltip", "button", "button-small", "tab", "title",
                                       "heading", "rating", "sure", "guess", "session", "session-meta", "value",
                                       "index" };

// Works in unscaled units, as the caller's transform does the enlarging; scale serves only to pick
// the sample fonts.
void drawStyles (juce::Graphics& g, float scale)
{
    const auto& theme = Theme::get();
    float y = 70.0f;
    for (const auto* name : styleNames)
    {
        const auto font = theme.fontFor (name, scale);
        text (g, theme.font ("index"), 16, y, name, c ("muted"), Align::left);
        text (g, font, 110, y, "Quorvane Filters + envelopes 0123 -12.5 dB", c ("text"), Align::left);
        text (g, font, 600, y, font.getTypefaceName(), c ("accent"), Align::left);
        // A row takes the font's height plus 6 units, but at least 18: a font 20 high moves y by
        // 26, one 10 high by 18.
        y += std::max (18.0f, font.getHeight() + 6.0f);
    }

    // Left edges fall at 16, 106, 196 and 286, so the last chip ends at 370, clear of the squeezed
    // line at 400.
    for (int band = 0; band < 4; ++band)
    {
        const juce::Rectangle<float> chip (16.0f + 90.0f * (float) band, y, 84.0f, 24.0f);
        g.setColour (theme.temperatureGround[(size_t) band]);
        g.fillRect (chip);
        text (g, theme.font ("rating"), chip.getCentreX(), chip.getBottom() - 8, "Band " + juce::String (band),
              theme.temperatureText[(size_t) band], Align::centre);
    }
    text (g, theme.font ("label"), 400, y + 16, "Squeezed to 120 units: Filters + envelopes", c ("text"),
          Align::left, 120.0f);
}

// Returns null when the asset's text is not valid XML or yields no drawable; both callers then
// leave the artwork out and still return an image.
std::unique_ptr<juce::Drawable> drawableOf (const juce::String& fileName)
{
    const auto xml = juce::XmlDocument::parse (Theme::assetText (fileName));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

// The pixel size and the transform share the scale: at 2 the image is 1520 x 940 while the drawing
// still counts in 760 x 470 units.
juce::Image specimen (float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (760 * scale), juce::roundToInt (470 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (c ("ground"));
    if (const auto header = drawableOf ("header-lockup.svg"))
        header->draw (g, 1.0f);
    drawStyles (g, scale);
    return image;
}

// No ground is filled, so whatever the sheet leaves unpainted stays transparent.
juce::Image sheet()
{
    juce::Image image (juce::Image::ARGB, 984, 520, true);
    juce::Graphics g (image);
    if (const auto drawable = drawableOf ("sheet.svg"))
        drawable->draw (g, 1.0f);
    return image;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: ui_specimen <out.png> [scale]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const bool sheetOnly = juce::String (argv[1]) == "--sheet";
    if (sheetOnly && argc < 3)
        return 2;
    const char* path = sheetOnly ? argv[2] : argv[1];
    const auto image = sheetOnly ? sheet() : specimen (argc > 2 ? juce::String (argv[2]).getFloatValue() : 2.0f);

    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    // A JUCE file stream appends to an existing file, so an old image must go first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
