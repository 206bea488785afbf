// The 50-channel descriptor of a rendered sound. The layout of the channels is documented with
// guess::Descriptor; the arithmetic here fixes which sums are float and which double, so that other
// implementations of the measurement agree to well within 1e-4.

#include "plugin/SoundAnalyser.h"

#include "plugin/ScopedFloatMode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace quorvane
{
namespace
{
constexpr int sampleCount = SoundAnalyser::renderLength;
// The last frame starts at 17920 and ends at 18944, so the final 256 samples are in no frame.
constexpr int frameCount = (sampleCount - SoundAnalyser::frameSize) / SoundAnalyser::frameHop + 1; // 36
constexpr int binCount = SoundAnalyser::frameSize / 2;                                            // bins 1..512
constexpr int bandCount = SoundAnalyser::bandCount;

// Frames whose centre lies before the note-off: the held part of the sound.
constexpr int heldFrameCount = (SoundAnalyser::noteOffSample - SoundAnalyser::frameHop - 1) / SoundAnalyser::frameHop + 1; // 23

// A sound whose loudest frame is below this counts as silent, and its shape and attack channels
// stay 0.
constexpr double silentEnergy = 1e-9;
constexpr double powerFloor = 1e-12;

// Filled once by descriptorOf and then only read by the channel functions. The zero initialisers
// matter, as heldSpectrum is summed into.
struct FrameLevels
{
    std::array<double, frameCount> energy {};                              // E_i: sum of bin powers
    std::array<std::array<double, bandCount>, frameCount> bandLevelDb {}; // B[i][b]
    std::array<double, binCount + 1> heldSpectrum {};                      // S_k, k = 1..512, summed over held frames
    // Taken over all frames, the release included, so it can exceed the energy of every held
    // frame.
    double loudestEnergy = 0.0;                                            // Emax
};

// The floor keeps the logarithm finite: a power of 0 gives -120 dB.
double powerDb (double power) { return 10.0 * std::log10 (power + powerFloor); }

double mean (const double* values, int count) { return std::accumulate (values, values + count, 0.0) / count; }

// Energy-weighted mean band levels over the held frames, minus their mean (unclamped).
std::array<double, bandCount> spectralShape (const FrameLevels& frames)
{
    std::array<double, bandCount> shape {};
    if (frames.loudestEnergy < silentEnergy)
        return shape;

    double energySum = 0.0;
    for (int i = 0; i < heldFrameCount; ++i)
        energySum += frames.energy[(size_t) i];
    for (int b = 0; b < bandCount; ++b)
    {
        double weighted = 0.0;
        for (int i = 0; i < heldFrameCount; ++i)
            weighted += frames.energy[(size_t) i] * frames.bandLevelDb[(size_t) i][(size_t) b];
        // The lower limit avoids 0 / 0 when the held frames are empty but the release is not.
        shape[(size_t) b] = weighted / std::max (1e-30, energySum);
    }
    // Removing the mean takes out loudness: twice the amplitude adds about 6 dB to every band well
    // above the floor, and that cancels here.
    const double average = mean (shape.data(), bandCount);
    for (auto& level : shape)
        level -= average;
    return shape;
}

// Eight groups of three bands: how the first three frames' spectrum leans against the held shape.
std::array<double, 8> attackSpectrum (const FrameLevels& frames, const std::array<double, bandCount>& shape)
{
    constexpr int groupSize = 3;
    constexpr int attackFrames = 3;
    std::array<double, 8> channels {};
    const double attackEnergy = frames.energy[0] + frames.energy[1] + frames.energy[2];
    // The attack must hold more than a ten-thousandth of the loudest frame's energy (-40 dB), or a
    // slow start would be judged by its near-silence. Passing this test also makes attackEnergy a
    // positive divisor.
    if (frames.loudestEnergy < silentEnergy || ! (attackEnergy > frames.loudestEnergy * 0.0001))
        return channels;

    // Each frame counts by its share of the attack energy; the three shares add up to 1.
    std::array<double, 8> level {};
    for (int g = 0; g < 8; ++g)
        for (int i = 0; i < attackFrames; ++i)
            level[(size_t) g] += (frames.energy[(size_t) i] / attackEnergy)
                                 * mean (&frames.bandLevelDb[(size_t) i][(size_t) (groupSize * g)], groupSize);
    const double average = mean (level.data(), 8);
    for (int g = 0; g < 8; ++g)
    {
        // Both sides are free of their own mean, so only the difference in spectral balance is
        // left. A group 10 dB stronger in the attack gives 0.5; the clamp acts from 30 dB.
        const double relative = level[(size_t) g] - average - mean (&shape[(size_t) (groupSize * g)], groupSize);
        channels[(size_t) g] = std::clamp (relative / 20.0, -1.5, 1.5);
    }
    return channels;
}

// The caller keeps start + count within mono; nothing is checked here.
double meanSquare (const std::vector<double>& mono, int start, int count)
{
    double sum = 0.0;
    for (int n = start; n < start + count; ++n)
        sum += mono[(size_t) n] * mono[(size_t) n];
    return sum / count;
}

// Level at ten fixed times, in dB below the loudest 5 ms window, / 60.
std::array<double, SoundAnalyser::contourPointCount> levelContour (const juce::AudioBuffer<float>& sound)
{
    constexpr int windowLength = SoundAnalyser::contourWindow;
    std::vector<double> mono ((size_t) sampleCount);
    const float* left = sound.getReadPointer (0);
    const float* right = sound.getReadPointer (1);
    // The channels are added in float and widened afterwards; widening first could change the last
    // digits.
    for (int n = 0; n < sampleCount; ++n)
        mono[(size_t) n] = static_cast<double> (left[n] + right[n]) * 0.5;

    double loudest = 0.0;
    // The windows lie end to end, the last one starting at 19080 and ending exactly with the
    // sound.
    const int windowCount = (sampleCount - windowLength / 2 - 1) / windowLength + 1; // 160
    for (int w = 0; w < windowCount; ++w)
        loudest = std::max (loudest, meanSquare (mono, std::min (w * windowLength, sampleCount - windowLength), windowLength));
    const double referenceDb = powerDb (loudest);

    std::array<double, SoundAnalyser::contourPointCount> channels {};
    for (int t = 0; t < SoundAnalyser::contourPointCount; ++t)
    {
        // Silence has no reference level, so each of its points reads -60 dB, which becomes -1.
        double levelDb = -60.0;
        // Contour windows need not match those searched for the loudest: the first starts at 180,
        // halfway between two of them. One can therefore exceed the reference, and the clamp holds
        // it at 0 dB. A level of -15 dB gives -0.25.
        if (loudest > powerFloor)
            levelDb = std::clamp (powerDb (meanSquare (mono, SoundAnalyser::contourWindowStart (t), windowLength)) - referenceDb, -60.0, 0.0);
        channels[(size_t) t] = levelDb / 60.0;
    }
    return channels;
}

// Root mean square of the residuals of the least-squares line through y against 0, 1, 2, ...
double lineFitResidual (const std::vector<double>& y)
{
    // Needs at least one value, as it divides by n; movement passes four or more. For 0, 1, 0, 1
    // the slope and intercept are both 0.2, the residuals -0.2, 0.6, -0.6, 0.2, and the result is
    // about 0.45.
    const double n = static_cast<double> (y.size());
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        const double x = static_cast<double> (i);
        sx += x;
        sy += y[i];
        sxy += x * y[i];
        sxx += x * x;
    }
    const double slope = (n * sxy - sx * sy) / std::max (n * sxx - sx * sx, 1e-9);
    const double intercept = (sy - slope * sx) / n;
    double squares = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
    {
        const double residual = y[i] - (intercept + slope * static_cast<double> (i));
        squares += residual * residual;
    }
    return std::sqrt (squares / n);
}

// Four groups of six bands: how far each group's level wanders from a straight line over the held
// note after its first 0.12 s, ignoring frames 40 dB or more below the group's loudest.
std::array<double, 4> movement (const FrameLevels& frames)
{
    constexpr int groupSize = 6;
    // Frame 5 is centred at sample 3072, 0.128 s; frame 4 is centred at 0.107 s.
    constexpr int firstFrame = 5; // the first frame centred at or after 0.12 s
    constexpr double silentGroupDb = -89.99565922520681; // powerDb (1e-9)
    std::array<double, 4> channels {};
    for (int g = 0; g < 4; ++g)
    {
        std::vector<double> groupDb;
        double loudestDb = -1e9;
        for (int i = firstFrame; i < heldFrameCount; ++i)
        {
            double power = 0.0;
            // Levels are turned back into powers because decibels cannot be added. Each band
            // brings its own floor, so an empty group reads about -111.5 dB, still below
            // silentGroupDb.
            for (int b = groupSize * g; b < groupSize * (g + 1); ++b)
                power += std::pow (10.0, frames.bandLevelDb[(size_t) i][(size_t) b] / 10.0);
            groupDb.push_back (powerDb (power));
            loudestDb = std::max (loudestDb, groupDb.back());
        }
        if (! (loudestDb > silentGroupDb))
            continue;

        // Dropped frames leave no gap: the line is fitted against the position among the kept
        // levels, not against time.
        std::vector<double> kept;
        for (double level : groupDb)
            if (level > loudestDb - 40.0)
                kept.push_back (level);
        // Fewer than four levels say too little about a line, so the channel stays 0. A residual
        // of 6 dB gives 1, and 12 dB or more gives 2.
        if (kept.size() >= 4)
            channels[(size_t) g] = std::clamp (lineFitResidual (kept) / 6.0, 0.0, 2.0);
    }
    return channels;
}

// Width and decorrelation over the held part.
std::array<double, 2> stereoImage (const juce::AudioBuffer<float>& sound)
{
    const float* left = sound.getReadPointer (0);
    const float* right = sound.getReadPointer (1);
    double side = 0.0, mid = 0.0, leftPower = 0.0, rightPower = 0.0, product = 0.0;
    for (int n = 0; n < SoundAnalyser::noteOffSample; ++n)
    {
        const double s = static_cast<double> (left[n] - right[n]) * 0.5;
        const double m = static_cast<double> (left[n] + right[n]) * 0.5;
        side += s * s;
        mid += m * m;
        leftPower += static_cast<double> (left[n]) * left[n];
        rightPower += static_cast<double> (right[n]) * right[n];
        product += static_cast<double> (left[n]) * right[n];
    }

    // Sound on one channel only has equal side and mid, 0 dB, and width 1; a side 20 dB below the
    // mid gives 0.5. Stronger sides than mid still count as 1.
    const double sideToMidDb = 10.0 * std::log10 ((side + powerFloor) / (mid + powerFloor));
    const double width = sideToMidDb < -40.0 ? 0.0 : (std::min (sideToMidDb, 0.0) + 40.0) / 40.0;
    // Identical channels give 0, uncorrelated ones 0.5 and opposite ones 1. With one channel
    // silent the correlation is undefined, and 0 stands.
    double decorrelation = 0.0;
    if (leftPower > powerFloor && rightPower > powerFloor)
        decorrelation = (1.0 - product / std::sqrt (leftPower * rightPower)) * 0.5;
    return { width, decorrelation };
}

// Square root of the ratio of the geometric to the arithmetic mean of the held spectrum's bins
// first..last: 1 for white noise, near 0 for a few lines.
double spectralFlatness (const FrameLevels& frames, int first, int last)
{
    const int n = last - first + 1;
    double sum = 0.0, logSum = 0.0;
    for (int k = first; k <= last; ++k)
    {
        // Keeps the logarithm finite for an empty bin.
        const double v = frames.heldSpectrum[(size_t) k] + 1e-20;
        sum += v;
        logSum += std::log (v);
    }
    // Without this, silence would leave equal floor values in all bins and score 1, like white
    // noise.
    if (sum < 1e-15)
        return 0.0;
    // The mean of the logarithms gives the geometric mean without multiplying many tiny values,
    // which would underflow. Two bins of 1 and 4 have means 2 and 2.5, so the result is about
    // 0.89.
    return std::sqrt (std::exp (logSum / n) / (sum / n));
}
} // namespace

