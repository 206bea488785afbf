#include "ui/QuorvaneView.h"

// Stand-ins for the guess panel, header and popover painters until their
// branch is merged; this file goes then.
namespace quorvane::ui
{

void QuorvaneView::paintHeader (juce::Graphics&) {}
void QuorvaneView::paintGuessPanel (juce::Graphics&) {}
void QuorvaneView::paintSettings (juce::Graphics&) {}
void QuorvaneView::paintPreviewSettings (juce::Graphics&) {}

std::vector<int> QuorvaneView::shownEntries() const
{
    std::vector<int> shown;
    const auto& history = controller.engine.history;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i].shown)
            shown.push_back (static_cast<int> (i));
    return shown;
}

int QuorvaneView::displayNumber (int historyIndex) const
{
    const auto shown = shownEntries();
    const auto found = std::find (shown.begin(), shown.end(), historyIndex);
    return found == shown.end() ? 0 : static_cast<int> (found - shown.begin()) + 1;
}

int QuorvaneView::historyItemCount() const
{
    return static_cast<int> (shownEntries().size()) + (controller.line || controller.gallery ? 1 : 0);
}

} // namespace quorvane::ui
