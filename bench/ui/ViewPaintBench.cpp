// The time of one full paint of the view into a software image, per page, at
// window scale 1 and 2 (the editor's smallest common and largest sizes).

#include "plugin/QuorvaneProcessor.h"
#include "ui/QuorvaneView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// The processor is prepared as with an audio device open: the frame shows no notice of missing audio.
struct PreparedProcessor : quorvane::QuorvaneProcessor
{
    PreparedProcessor() { prepareToPlay (48000.0, 512); }
};

struct ViewRig
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PreparedProcessor processor;
    quorvane::ui::QuorvaneView view { processor };
};

ViewRig& rig()
{
    static auto shared = std::make_unique<ViewRig>();
    return *shared;
}

void paintPage (benchmark::State& state)
{
    auto& view = rig().view;
    const int page = static_cast<int> (state.range (0));
    const float scale = static_cast<float> (state.range (1));
    view.page = page;
    view.scale = scale;

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1100 * scale), juce::roundToInt (700 * scale), true,
                       juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g);
        benchmark::DoNotOptimize (image.getPixelData());
    }
    state.SetLabel ("page " + std::to_string (page) + " at scale " + std::to_string (static_cast<int> (scale)));
}

BENCHMARK (paintPage)->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 2 } })->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
