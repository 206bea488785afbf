// The X headers are needed here only, for JUCE's display; they define names (None, Time, Status)
// that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11DisplayOpened.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace quorvane
{

juce::String missingDisplayReason()
{
    const juce::String needed = "Quorvane needs an X display to show its window";
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return needed + ", and DISPLAY is not set";
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return needed + ", and could not open the display \"" + juce::String::fromUTF8 (name) + "\"";
    return {};
}

} // namespace quorvane
