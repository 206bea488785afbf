#pragma once

#include "plugin/EditorView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quorvane
{

class QuorvaneProcessor;

// The window content: the processor's one view, shown at the scale stored in
// the interface tree under "scale". The editor keeps the design canvas's
// aspect ratio; its width decides the scale, and every size change stores it.
class QuorvaneEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int minWidth = 825;
    static constexpr int minHeight = 525;
    static constexpr int maxWidth = 2200;
    static constexpr int maxHeight = 1400;
    static constexpr float minScale = 0.75f;
    static constexpr float maxScale = 2.0f;
    static constexpr double defaultScale = 1.0;

    explicit QuorvaneEditor (QuorvaneProcessor& processor);
    ~QuorvaneEditor() override;

    void resized() override;

    // The view covers the editor but for a last row or column it may cover
    // only in part at scales that do not divide the canvas evenly; the editor
    // grounds that edge and is opaque, so that the window never paints its
    // own ground under the view, which is scaled and so not seen as opaque.
    void paint (juce::Graphics& g) override;

    EditorView& getView() noexcept { return *view; }

    // The scale an editor opens at for a stored "scale" value: 1 when it is
    // missing or not a finite number, else clamped to 0.75..2.
    static float initialScale (const juce::var& storedScale);

private:
    void setScale (float newScale);

    QuorvaneProcessor& processorRef;
    std::unique_ptr<EditorView> view;
};

} // namespace quorvane
