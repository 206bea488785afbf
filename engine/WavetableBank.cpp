#include "engine/WavetableBank.h"

#include "engine/FftwPlanLock.h"
#include "engine/WavetableRecipes.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

namespace quorvane::engine
{

Wavetable::Wavetable (std::string tableName) : name (std::move (tableName))
{
    for (int level = 0; level < numLevels; ++level)
    {
        levels[level].size = levelSize (level);
        levels[level].data.assign (static_cast<size_t> (frames * (levels[level].size + 1)), 0.0f);
    }
}

int Wavetable::levelSize (int level) noexcept
{
    return level < 6 ? std::min (8 * (1024 >> level), 2048) : 256;
}

int Wavetable::harmonicCap (int level) noexcept
{
    return std::min (levelSize (level) / 2 - 1, 1024 >> level);
}

namespace
{
constexpr int largestLevelSize = 2048;

// Sums a spectrum's sine series, x[n] = sum_k a_k sin(2 pi k n / N + phi_k),
// for one frame size N with an unscaled inverse real FFT in double precision.
// Bin k holds (a/2 sin phi, -a/2 cos phi); with its mirrored conjugate at
// N - k the transform returns exactly a_k sin(2 pi k n / N + phi_k).
class SineSeriesTransform
{
public:
    explicit SineSeriesTransform (int size) : size (size)
    {
        bins = static_cast<fftw_complex*> (fftw_malloc (sizeof (fftw_complex) * static_cast<size_t> (size / 2 + 1)));
        samples = static_cast<double*> (fftw_malloc (sizeof (double) * static_cast<size_t> (size)));
        if (bins != nullptr && samples != nullptr)
        {
            const std::lock_guard<std::mutex> lock (fftwPlannerMutex());
            plan = fftw_plan_dft_c2r_1d (size, bins, samples, FFTW_ESTIMATE);
        }
        if (plan == nullptr)
        {
            release();
            throw std::bad_alloc();
        }
    }

    ~SineSeriesTransform() { release(); }

    SineSeriesTransform (const SineSeriesTransform&) = delete;
    SineSeriesTransform& operator= (const SineSeriesTransform&) = delete;

    // Returns the N samples of the series truncated at harmonic `cap`; valid
    // until the next call.
    const double* synthesise (const Wavetable::Spectrum& spectrum, int cap)
    {
        std::fill (&bins[0][0], &bins[0][0] + 2 * (size / 2 + 1), 0.0);
        for (int k = 1; k <= cap; ++k)
        {
            const double amplitude = spectrum.amplitude[k];
            if (amplitude == 0.0)
                continue;
            bins[k][0] = 0.5 * amplitude * std::sin (spectrum.phase[k]);
            bins[k][1] = -0.5 * amplitude * std::cos (spectrum.phase[k]);
        }
        fftw_execute (plan);
        return samples;
    }

private:
    void release()
    {
        if (plan != nullptr)
        {
            const std::lock_guard<std::mutex> lock (fftwPlannerMutex());
            fftw_destroy_plan (plan);
            plan = nullptr;
        }
        fftw_free (bins);
        fftw_free (samples);
        bins = nullptr;
        samples = nullptr;
    }

    int size;
    fftw_complex* bins = nullptr;
    double* samples = nullptr;
    fftw_plan plan = nullptr;
};

// Renders every level of one frame, then scales them all by the one gain that
// makes the loudest level peak at 0.9: the levels keep their relative loudness,
// so moving between them does not change the volume.
class FrameBuilder
{
public:
    FrameBuilder()
    {
        for (int level = 0; level < Wavetable::numLevels; ++level)
        {
            const int size = Wavetable::levelSize (level);
            levelSamples[level].resize (static_cast<size_t> (size));
            auto& transform = transforms[sizeIndex (size)];
            if (transform == nullptr)
                transform = std::make_unique<SineSeriesTransform> (size);
        }
    }

    void build (Wavetable& table, int frame, const Wavetable::Spectrum& spectrum)
    {
        double peak = 0.0;
        for (int level = 0; level < Wavetable::numLevels; ++level)
        {
            auto& samples = levelSamples[level];
            const int size = static_cast<int> (samples.size());
            const double* series = transforms[sizeIndex (size)]->synthesise (spectrum, Wavetable::harmonicCap (level));
            std::copy (series, series + size, samples.begin());
            for (double sample : samples)
                peak = std::max (peak, std::abs (sample));
        }

        const double gain = peak > 1e-9 ? 0.9 / peak : 0.0;

        for (int level = 0; level < Wavetable::numLevels; ++level)
        {
            auto& stored = table.levels[level];
            float* out = stored.data.data() + frame * (stored.size + 1);
            for (int n = 0; n < stored.size; ++n)
                out[n] = static_cast<float> (levelSamples[level][n] * gain);
            out[stored.size] = out[0];
        }
    }

private:
    // Level sizes are 2048, 1024, 512 and 256: one transform for each.
    static size_t sizeIndex (int size)
    {
        return static_cast<size_t> (std::countr_zero (static_cast<unsigned> (largestLevelSize / size)));
    }

    std::array<std::unique_ptr<SineSeriesTransform>, 4> transforms;
    std::array<std::vector<double>, Wavetable::numLevels> levelSamples;
};

} // namespace

const WavetableBank& WavetableBank::factory()
{
    static const WavetableBank bank;
    return bank;
}

WavetableBank::WavetableBank()
{
    const auto& recipes = wavetableRecipes();
    tables.reserve (recipes.size());

    FrameBuilder builder;
    auto spectrum = std::make_unique<Wavetable::Spectrum>();

    for (const auto& recipe : recipes)
    {
        auto& table = tables.emplace_back (recipe.name);
        for (int frame = 0; frame < table.frames; ++frame)
        {
            *spectrum = {};
            const double position = table.frames > 1 ? static_cast<double> (frame) / (table.frames - 1) : 0.0;
            recipe.generate (position, *spectrum);
            builder.build (table, frame, *spectrum);
        }
    }
}

WavetableBank::~WavetableBank() = default;

} // namespace quorvane::engine
