/*
 * Lets tests run JUCE's desktop code without a window system and see which calls it makes on a
 * native window that is gone. Putting the component on the desktop makes JUCE ask it for a peer,
 * and both hold one shared state: the test marks the window destroyed through the component, and
 * the peer reads that mark and keeps the counts. Peer calls that would change a real window pass
 * through one counting function, while plain queries are answered from memory and not counted.
 */
#include "FakeDesktopWindow.h"

#include <utility>

namespace quorvane
{

namespace
{
    class FakePeer : public juce::ComponentPeer
    {
    public:
        FakePeer (juce::Component& component, int styleFlags, juce::pointer_sized_uint handle,
                  std::shared_ptr<FakeDesktopWindow::PeerState> peerState)
            : juce::ComponentPeer (component, styleFlags), nativeHandle (handle), state (std::move (peerState))
        {
        }

        // The number is only carried as a pointer value: it can be compared or cast back, never
        // dereferenced.
        void* getNativeHandle() const override { return reinterpret_cast<void*> (nativeHandle); }
        void setVisible (bool) override { reachWindowSystem(); }
        void setTitle (const juce::String&) override { reachWindowSystem(); }
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override
        {
            reachWindowSystem();
            bounds = newBounds;
        }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> relative) override { return relative + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> screen) override { return screen - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override { reachWindowSystem(); }
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override { reachWindowSystem(); }
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override { reachWindowSystem(); }
        // The position is relative to the window, so its place on the screen is dropped: at 200 by
        // 100, (199, 99) is inside and (200, 100) is not.
        bool contains (juce::Point<int> localPos, bool) const override { return bounds.withZeroOrigin().contains (localPos); }
        juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override
        {
            // On false, JUCE would take the window off the desktop and create a new peer.
            reachWindowSystem();
            return true;
        }
        void toFront (bool takeKeyboardFocus) override
        {
            reachWindowSystem();
            ++state->broughtToFront;
            // Taking the focus counts as a further call: on a destroyed window, toFront (true)
            // adds two to callsAfterDestroyed but one to broughtToFront.
            if (takeKeyboardFocus)
                grabFocus();
        }
        void toBehind (juce::ComponentPeer*) override { reachWindowSystem(); }
        bool isFocused() const override { return state->focused; }
        void grabFocus() override
        {
            reachWindowSystem();
            // Set at once, because JUCE checks isFocused() right after this call before it gives a
            // component the keyboard focus.
            state->focused = true;
        }
        void repaint (const juce::Rectangle<int>&) override { reachWindowSystem(); }
        void performAnyPendingRepaintsNow() override { reachWindowSystem(); }
        void setAlpha (float) override { reachWindowSystem(); }
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override { reachWindowSystem(); }

    private:
        void reachWindowSystem()
        {
            if (state->destroyed)
                ++state->callsAfterDestroyed;
        }

        const juce::pointer_sized_uint nativeHandle;
        std::shared_ptr<FakeDesktopWindow::PeerState> state;
        juce::Rectangle<int> bounds;
    };
}

FakeDesktopWindow::FakeDesktopWindow (juce::pointer_sized_uint handle, int styleFlags) : nativeHandle (handle)
{
    setSize (200, 100);
    // In the constructor's body, the desktop asks this class for its peer.
    addToDesktop (styleFlags);
    // Components start invisible, and JUCE gives the keyboard focus only to one that is showing.
    setVisible (true);
}

FakeDesktopWindow::~FakeDesktopWindow()
{
    // Before the members go, as the component's own destructor would reach the peer after.
    removeFromDesktop();
}

juce::ComponentPeer* FakeDesktopWindow::createNewPeer (int styleFlags, void*)
{
    // JUCE owns the returned peer. One created later gets the same number and state, so the counts
    // carry on.
    return new FakePeer (*this, styleFlags, nativeHandle, peerState);
}

} // namespace quorvane
