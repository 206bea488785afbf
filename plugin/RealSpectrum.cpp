/*
 * Ties one FFTW plan to two buffers that live and die with it: the constructor plans over them,
 * transform() fills the second from the first, and power() reads the result.
 */
#include "plugin/RealSpectrum.h"

#include "engine/FftwPlanLock.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace quorvane
{

RealSpectrum::RealSpectrum (int sizeToUse) : size (sizeToUse)
{
    samples = fftw_alloc_real (static_cast<std::size_t> (size));
    bins = reinterpret_cast<double*> (fftw_alloc_complex (static_cast<std::size_t> (size / 2 + 1)));
    if (samples != nullptr && bins != nullptr)
    {
        const std::lock_guard<std::mutex> lock (engine::fftwPlannerMutex());
        plan = fftw_plan_dft_r2c_1d (size, samples, reinterpret_cast<fftw_complex*> (bins), FFTW_ESTIMATE);
    }
    if (plan == nullptr)
    {
        // The destructor doesn't run after a throwing constructor, so both buffers are freed here;
        // fftw_free ignores null.
        fftw_free (samples);
        fftw_free (bins);
        throw std::bad_alloc();
    }
    std::fill (samples, samples + size, 0.0);
}

RealSpectrum::~RealSpectrum()
{
    {
        const std::lock_guard<std::mutex> lock (engine::fftwPlannerMutex());
        fftw_destroy_plan (plan);
    }
    fftw_free (samples);
    fftw_free (bins);
}

void RealSpectrum::transform() noexcept
{
    fftw_execute (plan);
}

double RealSpectrum::power (int bin) const noexcept
{
    // Real and imaginary parts alternate: bin 3 reads bins[6] and bins[7].
    return bins[2 * bin] * bins[2 * bin] + bins[2 * bin + 1] * bins[2 * bin + 1];
}

} // namespace quorvane
