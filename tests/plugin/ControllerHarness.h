/*
 * Lets a test drive a GuessController without a plugin host. The class is itself the processor
 * that the parameter tree must attach to, inherited privately so that tests see just the tree, the
 * player and the controller. Tests read and set parameters in plain units, and the controller
 * works on that same tree.
 */
#pragma once

#include "params/Catalogue.h"
#include "params/ParameterFactory.h"
#include "plugin/GuessController.h"
#include "plugin/PreviewPlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quorvane::testing
{

/** The least a guess controller needs around it: host parameters laid out from the catalogue and a
    preview player, with no audio and no view. */
class ControllerHarness : private juce::AudioProcessor
{
public:
    ControllerHarness()
        : parameters (*this, nullptr, "QuorvaneState", createParameterLayout()),
          controller (std::make_unique<GuessController> (parameters, player))
    {
    }

    // Releases the controller while the parameters and player it was built on still exist.
    ~ControllerHarness() override { controller.reset(); }

    // The id must belong to the catalogue's layout, because the looked-up pointer is used
    // unchecked.
    float plainValue (const char* id) const
    {
        auto* p = parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // Takes the value in the parameter's own units and sends its 0 to 1 form through the notifying
    // setter, so listeners hear the change.
    void setPlainValue (const char* id, float value)
    {
        auto* p = parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Must stay declared before the controller: members are initialised in this order.
    juce::AudioProcessorValueTreeState parameters;
    PreviewPlayer player;
    std::unique_ptr<GuessController> controller;

private:
    const juce::String getName() const override { return "ControllerHarness"; }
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
};

} // namespace quorvane::testing
