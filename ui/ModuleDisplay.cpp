/*
 * Computes the pictures of the module displays as vector paths, sampled from parameter values; the
 * painting itself happens elsewhere. makeDisplay is the way in: it wraps the value source so that
 * non-finite values become defaults, then hands it to the picture function chosen by the kind
 * text. Most pictures sample a curve from left to right and return it both as an open line and as
 * an area closed to a baseline, while chorus and delay fill only the line. Filter curves are
 * measured by sending an impulse through the engine's filter, and the results are cached between
 * calls.
 */
#include "ui/ModuleDisplay.h"

#include "engine/Delay.h"
#include "engine/Filter.h"
#include "engine/WavetableBank.h"
#include "params/Catalogue.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace quorvane::ui
{

namespace
{

using Points = std::vector<juce::Point<float>>;

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float curveHalfWidth = 1.0f; // half the width the painter strokes a curve with

juce::Path polyline (const Points& points)
{
    juce::Path path;
    if (points.empty())
        return path;
    path.startNewSubPath (points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);
    return path;
}

juce::Path closedTo (const Points& points, float baselineY)
{
    // Drops from the last point to the baseline, runs back to below the first and closes, so the
    // fill lies between curve and baseline, on either side of it. An empty list returns before
    // front() and back() are used, which would be undefined.
    auto path = polyline (points);
    if (points.empty())
        return path;
    path.lineTo (points.back().x, baselineY);
    path.lineTo (points.front().x, baselineY);
    path.closeSubPath();
    return path;
}

DisplayPaths curveClosedTo (const Points& points, float baselineY)
{
    DisplayPaths paths;
    paths.line = polyline (points);
    paths.area = closedTo (points, baselineY);
    return paths;
}

float fraction (float v)
{
    // floor rather than a cast brings negative input into range as well: -0.25 gives 0.75, where
    // cutting off the decimals would leave -0.25.
    return v - std::floor (v);
}

int rounded (float v)
{
    return static_cast<int> (std::lround (v));
}

// Values of one module: ids are the module's prefix followed by a field name.
struct ModuleValues
{
    const ValueSource& source;
    std::string prefix;

    // The joined name is a temporary that lives only until the call returns, so a value source
    // must not keep the pointer.
    float normalised (const char* field) const { return source.normalised ((prefix + field).c_str()); }
    float real (const char* field) const { return source.real ((prefix + field).c_str()); }
};

//==============================================================================
// Wavetable

struct FrameReader
{
    // Held by reference, so a reader must not outlive the table it was built from.
    const engine::Wavetable::Level& level;
    int frameCount;
    float position; // normalised table position

    float operator() (float phase, bool limited) const
    {
        // Blends the two frames around the position. With 5 frames and position 0.6, f is 2.4, so
        // frames 2 and 3 are mixed with ff = 0.4; at position 1 both indices are the last frame.
        const float f = static_cast<float> (frameCount - 1) * std::clamp (position, 0.0f, 1.0f);
        const int f0 = std::min (static_cast<int> (f), frameCount - 1);
        const int f1 = std::min (f0 + 1, frameCount - 1);
        const float ff = f - static_cast<float> (f0);

        // The limited form stops just short of 1, while the other lets phase 1 through: then s
        // equals the level size, i0 is held at size - 1 and r becomes 1, which reads the sample at
        // index size.
        const float p = limited ? std::min (std::max (phase, 0.0f), 0.999999f) : std::max (phase, 0.0f);
        const float s = static_cast<float> (level.size) * p;
        const int i0 = std::clamp (static_cast<int> (s), 0, level.size - 1);
        const float r = s - static_cast<float> (i0);

        const auto sampleOf = [&] (int frame) {
            const float* d = level.frame (frame);
            // i0 can be size - 1, so a frame must hold one sample more than its size for this
            // interpolation.
            return d[i0] + r * (d[i0 + 1] - d[i0]);
        };
        const float v0 = sampleOf (f0);
        return v0 + ff * (sampleOf (f1) - v0);
    }
};

float warpedSample (const FrameReader& read, int mode, float amount, float t)
{
    // Most modes bend the phase p and read the waveform there; mode 11 scales the sample instead,
    // and modes 4 and 7 can return on their own. At amount 0 a phase below 1 stays as it is, apart
    // from the 1/256 steps of mode 8.
    float p = t;
    float gain = 1.0f;
    switch (mode)
    {
        case 1: p = std::fmod ((7.0f * amount + 1.0f) * t, 1.0f); break;
        case 2:
        case 3:
        {
            // The exponent bends each half of the cycle symmetrically about its middle, and mode 3
            // uses the reciprocal of mode 2. With amount 1 in mode 2, k is 4 and t = 0.25 reads
            // phase 0.5 * 0.5^4 = 0.03125.
            const float k = mode == 2 ? 3.0f * amount + 1.0f : 1.0f / (3.0f * amount + 1.0f);
            p = t < 0.5f ? 0.5f * std::pow (2.0f * p, k) : 1.0f - 0.5f * std::pow (2.0f - 2.0f * p, k);
            break;
        }
        case 4:
        {
            // Squeezes the whole cycle into the first b of the span and leaves the rest silent.
            // With amount 0.5, b is 0.525, so t = 0.2625 reads phase 0.5; the test before the
            // division keeps the phase below 1.
            const float b = 1.0f - 0.95f * amount;
            if (p >= b)
                return 0.0f;
            p /= b;
            break;
        }
        // Modes 5 and 6 mirror each other: with amount 1 the exponent is 4, and t = 0.5 reads
        // phase 0.0625 in mode 5 but 0.9375 in mode 6.
        case 5: p = std::pow (p, 3.0f * amount + 1.0f); break;
        case 6: p = 1.0f - std::pow (1.0f - p, 3.0f * amount + 1.0f); break;
        case 7:
        {
            // q runs up to 1 at mid-cycle and back down, so the plain waveform is crossfaded with
            // one read forwards and then backwards: t = 0.25 and t = 0.75 both read q = 0.5.
            const float q = t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
            return (1.0f - amount) * read (t, false) + amount * read (q, true);
        }
        case 8:
        {
            // The phase is held in n steps: 256 at amount 0, 33.75 at amount 0.5 and 2 at amount
            // 1. The added 2 keeps the division below away from zero.
            const float n = std::pow (1.0f - amount, 3.0f) * 254.0f + 2.0f;
            p = std::floor (p * n) / n;
            break;
        }
        case 9:
        case 10: p = fraction (p + 0.25f * amount * std::sin (2.0f * twoPi * t)); break;
        case 11: gain = (1.0f - amount) + amount * std::sin (3.0f * twoPi * t); break;
        default: break;
    }
    return gain * read (p, true);
}

DisplayPaths wavetablePicture (const ValueSource& source, int index, juce::Rectangle<float> r)
{
    // The index becomes a letter, 0 giving "oscA_" and 1 giving "oscB_"; the clamp keeps it within
    // A to Z.
    const ModuleValues osc { source, std::string ("osc") + static_cast<char> ('A' + std::clamp (index, 0, 25)) + "_" };
    const auto& bank = engine::WavetableBank::factory();
    constexpr int pictureLevel = 4;

    Points points;
    for (int i = 0; i <= 128; ++i)
    {
        const float t = static_cast<float> (i) / 128.0f;
        const int tableCount = static_cast<int> (bank.tables.size());
        // The table number comes from a setting, so it is clamped before indexing. This relies on
        // a bank with at least one table, and on the chosen table having a level at index
        // pictureLevel.
        const auto& table = bank.tables[static_cast<std::size_t> (std::clamp (rounded (osc.real ("table")), 0, tableCount - 1))];
        const FrameReader read { table.levels[pictureLevel], table.frames, osc.normalised ("pos") };
        const float sample = warpedSample (read, rounded (osc.real ("warpMode")), osc.normalised ("warp"), t);
        // Screen y grows downwards, hence the minus sign. A sample of 1 reaches 0.45 of the height
        // above the centre, which leaves a twentieth free at the top.
        points.emplace_back (r.getX() + r.getWidth() * t, r.getCentreY() - 0.45f * r.getHeight() * sample);
    }
    return curveClosedTo (points, r.getCentreY());
}

//==============================================================================
// Sub oscillator and noise

DisplayPaths subPicture (const ValueSource& source, juce::Rectangle<float> r)
{
    Points points;
    for (int i = 0; i <= 96; ++i)
    {
        const float t = static_cast<float> (i) / 96.0f;
        const float s = source.normalised ("sub_shape");
        // The quarter-cycle shift here and the half-cycle shift of the saw make both start at 0
        // and rise, as the sine does.
        const float tri = 1.0f - 4.0f * std::abs (std::fmod (t + 0.25f, 1.0f) - 0.5f);
        const float saw = 2.0f * std::fmod (t + 0.5f, 1.0f) - 1.0f;
        const float square = t < 0.5f ? 1.0f : -1.0f;

        float value = 0.0f;
        // The shape setting crosses from sine to triangle, saw and square in three equal parts,
        // and the weights agree where the parts meet. At 0.5 the value is half triangle and half
        // saw; at 1 it is the square at 0.9 of full height.
        if (s < 1.0f / 3.0f)
            value = (1.0f - 3.0f * s) * std::sin (twoPi * t) + 3.0f * s * tri;
        else if (s < 2.0f / 3.0f)
            value = (2.0f - 3.0f * s) * tri + (3.0f * s - 1.0f) * saw;
        else
            value = (3.0f - 3.0f * s) * saw + 0.9f * (3.0f * s - 2.0f) * square;

        points.emplace_back (r.getX() + r.getWidth() * t, r.getCentreY() - 0.4f * r.getHeight() * value);
    }
    return curveClosedTo (points, r.getCentreY());
}

DisplayPaths noisePicture (const ValueSource& source, juce::Rectangle<float> r)
{
    const float colour = source.real ("noise_color");
    Points points;
    for (int i = 0; i <= 64; ++i)
    {
        const float t = static_cast<float> (i) / 64.0f;
        // A fixed hash of the point number, so the band looks rough but never flickers.
        const double hashed = std::sin (12.9898 * i + 4.1) * 43758.5;
        const float jitter = -0.25f * static_cast<float> (hashed - std::floor (hashed));
        // The colour tilts the band about its middle: with colour 1 the left end sinks by 0.35 of
        // the height and the right end rises as much. The jitter only lifts points, by less than a
        // quarter of the height.
        const float v = (t - 0.5f) * -colour * 0.7f + 0.55f + jitter + 0.12f;
        points.emplace_back (r.getX() + r.getWidth() * t, r.getY() + r.getHeight() * v);
    }
    return curveClosedTo (points, r.getBottom());
}

//==============================================================================
// Filter

// Exact settings; NaN sorts above every number and equal to itself, so a NaN
// setting cannot break the map's ordering.
struct FilterKey
{
    int type;
    std::array<float, 4> settings;

    bool operator< (const FilterKey& other) const
    {
        if (type != other.type)
            return type < other.type;
        for (std::size_t i = 0; i < settings.size(); ++i)
        {
            // A number becomes (false, v) and a NaN becomes (true, 0), so two NaNs compare equal
            // and no raw NaN reaches the comparison.
            const auto rank = [] (float v) { return std::make_tuple (std::isnan (v), std::isnan (v) ? 0.0f : v); };
            if (rank (settings[i]) != rank (other.settings[i]))
                return rank (settings[i]) < rank (other.settings[i]);
        }
        return false;
    }
};

// Once this many responses are stored, the next new setting empties the cache before it is added.
constexpr std::size_t filterCacheLimit = 65;
// The sampling and the drawing both divide by 96, one less than this, so those places have to
// change together with it.
constexpr int responsePoints = 97;

std::map<FilterKey, std::vector<float>>& filterCache()
{
    static std::map<FilterKey, std::vector<float>> cache;
    return cache;
}

// Feeds an impulse to a freshly prepared filter and takes the magnitude of its spectrum, so the
// curve follows the engine's own filter rather than a separate formula.
std::vector<float> measureFilterResponseDb (int type, float cutoffHz, float resonance, float drive, float morph)
{
    constexpr double sampleRateHz = 48000.0;
    constexpr int fftOrder = 12;
    constexpr int impulseLength = 1 << fftOrder;
    constexpr float impulseLevel = 0.05f;

    engine::Filter filter;
    filter.prepare (sampleRateHz);
    filter.configure (static_cast<engine::FilterType> (type), cutoffHz, resonance, drive, morph);

    // The real-only transform works in place and writes pairs of real and imaginary parts, so it
    // needs twice the impulse length.
    std::vector<float> buffer (2 * impulseLength, 0.0f);
    for (int i = 0; i < impulseLength; ++i)
    {
        float left = i == 0 ? impulseLevel : 0.0f;
        float right = left;
        filter.process (left, right);
        // Dividing by the impulse level makes a filter that passes the signal unchanged read as 0
        // dB.
        buffer[static_cast<std::size_t> (i)] = left / impulseLevel;
    }

    juce::dsp::FFT fft (fftOrder);
    fft.performRealOnlyForwardTransform (buffer.data());

    std::vector<float> responseDb (responsePoints);
    for (int i = 0; i < responsePoints; ++i)
    {
        // Points are spaced evenly in pitch from 20 Hz to 20 kHz. Point 48 lies at about 632 Hz,
        // which is 53.97 bins of 11.7 Hz each and so reads bin 53; the cap keeps the index in the
        // lower half of the spectrum.
        const double frequencyHz = 20.0 * std::pow (1000.0, i / 96.0);
        const auto bin = static_cast<std::size_t> (std::min (frequencyHz / sampleRateHz * impulseLength, 2047.0));
        const float magnitude = std::hypot (buffer[2 * bin], buffer[2 * bin + 1]);
        // The small term keeps the logarithm away from zero: an empty bin reads -120 dB instead of
        // minus infinity.
        responseDb[static_cast<std::size_t> (i)] = 20.0f * std::log10 (magnitude + 0.000001f);
    }
    return responseDb;
}

DisplayPaths filterPicture (const ValueSource& source, int index, juce::Rectangle<float> r)
{
    const ModuleValues flt { source, "flt" + std::to_string (index) + "_" };
    const auto responseDb = detail::filterResponseDb (rounded (flt.real ("type")), flt.real ("cutoff"),
                                                      flt.real ("res"), flt.real ("drive"), flt.real ("morph"));
    // The painter strokes the curve 2 units wide inside the display's clip: a
    // resonant peak held at the very top edge would lose half its stroke.
    const float highestY = r.getY() + curveHalfWidth;
    Points points;
    for (int k = 0; k < responsePoints; ++k)
    {
        const float raw = responseDb[static_cast<std::size_t> (k)];
        // std::clamp would pass a NaN through, so it is caught first and drawn at the floor. The
        // 54 dB from -36 to 18 fill the height, which puts 0 dB a third of the way down.
        const float db = std::isnan (raw) ? -36.0f : std::clamp (raw, -36.0f, 18.0f);
        points.emplace_back (r.getX() + r.getWidth() * static_cast<float> (k) / 96.0f,
                             std::max (highestY, r.getY() + r.getHeight() * (1.0f - (db + 36.0f) / 54.0f)));
    }
    return curveClosedTo (points, r.getBottom());
}

//==============================================================================
// Envelope

struct EnvelopeCanvas
{
    juce::Rectangle<float> r;
    float total;
    Points points;

    void add (float time, float level)
    {
        // Level 1 lies 5 units below the top edge and level 0 lies 3 above the bottom. total has
        // to be positive before a point is added.
        points.emplace_back (r.getX() + r.getWidth() * time / total, r.getBottom() - 3.0f - level * (r.getHeight() - 8.0f));
    }

    // 21 points, ends included; shape e bends the segment (0 straight).
    void segment (float t0, float t1, float l0, float l1, float e)
    {
        for (int i = 0; i <= 20; ++i)
        {
            const float u = static_cast<float> (i) / 20.0f;
            // Both branches run from 0 to 1 and mirror each other. At u = 0.5, e = 1 gives 0.5^3 =
            // 0.125, a slow start, and e = -1 gives 0.875, a fast one.
            const float curve = e >= 0.0f ? std::pow (u, 1.0f + 2.0f * e) : 1.0f - std::pow (1.0f - u, 1.0f - 2.0f * e);
            add (t0 + u * (t1 - t0), l0 + curve * (l1 - l0));
        }
    }
};

DisplayPaths envelopePicture (const ValueSource& source, int envelopeTab, juce::Rectangle<float> r)
{
    const ModuleValues env { source, "env" + std::to_string (envelopeTab) + "_" };
    const float attack = env.normalised ("attack");
    const float halfHold = env.normalised ("hold") / 2.0f;
    const float decay = env.normalised ("decay");
    const float sustain = env.normalised ("sustain");
    const float release = env.normalised ("release");
    constexpr float sustainWidth = 0.35f;

    // The total adds up all stage widths, so the envelope fills the display and longer stages take
    // a larger share. The fixed sustain width keeps the divisor positive even when every time is
    // 0, and the last 0.001 ends the curve just short of the right edge.
    EnvelopeCanvas canvas { r, halfHold + attack + decay + sustainWidth + release + 0.001f, {} };
    canvas.segment (0.0f, attack, 0.0f, 1.0f, 2.0f * env.normalised ("attackCurve") - 1.0f);
    canvas.add (attack + halfHold, 1.0f);
    const float decayEnd = attack + halfHold + decay;
    // The sign is the reverse of the attack's: decayCurve 1 gives e = -1, a steep fall that levels
    // out, while attackCurve 1 gives e = 1, a slow rise that steepens.
    canvas.segment (attack + halfHold, decayEnd, 1.0f, sustain, 1.0f - 2.0f * env.normalised ("decayCurve"));
    const float releaseStart = decayEnd + sustainWidth;
    canvas.add (releaseStart, sustain);
    canvas.segment (releaseStart, releaseStart + release, sustain, 0.0f, 1.0f - 2.0f * env.normalised ("releaseCurve"));
    return curveClosedTo (canvas.points, r.getBottom());
}

//==============================================================================
// LFO, distortion, chorus, delay, reverb

DisplayPaths lfoPicture (const ValueSource& source, int index, juce::Rectangle<float> r)
{
    const ModuleValues lfo { source, "lfo" + std::to_string (index) + "_" };
    Points points;
    for (int i = 0; i <= 128; ++i)
    {
        const float t = static_cast<float> (i) / 128.0f;
        // Two cycles fill the width, and the start phase is wrapped so that lfoShape receives a
        // phase from 0 up to 1.
        const float phase = fraction (2.0f * t + lfo.normalised ("phase"));
        const float value = detail::lfoShape (rounded (lfo.real ("shape")), phase);
        // The wave grows from the centre line over the rise time: with rise 0.5, full height comes
        // at 0.45 of the width. The lower bound of 0.001 avoids dividing by zero when rise is 0.
        const float fade = std::min (t / std::max (0.9f * lfo.normalised ("rise"), 0.001f), 1.0f);
        points.emplace_back (r.getX() + r.getWidth() * t, r.getCentreY() - 0.4f * r.getHeight() * fade * value);
    }
    return curveClosedTo (points, r.getCentreY());
}

float distortionOutput (int type, float drive, float v)
{
    const float gain = 30.0f * drive + 1.0f;
    switch (type)
    {
        case 1: return std::clamp (0.5f * gain * v, -1.0f, 1.0f);
        case 2:
        {
            // The offset makes the curve uneven for positive and negative input; subtracting its
            // tanh brings zero input back to zero output.
            const float offset = 0.15f * drive;
            return std::tanh (0.4f * gain * v + offset) - std::tanh (offset);
        }
        case 3: return std::sin ((6.0f * drive + 1.0f) * v);
        case 4:
        {
            // More drive means fewer steps, 32 at drive 0 and 2 at drive 1. With 2, an input of
            // 0.3 becomes round (0.6) / 2 = 0.5; the added 2 also keeps the divisor above zero.
            const float levels = static_cast<float> (rounded ((1.0f - drive) * 30.0f) + 2);
            return std::round (v * levels) / levels;
        }
        default: return std::tanh (0.35f * gain * v);
    }
}

DisplayPaths distortionPicture (const ValueSource& source, juce::Rectangle<float> r)
{
    const float drive = source.normalised ("fxDist_drive");
    const int type = rounded (source.real ("fxDist_type"));
    // The plot of output against input, both from -1 to 1, is drawn as a centred square so that
    // its slopes are not stretched by the display's proportions.
    const float side = 0.9f * std::min (r.getWidth(), r.getHeight());

    Points points;
    for (int i = 0; i <= 128; ++i)
    {
        const float u = static_cast<float> (i) / 128.0f;
        const float output = distortionOutput (type, drive, 2.0f * u - 1.0f);
        points.emplace_back (r.getCentreX() - side / 2.0f + u * side, r.getCentreY() - 0.5f * side * output);
    }
    return curveClosedTo (points, r.getCentreY());
}

DisplayPaths chorusPicture (const ValueSource& source, juce::Rectangle<float> r)
{
    const float cycles = 3.0f * source.normalised ("fxChorus_rate") + 1.0f;
    const float amplitude = 0.3f + 0.6f * source.normalised ("fxChorus_depth");
    Points first, second;
    for (int i = 0; i <= 96; ++i)
    {
        const float t = static_cast<float> (i) / 96.0f;
        const float x = r.getX() + r.getWidth() * t;
        // With the sign inside the sine this equals centre minus sin (cycles * twoPi * t), so the
        // two curves are the same wave set 1.4 radians apart.
        first.emplace_back (x, r.getCentreY() + 0.4f * r.getHeight() * amplitude * std::sin (-cycles * twoPi * t));
        second.emplace_back (x, r.getCentreY() - 0.4f * r.getHeight() * amplitude * std::sin (cycles * twoPi * t + 1.4f));
    }
    // The two curves share one path as separate sub-paths, and the area stays empty.
    DisplayPaths paths;
    paths.line = polyline (first);
    paths.line.addPath (polyline (second));
    return paths;
}

DisplayPaths delayPicture (const ValueSource& source, juce::Rectangle<float> r)
{
    // Each repeat is the one before times the feedback gain itself (0..0.95);
    // its normalised form reaches 1 at the top of the range and would draw
    // every repeat at full height.
    const float feedback = source.real ("fxDelay_feedback");
    double seconds = source.real ("fxDelay_timeMs") / 1000.0;
    if (rounded (source.real ("fxDelay_sync")) == 1)
    {
        const int j = std::clamp (rounded (source.real ("fxDelay_timeSync")), 0,
                                  static_cast<int> (engine::delaySyncBeats.size()) - 1);
        seconds = engine::delaySyncBeats[static_cast<std::size_t> (j)] * 0.5; // beats at 120 bpm
    }

    DisplayPaths paths;
    paths.bars = true;
    const float w = r.getWidth();
    // The first bar stands at 4 and later ones must not pass w - 2, so a narrower display has no
    // room and returns without bars.
    if (w - 2.0f < 4.0f)
        return paths;

    // The picture spans two seconds; each repeat is a bar, fainter by the feedback.
    const float step = w * std::clamp (0.5f * static_cast<float> (seconds), 0.03f, 1.0f);
    float offset = 4.0f;
    float factor = 1.0f;
    // The step is at least 0.03 of the width, so the loop ends whatever the feedback is. With
    // width 200, 500 ms and feedback 0.5 the step is 50: bars stand at 4, 54, 104 and 154 with
    // factors 1, 0.5, 0.25 and 0.125, and 204 is past the limit of 198.
    for (;;)
    {
        paths.line.startNewSubPath (r.getX() + offset, r.getBottom());
        paths.line.lineTo (r.getX() + offset, r.getBottom() - (r.getHeight() - 6.0f) * factor);
        offset += step;
        if (offset > w - 2.0f)
            break;
        factor *= feedback;
        if (! (factor > 0.03f))
            break;
    }
    return paths;
}

DisplayPaths reverbPicture (const ValueSource& source, juce::Rectangle<float> r)
{
    const float decaySeconds = source.real ("fxReverb_decay");
    const float predelaySeconds = source.real ("fxReverb_predelay") / 1000.0f;
    Points points;
    for (int i = 0; i <= 80; ++i)
    {
        const float u = static_cast<float> (i) / 80.0f;
        // The picture spans six seconds. Without pre-delay and with a decay of 3 s, the level at
        // mid-width is exp (-6.9), about 0.001.
        const float time = 6.0f * u;
        // -6.9 nepers is about -60 dB: the tail reaches a thousandth at pre-delay + decay.
        const float level = predelaySeconds > time ? 0.0f : std::exp (-6.9f * (time - predelaySeconds) / decaySeconds);
        points.emplace_back (r.getX() + r.getWidth() * u, r.getBottom() - (r.getHeight() - 4.0f) * level);
    }
    return curveClosedTo (points, r.getBottom());
}

// A value that is not a finite number (a NaN or an infinity from a state or
// a host) reads as the parameter's default: the pictures index tables,
// divide and loop by these values.
ValueSource withDefaultsForNonFinite (const ValueSource& source)
{
    const auto defaultOf = [] (const char* id) -> const params::ParamDef* {
        const int index = params::indexOf (id);
        return index < 0 ? nullptr : &params::all()[static_cast<std::size_t> (index)];
    };
    // Both functions refer to the given source, so the result must not outlive it; defaultOf is
    // copied because it is local to this call.
    return {
        [&source, defaultOf] (const char* id) {
            const float v = source.normalised (id);
            if (std::isfinite (v))
                return v;
            const auto* def = defaultOf (id);
            // Defaults are stored as real values and need converting here. An id the catalogue
            // does not know reads as 0.
            return def == nullptr ? 0.0f : params::toNormalised (*def, def->defaultValue);
        },
        [&source, defaultOf] (const char* id) {
            const float v = source.real (id);
            if (std::isfinite (v))
                return v;
            const auto* def = defaultOf (id);
            return def == nullptr ? 0.0f : def->defaultValue;
        },
    };
}

} // namespace

namespace detail
{

// Looks up the exact settings and measures only when they are new. The caller gets a copy, so its
// result stays valid when a later call empties the cache.
std::vector<float> filterResponseDb (int type, float cutoffHz, float resonance, float drive, float morph)
{
    auto& cache = filterCache();
    const FilterKey key { type, { cutoffHz, resonance, drive, morph } };
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    // A glide sweeps through many settings; emptying the cache keeps its memory flat.
    if (cache.size() >= filterCacheLimit)
        cache.clear();

    auto responseDb = measureFilterResponseDb (type, cutoffHz, resonance, drive, morph);
    cache.emplace (key, responseDb);
    return responseDb;
}

std::size_t filterCacheSize()
{
    return filterCache().size();
}

float lfoShape (int shape, float phase)
{
    // Eight steps make a cycle; the ninth repeats the first, so the smoothed shape can read k + 1
    // at k = 7 and ends where the next cycle begins.
    static constexpr std::array<float, 9> steps { 0.6f, -0.4f, 0.9f, -0.8f, 0.2f, -0.1f, 0.7f, -0.6f, 0.6f };
    const int k = static_cast<int> (8.0f * phase) % 8;
    switch (shape)
    {
        case 1: return 1.0f - 4.0f * std::abs (phase - 0.5f);
        case 2: return 2.0f * phase - 1.0f;
        case 3: return 1.0f - 2.0f * phase;
        case 4: return phase < 0.5f ? 1.0f : -1.0f;
        case 5: return steps[static_cast<std::size_t> (k)];
        case 6:
        {
            // Eases from one step to the next with zero slope at both ends. Phase 0.3125 gives k =
            // 2 and u = 0.5, so b = 0.5 and the result is halfway between 0.9 and -0.8, which is
            // 0.05.
            const float u = 8.0f * phase - static_cast<float> (k);
            const float b = u * u * (3.0f - 2.0f * u);
            return (1.0f - b) * steps[static_cast<std::size_t> (k)] + b * steps[static_cast<std::size_t> (k + 1)];
        }
        default: return std::sin (twoPi * phase);
    }
}

} // namespace detail

// Picks the picture by exact kind text; an unknown kind gives empty paths. The index selects the
// oscillator, filter or LFO, envelopeTab is used by the envelope alone, and the other pictures
// ignore both.
DisplayPaths makeDisplay (const juce::String& kind, int index, int envelopeTab, const ValueSource& shownValues,
                          juce::Rectangle<float> bounds)
{
    const auto values = withDefaultsForNonFinite (shownValues);
    if (kind == "wavetable") return wavetablePicture (values, index, bounds);
    if (kind == "sub") return subPicture (values, bounds);
    if (kind == "noise") return noisePicture (values, bounds);
    if (kind == "filter") return filterPicture (values, index, bounds);
    if (kind == "envelope") return envelopePicture (values, envelopeTab, bounds);
    if (kind == "lfo") return lfoPicture (values, index, bounds);
    if (kind == "distortion") return distortionPicture (values, bounds);
    if (kind == "chorus") return chorusPicture (values, bounds);
    if (kind == "delay") return delayPicture (values, bounds);
    if (kind == "reverb") return reverbPicture (values, bounds);
    return {};
}

} // namespace quorvane::ui
