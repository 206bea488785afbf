/*
 * Renders one wavetable oscillator sample by sample: several detuned copies of one wave, each with
 * its own phase, are read from the table, optionally through a warp, and summed into a stereo pair
 * and a mono return value. The setters turn settings into cached shapes, ratios and gains, so that
 * the per-sample path does little more than look-ups. Changes that affect the band-limited level
 * or the frames only mark that choice as stale; process() renews it, level first and then frames,
 * before it reads. The table must outlive its use here, because pointers into its data are kept
 * between samples.
 */
#include "engine/WavetableOscillator.h"

#include "engine/Lcg.h"
#include "engine/Rounding.h"
#include "engine/VectorLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvane::engine
{
namespace
{
// Warped phases are kept inside the frame; NaN goes to 0.
double clampPhase (double phase) noexcept
{
    // Staying just below 1 keeps the index inside the frame: 2048 * 0.999999999 truncates to 2047,
    // and its right-hand neighbour 2048 is the repeated first sample.
    constexpr double largestPhase = 0.999999999;
    return phase > 0.0 ? std::min (phase, largestPhase) : 0.0;
}

// Also brings negative values up, -0.25 to 0.75. A tiny negative x can round to exactly 1.0, so
// callers must still check or clamp the upper end.
double fraction (double x) noexcept { return x - std::floor (x); }

// An advanced phase brought back into 0..1. Also mends what a negative or
// non-finite increment would do, which would otherwise carry reads outside
// the frame.
double wrappedPhase (double phase) noexcept
{
    if (phase >= 0.0 && phase < 1.0)
        return phase;
    // 1.25 becomes 0.25. An infinite or NaN phase gives NaN here, fails both comparisons below and
    // ends as 0, as does a result rounded up to 1.0.
    phase = fraction (phase);
    return phase >= 0.0 && phase < 1.0 ? phase : 0.0;
}

using lanes::Bits2;
using lanes::Doubles2;
using lanes::Floats4;
using lanes::loadDoubles2;
using lanes::loadFloats4;
using lanes::storeDoubles2;

// Two copies' phases advanced by their ratio times the increment; below one
// cycle per sample, a wrap is a subtraction of 1.
Doubles2 advancedPair (Doubles2 phase, Doubles2 ratio, Doubles2 increment) noexcept
{
    const Doubles2 one = { 1.0, 1.0 };
    const Doubles2 next = phase + ratio * increment;
    // The comparison yields all-ones or all-zero lanes; masking the bits of 1.0 with it gives 1.0
    // or 0.0 to subtract, without a branch. A phase of 0.9 advanced by 0.2 reaches 1.1 and is
    // stored as 0.1. One subtraction is enough because a phase below 1 plus a step below 1 stays
    // below 2.
    return next - reinterpret_cast<Doubles2> ((next >= one) & reinterpret_cast<Bits2> (one));
}

// The two frames around the position at the current level, for reading four
// copies at once: the same interpolation as read(), lane by lane. Held in
// locals, so that the phase stores of a loop do not make the compiler reload
// the oscillator's members.
struct FramePair
{
    const float* first;
    const float* second;
    Floats4 mix; // weight of the second frame
    int size;    // samples per frame

    // Takes phases in 0..1, 1 excluded, and does not clamp them. Frame sizes are powers of two, so
    // the scaling is exact and a phase below 1 cannot round up to an index equal to the size. All
    // four lanes are read, idle ones too, so their phases must be in range as well.
    Floats4 readFour (Doubles2 phaseLow, Doubles2 phaseHigh) const noexcept
    {
        const Doubles2 frameSize = { static_cast<double> (size), static_cast<double> (size) };
        const Doubles2 scaledLow = phaseLow * frameSize;
        const Doubles2 scaledHigh = phaseHigh * frameSize;
        const int index[4] = { static_cast<int> (scaledLow[0]), static_cast<int> (scaledLow[1]),
                               static_cast<int> (scaledHigh[0]), static_cast<int> (scaledHigh[1]) };
        // The fractions are taken in double precision and narrowed afterwards, so an index near
        // 2047 costs the weight no accuracy.
        const Doubles2 fractionLow = scaledLow - Doubles2 { static_cast<double> (index[0]), static_cast<double> (index[1]) };
        const Doubles2 fractionHigh = scaledHigh - Doubles2 { static_cast<double> (index[2]), static_cast<double> (index[3]) };
        const auto t = __builtin_convertvector (__builtin_shufflevector (fractionLow, fractionHigh, 0, 1, 2, 3), Floats4);

        Floats4 a0, a1, b0, b1;
        rows (first, index, a0, a1);
        rows (second, index, b0, b1);
        const Floats4 a = a0 + t * (a1 - a0);
        const Floats4 b = b0 + t * (b1 - b0);
        return a + mix * (b - a);
    }

    // Samples j and j + 1 of each lane, as one row of the four samples j and
    // one row of the four samples j + 1.
    static void rows (const float* frame, const int (&index)[4], Floats4& atIndex, Floats4& afterIndex) noexcept
    {
        // Each 64-bit element carries two neighbouring floats, so low holds j, j + 1 of lane 0
        // followed by j, j + 1 of lane 1. The shuffles below then separate the even places
        // (samples j) from the odd ones (samples j + 1).
        const auto low = reinterpret_cast<Floats4> (Bits2 { lanes::floatPair (frame, index[0]),
                                                            lanes::floatPair (frame, index[1]) });
        const auto high = reinterpret_cast<Floats4> (Bits2 { lanes::floatPair (frame, index[2]),
                                                             lanes::floatPair (frame, index[3]) });
        atIndex = __builtin_shufflevector (low, high, 0, 2, 4, 6);
        afterIndex = __builtin_shufflevector (low, high, 1, 3, 5, 7);
    }
};

// Bends the phase along a power curve around the middle of the cycle: an
// exponent above 1 squeezes the wave towards the middle, below 1 towards the
// ends.
double bendPhase (double phase, double exponent) noexcept
{
    // The two halves mirror each other and meet at 0.5. With exponent 4, phase 0.25 reads at 0.5 *
    // 0.5^4 = 0.03125 and phase 0.75 at 0.96875.
    return phase < 0.5 ? 0.5 * std::pow (2.0 * phase, exponent)
                       : 1.0 - 0.5 * std::pow (2.0 - 2.0 * phase, exponent);
}
} // namespace

void WavetableOscillator::start (float phase, float randomness, unsigned seed) noexcept
{
    // Setting the lowest bit keeps the state from being zero; seeds that differ in that bit alone,
    // such as 6 and 7, give the same phases.
    std::uint32_t state = seed | 1u;
    // Fills the phases of all copies, not just those in use, so that a copy added during a note
    // and the idle lanes of a group already have a phase to read from.
    for (auto& copyPhase : phases)
    {
        state = lcgNext (state);
        // The upper 24 bits fit a float exactly, so random covers 0 to 1 with both ends included.
        // With a randomness of 0, every copy starts at the given phase.
        const float random = static_cast<float> (state >> 8) / 16777215.0f;
        const double start = random * randomness + phase;
        copyPhase = std::isfinite (start) ? fraction (start) : 0.0;
    }
}

void WavetableOscillator::setTable (const Wavetable* newTable, float newPosition) noexcept
{
    // The frame look-up itself waits for process(), so table and position may be set in any order,
    // and setting the same values again costs nothing.
    if (newTable != table || newPosition != position)
        framesReady = false;
    table = newTable;
    position = newPosition;
}

void WavetableOscillator::setWarp (int newMode, float newAmount) noexcept
{
    if (newMode == warpMode && newAmount == warp)
        return;

    warpMode = newMode;
    warp = newAmount;
    // The level depends on the stretch, which changes here. An impossible previous increment makes
    // the next process() choose the level again even if the pitch stands still.
    lastIncrement = -1.0;
    stretch = stretchFor (newMode, newAmount);

    const double w = newAmount;
    // Computed here once, since process() needs the shape at every sample. Its meaning depends on
    // the mode: a speed factor for sync, an exponent for bend and asym, the used part of the cycle
    // for pulse width, a step count for quantize, a modulation depth in cycles for the two
    // phase-offset modes.
    switch (newMode)
    {
        case warpSync:                warpShape = 1.0 + 7.0 * w; break;
        case warpBendUp:
        case warpAsymUp:
        case warpAsymDown:            warpShape = 1.0 + 3.0 * w; break;
        case warpBendDown:            warpShape = 1.0 / (1.0 + 3.0 * w); break;
        case warpPulseWidth:          warpShape = 1.0 - 0.95 * w; break;
        // The cube spends most of the control's travel on coarse steps: 256 steps at w = 0, 33.75
        // at 0.5 and 2 at 1.
        case warpQuantize:            warpShape = 2.0 + 254.0 * (1.0 - w) * (1.0 - w) * (1.0 - w); break;
        case warpFrequencyModulation: warpShape = 4.0 * w; break;
        case warpPhaseModulation:     warpShape = 0.5 * w; break;
        default:                      warpShape = w; break;
    }
}

// How much faster than normal the warp may run through the wave, which raises its harmonics by the
// same factor and so calls for a poorer level. For sync and pulse width it is the exact slope of
// the warped phase: pulse width at w = 0.5 plays the wave in 0.525 of the cycle, a factor of about
// 1.9.
double WavetableOscillator::stretchFor (int mode, float amount) noexcept
{
    const double w = amount;
    switch (mode)
    {
        case warpSync:                return 1.0 + 7.0 * w;
        case warpBendUp:
        case warpBendDown:
        case warpAsymUp:
        case warpAsymDown:            return 1.0 + 3.0 * w;
        case warpPulseWidth:          return 1.0 / (1.0 - 0.95 * w);
        case warpFrequencyModulation: return 1.0 + 6.0 * w;
        case warpPhaseModulation:     return 1.0 + 2.0 * w;
        default:                      return 1.0;
    }
}

void WavetableOscillator::setVoiceFactor (int factor) noexcept
{
    // The factor enters the level choice, so the remembered increment is dropped to have the level
    // chosen again.
    voiceFactor = factor;
    lastIncrement = -1.0;
}

void WavetableOscillator::configureUnison (float count, float newDetune, float newBlend, float newWidth,
                                           float newPan, float newLevel) noexcept
{
    detune = newDetune;
    blend = newBlend;
    width = newWidth;
    pan = newPan;
    level = newLevel;

    // The rounded request is kept beside the limited count: below, a request under 2 places its
    // one copy at spread 0 and so avoids dividing by copies - 1 = 0.
    const int requested = roundHalfAway (count);
    const int copies = std::max (std::min (requested, maxCopies), 1);
    voices = copies;

    // The copies nearest the centre (one for an odd count, two for an even
    // count) keep full weight; the others are scaled by the blend.
    const float centreThreshold = (copies & 1) != 0 ? 0.0001f : 1.0f / static_cast<float> (copies - 1) + 0.0001f;
    // exp2 is the costly step, so ratios are recomputed only when the number of copies or the
    // detune differs from the previous call.
    const bool newRatios = copies != unisonVoices || detune != unisonDetune;

    float sumOfSquares = 0.0f;
    for (int k = 0; k < copies; ++k)
    {
        // Spread position, evenly from -1 to +1.
        const float spread = requested >= 2 ? 2.0f * static_cast<float> (k) / static_cast<float> (copies - 1) - 1.0f
                                            : 0.0f;
        // In octaves: a detune of 1 puts the outermost copies 60 cents from the centre, a ratio of
        // 2^0.05 = 1.035 for the upper one.
        if (newRatios)
            ratios[static_cast<size_t> (k)] = std::exp2 (static_cast<double> (spread) * detune * 60.0 / 1200.0);

        // Four copies sit at -1, -1/3, 1/3 and 1 with a threshold just above 1/3, so the inner two
        // keep weight 1. With two copies the threshold exceeds 1 and the blend has no effect.
        const float weight = std::abs (spread) > centreThreshold ? blend : 1.0f;
        const float panPosition = std::clamp (spread * width + pan, -1.0f, 1.0f);
        // A balance law: at the centre both sides have gain 1, and moving to one side only lowers
        // the other. A position of 0.5 gives 0.5 left and 1 right.
        gainsLeft[static_cast<size_t> (k)] = std::min (1.0f - panPosition, 1.0f) * weight;
        gainsRight[static_cast<size_t> (k)] = std::min (1.0f + panPosition, 1.0f) * weight;
        sumOfSquares += weight * weight;
    }

    unisonVoices = copies;
    unisonDetune = detune;

    // The copies run in groups of four lanes. Lanes beyond the copies in use
    // compute harmless values that their zero gains, zero sum mask and zero
    // ratio keep silent and still.
    lanesUsed = (copies + groupSize - 1) / groupSize * groupSize;

    // Dividing by the root of the summed squares keeps the power of unrelated copies steady as
    // their number changes. Four copies with blend 0.5 sum to 2.5, so each is scaled by 0.63 times
    // the level.
    norm = sumOfSquares > 0.0f ? level / std::sqrt (sumOfSquares) : 0.0f;
    for (size_t k = 0; k < static_cast<size_t> (maxCopies); ++k)
    {
        const bool used = k < static_cast<size_t> (copies);
        // The loop above rewrites the gains of the copies in use on each call, so norm is applied
        // once and does not build up.
        gainsLeft[k] = used ? gainsLeft[k] * norm : 0.0f;
        gainsRight[k] = used ? gainsRight[k] * norm : 0.0f;
        activeRatios[k] = used ? ratios[k] : 0.0;
        inUse[k] = used ? 1.0f : 0.0f;
    }

    // The largest ratio decides whether a phase can move a cycle or more in
    // one sample; a ratio that is not finite counts as infinitely fast.
    fastestRatio = 0.0;
    // A single non-finite ratio leaves the maximum at infinity, which sends every advance down the
    // general wrapping path.
    for (double ratio : activeRatios)
        fastestRatio = std::isfinite (ratio) ? std::max (fastestRatio, ratio) : std::numeric_limits<double>::infinity();
}

// Picks the richest level whose top harmonic does not exceed the given number. For 43 harmonics
// that is level 5, which holds 32, since level 4 would hold 64. Below 2, or for NaN, the last
// level with its single harmonic remains.
int WavetableOscillator::levelForHarmonics (double harmonics) noexcept
{
    if (harmonics >= Wavetable::maxHarmonic)
        return 0;
    for (int level = 1; level < Wavetable::numLevels - 1; ++level)
        if (harmonics >= (1024 >> level))
            return level;
    return Wavetable::numLevels - 1;
}

// The increment counts cycles per voice sample; times voiceFactor it counts cycles per output
// sample. At 0.01 with factor 1 and no stretch, 0.45 / 0.0104 leaves room for 43 harmonics, at
// factor 2 for 21. The floor of 1e-9 covers a zero or negative increment, which gets the richest
// level.
void WavetableOscillator::chooseLevel (double increment) noexcept
{
    // Harmonics that fit below 0.45 of the output rate, with a 4 % margin.
    const double harmonics = 0.45 / std::max (voiceFactor * increment * 1.04 * stretch, 1e-9);
    const int newLevel = levelForHarmonics (harmonics);

    lastIncrement = increment;
    // During a glide the increment changes at nearly every sample but the level seldom does, so
    // the frames are looked up again only when it has moved.
    if (newLevel != mipLevel)
    {
        mipLevel = newLevel;
        framesReady = false;
    }
}

// Needs a table. Position 0.5 of 32 frames is 15.5, so frames 15 and 16 are mixed half and half;
// position 1 gives frame 31 for both with mix 0. A NaN position counts as 0.
void WavetableOscillator::findFrames() noexcept
{
    const auto& current = table->levels[static_cast<size_t> (std::clamp (mipLevel, 0, Wavetable::numLevels - 1))];
    const int lastFrame = table->frames - 1;
    const float framePosition = static_cast<float> (lastFrame) * (position > 0.0f ? std::min (position, 1.0f) : 0.0f);
    const int first = std::min (static_cast<int> (framePosition), lastFrame);
    const int second = std::min (first + 1, lastFrame);

    levelSize = current.size;
    frameA = current.frame (first);
    frameB = current.frame (second);
    frameMix = framePosition - static_cast<float> (first);
    framesReady = true;
}

inline float WavetableOscillator::interpolate (int index, float t) const noexcept
{
    const float a = frameA[index] + t * (frameA[index + 1] - frameA[index]);
    const float b = frameB[index] + t * (frameB[index + 1] - frameB[index]);
    return a + frameMix * (b - a);
}

// Expects a phase in 0..1 with 1 excluded; a warped phase goes through clampPhase first.
inline float WavetableOscillator::read (double phase) const noexcept
{
    const double scaled = levelSize * phase;
    const int index = static_cast<int> (scaled);
    return interpolate (index, static_cast<float> (scaled - index));
}

// The running sums of the copies' output, four lanes wide.
struct WavetableOscillator::CopySums
{
    const WavetableOscillator& oscillator;
    Floats4 sum {}, leftSum {}, rightSum {};

    void add (Floats4 sample, size_t firstCopy) noexcept
    {
        // The mono sum is masked with 1 or 0 and scaled by norm in finish(), while the left and
        // right gains already contain norm. Scaling those sums again would apply the level twice.
        sum += loadFloats4 (&oscillator.inUse[firstCopy]) * sample;
        leftSum += loadFloats4 (&oscillator.gainsLeft[firstCopy]) * sample;
        rightSum += loadFloats4 (&oscillator.gainsRight[firstCopy]) * sample;
    }

    float finish (float& left, float& right) const noexcept
    {
        left += lanes::sumOfLanes (leftSum);
        right += lanes::sumOfLanes (rightSum);
        return oscillator.norm * lanes::sumOfLanes (sum);
    }
};

// Shared path of the warped modes: sampleAt maps one copy's phase to its sample, one copy at a
// time, and the advance and the mix then run in lanes. All samples are read before the phases
// move. The zero-initialised array supplies the idle lanes.
template <typename SampleRule>
inline float WavetableOscillator::renderCopies (double increment, SampleRule sampleAt, float& left, float& right) noexcept
{
    alignas (16) std::array<float, maxCopies> samples {};
    for (int i = 0; i < voices; ++i)
        samples[static_cast<size_t> (i)] = sampleAt (phases[static_cast<size_t> (i)]);
    advancePhases (increment);
    return mixCopies (samples, left, right);
}

// A single copy, the most common set-up, skips the three idle lanes of a group.
inline float WavetableOscillator::renderPlainCopy (double increment, float& left, float& right) noexcept
{
    const float sample = read (phases[0]);
    // wrappedPhase copes with any increment, so this path needs no test for a fast one.
    phases[0] = wrappedPhase (phases[0] + activeRatios[0] * increment);
    left += gainsLeft[0] * sample;
    right += gainsRight[0] * sample;
    return norm * sample;
}

inline float WavetableOscillator::renderPlainCopies (double increment, float& left, float& right) noexcept
{
    const FramePair frames { frameA, frameB, { frameMix, frameMix, frameMix, frameMix }, levelSize };
    const Doubles2 step = { increment, increment };
    const bool wrapOnce = advancesLessThanACycle (increment);
    CopySums sums { *this };

    for (int group = 0; group < lanesUsed; group += groupSize)
    {
        const auto first = static_cast<size_t> (group);
        const Doubles2 phaseLow = loadDoubles2 (&phases[first]);
        const Doubles2 phaseHigh = loadDoubles2 (&phases[first + 2]);
        sums.add (frames.readFour (phaseLow, phaseHigh), first);

        // When one subtraction can wrap the phases, they are stored in the same pass while still
        // loaded. Otherwise they stay untouched until all groups are read, and the general advance
        // below moves them.
        if (wrapOnce)
        {
            storeDoubles2 (&phases[first], advancedPair (phaseLow, loadDoubles2 (&activeRatios[first]), step));
            storeDoubles2 (&phases[first + 2], advancedPair (phaseHigh, loadDoubles2 (&activeRatios[first + 2]), step));
        }
    }

    if (! wrapOnce)
        advancePhasesAnyDistance (increment);
    return sums.finish (left, right);
}

inline bool WavetableOscillator::advancesLessThanACycle (double increment) const noexcept
{
    // Written so that NaN fails: a NaN increment, or 0 times an infinite ratio, compares false and
    // takes the general path. With a ratio of 1.035, an increment of 0.6 passes and 0.98 does not.
    return increment >= 0.0 && increment * fastestRatio < 1.0;
}

inline void WavetableOscillator::advancePhases (double increment) noexcept
{
    if (! advancesLessThanACycle (increment))
    {
        advancePhasesAnyDistance (increment);
        return;
    }

    const Doubles2 step = { increment, increment };
    // Idle lanes have ratio 0 and keep their phase, so moving whole pairs does them no harm.
    for (int i = 0; i < lanesUsed; i += 2)
    {
        const auto copy = static_cast<size_t> (i);
        const Doubles2 advanced = advancedPair (loadDoubles2 (&phases[copy]), loadDoubles2 (&activeRatios[copy]), step);
        storeDoubles2 (&phases[copy], advanced);
    }
}

void WavetableOscillator::advancePhasesAnyDistance (double increment) noexcept
{
    // Increments of a cycle or more per sample, negative or not finite: the
    // general wrap keeps the phases in 0..1 whatever comes in.
    for (size_t copy = 0; copy < phases.size(); ++copy)
        phases[copy] = wrappedPhase (phases[copy] + activeRatios[copy] * increment);
}

inline float WavetableOscillator::mixCopies (const std::array<float, maxCopies>& samples, float& left,
                                            float& right) const noexcept
{
    CopySums sums { *this };
    for (int group = 0; group < lanesUsed; group += groupSize)
        sums.add (loadFloats4 (&samples[static_cast<size_t> (group)]), static_cast<size_t> (group));
    return sums.finish (left, right);
}

float WavetableOscillator::process (double increment, float modulation, float& left, float& right) noexcept
{
    // A silent oscillator adds nothing to left and right, and its phases stand still until it
    // sounds again.
    if (table == nullptr || level <= 0.0f)
        return 0.0f;

    // Must come before the frame look-up, because a new level clears framesReady and the old
    // pointers would belong to another level.
    if (increment != lastIncrement)
        chooseLevel (increment);
    if (! framesReady)
        findFrames();

    const double shape = warpShape;
    const double modulationInput = modulation;

    switch (warpMode)
    {
        case warpOff:
            return voices == 1 ? renderPlainCopy (increment, left, right) : renderPlainCopies (increment, left, right);

        // The wave runs shape times per cycle and restarts with the cycle even if its last run is
        // incomplete. With shape 2.5, phase 0.5 reads at 0.25.
        case warpSync:
            return renderCopies (increment, [this, shape] (double phase)
                                 { return read (clampPhase (fraction (shape * phase))); }, left, right);

        case warpBendUp:
        case warpBendDown:
            return renderCopies (increment, [this, shape] (double phase)
                                 { return read (clampPhase (bendPhase (phase, shape))); }, left, right);

        case warpPulseWidth:
            // The wave squeezed into the first `shape` of the cycle, silence after.
            return renderCopies (increment, [this, shape] (double phase)
                                 { return phase >= shape ? 0.0f : read (clampPhase (phase / shape)); }, left, right);

        case warpAsymUp:
            return renderCopies (increment, [this, shape] (double phase)
                                 { return read (clampPhase (std::pow (phase, shape))); }, left, right);

        case warpAsymDown:
            return renderCopies (increment, [this, shape] (double phase)
                                 { return read (clampPhase (1.0 - std::pow (1.0 - phase, shape))); }, left, right);

        case warpMirror:
        {
            const float amount = warp;
            return renderCopies (increment, [this, amount] (double phase)
                                 {
                                     // The mirrored reading plays the wave forwards and then
                                     // backwards, each at double speed; amount fades from the
                                     // plain reading to it.
                                     const float plain = read (clampPhase (phase));
                                     const float mirrored = read (clampPhase (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase));
                                     return plain + amount * (mirrored - plain);
                                 }, left, right);
        }

        case warpQuantize:
            // Holds the phase at the start of each step: with shape 4, phase 0.6 reads at 0.5.
            return renderCopies (increment, [this, shape] (double phase)
                                 { return read (clampPhase (std::floor (shape * phase) / shape)); }, left, right);

        case warpFrequencyModulation:
        case warpPhaseModulation:
        {
            // Both modes shift the read position alike and differ in the depth that setWarp gave
            // them. The offset is not stored in the phases, so modulation does not accumulate into
            // a pitch drift.
            const double offset = shape * modulationInput;
            return renderCopies (increment, [this, offset] (double phase)
                                 { return read (clampPhase (fraction (phase + offset))); }, left, right);
        }

        case warpRingModulation:
        {
            // Fades from 1 at warp 0, the plain wave, to the bare modulation at warp 1.
            const float factor = modulation * warp + 1.0f - warp;
            return renderCopies (increment, [this, factor] (double phase)
                                 { return read (clampPhase (phase)) * factor; }, left, right);
        }

        default:
            return renderCopies (increment, [this] (double phase) { return read (clampPhase (phase)); }, left, right);
    }
}

} // namespace quorvane::engine
