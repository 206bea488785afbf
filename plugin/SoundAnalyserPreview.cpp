// The level a preview of a sound plays at: measured on the preview's own note, which the preview holds
// three times as long as the descriptor's render does.

#include "plugin/SoundAnalyser.h"

#include "params/Catalogue.h"
#include "plugin/ScopedFloatMode.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace quorvane
{

void SoundAnalyser::measurePreview (const std::vector<float>& patch, SoundAnalysis& analysis)
{
    if (patch.size() != params::all().size())
        throw std::invalid_argument ("a patch needs one value per catalogue parameter");

    const ScopedFloatMode floatMode;
    renderNote (patch.data(), previewBuffer, previewNoteOffSample);
    measurePreviewLevel (analysis);
}

namespace
{
double monoSquare (const juce::AudioBuffer<float>& sound, int n) noexcept
{
    const double mono = 0.5 * (static_cast<double> (sound.getSample (0, n)) + static_cast<double> (sound.getSample (1, n)));
    return mono * mono;
}

double rmsOf (const juce::AudioBuffer<float>& sound, int from, int to) noexcept
{
    double sum = 0.0;
    for (int n = from; n < to; ++n)
        sum += monoSquare (sound, n);
    return std::sqrt (sum / std::max (1, to - from));
}

// The RMS of the mono mix over the loudest window of `window` samples, and the peak of either channel.
std::pair<float, float> loudestWindowAndPeak (const juce::AudioBuffer<float>& sound, int window) noexcept
{
    const int length = sound.getNumSamples();
    double windowSum = 0.0;
    double loudestSum = 0.0;
    for (int n = 0; n < length; ++n)
    {
        windowSum += monoSquare (sound, n);
        if (n >= window)
            windowSum -= monoSquare (sound, n - window);
        if (n + 1 >= window)
            loudestSum = std::max (loudestSum, windowSum);
    }
    const float peak = std::max (sound.getMagnitude (0, 0, length), sound.getMagnitude (1, 0, length));
    return { static_cast<float> (std::sqrt (std::max (0.0, loudestSum) / window)), peak };
}

constexpr int settleWindow = 1200; // samples: 50 ms
} // namespace

void SoundAnalyser::measurePreviewLevel (SoundAnalysis& analysis) const
{
    std::tie (analysis.previewRms, analysis.previewPeak) = loudestWindowAndPeak (previewBuffer, previewWindow);
    analysis.previewLevelKnown = true;
}

// Still growing when the amplitude envelope's attack and hold last into the release of the held half
// second, or when its last 50 ms are louder than the 100 ms before them by more than the beating of
// a chorus or unison makes them.
bool SoundAnalyser::growsAtRelease (const std::vector<float>& patch) const
{
    static const auto attack = static_cast<std::size_t> (params::indexOf ("env1_attack"));
    static const auto hold = static_cast<std::size_t> (params::indexOf ("env1_hold"));
    constexpr float slowAttackSeconds = 0.3f;
    if (! (patch[attack] + patch[hold] < slowAttackSeconds))
        return true;

    const double end = rmsOf (buffer, noteOffSample - settleWindow, noteOffSample);
    const double before = rmsOf (buffer, noteOffSample - 3 * settleWindow, noteOffSample - settleWindow);
    return end > 1.06 * before;
}

// A settled sound goes on in the preview's longer note at the level it had when the render released it.
void SoundAnalyser::estimatePreviewLevel (SoundAnalysis& analysis, bool settled) const noexcept
{
    const auto [loudest, peak] = loudestWindowAndPeak (buffer, previewWindow);
    const auto levelAtRelease = static_cast<float> (rmsOf (buffer, noteOffSample - settleWindow, noteOffSample));
    analysis.previewRms = std::max (loudest, levelAtRelease);
    analysis.previewPeak = peak;
    analysis.previewLevelKnown = settled;
}

} // namespace quorvane
