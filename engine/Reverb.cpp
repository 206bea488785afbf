#include "engine/Reverb.h"

#include "engine/RingBuffer.h"
#include "engine/Rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::engine
{
namespace
{
// Line lengths at size scale 1, mutually prime-ish so that their echoes
// do not pile up on common multiples.
constexpr std::array<float, Reverb::numLines> baseLengthsMs { 23.1f, 27.7f, 31.3f, 35.9f, 39.7f, 43.1f,
                                                             47.9f, 51.7f, 56.3f, 61.1f, 65.9f, 70.3f,
                                                             75.7f, 81.1f, 87.7f, 95.3f };
constexpr std::array<double, Reverb::numModulatedLines> modulationRatesHz { 0.31, 0.43, 0.37, 0.53 };
constexpr double modulationDepthSeconds = 0.00035;

constexpr std::array<std::array<double, Reverb::numDiffusers>, 2> diffuserTimesMs { {
    { 4.77, 3.59, 12.73, 9.31 },
    { 4.93, 3.71, 12.29, 9.63 },
} };
constexpr std::array<float, Reverb::numDiffusers> diffuserGains { 0.7f, 0.7f, 0.625f, 0.625f };

constexpr std::array<std::array<double, Reverb::numEarlyReflections>, 2> tapTimesMs { {
    { 7.1, 11.9, 17.3, 23.9, 31.1, 41.3 },
    { 8.3, 13.7, 19.1, 26.3, 34.7, 44.9 },
} };
constexpr std::array<float, Reverb::numEarlyReflections> tapGains { 0.8f, -0.64f, 0.51f, -0.41f, 0.33f, -0.26f };

constexpr float minimumScale = 0.35f;
constexpr float scaleRange = 1.4f; // the scale runs 0.35 .. 1.75
constexpr double longestPredelaySeconds = 0.25;

// Each line holds its longest delay (the longest line at the largest size,
// plus the modulation both ways) and 2 ms for the interpolation.
constexpr double lineSeconds = 0.001 * (95.3 * 1.75 + 2.0 * 0.35 + 2.0);
// The pre-delay lines hold the longest pre-delay beyond the latest
// early-reflection tap at the largest size, with 10 ms to spare.
constexpr double predelayLineSeconds = longestPredelaySeconds + 0.001 * (44.9 * 1.75 + 10.0);

double startPhase (int line)
{
    return line / 16.0;
}

// Four-point cubic Hermite interpolation at delaySamples behind writePos.
// Whole and fractional delay are split before subtracting, as in readLinear.
float readHermite (const float* buffer, int mask, int writePos, float delaySamples) noexcept
{
    const float whole = std::floor (delaySamples);
    const float fraction = delaySamples - whole;
    const int newer = writePos - static_cast<int> (whole);
    const int i = fraction > 0.0f ? newer - 1 : newer;
    const float f = fraction > 0.0f ? 1.0f - fraction : 0.0f;

    const float xm1 = buffer[(i - 1) & mask];
    const float x0 = buffer[i & mask];
    const float x1 = buffer[(i + 1) & mask];
    const float x2 = buffer[(i + 2) & mask];
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * f + c2) * f + c1) * f + x0;
}

// The 16-point Walsh-Hadamard transform in natural order:
// H_k = sum over m of (-1)^popcount(k AND m) y_m. Scaled by 1/4 it is
// orthonormal, so the network's loop loses energy only in its filters.
void walshHadamard (std::array<float, Reverb::numLines>& values) noexcept
{
    for (std::size_t half = 1; half < values.size(); half *= 2)
        for (std::size_t start = 0; start < values.size(); start += 2 * half)
            for (std::size_t j = start; j < start + half; ++j)
            {
                const float a = values[j];
                const float b = values[j + half];
                values[j] = a + b;
                values[j + half] = a - b;
            }
}
} // namespace

Reverb::Reverb()
{
    for (int k = 0; k < numModulatedLines; ++k)
        lines[static_cast<std::size_t> (k)].lfoPhase = startPhase (k);
}