guess::Descriptor SoundAnalyser::descriptorOf (const juce::AudioBuffer<float>& sound)
{
    // The loops below and in the helpers use fixed lengths, so this check is what keeps their
    // reads inside the buffer.
    if (sound.getNumChannels() != 2 || sound.getNumSamples() != renderLength)
        throw std::invalid_argument ("a sound to describe has two channels of 19200 samples");

    const ScopedFloatMode floatMode;
    FrameLevels frames;
    const float* left = sound.getReadPointer (0);
    const float* right = sound.getReadPointer (1);
    for (int i = 0; i < frameCount; ++i)
    {
        const int start = i * frameHop;
        double* frame = frameSpectrum.input();
        // The mix and window are multiplied in float and only then stored as double.
        for (int j = 0; j < frameSize; ++j)
            frame[j] = (left[start + j] + right[start + j]) * 0.5f * window[(size_t) j];
        frameSpectrum.transform();

        // Powers are rounded to float before they enter the double sums. Index 0, the DC bin,
        // stays unused.
        std::array<float, binCount + 1> power {};
        double energy = 0.0;
        for (int k = 1; k <= binCount; ++k)
        {
            power[(size_t) k] = static_cast<float> (frameSpectrum.power (k));
            energy += power[(size_t) k];
            if (i < heldFrameCount)
                frames.heldSpectrum[(size_t) k] += power[(size_t) k];
        }
        frames.energy[(size_t) i] = energy;
        frames.loudestEnergy = std::max (frames.loudestEnergy, energy);

        for (int b = 0; b < bandCount; ++b)
        {
            const auto& band = bands[(size_t) b];
            double bandPower = 0.0;
            // makeBand ends every band at bin 512 or below, so firstBin + l stays inside power.
            for (std::size_t l = 0; l < band.weights.size(); ++l)
                bandPower += band.weights[l] * power[(size_t) band.firstBin + l];
            frames.bandLevelDb[(size_t) i][(size_t) b] = powerDb (bandPower);
        }
    }

    // Comes before attackSpectrum, which needs the shape still in unclamped decibels.
    const auto shape = spectralShape (frames);
    const auto attack = attackSpectrum (frames, shape);
    const auto contour = levelContour (sound);
    const auto moving = movement (frames);
    const auto image = stereoImage (sound);

    guess::Descriptor result;
    result.values.reserve (guess::Descriptor::channelCount);
    // The order of these appends is the channel layout: 24 shape, 8 attack, 10 contour, 4
    // movement, 2 stereo and 2 flatness values, 50 in all. Shape is scaled by 20 dB and limited to
    // 60 dB either way.
    for (double level : shape)
        result.values.push_back (static_cast<float> (std::clamp (level / 20.0, -3.0, 3.0)));
    for (double channel : attack)
        result.values.push_back (static_cast<float> (channel));
    for (double channel : contour)
        result.values.push_back (static_cast<float> (channel));
    for (double channel : moving)
        result.values.push_back (static_cast<float> (channel));
    for (double channel : image)
        result.values.push_back (static_cast<float> (channel));
    // Bins 4 to 85 cover about 94 to 1992 Hz, and 85 to 469 go on to about 10992 Hz; bin 85 counts
    // in both.
    result.values.push_back (static_cast<float> (spectralFlatness (frames, 4, 85)));
    result.values.push_back (static_cast<float> (spectralFlatness (frames, 85, 469)));
    return result;
}

} // namespace quorvane
