#pragma once

#include "params/Catalogue.h"
#include "plugin/GuessController.h"
#include "plugin/QuorvaneProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <map>
#include <memory>

namespace quorvane::testing
{

/** Counts the change gestures of every host parameter. */
class GestureLog : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        (starting ? begins : ends)[index] += 1;
    }

    std::map<int, int> begins, ends; // by the parameter's index in its processor
};

inline int indexOf (const char* id)
{
    const int index = params::indexOf (id);
    EXPECT_GE (index, 0) << id;
    return index;
}

/** The processor's controller, with a clock the test sets, a tick the test calls and a count of
    notifications. The controller's own timer is stopped: a test moves time with `nowMs` and `tick`,
    never by waiting. */
struct ControllerRig
{
    ControllerRig()
    {
        controller->stopOwnTick();
        controller->clockMs = [this] { return nowMs; };
        controller->onChange = [this] { ++viewNotifications; };
        controller->onSessionChange = [this, refreshSaved = controller->onSessionChange] {
            EXPECT_EQ (sessionNotifications + 1, viewNotifications) << "the view hears first";
            ++sessionNotifications;
            if (refreshSaved)
                refreshSaved();
        };
    }

    ~ControllerRig()
    {
        processor.reset();
        pump (10); // posted continuations of a destroyed controller run and must do nothing
    }

    static void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Pumps the message loop until the condition holds; the limit only ends a test that would
        otherwise hang. */
    template <typename Condition>
    static bool pumpUntil (Condition&& condition)
    {
        constexpr double generousLimitMs = 120000.0;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + generousLimitMs;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
            pump (5);
        return condition();
    }

    /** Pumps the message loop until the running proposal has been applied. */
    bool waitForProposal()
    {
        return pumpUntil ([this] { return ! controller->busy; });
    }

    /** Pumps the message loop until the preview has been started: at once for a sound whose level is
        known, else once a worker has measured it. */
    bool waitForPreview()
    {
        return pumpUntil ([this] { return processor->player.startRequest.load(); });
    }

    /** A patch as every level is measured: with the user's settings, the master level at the
        catalogue's default. */
    GuessController::Patch asMeasured (const GuessController::Patch& patch) const
    {
        const auto master = static_cast<std::size_t> (indexOf ("master_level"));
        auto measured = controller->withLiveGlobals (patch);
        measured[master] = params::all()[master].defaultValue;
        return measured;
    }

    /** One tick of the controller at the rig's time. */
    void tick() { controller->tick(); }

    /** Moves the rig's clock on and ticks. */
    void tickAfter (double milliseconds)
    {
        nowMs += milliseconds;
        tick();
    }

    juce::RangedAudioParameter& host (int param) const { return *controller->hostParams[static_cast<std::size_t> (param)]; }
    float normalised (int param) const { return host (param).getValue(); }
    float plain (int param) const { return controller->currentParameters()[static_cast<std::size_t> (param)]; }

    /** Turns a knob as the user does: one gesture, the host notified. */
    void turn (int param, float plainValue)
    {
        auto& p = host (param);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
        p.endChangeGesture();
    }

    int notifications() const { return viewNotifications; }

    /** Whether the host parameters hold a patch, up to the host's rounding (1/10000 of each range). */
    bool hostHolds (const GuessController::Patch& patch) const
    {
        const auto now = controller->currentParameters();
        for (std::size_t i = 0; i < now.size(); ++i)
        {
            const auto& def = params::all()[i];
            if (std::abs (now[i] - patch[i]) > (def.maxValue - def.minValue) * 0.0001f)
                return false;
        }
        return true;
    }

    /** A patch with one plain value replaced. */
    static GuessController::Patch withValue (GuessController::Patch patch, const char* id, float plainValue)
    {
        patch[static_cast<std::size_t> (indexOf (id))] = plainValue;
        return patch;
    }

    /** A proposed sound made by hand: the current values with osc A's wavetable position moved. */
    guess::Guess guessAt (float position) const
    {
        guess::Guess g;
        g.patch = withValue (controller->currentParameters(), "oscA_pos", position);
        g.source = guess::GuessSource::Nudge;
        return g;
    }

    /** Shows a gallery of four hand-made tiles and auditions one of them, as a proposal and a tile
        click would. */
    void showGallery (int selected)
    {
        GuessController::ActiveGallery shown;
        for (int k = 0; k < 4; ++k)
        {
            shown.tiles.push_back (guessAt (0.2f + 0.2f * static_cast<float> (k)));
            shown.loudness.push_back (0.02f * static_cast<float> (k + 1));
        }
        shown.selected = selected;
        controller->gallery = shown;
        if (selected >= 0)
            controller->applyPatch (shown.tiles[static_cast<std::size_t> (selected)].patch, false);
    }

    /** Shows a line from the current entry to a hand-made far end whose descriptor is a marker no
        render produces, with the slider at `position`. */
    void showLine (double position)
    {
        GuessController::ActiveLine shown;
        shown.line.anchor = controller->engine.current;
        shown.line.farEnd = guessAt (0.9f);
        shown.line.farEnd.sound.values.assign (guess::Descriptor::channelCount, 0.25f);
        shown.position = position;
        shown.startLoudness = 0.05f;
        shown.endLoudness = 0.2f;
        shown.endFeatures = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
        controller->line = shown;
        controller->applyPatch (controller->engine.lineAt (shown.line, position), false);
    }

    /** Two rated guesses after the start: the best entry is an earlier one than the current. */
    void rateTwoGuesses()
    {
        auto& engine = controller->engine;
        engine.acceptGuess (guessAt (0.6f));
        engine.rate (guess::Rating::Hot);
        engine.acceptGuess (guessAt (0.1f));
        engine.rate (guess::Rating::WayOff);
        controller->applyPatch (engine.history[static_cast<std::size_t> (engine.current)].patch, false);
        ASSERT_GE (engine.bestIndex(), 0);
        ASSERT_NE (engine.bestIndex(), engine.current);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<QuorvaneProcessor> processor = std::make_unique<QuorvaneProcessor>();
    GuessController* controller = processor->controller.get();
    double nowMs = 1000.0;
    int viewNotifications = 0;
    int sessionNotifications = 0;
};

struct ControllerFixture : public ::testing::Test, public ControllerRig
{
};

} // namespace quorvane::testing
