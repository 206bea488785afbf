/*
 * Plays a patch as one note through its own engine, block by block, into a fixed-length buffer,
 * and gathers the measurements of that buffer into a SoundAnalysis. The constructor builds the
 * window and the mel bands that later measurements reuse. render fills the buffer that descriptor
 * and analyse then read, so a measurement describes the latest render. Floating-point mode is
 * fixed around both construction and rendering, since tables and samples alike depend on it.
 */
#include "plugin/SoundAnalyser.h"

#include "params/Catalogue.h"
#include "plugin/ScopedFloatMode.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvane
{
namespace
{
constexpr double binSpacingHz = SoundAnalyser::sampleRateHz / SoundAnalyser::frameSize; // 23.4375
constexpr int lastUsableBin = SoundAnalyser::frameSize / 2;

// 26 points equally spaced on the mel scale from mel(60 Hz) to mel(11000 Hz): the edges and centres
// of 24 overlapping triangles.
constexpr double lowestMel = 92.681858131657;
constexpr double melSpan = 3081.231039262636;
constexpr int melPointCount = SoundAnalyser::bandCount + 2;

// Inverse of mel = 2595 log10(1 + f / 700): k = 0 gives 60 Hz and k = 25 gives 11000 Hz.
double melPointHz (int k)
{
    const double mel = lowestMel + k * melSpan / (melPointCount - 1);
    return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0);
}

// The bin range is rounded outwards, so its end bins can lie outside the triangle, where the
// weight would be negative and is cut to 0. Band 0 runs from 60 to about 246 Hz, bins 2 to 11: bin
// 2 (46.9 Hz) gets 0 and bin 3 (70.3 Hz) about 0.12. Starting at bin 1 or later keeps DC out.
SoundAnalyser::MelBand makeBand (double loHz, double centreHz, double hiHz)
{
    SoundAnalyser::MelBand band;
    band.firstBin = std::max (1, static_cast<int> (std::floor (loHz / binSpacingHz)));
    const int lastBin = std::min (static_cast<int> (std::ceil (hiHz / binSpacingHz)), lastUsableBin);
    for (int bin = band.firstBin; bin <= lastBin; ++bin)
    {
        const double f = bin * binSpacingHz;
        const double weight = f < centreHz ? (f - loHz) / (centreHz - loHz) : (hiHz - f) / (hiHz - centreHz);
        band.weights.push_back (static_cast<float> (std::max (0.0, weight)));
    }
    return band;
}

std::vector<SoundAnalyser::MelBand> makeBands()
{
    std::vector<SoundAnalyser::MelBand> bands;
    for (int b = 0; b < SoundAnalyser::bandCount; ++b)
        bands.push_back (makeBand (melPointHz (b), melPointHz (b + 1), melPointHz (b + 2)));
    return bands;
}

// Dividing by size, not size - 1, makes the window periodic: for 1024 points it is 0 at 0 and 1 at
// 512, and the last point is not 0.
std::vector<float> periodicHann (int size)
{
    std::vector<float> window (static_cast<std::size_t> (size));
    for (int i = 0; i < size; ++i)
        window[static_cast<std::size_t> (i)] =
            static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
    return window;
}
} // namespace

// The temporary mode lives until the delegated constructor returns, so it also covers the member
// initialisers.
SoundAnalyser::SoundAnalyser() : SoundAnalyser (ScopedFloatMode())
{
}

SoundAnalyser::SoundAnalyser (const ScopedFloatMode&)
    : buffer (2, renderLength),
      previewBuffer (2, previewRenderLength),
      frameSpectrum (frameSize),
      window (periodicHann (frameSize)),
      bands (makeBands()),
      featureSpectrum (featureFrameSize),
      block (2, blockSize)
{
    engine.prepare (sampleRateHz, blockSize);
    buffer.clear();
    previewBuffer.clear();
    midi.ensureSize (64);
}

SoundAnalyser::~SoundAnalyser() = default;

// The window is centred on the time: 0.01 s is sample 240, so it starts at 180.
int SoundAnalyser::contourWindowStart (int index) noexcept
{
    static constexpr std::array<double, contourPointCount> timesSeconds { 0.01, 0.03, 0.06, 0.12, 0.22,
                                                                           0.35, 0.49, 0.55, 0.65, 0.78 };
    const int centre = static_cast<int> (timesSeconds[static_cast<std::size_t> (index)] * sampleRateHz);
    if (centre < contourWindow / 2)
        return 0;
    return std::min (centre - contourWindow / 2, renderLength - contourWindow);
}

void SoundAnalyser::render (const std::vector<float>& patch)
{
    // Only a bare pointer goes on from here, so the length must be checked now.
    if (patch.size() != params::all().size())
        throw std::invalid_argument ("a patch needs one value per catalogue parameter");

    const ScopedFloatMode floatMode;
    renderTestNote (patch.data());
}

void SoundAnalyser::renderTestNote (const float* plainValues)
{
    renderNote (plainValues, buffer, noteOffSample);
}

void SoundAnalyser::renderNote (const float* plainValues, juce::AudioBuffer<float>& into, int releaseSample)
{
    // Clears what an earlier patch left sounding, so the result does not depend on the order of
    // renders.
    engine.reset();
    const engine::SynthEngine::Transport transport { 120.0 };
    const int total = into.getNumSamples();
    for (int offset = 0; offset < total; offset += blockSize)
    {
        const int length = std::min (blockSize, total - offset);
        midi.clear();
        if (offset == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, static_cast<juce::uint8> (noteVelocity)), 0);
        // True for just the block holding the release: sample 12000 falls in the block starting at
        // 11776, at offset 224.
        if (offset <= releaseSample && releaseSample < offset + length)
            midi.addEvent (juce::MidiMessage::noteOff (1, noteNumber, static_cast<juce::uint8> (0)), releaseSample - offset);

        // Shrinks without reallocating for a short last block: 48000 samples end in a block of
        // 128.
        block.setSize (2, length, false, false, true);
        engine.render (block, midi, plainValues, transport);
        for (int channel = 0; channel < 2; ++channel)
            into.copyFrom (channel, offset, block, channel, 0, length);
    }
    engine.reset();
}

guess::Descriptor SoundAnalyser::descriptor()
{
    return descriptorOf (buffer);
}

SoundAnalysis SoundAnalyser::analyse (const std::vector<float>& patch, PreviewNote previewNote)
{
    render (patch);
    const ScopedFloatMode floatMode;
    auto analysis = measureFeatures (buffer);
    // measureFeatures returns a whole new SoundAnalysis, so the descriptor is filled in after it.
    analysis.descriptor = descriptor();
    const bool grows = growsAtRelease (patch);
    // When a growing sound's preview note is skipped, the level is only an estimate, and the false
    // passed below says so.
    if (grows && previewNote == PreviewNote::renderWhenStillGrowing)
        measurePreview (patch, analysis);
    else
        estimatePreviewLevel (analysis, ! grows);
    return analysis;
}

} // namespace quorvane
