#pragma once

#include "params/Catalogue.h"
#include "plugin/QuorvaneProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::testing
{

// A processor prepared at 48 kHz, with helpers that set host parameters as
// a host does and read what the engine is handed.
class ProcessorFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    void prepare (double sampleRate = rate, int maximumBlockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        processor.prepareToPlay (sampleRate, maximumBlockSize);
    }

    static std::size_t indexOf (std::string_view id)
    {
        const int index = params::indexOf (id);
        if (index < 0)
            throw std::invalid_argument ("no parameter " + std::string (id));
        return static_cast<std::size_t> (index);
    }

    // Sets a host parameter to a plain value through its normalised form, as
    // a host or the view does.
    void setPlain (std::string_view id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (juce::String (std::string (id)));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float raw (std::string_view id) const { return processor.rawValues[indexOf (id)]->load(); }
    float handed (std::string_view id) const { return processor.plainValues[indexOf (id)]; }
    float smoothed (std::string_view id) const { return processor.smoothedValues[indexOf (id)]; }

    void runBlocks (int count, int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }

    juce::ScopedJuceInitialiser_GUI juce;
    QuorvaneProcessor processor;
};

} // namespace quorvane::testing
