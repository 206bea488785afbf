/*
 * The window held in open is the question's whole state: it is modal from ask until answered,
 * withdrawn or replaced. Its modal callback passes the result to ended only while that same window
 * still exists, so destroying the window is enough to silence it.
 */
#include "app/FailedSaveQuestion.h"

#include "app/SessionQuit.h"

#include <utility>

namespace quorvane
{

namespace
{
    class FailedSaveAlert : public juce::AlertWindow
    {
    public:
        using juce::AlertWindow::AlertWindow;

        void userTriedToCloseWindow() override {}
    };
}

FailedSaveQuestion::FailedSaveQuestion (MakeWindow make, Ended whenEnded)
    : makeWindow (std::move (make)), ended (std::move (whenEnded))
{
}

FailedSaveQuestion::~FailedSaveQuestion() = default;

void FailedSaveQuestion::ask (const juce::String& reason)
{
    // A window already dismissed, its callback still to come, does not count as open and is
    // replaced below.
    if (open != nullptr && open->isCurrentlyModal())
    {
        open->toFront (true);
        return;
    }
    open = makeWindow (reason);
    juce::Component::SafePointer<juce::Component> asking (open.get());
    // The final false stops JUCE from deleting the window on dismissal, as open owns it.
    open->enterModalState (true, juce::ModalCallbackFunction::create ([this, asking] (int result) {
                               if (asking == nullptr)
                                   return;
                               // Cleared first, since ended may ask again at once and this would
                               // then destroy the new window.
                               open = nullptr;
                               ended (result);
                           }),
                           false);
}

void FailedSaveQuestion::withdraw()
{
    open = nullptr;
}

std::unique_ptr<juce::Component> FailedSaveQuestion::makeAlert (const juce::String& message, juce::Component* over)
{
    auto alert = std::make_unique<FailedSaveAlert> (TRANS ("Couldn't save this session"), message,
                                                    juce::MessageBoxIconType::WarningIcon, over);
    alert->addButton (TRANS ("Try again"), SessionQuit::tryAgainAnswer, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton (TRANS ("Quit without saving"), SessionQuit::quitWithoutSavingAnswer);
    // Quitting without saving is never the answer to a stray key.
    alert->setEscapeKeyCancels (false);
    return alert;
}

} // namespace quorvane
