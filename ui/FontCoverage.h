#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::ui
{

// Whether the font draws the character with a glyph of its own. JUCE 7 falls
// back to no other font: a character the font lacks draws as the font's
// missing-glyph box.
bool fontDraws (const juce::Font& font, juce::juce_wchar character);

// The text without the characters the font would draw as a box.
juce::String drawableText (const juce::Font& font, const juce::String& text);

// Keeps what is typed or pasted into a text field to the characters the
// field's font draws.
class DrawableTextFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor& field, const juce::String& newInput) override;
};

} // namespace quorvane::ui
