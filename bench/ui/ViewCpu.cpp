// ui_view_cpu [--seconds S] [--mode idle|glide|animate] [--scale S]
//   Shows the processor's editor with the real view in a desktop window (run
//   it on an X display, e.g. Xvfb) and measures, over S seconds of the view's
//   60 Hz life, the CPU time of the message thread, which runs the view's
//   tick, its painting and the controller's glides. In "glide" mode a new
//   16-parameter glide starts as soon as the last one has ended.
//   In "animate" mode the meters move and the guess panel animates: a new
//   guess is asked for whenever the last one has arrived (the "Guessing" dots,
//   the history growing, the temperature and the new sound's glides).
//   Prints one line of JSON with the share of one core.
//
//   No audio device is opened: the audio thread's cost is the engine's, not
//   the view's.

#include "params/Catalogue.h"
#include "plugin/QuorvaneEditor.h"
#include "plugin/QuorvaneProcessor.h"
#include "ui/QuorvaneView.h"
#include "ui/WindowManagerProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <random>

namespace
{

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}

// The first 16 continuous parameters of the search, moved to random places.
class GlideDriver : private juce::Timer
{
public:
    explicit GlideDriver (quorvane::GuessController& controllerToDrive) : controller (controllerToDrive)
    {
        for (int index : controller.searchedParams)
        {
            const auto& def = quorvane::params::all()[static_cast<std::size_t> (index)];
            if (def.kind == quorvane::params::Kind::Continuous && moved.size() < 16)
                moved.push_back (index);
        }
        startTimerHz (60);
    }

    std::size_t count() const { return moved.size(); }

private:
    // A new glide as soon as the last one has ended, so that one always runs.
    void timerCallback() override
    {
        if (! controller.glides.empty())
            return;
        auto patch = controller.currentParameters();
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int index : moved)
        {
            const auto& def = quorvane::params::all()[static_cast<std::size_t> (index)];
            patch[static_cast<std::size_t> (index)] = quorvane::params::fromNormalised (def, unit (random));
        }
        controller.applyPatch (patch, true);
    }

    quorvane::GuessController& controller;
    std::vector<int> moved;
    std::mt19937 random { 7 };
};

// Meters that never settle, fed as the audio thread feeds them (from its own
// thread, a block every 5 ms, not in step with the view's frames), and one
// guess after another.
class AnimationDriver : private juce::Timer, private juce::HighResolutionTimer
{
public:
    explicit AnimationDriver (quorvane::QuorvaneProcessor& processorToDrive) : processor (processorToDrive)
    {
        juce::HighResolutionTimer::startTimer (audioBlockMs);
        juce::Timer::startTimerHz (60);
    }

    ~AnimationDriver() override { juce::HighResolutionTimer::stopTimer(); }

private:
    static constexpr int audioBlockMs = 5;

    void hiResTimerCallback() override
    {
        phase += 0.02;
        processor.peaks[0].store (0.45f + 0.4f * static_cast<float> (std::sin (phase)));
        processor.peaks[1].store (0.45f + 0.4f * static_cast<float> (std::cos (phase * 1.3)));
    }

    void timerCallback() override
    {
        auto& controller = *processor.controller;
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (! controller.busy && now - lastGuessMs > 1500.0)
        {
            lastGuessMs = now;
            controller.proposeNext (false);
        }
    }

    quorvane::QuorvaneProcessor& processor;
    double phase = 0.0; // the audio thread's alone
    double lastGuessMs = 0.0;
};

// Counts the frames the window asks the view to paint.
class CountingView : public quorvane::ui::QuorvaneView
{
public:
    using QuorvaneView::QuorvaneView;

    void paint (juce::Graphics& g) override
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        QuorvaneView::paint (g);
        paintMs += juce::Time::getMillisecondCounterHiRes() - start;
        ++frames;
    }

    static inline int frames = 0;
    static inline double paintMs = 0.0;
};

} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0;
    float scale = 1.0f;
    juce::String mode = "idle";
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String flag (argv[i]), value (argv[i + 1]);
        if (flag == "--seconds") seconds = value.getDoubleValue();
        else if (flag == "--mode") mode = value;
        else if (flag == "--scale") scale = value.getFloatValue();
    }
    if (seconds <= 0.0 || (mode != "idle" && mode != "glide" && mode != "animate") || scale < 0.75f || scale > 2.0f)
    {
        std::cerr << "usage: ui_view_cpu [--seconds S] [--mode idle|glide|animate] [--scale 0.75..2]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // As the program does, so that the window is made as the program's is, on any X server.
    quorvane::nameWindowManagerProtocol();
    auto processor = std::make_unique<quorvane::QuorvaneProcessor>();
    processor->prepareToPlay (48000.0, 512); // as with an audio device open: no notice of missing audio
    processor->interfaceState.setProperty ("scale", scale, nullptr);
    processor->viewFactory = [] (quorvane::QuorvaneProcessor& owner) -> std::unique_ptr<quorvane::EditorView> {
        return std::make_unique<CountingView> (owner);
    };

    auto window = std::make_unique<juce::DocumentWindow> ("Quorvane view CPU", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (false);
    auto* editor = dynamic_cast<quorvane::QuorvaneEditor*> (processor->createEditor());
    window->setContentOwned (editor, true);
    window->setTopLeftPosition (20, 20);
    window->setVisible (true);

    // Let the window appear and the first frames settle before measuring.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    // A screen too small for the window would have it open at a smaller scale than asked for.
    if (std::abs (editor->getView().scale - scale) > 0.001f)
    {
        std::cerr << "the window did not open at scale " << scale << ": the screen is too small for it\n";
        return 1;
    }
    std::unique_ptr<GlideDriver> glides;
    if (mode == "glide")
        glides = std::make_unique<GlideDriver> (*processor->controller);
    std::unique_ptr<AnimationDriver> animation;
    if (mode == "animate")
        animation = std::make_unique<AnimationDriver> (*processor);

    CountingView::frames = 0;
    CountingView::paintMs = 0.0;
    const double wallStart = juce::Time::getMillisecondCounterHiRes();
    const double cpuStart = threadCpuSeconds();
    // The application's own loop, which sleeps until the next event: the loop
    // with a time limit polls every millisecond and would count its own polling.
    juce::Timer::callAfterDelay (static_cast<int> (seconds * 1000.0),
                                 [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;

    std::cout << "{\"mode\": \"" << mode << "\", \"scale\": " << scale << ", \"seconds\": " << wall
              << ", \"messageThreadCpuSeconds\": " << cpu << ", \"share\": " << cpu / wall
              << ", \"framesPerSecond\": " << CountingView::frames / wall
              << ", \"paintMsPerFrame\": " << (CountingView::frames > 0 ? CountingView::paintMs / CountingView::frames : 0.0)
              << ", \"glidingParameters\": " << (glides ? glides->count() : 0) << "}" << std::endl;

    animation.reset();
    glides.reset();
    window.reset();
    processor.reset();
    return 0;
}
