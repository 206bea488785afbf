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
    // Off the desktop first: ending a modal state brings the modal windows left to the front, and
    // the one that is gone must not be among them.
    window.removeFromDesktop();
    juce::Component::SafePointer<juce::Component> stillThere (&window);
    endModalStatesWithin (window);
    if (stillThere != nullptr)
        window.setVisible (false);
}

void DestroyedWindows::endModalStatesWithin (juce::Component& window)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Gathered before any ends, as each end changes the list and may delete what it ends.
    juce::Array<juce::Component::SafePointer<juce::Component>> within;
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* component = modal.getModalComponent (i); component == &window || window.isParentOf (component))
            within.add (component);
    for (auto& component : within)
        if (component != nullptr)
            component->exitModalState (0);
}

} // namespace quorvane
