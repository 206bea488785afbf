#include "engine/Filter.h"

#include "engine/RingBuffer.h"
#include "engine/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::engine
{
namespace
{
constexpr float minimumCutoffHz = 20.0f;
constexpr float maximumCutoffRatio = 0.45f; // of the sample rate
constexpr float diodeResonanceMax = 16.98425f;

// Formant frequencies (Hz) of the five vowels the Formant type morphs through.
constexpr std::array<std::array<float, 3>, 5> vowelFormants { {
    { 730.0f, 1090.0f, 2440.0f },
    { 530.0f, 1840.0f, 2480.0f },
    { 270.0f, 2290.0f, 3010.0f },
    { 570.0f, 840.0f, 2410.0f },
    { 300.0f, 870.0f, 2240.0f },
} };

// clamp that maps NaN to the lower limit (std::clamp would pass it through
// and poison every coefficient); the upper limit is applied first, so lo wins
// when hi < lo.
float clampOrLow (float value, float lo, float hi) noexcept
{
    return std::max (lo, std::min (value, hi));
}

// tanh(v) / v as a rational function: 1 at v = 0, falling to 1/15 for large
// |v|. The saturating types multiply by it to linearise tanh around the
// previous sample.
float tanhRatio (float v) noexcept
{
    const float v2 = v * v;
    return ((v2 + 105.0f) * v2 + 945.0f) / ((15.0f * v2 + 420.0f) * v2 + 945.0f);
}

float integratorGain (double cutoffHz, double sampleRate)
{
    return static_cast<float> (std::tan (std::numbers::pi * cutoffHz / sampleRate));
}

// The trapezoidal two-integrator state-variable filter. a1 = 1 / (1 + g(g + k)),
// a2 = a1 g, a3 = a2 g; the band output peaks at 1 / k at the cutoff.
struct SvfOutputs
{
    float low, band, high;
};

SvfOutputs svfStep (float x, float c1, float c2, float c3, float damping, std::array<float, 2>& state) noexcept
{
    auto& [s1, s2] = state;
    const float w = x - s2;
    const float band = c1 * s1 + c2 * w;
    const float low = s2 + c2 * s1 + c3 * w;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    return { low, band, x - damping * band - low };
}

// Blends low -> band at morph 0 -> 0.5 and band -> high at 0.5 -> 1.
float morphThroughBand (float low, float band, float high, float morph) noexcept
{
    if (morph < 0.5f)
        return low + 2.0f * morph * (band - low);
    return band + (2.0f * morph - 1.0f) * (high - band);
}
} // namespace

void Filter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    configured = false;

    // The comb's longest delay is one period of the lowest cutoff (20 Hz),
    // plus room for the interpolation.
    const auto needed = static_cast<std::size_t> (ringBufferSize (std::trunc (sampleRate / 20.0) + 8.0));
    for (auto& channel : channels)
        if (channel.delay.size() < needed)
            channel.delay.resize (needed);

    reset();
}

void Filter::reset() noexcept
{
    for (auto& channel : channels)
    {
        auto line = std::move (channel.delay);
        std::fill (line.begin(), line.end(), 0.0f);
        channel = Channel {};
        channel.delay = std::move (line);
    }
}

