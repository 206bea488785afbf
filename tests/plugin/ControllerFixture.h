#pragma once

#include "params/Catalogue.h"
#include "params/ParameterFactory.h"
#include "plugin/GuessController.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>

namespace quorvane::testing
{

/** The host side a controller needs: a processor with the catalogue's host parameters and a preview
    player, as the plug-in processor owns them. */
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          parameters (*this, nullptr, "QuorvaneState", createParameterLayout())
    {
    }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
    PreviewPlayer player;
};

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

/** A controller over a parameter host, with a clock the test sets and a count of notifications. */
struct ControllerFixture : public ::testing::Test
{
    ControllerFixture()
    {
        controller = std::make_unique<GuessController> (processor->parameters, processor->player);
        controller->clockMs = [this] { return nowMs; };
        controller->onChange = [this] { ++viewNotifications; };
        controller->onSessionChange = [this] {
            EXPECT_EQ (sessionNotifications + 1, viewNotifications) << "the view hears first";
            ++sessionNotifications;
        };
    }

    ~ControllerFixture() override
    {
        controller.reset();
        pump (10); // posted continuations of a destroyed controller run and must do nothing
    }

    static void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Pumps the message loop until the running proposal has been applied (or 60 s pass). */
    bool waitForProposal()
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        while (controller->busy && juce::Time::getMillisecondCounterHiRes() < deadline)
            pump (5);
        return ! controller->busy;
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

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<ParameterHost> processor = std::make_unique<ParameterHost>();
    std::unique_ptr<GuessController> controller;
    double nowMs = 1000.0;
    int viewNotifications = 0;
    int sessionNotifications = 0;
};

} // namespace quorvane::testing
