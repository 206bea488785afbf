#pragma once

#include "engine/BlockRamp.h"

#include <array>
#include <vector>

namespace quorvane::engine
{

// The last effect of the chain: a 16-line feedback delay network reverb.
// Each input side is pre-delayed, tapped for six early reflections and
// diffused by four all-passes before it feeds the network; the lines are mixed
// by a normalised Walsh-Hadamard matrix, each with a one-pole loop filter that
// sets the decay time at low frequencies and a shorter one at high frequencies
// (damping). Four lines are slowly modulated to break up metallic ringing.
// A change of decay, damping or size moves the loop filters linearly across
// one block, and the mix moves linearly across each block from the value of
// the block before; a mix that falls to 0 fades out over one block before the
// reverb stops. Switched on, it starts at its settings.
class Reverb
{
public:
    // One sub-block's parameter values, plain, as the catalogue holds them.
    struct Settings
    {
        float on = 0.0f;           // switch, on at 0.5 and above
        float size = 0.5f;         // 0..1: scales every line and tap by 0.35 .. 1.75
        float decaySeconds = 2.0f; // RT60 at low frequencies, at least 0.1 s
        float predelayMs = 10.0f;  // 0..250
        float damping = 0.5f;      // 0..1: the high-frequency decay shortens to 15 % of RT60 at 1
        float width = 1.0f;        // 0 (mono) .. 1 (full stereo) of the wet signal
        float mix = 0.25f;         // 0..1; the dry level falls to half at 1. Skipped at 0 or less
    };

    Reverb();

    // Sizes every line for the rate and resets.
    void prepare (double sampleRate);

    // Silences the reverb and returns its modulation to the start, so that
    // what follows a reset does not depend on anything before it.
    void reset() noexcept;

    // Skipped, state untouched, when off, when mix <= 0 and the block before
    // ended at 0 (or there was none since the reset), for an empty block, or
    // before prepare.
    void process (float* left, float* right, int numSamples, const Settings& settings) noexcept;

    static constexpr int numLines = 16;
    static constexpr int numModulatedLines = 4;
    static constexpr int numDiffusers = 4;
    static constexpr int numEarlyReflections = 6;

private:
    struct Line
    {
        std::size_t bufferOffset = 0; // where its ring buffer starts in lineStorage
        float length = 0.0f;       // current delay, samples
        float targetLength = 0.0f; // samples
        float gain = 0.0f;         // loop filter y <- gain x + pole y
        float pole = 0.0f;
        float gainStep = 0.0f;     // per sample, while the filter moves to new coefficients
        float poleStep = 0.0f;
        float state = 0.0f;
        double lfoPhase = 0.0;     // cycles
        double lfoIncrement = 0.0; // cycles per sample
        float modulation = 0.0f;   // delay offset in the last sub-block, samples
    };

    struct Diffuser
    {
        std::vector<float> buffer;
        int length = 1; // samples
        int writePos = 0;
        float process (float input, float allpassGain) noexcept;
    };

    // What the sample loop needs of each line for one sub-block.
    struct LineRead
    {
        float startDelay = 0.0f; // samples, at the first sample
        float delayStep = 0.0f;  // per sample
        int fixedDelay = 0;      // samples, when not interpolated
        bool interpolated = false;
    };

    void setTargetLengths (float scale) noexcept;
    void updateLoopFilters (float decaySeconds, float damping, int numSamples) noexcept;
    void planLineReads (int numSamples) noexcept;
    void setEarlyReflectionTaps (float scale, float predelayMs) noexcept;
    void runNetwork (float* left, float* right, int numSamples, BlockRamp::Values mix, float width) noexcept;

    double sampleRate = 48000.0;
    std::array<Line, numLines> lines;
    // The lines' ring buffers, in one allocation. All lines are written at the
    // same position each sample; equal power-of-two buffers side by side would
    // put those 16 writes in the same cache set and evict each other, so each
    // buffer starts one cache line further along than a plain stride.
    std::vector<float> lineStorage;
    int writePos = 0;
    int lineMask = 0;

    std::vector<float> preLeft, preRight;
    int preWritePos = 0;
    int preMask = 0;

    std::array<std::array<Diffuser, numDiffusers>, 2> diffusers;

    float lastSize = -1.0f; // negative after a reset: the next sub-block sets the lengths without gliding
    float lengthSmoothing = 0.0f;

    // The inputs the loop filters were last computed from: they are
    // recomputed only when one of these changes.
    float filterDecay = -1.0f, filterDamping = -1.0f, filterScale = -1.0f;
    bool filtersJump = true; // set by a reset: the next coefficients apply at once

    BlockRamp mixRamp;

    // Derived per sub-block.
    std::array<LineRead, numLines> reads;
    int predelaySamples = 0;
    std::array<std::array<int, numEarlyReflections>, 2> tapSamples {};
};

} // namespace quorvane::engine
