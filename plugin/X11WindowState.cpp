// The X headers are needed here only; they define names (None, Time, Status) that clash with the
// rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/X11WindowState.h"

#include <algorithm>

namespace quorvane
{

bool windowManagerHoldsSize (const juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return false;

    // Named by the window manager that sets them; where none has, no window is held.
    using Atoms = juce::XWindowSystemUtilities::Atoms;
    auto* display = system->getDisplay();
    const Atom state = Atoms::getIfExists (display, "_NET_WM_STATE");
    if (state == None)
        return false;
    const Atom horizontal = Atoms::getIfExists (display, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const Atom vertical = Atoms::getIfExists (display, "_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom fullScreen = Atoms::getIfExists (display, "_NET_WM_STATE_FULLSCREEN");

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const juce::XWindowSystemUtilities::GetXProperty property (display, reinterpret_cast<::Window> (peer->getNativeHandle()),
                                                               state, 0, 64, false, XA_ATOM);
    if (! property.success || property.actualType != XA_ATOM || property.actualFormat != 32)
        return false;

    // Format 32 comes as longs, whatever their size.
    const auto* first = juce::unalignedPointerCast<const long*> (property.data);
    const auto* last = first + property.numItems;
    const auto has = [first, last] (Atom atom) {
        return atom != None && std::find (first, last, static_cast<long> (atom)) != last;
    };
    return has (fullScreen) || (has (horizontal) && has (vertical));
}

} // namespace quorvane
