#pragma once

#include <array>
#include <string>
#include <vector>

namespace quorvane::engine
{

// One morphable wavetable: 32 single-cycle frames, each stored at 11
// band-limited levels so that an oscillator can play any pitch without
// aliasing by choosing the level whose top harmonic stays below Nyquist.
struct Wavetable
{
    static constexpr int numFrames = 32;
    static constexpr int numLevels = 11;
    static constexpr int maxHarmonic = 1023;

    struct Level
    {
        // Samples per frame (N).
        int size = 0;
        // frames x (size + 1) samples, frame after frame. The last sample of a
        // frame repeats its first, so interpolating between i and i + 1 never
        // wraps.
        std::vector<float> data;

        const float* frame (int frameIndex) const noexcept { return data.data() + frameIndex * (size + 1); }
    };

    // The harmonic content of one frame. Index k is harmonic number k (index
    // 0, the constant term, is never used); a negative amplitude is a harmonic
    // of opposite sign.
    struct Spectrum
    {
        std::array<double, maxHarmonic + 1> amplitude {};
        std::array<double, maxHarmonic + 1> phase {}; // radians
    };

    // Sizes the levels and fills them with zeros.
    explicit Wavetable (std::string tableName);

    // Samples per frame at a level: 2048 for the three richest levels, halving
    // down to 256, which the five poorest levels keep although they need less.
    static int levelSize (int level) noexcept;

    // The highest harmonic number that a level holds: min(N/2 - 1, 1024 >> level).
    static int harmonicCap (int level) noexcept;

    std::string name;
    int frames = numFrames;
    std::array<Level, numLevels> levels; // index 0 the richest
};

// The synthesiser's eight wavetables, computed once from harmonic recipes.
// One immutable instance is shared by every engine, voice and display.
class WavetableBank
{
public:
    // The shared bank, built by the first call (concurrent first callers wait
    // for that one build); read-only afterwards, from any thread.
    static const WavetableBank& factory();

    // Builds all eight tables (about 9.4 MB). Use factory() rather than
    // building another copy.
    WavetableBank();
    ~WavetableBank();

    WavetableBank (const WavetableBank&) = delete;
    WavetableBank& operator= (const WavetableBank&) = delete;

    // In the order of the oscillators' table choices: index = table parameter value.
    std::vector<Wavetable> tables;
};

} // namespace quorvane::engine
