#pragma once

#include "engine/SynthEngine.h"
#include "guess/Descriptor.h"
#include "guess/SearchSpace.h"
#include "plugin/RealSpectrum.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace quorvane
{

class ScopedFloatMode;

/** What analyse() measures of one rendered sound. */
struct SoundAnalysis
{
    /** RMS of the mono mix over the held half second (linear, full scale 1). */
    float loudness = 0.0f;

    /** What a preview of the sound plays (see SoundAnalyser::measurePreview): the RMS of the mono mix
        over its loudest half second, and the largest sample magnitude on either channel. */
    float previewRms = 0.0f;
    float previewPeak = 0.0f;

    /** Whether previewRms and previewPeak tell what a preview plays: false for a sound still growing
        when the held half second ends whose preview note was not rendered (they are then what the
        held half second reached, short of what the preview will). */
    bool previewLevelKnown = false;

    /** brightness, noisiness, attack, length, periodicity, each 0..1 (see SoundAnalyser::Feature). */
    guess::SearchSpace::Features features {};

    /** The 50-channel perceptual descriptor (layout in guess/Descriptor.h). */
    guess::Descriptor descriptor;
};

/** Renders one patch offline with its own synth engine - MIDI note 48 (130.8 Hz) at velocity 102, held for
    0.5 s and 0.3 s of release at 24 kHz - and measures the result.

    The render and the measurement run under one fixed floating-point mode (round to nearest, flush
    to zero, denormals as zero, exceptions masked), so a patch gives the same bits on every thread.

    One thread at a time per analyser; nothing is shared between analysers. Construction allocates
    and builds the transform plans, window and mel table once; render, descriptor and analyse reuse
    them. */
class SoundAnalyser
{
public:
    static constexpr double sampleRateHz = 24000.0;
    static constexpr int blockSize = 256;
    static constexpr int renderLength = 19200;  // samples: 0.8 s
    static constexpr int noteOffSample = 12000; // the note is held for 0.5 s
    static constexpr int noteNumber = 48;
    static constexpr int noteVelocity = 102;

    // The preview's own note, as the preview player plays it by default: held 1.5 s, then half a
    // second of its release, which the preview's output gain still covers.
    static constexpr int previewNoteOffSample = 36000;
    static constexpr int previewRenderLength = 48000;
    static constexpr int previewWindow = 12000; // samples: the half second whose level is matched

    static constexpr int frameSize = 1024; // descriptor transform
    static constexpr int featureFrameSize = 2048; // brightness, noisiness and periodicity
    static constexpr int frameHop = 512;
    static constexpr int bandCount = 24;
    static constexpr int contourPointCount = 10;
    static constexpr int contourWindow = 120; // samples: 5 ms

    enum Feature
    {
        brightness = 0,
        noisiness,
        attack,
        length,
        periodicity
    };

    /** A triangular mel band: weights[l] applies to transform bin firstBin + l. */
    struct MelBand
    {
        int firstBin = 1;
        std::vector<float> weights;
    };

    SoundAnalyser();
    ~SoundAnalyser();

    SoundAnalyser (const SoundAnalyser&) = delete;
    SoundAnalyser& operator= (const SoundAnalyser&) = delete;

    /** Renders the test note of a patch (one plain value per catalogue parameter, catalogue order)
        into the buffer. Throws std::invalid_argument when the patch does not hold exactly one value
        per catalogue parameter; the buffer is then left as it was. */
    void render (const std::vector<float>& patch);

    /** The descriptor of the last render: always 50 values. */
    guess::Descriptor descriptor();

    /** The descriptor of any two-channel buffer of renderLength samples, measured as if it were a
        render. Throws std::invalid_argument for any other shape. */
    guess::Descriptor descriptorOf (const juce::AudioBuffer<float>& sound);

    /** Whether analyse renders the preview's own note of a sound still growing at the end of the held
        half second. That render costs two to four times the first, so a caller that may never preview
        the sound leaves it to the moment it does. */
    enum class PreviewNote
    {
        renderWhenStillGrowing,
        skip
    };

    /** render, then the descriptor, the loudness and the five features of the patch, and the level
        of its preview (known unless the preview note was skipped for a sound still growing). */
    SoundAnalysis analyse (const std::vector<float>& patch, PreviewNote previewNote = PreviewNote::renderWhenStillGrowing);

    /** Renders the preview's note of a patch into the preview buffer and measures the RMS of the mono mix
        over its loudest half second and its peak on either channel. The loudness of the held half second
        under-measures what a preview plays whenever the sound still grows after it: a slow attack, a
        filter opening late, a swell. analyse renders it only for such a sound; a sound that has settled
        by the end of the held half second goes on as it was, and its own render tells its level. */
    void measurePreview (const std::vector<float>& patch, SoundAnalysis& analysis);

    /** The last preview render: two channels of previewRenderLength samples. */
    const juce::AudioBuffer<float>& getPreviewBuffer() const noexcept { return previewBuffer; }

    /** The last render: two channels of renderLength samples (silence before the first). */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

    const std::vector<MelBand>& getBands() const noexcept { return bands; }

    /** Start sample of the 120-sample window whose level gives contour point `index` (0..9). */
    static int contourWindowStart (int index) noexcept;

private:
    // Builds everything inside one floating-point mode: the window, the mel table, the transform's
    // twiddles and the engine's coefficients are results too.
    explicit SoundAnalyser (const ScopedFloatMode&);

    void renderTestNote (const float* plainValues);
    void renderNote (const float* plainValues, juce::AudioBuffer<float>& into, int releaseSample);
    void measurePreviewLevel (SoundAnalysis& analysis) const;
    bool growsAtRelease (const std::vector<float>& patch) const;
    void estimatePreviewLevel (SoundAnalysis& analysis, bool settled) const noexcept;
    SoundAnalysis measureFeatures (const juce::AudioBuffer<float>& sound);

    engine::SynthEngine engine;
    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> previewBuffer;
    RealSpectrum frameSpectrum;
    std::vector<float> window;
    std::vector<MelBand> bands;
    RealSpectrum featureSpectrum;

    juce::AudioBuffer<float> block; // one engine block, copied into buffer at its offset
    juce::MidiBuffer midi;
};

} // namespace quorvane