float Reverb::Diffuser::process (float input, float allpassGain) noexcept
{
    const int mask = static_cast<int> (buffer.size()) - 1;
    const float delayed = buffer[static_cast<std::size_t> ((writePos - length) & mask)];
    const float v = input + allpassGain * delayed;
    buffer[static_cast<std::size_t> (writePos)] = v;
    writePos = (writePos + 1) & mask;
    return delayed - allpassGain * v;
}

void Reverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    const int lineSize = ringBufferSize (lineSeconds * sampleRate);
    lineMask = lineSize - 1;
    constexpr std::size_t cacheLineFloats = 64 / sizeof (float);
    const auto lineStride = static_cast<std::size_t> (lineSize) + cacheLineFloats;
    lineStorage.assign (lineStride * numLines, 0.0f);
    for (int k = 0; k < numLines; ++k)
    {
        auto& line = lines[static_cast<std::size_t> (k)];
        line.bufferOffset = lineStride * static_cast<std::size_t> (k);
        if (k < numModulatedLines)
            line.lfoIncrement = modulationRatesHz[static_cast<std::size_t> (k)] / sampleRate;
    }

    const int predelaySize = ringBufferSize (predelayLineSeconds * sampleRate);
    preMask = predelaySize - 1;
    preLeft.assign (static_cast<std::size_t> (predelaySize), 0.0f);
    preRight.assign (static_cast<std::size_t> (predelaySize), 0.0f);

    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t position = 0; position < numDiffusers; ++position)
        {
            auto& diffuser = diffusers[side][position];
            diffuser.length = std::max (1, static_cast<int> (diffuserTimesMs[side][position] * 0.001 * sampleRate));
            diffuser.buffer.assign (static_cast<std::size_t> (ringBufferSize (diffuser.length + 2.0)), 0.0f);
        }

    lengthSmoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.05 * sampleRate)));
    filterDecay = filterDamping = filterScale = -1.0f;
    reset();
}

void Reverb::reset() noexcept
{
    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        auto& line = lines[k];
        line.state = 0.0f;
        line.modulation = 0.0f;
        if (k < numModulatedLines)
            line.lfoPhase = startPhase (static_cast<int> (k));
    }
    std::fill (lineStorage.begin(), lineStorage.end(), 0.0f);
    std::fill (preLeft.begin(), preLeft.end(), 0.0f);
    std::fill (preRight.begin(), preRight.end(), 0.0f);
    preWritePos = 0;
    for (auto& side : diffusers)
        for (auto& diffuser : side)
        {
            std::fill (diffuser.buffer.begin(), diffuser.buffer.end(), 0.0f);
            diffuser.writePos = 0;
        }
    writePos = 0;
    lastSize = -1.0f;
    filtersJump = true;
    mixRamp.reset();
}

void Reverb::setTargetLengths (float scale) noexcept
{
    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        auto& line = lines[k];
        line.targetLength = scale * baseLengthsMs[k] * static_cast<float> (0.001 * sampleRate);
        if (lastSize < 0.0f)
            line.length = line.targetLength;
    }
}

// Each line's one-pole loop filter y <- gain x + pole y attenuates by 60 dB
// over decaySeconds at low frequencies and over the damped time at
// fc = min(0.4 sr, 6 kHz): the pole is solved so that the filter's gain at
// fc, relative to DC, is the ratio of the two per-pass attenuations
// gHigh / gLow (r is its square). The lines move from their old coefficients
// to these linearly over the next numSamples samples, unless a reset asked
// for a jump.
void Reverb::updateLoopFilters (float decaySeconds, float damping, int numSamples) noexcept
{
    // The settings are floats: their floors are float values too, so that a
    // decay below the floor acts exactly as the floor.
    const float lowDecay = std::max (0.1f, decaySeconds);
    const float clampedDamping = std::max (0.0f, std::min (damping, 1.0f));
    const float highDecay = std::max (0.05f, (1.0f - 0.85f * clampedDamping) * lowDecay);
    const double t60 = lowDecay;
    const double t60High = highDecay;
    const double fc = std::min (0.4 * sampleRate, 6000.0);
    const double c = std::cos (2.0 * std::numbers::pi * fc / sampleRate);

    for (auto& line : lines)
    {
        const double length = line.targetLength;
        const double gainLow = std::pow (10.0, -3.0 * length / (t60 * sampleRate));
        const double gainHigh = std::pow (10.0, -3.0 * length / (t60High * sampleRate));
        const double r = (gainHigh / gainLow) * (gainHigh / gainLow);
        double pole = 0.0;
        if (r < 0.999999)
        {
            const double a = 1.0 - r;
            const double b = 1.0 - r * c;
            pole = (b - std::sqrt (std::max (b * b - a * a, 0.0))) / a;
        }
        const auto newPole = static_cast<float> (pole);
        const auto newGain = static_cast<float> (gainLow * (1.0 - pole));
        const float from = filtersJump ? 0.0f : 1.0f;
        line.poleStep = from * (newPole - line.pole) / static_cast<float> (numSamples);
        line.gainStep = from * (newGain - line.gain) / static_cast<float> (numSamples);
        line.pole = newPole;
        line.gain = newGain;
    }
}

