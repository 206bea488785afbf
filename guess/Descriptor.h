#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace quorvane::guess
{

/** The perceptual description of one rendered sound, made by the sound analyser from an offline
    render. Exactly 50 channels, in this order:
      0 ... 23  spectral shape: the level of 24 mel bands (60 Hz to 11 kHz) relative to their mean,
                in units of 20 dB, clamped to [-3, 3];
     24 ... 31  attack spectrum: eight groups of three bands relative to the shape, /20, [-1.5, 1.5];
     32 ... 41  level contour at ten fixed times after the note starts, in units of 60 dB below the
                loudest 120-sample window, in [-1, 0];
     42 ... 45  spectral movement of four groups of six bands, [0, 2];
     46, 47     stereo width and decorrelation of the two channels;
     48, 49     spectral flatness of a low and a high frequency range.
    Any other length, the empty description of a sound not yet described included, counts as
    missing wherever a description is read. */
struct Descriptor
{
    static constexpr std::size_t channelCount = 50;

    std::vector<float> values;

    bool isComplete() const noexcept { return values.size() == channelCount; }

    friend bool operator== (const Descriptor&, const Descriptor&) = default;
};

/** The describer the guess controller installs in the guess engine: renders and analyses each patch
    (182 plain values in catalogue order) offline and returns one Descriptor per pointer, in the
    same order. It may spread the batch over worker threads, but returns only when all are done. */
using Describer = std::function<std::vector<Descriptor> (const std::vector<const std::vector<float>*>& patches)>;

} // namespace quorvane::guess
