#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quorvane::engine::testing
{

// Magnitude of the discrete-time Fourier transform of samples at one
// frequency: for an impulse response, the filter's gain there.
inline double magnitudeAt (const std::vector<float>& samples, double frequencyHz, double sampleRate)
{
    const auto rotation = std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / sampleRate);
    std::complex<double> phasor = 1.0;
    std::complex<double> sum = 0.0;
    for (const float sample : samples)
    {
        sum += static_cast<double> (sample) * phasor;
        phasor *= rotation;
    }
    return std::abs (sum);
}

// Magnitudes of the first half of the spectrum of samples, zero-padded (or
// cut) to 2^order points: bin b is at b * sampleRate / 2^order Hz.
inline std::vector<float> magnitudeSpectrum (const std::vector<float>& samples, int order)
{
    const std::size_t size = std::size_t { 1 } << order;
    std::vector<float> data (2 * size, 0.0f);
    std::copy_n (samples.begin(), std::min (size, samples.size()), data.begin());
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    data.resize (size / 2 + 1);
    return data;
}

inline double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

// Reproducible full-scale white noise, uniform in [-1, 1).
inline std::vector<float> whiteNoise (std::size_t length, std::uint32_t seed)
{
    std::vector<float> noise (length);
    for (auto& sample : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<float> (static_cast<double> (seed) / 2147483648.0 - 1.0);
    }
    return noise;
}

inline std::vector<float> sine (std::size_t length, double frequencyHz, double sampleRate, float amplitude)
{
    std::vector<float> wave (length);
    for (std::size_t n = 0; n < length; ++n)
        wave[n] = amplitude * static_cast<float> (std::sin (2.0 * std::numbers::pi * frequencyHz * n / sampleRate));
    return wave;
}

inline double rms (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t n = from; n < to; ++n)
        sum += static_cast<double> (samples[n]) * samples[n];
    return std::sqrt (sum / static_cast<double> (to - from));
}

} // namespace quorvane::engine::testing
