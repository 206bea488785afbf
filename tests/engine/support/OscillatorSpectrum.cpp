/*
 * Renders an oscillator note and measures how much of a signal's energy lies off the harmonics of
 * its fundamental. The measurement windows the whole signal, turns it into a power spectrum with
 * FFTW, sorts the bins into harmonic and other, and returns the ratio in decibels. FFTW's planner
 * is not thread-safe, so creating and destroying plans share one mutex, while the transform itself
 * runs outside it.
 */
#include "engine/support/OscillatorSpectrum.h"

#include "engine/FftwPlanLock.h"
#include "engine/WavetableBank.h"
#include "engine/WavetableOscillator.h"

#include <fftw3.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace quorvane::engine::measure
{
namespace
{
constexpr double pi = 3.141592653589793238462643383279;

struct FftwFree
{
    // Memory from fftw_malloc must be released with fftw_free, not delete.
    void operator() (void* memory) const { fftw_free (memory); }
};

std::vector<double> powerSpectrum (const std::vector<float>& signal)
{
    const auto size = signal.size();
    std::unique_ptr<double, FftwFree> input (static_cast<double*> (fftw_malloc (sizeof (double) * size)));
    // N real samples give N / 2 + 1 distinct bins: 8 samples give 5.
    std::unique_ptr<fftw_complex, FftwFree> output (
        static_cast<fftw_complex*> (fftw_malloc (sizeof (fftw_complex) * (size / 2 + 1))));

    fftw_plan plan = nullptr;
    {
        const std::lock_guard<std::mutex> lock (fftwPlannerMutex());
        plan = fftw_plan_dft_r2c_1d (static_cast<int> (size), input.get(), output.get(), FFTW_ESTIMATE);
    }
    if (plan == nullptr)
        throw std::runtime_error ("no FFT plan");

    // 4-term Blackman-Harris window.
    for (size_t n = 0; n < size; ++n)
    {
        const double x = 2.0 * pi * static_cast<double> (n) / static_cast<double> (size);
        const double window = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        input.get()[n] = window * signal[n];
    }
    fftw_execute (plan);
    {
        const std::lock_guard<std::mutex> lock (fftwPlannerMutex());
        fftw_destroy_plan (plan);
    }

    std::vector<double> power (size / 2 + 1);
    // The power is left unscaled, since callers here use only ratios.
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = output.get()[k][0] * output.get()[k][0] + output.get()[k][1] * output.get()[k][1];
    return power;
}
} // namespace

double midiNoteHz (double note)
{
    return 440.0 * std::exp2 ((note - 69.0) / 12.0);
}

double nonHarmonicEnergyDb (const std::vector<float>& signal, double sampleRate, double fundamentalHz,
                            double toleranceHz, double lowestHz)
{
    const auto power = powerSpectrum (signal);
    const double binHz = sampleRate / static_cast<double> (signal.size());

    double harmonic = 0.0, nonHarmonic = 0.0;
    for (size_t k = 1; k < power.size(); ++k)
    {
        const double frequency = static_cast<double> (k) * binHz;
        // The lower limit of 1 keeps 0 Hz from counting as a harmonic: with a 440 Hz fundamental,
        // a 100 Hz bin is compared with 440.
        const double nearest = std::max (1.0, std::round (frequency / fundamentalHz)) * fundamentalHz;
        if (std::abs (frequency - nearest) <= toleranceHz)
            harmonic += power[k];
        else if (frequency > lowestHz)
            nonHarmonic += power[k];
    }
    // A power ratio of 1e-6 gives -60 dB; no non-harmonic energy at all gives minus infinity.
    return 10.0 * std::log10 (nonHarmonic / harmonic);
}

std::vector<float> renderSawRegion (double midiNote, double sampleRate, double seconds)
{
    WavetableOscillator oscillator;
    oscillator.setTable (&WavetableBank::factory().tables[0], 2.0f / 3.0f);
    oscillator.configureUnison (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    oscillator.start (0.0f, 0.0f, 1u);

    const double increment = midiNoteHz (midiNote) / sampleRate;
    std::vector<float> output (static_cast<size_t> (seconds * sampleRate));
    for (auto& sample : output)
    {
        // Reset for each sample because process adds to them; only the mono result is kept.
        float left = 0.0f, right = 0.0f;
        sample = oscillator.process (increment, 0.0f, left, right);
    }
    return output;
}

} // namespace quorvane::engine::measure