void Filter::configure (FilterType newType, float cutoffHz, float newResonance, float newDrive, float newMorph)
{
    if (newType == type && configured && cutoffHz == lastCutoff && newResonance == lastResonance
        && newDrive == lastDrive && newMorph == lastMorph)
        return;

    lastCutoff = cutoffHz;
    lastResonance = newResonance;
    lastDrive = newDrive;
    lastMorph = newMorph;
    configured = true;

    if (newType != type)
        reset();
    type = newType;

    const auto maximumCutoff = static_cast<float> (maximumCutoffRatio * sampleRate);
    resonance = clampOrLow (newResonance, 0.0f, 1.0f);
    drive = clampOrLow (newDrive, 0.0f, 1.0f);
    morph = clampOrLow (newMorph, 0.0f, 1.0f);
    cutoff = clampOrLow (cutoffHz, minimumCutoffHz, maximumCutoff);

    // The diode ladder's stages load each other, which lowers its corner; its
    // cutoff is raised to match, by up to a factor 4.18 at zero resonance.
    double effectiveCutoff = cutoff;
    if (type == FilterType::Diode)
    {
        const double openness = 1.0 - resonance;
        effectiveCutoff = std::min (static_cast<double> (maximumCutoff),
                                    1.044932 * cutoff * std::exp2 (2.0 * openness * openness));
    }

    g = integratorGain (effectiveCutoff, sampleRate);
    drivePre = 1.0f + 6.0f * drive;
    drivePost = 1.0f / (1.0f + 2.0f * drive);

    const auto setSvfCoefficients = [this]
    {
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = a1 * g;
        a3 = a2 * g;
    };

    switch (type)
    {
        case FilterType::Clean:
            k = 2.0f - 1.98f * resonance;
            setSvfCoefficients();
            break;
        case FilterType::Ladder:
            k = 4.1f * resonance;
            break;
        case FilterType::Diode:
        {
            k = diodeResonanceMax * resonance;
            const float r = resonance;
            const float r2 = r * r;
            diodeOutputGain = (1.0f + 2.05f * r) * (1.0f + k) / (1.0f + 4.1f * r) * (1.0f - 0.87f * r2 * r2);
            break;
        }
        case FilterType::Vintage:
            k = 2.0f - 1.98f * resonance;
            break;
        case FilterType::SallenKey:
            // Slightly negative at full resonance: the saturation alone then
            // limits the self-oscillation.
            k = 2.0f - 2.05f * resonance;
            break;
        case FilterType::Comb:
            combDelay = static_cast<float> (sampleRate / cutoff);
            combFeedback = (1.0f - 2.0f * morph) * 0.97f * resonance;
            break;
        case FilterType::Formant:
            formantK = (1.0f - 0.9f * resonance) * 0.35f + 0.03f;
            computeFormantBands();
            break;
        case FilterType::Notch:
            k = (1.0f - 0.8f * resonance) * (1.95f * morph + 0.05f) + 0.02f;
            setSvfCoefficients();
            break;
    }
}

// Morph 0..1 walks through the five vowels (four linear segments in Hz); the
// cutoff scales every formant by cutoff / 1000, between a quarter and four
// times, so 1000 Hz leaves them where the table puts them.
void Filter::computeFormantBands()
{
    const float position = 4.0f * morph;
    const int segment = std::min (static_cast<int> (position), 3);
    const float t = position - static_cast<float> (segment);
    const float scale = std::clamp (cutoff / 1000.0f, 0.25f, 4.0f);
    const auto maximumHz = static_cast<float> (maximumCutoffRatio * sampleRate);

    for (std::size_t j = 0; j < 3; ++j)
    {
        const float from = vowelFormants[static_cast<std::size_t> (segment)][j];
        const float to = vowelFormants[static_cast<std::size_t> (segment) + 1][j];
        const float frequency = clampOrLow ((from + t * (to - from)) * scale, 40.0f, maximumHz);
        const float bandGain = integratorGain (frequency, sampleRate);
        formantA1[j] = 1.0f / (1.0f + bandGain * (bandGain + formantK));
        formantA2[j] = formantA1[j] * bandGain;
        formantA3[j] = formantA2[j] * bandGain;
    }
    formantGain = { 1.0f, 0.5f, 0.25f };
}

void Filter::process (float& left, float& right) noexcept
{
    switch (type)
    {
        case FilterType::Clean: processBoth<&Filter::cleanChannel> (left, right); break;
        case FilterType::Ladder: processBoth<&Filter::ladderChannel> (left, right); break;
        case FilterType::Diode: processBoth<&Filter::diodeChannel> (left, right); break;
        case FilterType::Vintage: processBoth<&Filter::twoPoleChannel<FilterType::Vintage>> (left, right); break;
        case FilterType::SallenKey: processBoth<&Filter::twoPoleChannel<FilterType::SallenKey>> (left, right); break;
        case FilterType::Comb: processBoth<&Filter::combChannel> (left, right); break;
        case FilterType::Formant: processBoth<&Filter::formantChannel> (left, right); break;
        case FilterType::Notch: processBoth<&Filter::notchChannel> (left, right); break;
        default: break;
    }
}

// The linear types drive the input straight into the clipper.
float Filter::inputStageA (float x) const noexcept
{
    return drive > 0.0f ? softClip (x * drivePre) : x;
}

// The saturating types work at half level (their results are doubled), which
// keeps full-scale input inside the range where their non-linear elements
// still behave like analogue ones.
float Filter::inputStageB (float x) const noexcept
{
    return drive > 0.0f ? softClip (0.5f * drivePre * x) : 0.5f * x;
}

