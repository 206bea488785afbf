#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorvane
{

/** A top-level window on the desktop without a window system: its peer answers for a native window
    of the number given and draws nowhere. The test may say that the window system has destroyed that
    window; every call that would reach the window system through the peer after that is counted. */
class FakeDesktopWindow : public juce::Component
{
public:
    explicit FakeDesktopWindow (juce::pointer_sized_uint handle, int styleFlags = 0);
    ~FakeDesktopWindow() override;

    juce::pointer_sized_uint handle() const noexcept { return nativeHandle; }

    /** The window system destroyed the native window, and nobody has told the component. */
    void destroyNativeWindow() { peerState->destroyed = true; }
    /** Calls that reached the peer after its native window was destroyed. */
    int callsOnDestroyedWindow() const noexcept { return peerState->callsAfterDestroyed; }
    /** Times the peer was brought to the front. */
    int timesBroughtToFront() const noexcept { return peerState->broughtToFront; }

    struct PeerState
    {
        bool destroyed = false;
        bool focused = false;
        int callsAfterDestroyed = 0;
        int broughtToFront = 0;
    };

private:
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;

    const juce::pointer_sized_uint nativeHandle;
    // Shared with the peer, which the component may delete first.
    std::shared_ptr<PeerState> peerState = std::make_shared<PeerState>();
};

} // namespace quorvane
