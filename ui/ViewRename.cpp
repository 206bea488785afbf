#include "ui/QuorvaneView.h"

#include "plugin/InterfaceTree.h"
#include "ui/FontCoverage.h"

#include <cmath>

// The one widget the view keeps: the text field that renames a macro.
//
// The field reports Return, Escape and the loss of focus through messages it
// posts to itself, so its callbacks run long after the press that caused them.
// Hence: starting a rename settles an open field at once; a field is never
// deleted inside its own callback (the callback's captures would go with it);
// and a deferred deletion removes only the field it was posted for.
namespace quorvane::ui
{

namespace
{

// Where the macros module stands in the embedded layout, used when the layout
// read has no third page or no "macros" module on it.
constexpr float fallbackMacrosX = 908.0f;
constexpr float fallbackPageTop = 290.0f;

juce::String macroProperty (int macroIndex)
{
    return "macroName" + juce::String (macroIndex + 1);
}

juce::String defaultMacroName (int macroIndex)
{
    return "Macro " + juce::String (macroIndex + 1);
}

} // namespace

juce::String QuorvaneView::shownMacroName (int macroIndex) const
{
    const auto stored = processor.interfaceState.getProperty (macroProperty (macroIndex)).toString();
    const auto drawable = drawableText (fontFor ("label"), stored);
    return drawable.trim().isEmpty() ? defaultMacroName (macroIndex) : drawable;
}

juce::Rectangle<int> QuorvaneView::renameBounds (int macroIndex) const
{
    float moduleX = fallbackMacrosX, pageTop = fallbackPageTop;
    if (pages.size() > 2)
    {
        const auto& macrosPage = pages[2];
        for (const auto& module : macrosPage.modules)
        {
            if (module.id == "macros")
            {
                moduleX = module.x;
                pageTop = macrosPage.top;
                break;
            }
        }
    }

    const auto column = static_cast<float> (macroIndex % 2), row = static_cast<float> (macroIndex / 2);
    return { juce::roundToInt (moduleX + 12.0f + column * 80.0f), juce::roundToInt (pageTop + 97.0f + row * 92.0f), 72, 16 };
}

void QuorvaneView::startRename (int macroIndex)
{
    if (macroIndex < 0 || macroIndex > 3)
        return;

    // A field still open would report its loss of focus only later, against
    // whichever macro is being renamed by then: settle it now.
    if (renameEditor != nullptr)
    {
        commitRenameText();
        renameEditor.reset();
    }

    renameIndex = macroIndex;
    renameEditor = std::make_unique<juce::TextEditor>();
    auto& field = *renameEditor;
    field.setFont (Theme::get().font ("label"));
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, c ("field"));
    field.setColour (juce::TextEditor::textColourId, c ("text"));
    field.setColour (juce::TextEditor::outlineColourId, c ("line-strong"));
    field.setColour (juce::TextEditor::focusedOutlineColourId, c ("text"));
    // Only what the font draws gets in: a name typed or pasted never draws a box.
    field.setInputFilter (new DrawableTextFilter(), true);
    field.setText (shownMacroName (macroIndex), false);
    field.selectAll();
    field.setBounds (renameBounds (macroIndex));

    const int serial = ++renameSerial;
    field.onReturnKey = [this, serial] { endRename (serial, true); };
    field.onFocusLost = [this, serial] { endRename (serial, true); };
    field.onEscapeKey = [this, serial] { endRename (serial, false); };

    addAndMakeVisible (field);
    field.grabKeyboardFocus();
}

void QuorvaneView::commitRenameText()
{
    if (renameIndex < 0 || renameEditor == nullptr)
        return;

    auto name = typedMacroName (renameEditor->getText());
    if (name.isEmpty())
        name = defaultMacroName (renameIndex);
    processor.interfaceState.setProperty (macroProperty (renameIndex), name, nullptr);
}

void QuorvaneView::endRename (int serial, bool keep)
{
    // Fields are told apart by their serial number, not their address: a new
    // field may be allocated where a deleted one was.
    if (renameEditor == nullptr || serial != renameSerial)
        return;

    if (keep)
        commitRenameText();
    renameIndex = -1;
    renameEditor->setVisible (false);

    juce::MessageManager::callAsync ([safeView = juce::Component::SafePointer<QuorvaneView> (this), serial] {
        if (safeView == nullptr || safeView->renameEditor == nullptr || safeView->renameSerial != serial)
            return;
        safeView->renameEditor.reset();
        safeView->grabKeyboardFocus();
        safeView->repaintWhole();
    });
    repaintWhole();
}

} // namespace quorvane::ui
