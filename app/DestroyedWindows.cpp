#include "app/DestroyedWindows.h"

#include <utility>

namespace quorvane
{

DestroyedWindows::DestroyedWindows (juce::Component& window, std::function<void()> whenMainWindowDestroyed)
    : mainWindow (window), mainWindowDestroyed (std::move (whenMainWindowDestroyed))
{
}

bool DestroyedWindows::windowDestroyed (juce::pointer_sized_uint handle)
{
    auto* window = componentShownIn (handle);
    if (window == nullptr)
        return false;
    if (window == &mainWindow)
        mainWindowDestroyed();
    else
        cancel (*window);
    return true;
}

juce::Component* DestroyedWindows::componentShownIn (juce::pointer_sized_uint handle)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        if (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) == handle)
            return &peer->getComponent();
    }
    return nullptr;
}

void DestroyedWindows::cancel (juce::Component& window)
{
    // Off the desktop first, its peer with it, so that nothing done below (a repaint, the focus moved)
    // can reach the window that is gone.
    window.removeFromDesktop();
    juce::Component::SafePointer<juce::Component> stillThere (&window);
    // As a chooser's or a box's own cancel does, which also gives the one beneath the focus back.
    window.exitModalState (0);
    // Hidden, it gives the keyboard focus away, and JUCE ends the modal state of anything inside it
    // with 0, as it does for every modal component that stops showing.
    if (stillThere != nullptr)
        window.setVisible (false);
}

} // namespace quorvane
