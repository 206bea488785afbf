#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quorvane::ui
{

// One module panel of an engine page.
struct ModuleSpec
{
    juce::String id;
    juce::String title;
    juce::String onParam;         // on/off parameter id; empty when the module has no switch
    juce::StringArray lockGroups; // lock groups its lock and relevance marks stand for
    float x = 0.0f;               // canvas x of the panel's left edge
    float width = 0.0f;
    bool tabs = false;            // shows the envelope tabs (Amp, Mod, Pitch)
};

// One control of an engine page, placed for the window with and without the
// on-screen keyboard. Coordinates are design-canvas units (1100 x 700).
struct ControlSpec
{
    juce::String kind;    // "knob", "menu", "display", "stepper", "segmented", "section", "note", "toggle"
    juce::String module;  // id of the owning ModuleSpec
    juce::String id;      // parameter id; empty for displays, notes and placeholders
    juce::String display; // display name: kind, optionally a blank and a suffix ("filter 1")
    juce::String route;   // sections: id of the routing choice shown in the header
    juce::String size;    // knobs: "S", "M" or "L"
    juce::String label;   // knob caption
    juce::Rectangle<float> rect;     // keyboard shown
    juce::Rectangle<float> rectNoKb; // keyboard hidden
    juce::Point<float> centre;       // knob centre, keyboard shown; (0, 0) when none
    juce::Point<float> centreNoKb;
    float radius = 15.0f;
    juce::String showKey;   // empty (always), "envelopeTab" or a parameter id
    juce::String showValue; // tab name, or the parameter's value text, that shows the control
};

struct PageSpec
{
    juce::String name;
    std::vector<ModuleSpec> modules;
    std::vector<ControlSpec> controls; // file order, all modules mixed
    float top = 290.0f;                // canvas y of the module panels' top edge
    float heightKb = 326.0f;           // panel height, keyboard shown
    float heightNoKb = 402.0f;         // panel height, keyboard hidden
};

// Reads the "pages" section of a layout document. The document comes from
// outside the code, so every array is checked before it is indexed:
// - text that is not JSON, or has no "pages" array, gives no pages;
// - a page without both control lists is dropped whole;
// - a module that is not an object is dropped;
// - a control whose "rect" is not an array of four is dropped (it has no
//   place), and so is one outside the envelope module that asks for an
//   envelope tab other than "Amp";
// - a "centre" that is not an array of two reads as (0, 0); a keyboard-hidden
//   twin without a usable "rect" leaves the keyboard placement in force.
// Missing members read as 0, empty text, radius 15.
std::vector<PageSpec> readLayout (const juce::String& jsonText);

// The pages of the embedded "spec.json".
std::vector<PageSpec> loadEmbeddedLayout();

} // namespace quorvane::ui