// Drive makes up part of its input gain: (1 + d) / (1 + 2d) overall.
float Filter::outputStage (float y) const noexcept
{
    return drive > 0.0f ? y * (drivePost * (1.0f + drive)) : y;
}

float Filter::cleanChannel (float input, Channel& channel) noexcept
{
    const auto [low, band, high] = svfStep (inputStageA (input), a1, a2, a3, k, channel.svf);
    // k * band is the band-pass normalised to unity gain at its peak.
    return outputStage (morphThroughBand (low, k * band, high, morph));
}

float Filter::notchChannel (float input, Channel& channel) noexcept
{
    const float x = inputStageA (input);
    const auto outputs = svfStep (x, a1, a2, a3, k, channel.svf);
    return outputStage (x - k * outputs.band);
}

float Filter::formantChannel (float input, Channel& channel) noexcept
{
    const float x = inputStageA (input);
    float sum = 0.0f;
    for (std::size_t j = 0; j < 3; ++j)
        sum += formantGain[j] * svfStep (x, formantA1[j], formantA2[j], formantA3[j], formantK, channel.formant[j]).band;
    return outputStage (2.0f * formantK * sum);
}

// A two-pole whose damping grows with the previous band output, which limits
// the resonance: gently for Vintage, twice as hard for SallenKey.
template <FilterType saturatingType>
float Filter::twoPoleChannel (float input, Channel& channel) noexcept
{
    const float x = inputStageB (input);
    const float previousBand = channel.svfBand;
    auto& [s1, s2] = channel.svf;

    const float damping = saturatingType == FilterType::Vintage
                              ? k + g + (1.0f - tanhRatio (1.5f * previousBand))
                              : k + g + 2.0f * (1.0f - tanhRatio (2.0f * previousBand));

    const float high = (x - damping * s1 - s2) / (1.0f + g * damping);
    const float band = g * high + s1;
    const float low = g * band + s2;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    channel.svfBand = band;

    const float y = saturatingType == FilterType::Vintage ? morphThroughBand (low, k * band, high, morph)
                                                          : low + morph * (high - low);
    return outputStage (2.0f * y);
}

float Filter::ladderChannel (float input, Channel& channel) noexcept
{
    return outputStage (2.0f * transistorLadder (inputStageB (input), channel));
}

float Filter::diodeChannel (float input, Channel& channel) noexcept
{
    return outputStage (2.0f * diodeLadder (inputStageB (input), channel));
}

// Four one-pole stages with tanh elements, linearised by their tanh(v)/v
// ratios at the previous sample, with feedback k from the last stage. The
// stages chain linearly, so the last one is y3 = sigma + G u with u the input
// after feedback, and the loop is solved for y3 directly.
float Filter::transistorLadder (float x, Channel& channel) const noexcept
{
    auto& s = channel.ladder;
    const float v = 0.5f * (x + channel.ladderInput) - k * s[3];
    channel.ladderInput = x;

    const float tx = tanhRatio (v);
    // Four lanes alike, written as loops so that they run as one vector.
    std::array<float, 4> stageRatio, stageGain;
    for (std::size_t i = 0; i < 4; ++i)
        stageRatio[i] = tanhRatio (s[i]);
    for (std::size_t i = 0; i < 4; ++i)
        stageGain[i] = 1.0f / (1.0f + g * stageRatio[i]);
    const auto [t0, t1, t2, t3] = stageRatio;
    const auto [b0, b1, b2, b3] = stageGain;

    // Each stage output as (part from the states) + (gain) * u.
    const float sigma0 = b0 * s[0];
    const float gain0 = b0 * g * tx;
    const float sigma1 = b1 * (s[1] + g * t0 * sigma0);
    const float gain1 = b1 * g * t0 * gain0;
    const float sigma2 = b2 * (s[2] + g * t1 * sigma1);
    const float gain2 = b2 * g * t1 * gain1;
    const float sigma3 = b3 * (s[3] + g * t2 * sigma2);
    const float gain3 = b3 * g * t2 * gain2;

    const float y3 = (sigma3 + gain3 * x) / (1.0f + k * gain3);
    const float u = x - k * y3;
    const float y0 = b0 * (s[0] + g * tx * u);
    const float y1 = b1 * (s[1] + g * t0 * y0);
    const float y2 = b2 * (s[2] + g * t1 * y1);

    const float twoG = 2.0f * g;
    s[0] += twoG * (tx * u - t0 * y0);
    s[1] += twoG * (t0 * y0 - t1 * y1);
    s[2] += twoG * (t1 * y1 - t2 * y2);
    s[3] += twoG * (t2 * y2 - t3 * y3);

    // Stage mixes: y3 is the four-pole low-pass, 4(y1 - 2y2 + y3) a band-pass
    // and u - 4y0 + 6y1 - 4y2 + y3 the four-pole high-pass. (1 + k/2) makes
    // up part of the bass the feedback takes away.
    const float band = 4.0f * (y1 - 2.0f * y2 + y3);
    if (morph < 0.5f)
    {
        const float low = (1.0f + 0.5f * k) * y3;
        return low + 2.0f * morph * (band - low);
    }
    const float high = u - 4.0f * y0 + 6.0f * y1 - 4.0f * y2 + y3;
    return band + (2.0f * morph - 1.0f) * (high - band);
}

