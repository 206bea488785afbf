#pragma once

#include <vector>

struct fftw_plan_s;

namespace quorvane
{

/** A double-precision forward transform of `size` real samples (FFTW, planned once at construction).

    The analyser measures band levels 140 dB and more below a frame's loudest bin; a single-precision
    transform's rounding noise sits right there and would make those levels depend on the transform's
    internals rather than on the sound.

    Usage: write the frame into input() (size values), call transform(), read power (k) for bins
    0..size/2. Construction and destruction take FFTW's planner lock; transform takes none. One
    thread at a time per object. */
class RealSpectrum
{
public:
    explicit RealSpectrum (int size);
    ~RealSpectrum();

    RealSpectrum (const RealSpectrum&) = delete;
    RealSpectrum& operator= (const RealSpectrum&) = delete;

    int getSize() const noexcept { return size; }
    double* input() noexcept { return samples; }
    void transform() noexcept;

    /** |X_k| squared for bin k in 0..size/2, after transform(). */
    double power (int bin) const noexcept;

private:
    int size;
    double* samples = nullptr;
    double* bins = nullptr; // size/2 + 1 interleaved complex values
    fftw_plan_s* plan = nullptr;
};

} // namespace quorvane
