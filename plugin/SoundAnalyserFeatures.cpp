// Loudness and the five scalar features of a rendered sound: what the history keeps of it and what
// sets the preview gain.

#include "plugin/SoundAnalyser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane
{
namespace
{
constexpr int sampleCount = SoundAnalyser::renderLength;
constexpr int envelopeBlock = 48; // samples: 2 ms
constexpr double envelopeBlockSeconds = 0.002;
constexpr int spectrumStart = 720; // 30 ms in: past most attacks
constexpr int spectrumSize = SoundAnalyser::featureFrameSize;
constexpr double spectrumBinHz = SoundAnalyser::sampleRateHz / spectrumSize; // 11.71875

std::vector<float> monoOf (const juce::AudioBuffer<float>& sound)
{
    std::vector<float> mono ((std::size_t) sampleCount);
    const float* left = sound.getReadPointer (0);
    const float* right = sound.getReadPointer (1);
    for (int n = 0; n < sampleCount; ++n)
        mono[(std::size_t) n] = (left[n] + right[n]) * 0.5f;
    return mono;
}

float heldLoudness (const std::vector<float>& mono)
{
    double sum = 0.0;
    for (int n = 0; n < SoundAnalyser::noteOffSample; ++n)
        sum += mono[(std::size_t) n] * mono[(std::size_t) n];
    return static_cast<float> (std::sqrt (sum / SoundAnalyser::noteOffSample));
}

std::vector<float> envelopePeaks (const std::vector<float>& mono)
{
    std::vector<float> peaks;
    for (int start = 0; start + envelopeBlock <= sampleCount; start += envelopeBlock)
    {
        float peak = 0.0f;
        for (int n = start; n < start + envelopeBlock; ++n)
            peak = std::max (peak, std::abs (mono[(std::size_t) n]));
        peaks.push_back (peak);
    }
    return peaks;
}

// 1 when the envelope reaches 90 % of its peak within 2 ms, 0 at 0.5 s, logarithmic between.
float attackOf (const std::vector<float>& peaks, float loudest)
{
    std::size_t block = 0;
    while (block < peaks.size() && ! (peaks[block] >= 0.9f * loudest))
        ++block;
    const double seconds = static_cast<double> (block) * envelopeBlockSeconds;
    constexpr double logRange = 5.521460917862246; // ln (0.5 s / 2 ms)
    return static_cast<float> (std::clamp (1.0 - std::log (std::max (seconds, envelopeBlockSeconds) / envelopeBlockSeconds) / logRange, 0.0, 1.0));
}

// Time of the last block above 1 % of the peak, as a fraction of the render.
float lengthOf (const std::vector<float>& peaks, float loudest)
{
    std::size_t last = 0;
    for (std::size_t block = 0; block < peaks.size(); ++block)
        if (peaks[block] > 0.01f * loudest)
            last = block;
    return static_cast<float> (std::min (1.0, static_cast<double> (last) * envelopeBlockSeconds / 0.8));
}

// Bin powers of a symmetric-Hann-windowed 2048-point frame from 30 ms in, bins 0..1023.
std::vector<double> spectrumPowers (const std::vector<float>& mono, RealSpectrum& spectrum)
{
    double* frame = spectrum.input();
    std::fill (frame, frame + spectrumSize, 0.0);
    const int length = std::min (sampleCount - spectrumStart, spectrumSize);
    for (int i = 0; i < length; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (spectrumSize - 1));
        frame[i] = mono[(std::size_t) (spectrumStart + i)] * static_cast<float> (hann);
    }
    spectrum.transform();

    std::vector<double> powers (spectrumSize / 2);
    for (int k = 0; k < spectrumSize / 2; ++k)
        powers[(std::size_t) k] = spectrum.power (k);
    return powers;
}

struct SpectrumFeatures
{
    float brightness = 0.0f;
    float noisiness = 0.0f;
};

// Brightness from the spectral centroid (100 Hz gives 0, 8 kHz gives 1, log scale between) and
// noisiness from the spectral flatness of bins 1..1023.
SpectrumFeatures spectrumFeatures (const std::vector<double>& powers)
{
    constexpr int binCount = spectrumSize / 2 - 1;
    double powerSum = 0.0, weightedHz = 0.0, logSum = 0.0;
    for (int k = 1; k <= binCount; ++k)
    {
        const double power = powers[(std::size_t) k] + 1e-12;
        powerSum += power;
        weightedHz += k * spectrumBinHz * power;
        logSum += std::log (power);
    }
    const double centroidHz = weightedHz / std::max (1e-12, powerSum);
    constexpr double log2Of100Hz = 6.643856189774724;
    constexpr double log2Of80 = 6.321928094887363;
    SpectrumFeatures features;
    features.brightness = static_cast<float> (std::clamp ((std::log2 (std::max (1.0, centroidHz)) - log2Of100Hz) / log2Of80, 0.0, 1.0));
    features.noisiness = static_cast<float> (std::clamp (1.6 * std::sqrt (std::exp (logSum / binCount) / (powerSum / binCount)), 0.0, 1.0));
    return features;
}

// The largest normalised autocorrelation for periods of 1 ms to 20 ms (1000 Hz down to 50 Hz).
float periodicityOf (const std::vector<float>& mono)
{
    constexpr int shortestLag = 24;
    constexpr int longestLag = 480;
    const float* frame = mono.data() + spectrumStart;

    // energyBefore[i]: the frame's energy in samples 0..i-1, so each lag's two energies cost nothing.
    std::vector<double> energyBefore ((std::size_t) spectrumSize + 1, 0.0);
    for (int i = 0; i < spectrumSize; ++i)
        energyBefore[(std::size_t) i + 1] = energyBefore[(std::size_t) i] + static_cast<double> (frame[i]) * frame[i];

    double best = 0.0;
    for (int lag = shortestLag; lag <= longestLag; ++lag)
    {
        const int overlap = spectrumSize - lag;
        // Four running sums, so that the additions do not wait on one another.
        std::array<double, 4> lanes {};
        int i = 0;
        for (; i + 4 <= overlap; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                lanes[(std::size_t) lane] += static_cast<double> (frame[i + lane]) * frame[i + lane + lag];
        double ab = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        for (; i < overlap; ++i)
            ab += static_cast<double> (frame[i]) * frame[i + lag];
        const double aa = energyBefore[(std::size_t) overlap];
        const double bb = energyBefore[(std::size_t) spectrumSize] - energyBefore[(std::size_t) lag];
        if (aa > 0.0 && bb > 0.0)
            best = std::max (best, ab / std::sqrt (aa * bb));
    }
    return static_cast<float> (std::min (best, 1.0));
}
} // namespace

SoundAnalysis SoundAnalyser::measureFeatures (const juce::AudioBuffer<float>& sound)
{
    SoundAnalysis analysis;
    const auto mono = monoOf (sound);
    analysis.loudness = heldLoudness (mono);

    const auto peaks = envelopePeaks (mono);
    const float loudest = peaks.empty() ? 0.0f : *std::max_element (peaks.begin(), peaks.end());
    if (peaks.empty() || loudest < 0.00001f)
        return analysis;

    analysis.features[attack] = attackOf (peaks, loudest);
    analysis.features[length] = lengthOf (peaks, loudest);
    const auto spectrum = spectrumFeatures (spectrumPowers (mono, featureSpectrum));
    analysis.features[brightness] = spectrum.brightness;
    analysis.features[noisiness] = spectrum.noisiness;
    analysis.features[periodicity] = periodicityOf (mono);
    return analysis;
}

} // namespace quorvane