// Glides the lengths towards their targets (50 ms time constant), advances the
// modulation, and decides how each line is read in this sub-block: the
// modulated and gliding lines with interpolation along a linear ramp from
// their previous delay to the new one, the others at a whole-sample delay.
void Reverb::planLineReads (int numSamples) noexcept
{
    const auto step = static_cast<float> (1.0 - std::pow (1.0 - lengthSmoothing, numSamples));
    const double depthSamples = modulationDepthSeconds * sampleRate;

    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        auto& line = lines[k];
        auto& read = reads[k];
        const float previousDelay = line.length + line.modulation;

        const bool gliding = std::abs (line.targetLength - line.length) > 0.01f;
        if (gliding)
            line.length += step * (line.targetLength - line.length);
        else
            line.length = line.targetLength;

        if (k < numModulatedLines)
        {
            line.lfoPhase += line.lfoIncrement * numSamples;
            line.lfoPhase -= std::floor (line.lfoPhase);
            line.modulation = static_cast<float> (std::sin (2.0 * std::numbers::pi * line.lfoPhase) * depthSamples);
        }

        read.interpolated = k < numModulatedLines || gliding;
        const float newDelay = line.length + line.modulation;
        read.startDelay = previousDelay;
        read.delayStep = (newDelay - previousDelay) / static_cast<float> (numSamples);
        read.fixedDelay = roundHalfAway (line.length);
    }
}

// The taps scale with the size; the pre-delay is held to what the pre-delay
// line can still reach beyond the latest tap, which is at least the whole
// 0..250 ms range at any rate.
void Reverb::setEarlyReflectionTaps (float scale, float predelayMs) noexcept
{
    int latestTap = 0;
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t k = 0; k < numEarlyReflections; ++k)
        {
            tapSamples[side][k] = static_cast<int> (scale * tapTimesMs[side][k] * 0.001 * sampleRate);
            latestTap = std::max (latestTap, tapSamples[side][k]);
        }

    const double requested = predelayMs / 1000.0 * sampleRate;
    predelaySamples = static_cast<int> (std::max (0.0, std::min (requested, static_cast<double> (preMask - latestTap))));
    for (auto& side : tapSamples)
        for (auto& tap : side)
            tap += predelaySamples;
}

void Reverb::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    const float mixTarget = settings.mix > 0.0f ? settings.mix : 0.0f;
    // Nothing moves while the effect is off: switched on again it starts at
    // its settings, as after a reset.
    if (settings.on < 0.5f)
    {
        mixRamp.reset();
        filtersJump = true;
    }
    const bool fadedOut = mixTarget == 0.0f && mixRamp.current() == 0.0f;
    if (settings.on < 0.5f || numSamples <= 0 || lineStorage.empty() || fadedOut)
        return;

    const float scale = std::clamp (settings.size, 0.0f, 1.0f) * scaleRange + minimumScale;
    setTargetLengths (scale);
    lastSize = settings.size;

    if (settings.decaySeconds != filterDecay || settings.damping != filterDamping || scale != filterScale)
    {
        updateLoopFilters (settings.decaySeconds, settings.damping, numSamples);
        filterDecay = settings.decaySeconds;
        filterDamping = settings.damping;
        filterScale = scale;
    }
    filtersJump = false;

    planLineReads (numSamples);
    setEarlyReflectionTaps (scale, settings.predelayMs);

    runNetwork (left, right, numSamples, mixRamp.next (mixTarget, numSamples), settings.width);
}