// A diode ladder: each capacitor sees the difference of its neighbours, so
// the stages are coupled both ways. The diode conductances are linearised at
// the previous sample's outputs; the resulting tridiagonal system is solved
// from the last stage back (yi = ai y(i-1) + bi), then forwards.
float Filter::diodeLadder (float x, Channel& channel) const noexcept
{
    auto& z = channel.diode;
    auto& y = channel.diodeOut;

    // The conductance across each diode, from the voltage over it at the
    // previous sample; four lanes alike, run as one vector.
    const std::array<float, 4> across { channel.diodeFeedback - y[0], y[0] - y[1], y[1] - y[2], y[2] - y[3] };
    std::array<float, 4> conductance;
    for (std::size_t i = 0; i < 4; ++i)
        conductance[i] = g * tanhRatio (across[i]);
    const float h0 = 0.5f * conductance[0];
    const float g1 = conductance[1];
    const float g2 = conductance[2];
    const float g3 = conductance[3];
    const float h1 = 0.5f * g1;

    const float c3 = g3 / (1.0f + g3);
    const float d3 = z[3] / (1.0f + g3);
    const float denominator2 = 1.0f + g2 + g3 * (1.0f - c3);
    const float c2 = g2 / denominator2;
    const float d2 = (z[2] + g3 * d3) / denominator2;
    const float denominator1 = 1.0f + g1 + g2 * (1.0f - c2);
    const float c1 = g1 / denominator1;
    const float d1 = (z[1] + g2 * d2) / denominator1;

    // y3 = p y0 + q
    const float p = c1 * c2 * c3;
    const float q = c3 * (c2 * d1 + d2) + d3;

    y[0] = (z[0] + h1 * d1 + h0 * x - k * h0 * q) / (1.0f + h0 + h1 * (1.0f - c1) + k * h0 * p);
    y[1] = c1 * y[0] + d1;
    y[2] = c2 * y[1] + d2;
    y[3] = c3 * y[2] + d3;

    for (std::size_t i = 0; i < 4; ++i)
        z[i] = 2.0f * y[i] - z[i];
    channel.diodeFeedback = x - k * y[3];

    // Morph taps the stages: 0 the first (one pole) ... 1 the fourth.
    const float position = 3.0f * morph;
    const int segment = std::min (static_cast<int> (position), 2);
    const float fraction = position - static_cast<float> (segment);
    const auto tapIndex = static_cast<std::size_t> (segment);
    const float tap = y[tapIndex] + fraction * (y[tapIndex + 1] - y[tapIndex]);
    return tap * diodeOutputGain;
}

// A feedback comb: one period of the cutoff, with the fed-back sample soft
// clipped so that feedback near 1 cannot run away. Positive feedback peaks at
// the cutoff's multiples, negative feedback at its odd half-multiples.
float Filter::combChannel (float input, Channel& channel) noexcept
{
    const auto length = static_cast<int> (channel.delay.size());
    if (length == 0) // never prepared: nothing to read
        return input;

    const float x = inputStageA (input);
    const float delaySamples = std::clamp (combDelay, 1.0f, static_cast<float> (length - 4));
    const int mask = length - 1;
    const float read = readLinear (channel.delay.data(), mask, channel.writeIndex, delaySamples);

    const float v = softClip (read) * combFeedback + x;
    channel.delay[static_cast<std::size_t> (channel.writeIndex & mask)] = v;
    channel.writeIndex = (channel.writeIndex + 1) & mask;
    return outputStage ((1.0f - 0.5f * std::abs (combFeedback)) * v);
}

} // namespace quorvane::engine