void Reverb::runNetwork (float* left, float* right, int numSamples, BlockRamp::Values mix, float width) noexcept
{
    // The loop filters' coefficients and states, copied out of the lines: as
    // locals they cannot alias the line buffers, so the sample loop keeps them
    // in registers instead of reloading them after every buffer write.
    // A filter moving to new coefficients starts from its old ones.
    std::array<float*, numLines> buffers;
    std::array<float, numLines> gains, poles, gainSteps, poleSteps, states;
    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        const auto& line = lines[k];
        buffers[k] = lineStorage.data() + line.bufferOffset;
        gainSteps[k] = line.gainStep;
        poleSteps[k] = line.poleStep;
        gains[k] = line.gain - gainSteps[k] * static_cast<float> (numSamples);
        poles[k] = line.pole - poleSteps[k] * static_cast<float> (numSamples);
        states[k] = line.state;
    }
    const auto lineReads = reads;

    for (int j = 0; j < numSamples; ++j)
    {
        const auto preAt = [this] (int delay) { return static_cast<std::size_t> ((preWritePos - delay) & preMask); };
        preLeft[preAt (0)] = left[j];
        preRight[preAt (0)] = right[j];

        float earlyLeft = 0.0f, earlyRight = 0.0f;
        for (std::size_t k = 0; k < numEarlyReflections; ++k)
        {
            earlyLeft += tapGains[k] * preLeft[preAt (tapSamples[0][k])];
            earlyRight += tapGains[k] * preRight[preAt (tapSamples[1][k])];
        }

        float diffusedLeft = preLeft[preAt (predelaySamples)];
        float diffusedRight = preRight[preAt (predelaySamples)];
        for (std::size_t position = 0; position < numDiffusers; ++position)
        {
            diffusedLeft = diffusers[0][position].process (diffusedLeft, diffuserGains[position]);
            diffusedRight = diffusers[1][position].process (diffusedRight, diffuserGains[position]);
        }

        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            const auto& read = lineReads[k];
            const float delayed = read.interpolated
                                      ? readHermite (buffers[k], lineMask, writePos,
                                                     read.startDelay + static_cast<float> (j) * read.delayStep)
                                      : buffers[k][(writePos - read.fixedDelay) & lineMask];
            gains[k] += gainSteps[k];
            poles[k] += poleSteps[k];
            states[k] = gains[k] * delayed + poles[k] * states[k];
        }

        // The lines are fed back through the orthonormal mix; the diffused
        // input enters in four sign patterns so that each side reaches every
        // line with both polarities.
        auto mixed = states;
        walshHadamard (mixed);
        const std::array<float, 4> injection { 0.5f * diffusedLeft, 0.5f * diffusedRight, -0.5f * diffusedLeft,
                                               -0.5f * diffusedRight };
        for (std::size_t k = 0; k < lines.size(); ++k)
            buffers[k][writePos] = 0.25f * mixed[k] + injection[k % 4];

        float lateLeft = 0.0f, lateRight = 0.0f;
        for (std::size_t k = 0; k < lines.size(); k += 4)
        {
            lateLeft += states[k] - states[k + 2];
            lateRight += states[k + 1] - states[k + 3];
        }

        const float wetLeft = 0.35f * lateLeft + 0.25f * earlyLeft;
        const float wetRight = 0.35f * lateRight + 0.25f * earlyRight;
        const float mid = 0.5f * (wetLeft + wetRight);
        const float side = 0.5f * (wetLeft - wetRight) * width;

        const float wet = mix[j];
        const float dryGain = 1.0f - 0.5f * wet * wet;
        left[j] = left[j] * dryGain + wet * (mid + side);
        right[j] = right[j] * dryGain + wet * (mid - side);

        writePos = (writePos + 1) & lineMask;
        preWritePos = (preWritePos + 1) & preMask;
    }

    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        lines[k].state = states[k];
        lines[k].gainStep = 0.0f;
        lines[k].poleStep = 0.0f;
    }
}

} // namespace quorvane::engine
