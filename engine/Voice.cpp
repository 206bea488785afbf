/*
 * Renders one synth note at a time and adds its stereo signal to the caller's buffers. start sets
 * up pitch, seeds and envelopes; render then splits the request into control blocks, and
 * configureBlock turns the parameter snapshot into settings that renderSamples reads sample by
 * sample. The matrix offsets in modOffsets link these steps: evaluateMatrix rewrites them once per
 * block and modulated adds them to a parameter. prepare has to run before the first render, as
 * block times and oscillator increments are divided by the sample rate it stores. A released note
 * ends once the amplitude envelope is idle.
 */
#include "engine/Voice.h"

#include "engine/Lcg.h"
#include "engine/Rounding.h"
#include "engine/WavetableBank.h"
#include "params/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::engine
{
namespace
{
// Matrix sources, in the order of the slots' source choices.
enum Source : int
{
    sourceNone = 0,
    sourceAmpEnv,
    sourceModEnv,
    sourcePitchEnv,
    sourceLfo1,
    sourceLfo2,
    sourceVelocity,
    sourceNote,
    sourceModWheel,
    sourceAftertouch,
    sourceRandom,
    sourceMacro1,
    // The four macros sit at consecutive indices from sourceMacro1, so the count is 11 + 4 = 15.
    // evaluateMatrix sizes its source array with it and finds macro m at sourceMacro1 + m.
    numSources = sourceMacro1 + 4
};

// NaN compares unequal to every pitch, so a cache slot holding it is recomputed by the next
// incrementFor call.
constexpr double noCachedPitch = std::numeric_limits<double>::quiet_NaN();

bool isOn (float value) noexcept { return value >= 0.5f; }

// Rounds a choice parameter and clamps it, so the result can be used directly as an index or cast
// to an enum.
int choice (float value, int lowest, int highest) noexcept
{
    return std::clamp (roundHalfAway (value), lowest, highest);
}

// Left and right gains for a position q in -1..1: the centre passes both
// sides at unity, a hard pan silences the other side.
std::array<float, 2> panGains (float q) noexcept
{
    // For example, q = 0 gives {1, 1}, q = 0.5 gives {0.5, 1} and q = 1 gives {0, 1}: only the
    // side panned away from is turned down.
    return { std::min (1.0f - q, 1.0f), std::min (1.0f + q, 1.0f) };
}

// Pushes one entry for each id, blanks included, because a slot's destination choice indexes this
// vector directly. Skipping a blank would shift the destinations after it.
std::vector<std::int32_t> buildDestinationMap()
{
    std::vector<std::int32_t> map;
    for (const auto& id : params::modDestinationIds())
    {
        if (id.empty())
            map.push_back (Voice::noDestination);
        else if (id == "master_level") // the voice's own gain, not the master output level
            map.push_back (Voice::voiceGainDestination);
        else if (id == "allPitch")
            map.push_back (Voice::allPitchDestination);
        else
            map.push_back (params::indexOf (id));
    }
    return map;
}
} // namespace

const std::vector<std::int32_t>& Voice::destinationMap()
{
    // Built on the first call and then shared by all voices, so the references they keep stay
    // valid. The Voice constructor makes that call, which keeps the allocation out of render.
    static const std::vector<std::int32_t> map = buildDestinationMap();
    return map;
}

Voice::Voice()
    : params (EngineParams::get()), definitions (quorvane::params::all()), destinations (destinationMap())
{
    // Sized once for every parameter; later code only overwrites entries, so modulation allocates
    // nothing while rendering.
    modOffsets.assign (definitions.size(), 0.0f);
    cachedPitch.fill (noCachedPitch);

    for (auto& settings : envSettings)
    {
        settings.attack = 0.002f;
        settings.decay = 1.0f;
        settings.sustain = 1.0f;
        settings.release = 0.05f;
    }
}

void Voice::prepare (double voiceRate, int voiceFactor)
{
    sampleRate = voiceRate;
    for (auto& oscillator : oscillators)
        oscillator.setVoiceFactor (voiceFactor);
    // The cached increments were divided by the old sample rate, so an unchanged pitch must not
    // find them again.
    cachedPitch.fill (noCachedPitch);

    for (auto& filter : filters)
        filter.prepare (voiceRate);
    noise.prepare (voiceRate);

    for (auto* envelope : { &ampEnv, &modEnv, &pitchEnv })
        envelope->step = static_cast<float> (1.0 / voiceRate);
    // Leaves the voice silent, so the next start sees it as inactive and also resets the filters.
    cut();
}

// Silences the voice at once, without a release tail. Filter state is left alone here: with active
// false, the next start clears it.
void Voice::cut() noexcept
{
    active = false;
    for (auto* envelope : { &ampEnv, &modEnv, &pitchEnv })
    {
        envelope->stage = Envelope::Idle;
        envelope->level = 0.0f;
        envelope->stageTime = 0.0f;
    }
}

void Voice::reset() noexcept
{
    cut();
    noise.reset();
}

// Only moves the envelopes on. The voice stays active and keeps rendering its tail until render
// finds the amplitude envelope idle; the other two envelopes do not decide when it ends.
void Voice::release() noexcept
{
    ampEnv.release();
    modEnv.release();
    pitchEnv.release();
}

// Takes a new note, either as a full restart or, for legato on a voice still held, as a change of
// pitch target only. A non-finite glideFrom means no glide, so the pitch begins at the new note.
void Voice::start (int newNote, float newVelocity, float glideFrom, bool legato, std::uint32_t seed,
                   std::uint64_t newOrder, const BlockContext& context) noexcept
{
    const bool wasActive = active;
    note = newNote;
    velocity = newVelocity;
    order = newOrder;
    targetNote = newNote;
    glideNote = std::isfinite (glideFrom) ? static_cast<double> (glideFrom) : static_cast<double> (newNote);

    // Leaving here keeps envelopes, oscillator phases, LFOs, the random value and the filters
    // running. firstBlock stays as it was, so the oscillator increments sweep on from the previous
    // block instead of jumping. A voice already in its release takes the full restart below.
    if (legato && wasActive && ampEnv.stage != Envelope::Release)
        return;

    active = true;
    firstBlock = true;
    pressure = 0.0f;
    random = lcgBipolar (seed * 93762557u + 1015568748u);

    const float* values = context.values;
    for (std::size_t i = 0; i < oscillators.size(); ++i)
    {
        const auto& indices = params.osc[i];
        oscillators[i].start (values[indices.phase] / 360.0f, values[indices.phaseRand],
                              seed + 7919u * static_cast<std::uint32_t> (i));
        // Otherwise the first sample would be fed the last oscillator outputs of the previous
        // note.
        lastOut[i] = 0.0f;
    }

    sub.start();
    noise.start (seed);

    // A voice retriggered while sounding keeps its filter state, since clearing it in mid-signal
    // would make the output jump. A voice that was silent or has been cut must not carry over the
    // ringing of an earlier note.
    if (! wasActive)
        for (auto& filter : filters)
            filter.reset();

    ampEnv.trigger();
    modEnv.trigger();
    pitchEnv.trigger();

    // Each LFO draws its random values from its own stream of the note seed.
    constexpr std::array<std::uint32_t, 2> lfoStreams { 1548276879u, 106948734u };
    for (std::size_t i = 0; i < lfos.size(); ++i)
    {
        // A free-running LFO starts where it would be had it run since context.time was zero: at 2
        // Hz and 3.25 s that is 6.5 cycles. The unmodulated rate is used because modOffsets still
        // belongs to whatever this voice played before.
        const bool freeRunning = choice (values[params.lfo[i].mode], 0, 2) == static_cast<int> (Lfo::Mode::Free);
        const double startPhase = freeRunning ? lfoRate (context, static_cast<int> (i), false) * context.time : 0.0;
        lfos[i].start (startPhase, seed * 1338978865u + lfoStreams[i]);
        lfoValues[i] = 0.0f;
    }
}

void Voice::render (const BlockContext& context, float* left, float* right, int numSamples) noexcept
{
    // An interval of zero would never advance the position, and the loop would not end.
    const int interval = std::max (context.controlInterval, 1);
    // Control blocks are counted from the start of this call, so an event that splits the buffer
    // also starts a new block. With 40 samples and an interval of 16, the lengths are 16, 16 and
    // 8.
    for (int position = 0; active && position < numSamples; position += interval)
    {
        const int length = std::min (numSamples - position, interval);
        configureBlock (context, length);
        renderSamples (left + position, right + position, length);
        // Checked after the block, so the samples up to the envelope's end are still added.
        // modOffsets is kept, because SynthEngine::holdEffectOffsets may read it after the voice
        // has ended.
        if (ampEnv.stage == Envelope::Idle)
            active = false;
    }
}

float Voice::modulated (const BlockContext& context, int index) const noexcept
{
    const auto i = static_cast<std::size_t> (index);
    const float offset = modOffsets[i];
    // Without modulation the plain value is returned unchanged, which skips the conversion and its
    // rounding.
    if (offset == 0.0f)
        return context.values[i];
    return quorvane::params::fromNormalised (definitions[i], std::clamp (context.normalised[i] + offset, 0.0f, 1.0f));
}

double Voice::lfoRate (const BlockContext& context, int index, bool modulatedRate) const noexcept
{
    const auto& indices = params.lfo[static_cast<std::size_t> (index)];
    // Beats per second divided by beats per cycle: at 120 bpm an entry of 4 beats gives 120 / 60 /
    // 4 = 0.5 Hz. A synced LFO ignores modulation of its rate.
    if (isOn (context.values[indices.sync]))
        return context.bpm / 60.0 / lfoSyncBeats[static_cast<std::size_t> (choice (context.values[indices.rateSync], 0, 15))];
    return modulatedRate ? modulated (context, indices.rateHz) : context.values[indices.rateHz];
}

double Voice::incrementFor (int cacheSlot, double pitch) noexcept
{
    const auto slot = static_cast<std::size_t> (cacheSlot);
    if (pitch != cachedPitch[slot])
    {
        cachedPitch[slot] = pitch;
        // Cycles per sample, with pitch 69 at 440 Hz. Pitch 81 is one octave up, so at 48000 Hz
        // the increment is 880 / 48000, about 0.0183. The exponential is computed only when the
        // slot's pitch changes.
        cachedInc[slot] = std::exp2 ((pitch - 69.0) / 12.0) * 440.0 / sampleRate;
    }
    return cachedInc[slot];
}

void Voice::configureBlock (const BlockContext& context, int length) noexcept
{
    const float* values = context.values;
    const double dt = length / sampleRate;

    // The order matters: the matrix reads the LFO values just advanced, and every modulated
    // setting further down needs the offsets the matrix has just written. The LFO rates themselves
    // are modulated by the offsets of the previous evaluation.
    readEnvelopeSettings (context);
    advanceLfos (context, dt);
    evaluateMatrix (context);

    const float glideSeconds = values[params.voiceGlide];
    // Closes a fixed share of the remaining distance, so the result does not depend on the block
    // length. After glideSeconds, 1 - exp(-3), or about 95 percent, is covered: a 0.1 s glide from
    // 60 to 72 stands near 71.4 after 0.1 s.
    if (glideSeconds > 0.001f)
        glideNote += (1.0 - std::exp (-3.0 * dt / glideSeconds)) * (targetNote - glideNote);
    else
        glideNote = targetNote;

    // Semitones in MIDI note units; the mod and pitch envelopes are read at
    // their levels from the start of the block.
    const double basePitch = static_cast<double> (pitchEnv.level * modulated (context, params.env3Amount)) + allPitch
                             + glideNote + context.bend;
    for (int i = 0; i < numOscillators; ++i)
        configureOscillator (context, i, basePitch);
    configureSub (context, basePitch);
    configureNoise (context);
    parallel = roundHalfAway (values[params.fltRouting]) == 1;
    configureFilters (context);

    const float velocityAmount = values[params.env1Velocity];
    // The velocity amount blends between full gain and the velocity itself: amount 0.5 and
    // velocity 0.5 give 0.75. The floor at zero stops a strongly negative level offset from
    // inverting the signal.
    voiceGain = ((1.0f - velocityAmount) + velocityAmount * velocity) * std::max (1.0f + levelOffset, 0.0f);
    // Cleared only after the oscillators and the sub have read it to choose their starting
    // increments.
    firstBlock = false;

    // These two envelopes move a whole block at a time, after their levels have been used. The
    // amplitude envelope is advanced per sample in renderSamples instead.
    modEnv.next (envSettings[1], length);
    pitchEnv.next (envSettings[2], length);
}

void Voice::readEnvelopeSettings (const BlockContext& context) noexcept
{
    const float* values = context.values;
    for (std::size_t i = 0; i < envSettings.size(); ++i)
    {
        const auto& indices = params.env[i];
        auto& settings = envSettings[i];
        settings.attack = values[indices.attack];
        settings.hold = values[indices.hold];
        settings.decay = values[indices.decay];
        settings.sustain = values[indices.sustain];
        settings.release = values[indices.release];
        settings.attackCurve = values[indices.attackCurve];
        settings.decayCurve = values[indices.decayCurve];
        settings.releaseCurve = values[indices.releaseCurve];
    }
}

// An LFO advances only in blocks in which a slot uses it, so an unused one
// costs nothing and resumes where it stopped.
void Voice::advanceLfos (const BlockContext& context, double dt) noexcept
{
    const float* values = context.values;
    std::array<bool, 2> used {};
    for (const auto& slot : params.mtx)
    {
        const int source = roundHalfAway (values[slot.src]);
        // The matrix skips slots that fail these tests too, so the stale value of an LFO left
        // standing is not read.
        if (values[slot.amt] != 0.0f && roundHalfAway (values[slot.dst]) > 0 && (source == sourceLfo1 || source == sourceLfo2))
            used[static_cast<std::size_t> (source - sourceLfo1)] = true;
    }

    for (std::size_t i = 0; i < lfos.size(); ++i)
    {
        if (! used[i])
            continue;
        const auto& indices = params.lfo[i];
        lfoValues[i] = lfos[i].advance (dt, lfoRate (context, static_cast<int> (i), true),
                                        static_cast<Lfo::Shape> (choice (values[indices.shape], 0, 6)),
                                        static_cast<Lfo::Mode> (choice (values[indices.mode], 0, 2)),
                                        values[indices.rise], values[indices.phase] / 360.0f);
    }
}

void Voice::evaluateMatrix (const BlockContext& context) noexcept
{
    const float* values = context.values;
    std::array<float, numSources> sources {};
    sources[sourceAmpEnv] = ampEnv.level;
    sources[sourceModEnv] = modEnv.level;
    sources[sourcePitchEnv] = pitchEnv.level;
    sources[sourceLfo1] = lfoValues[0];
    sources[sourceLfo2] = lfoValues[1];
    sources[sourceVelocity] = velocity;
    // Key position relative to note 60, reaching full scale four octaves away: note 84 gives 24 /
    // 48 = 0.5, and notes from 108 up give 1.
    sources[sourceNote] = std::clamp (static_cast<float> (note - 60) / 48.0f, -1.0f, 1.0f);
    sources[sourceModWheel] = context.modWheel;
    // The stronger of this voice's own pressure and the channel pressure wins; they are not added.
    sources[sourceAftertouch] = std::max (pressure, context.pressure);
    sources[sourceRandom] = random;
    for (std::size_t m = 0; m < params.macro.size(); ++m)
        sources[sourceMacro1 + m] = values[params.macro[m]];

    // Clears just the entries written last time rather than the whole parameter array. It must
    // come before the slots are summed, or the offsets would pile up from block to block.
    for (int i = 0; i < numTouched; ++i)
        modOffsets[static_cast<std::size_t> (touchedOffsets[static_cast<std::size_t> (i)])] = 0.0f;
    numTouched = 0;
    allPitch = 0.0f;
    levelOffset = 0.0f;

    const auto numDestinations = static_cast<int> (destinations.size());
    for (const auto& slot : params.mtx)
    {
        const int source = roundHalfAway (values[slot.src]);
        const int destination = roundHalfAway (values[slot.dst]);
        const float amount = values[slot.amt];
        if (source < 1 || source >= numSources || destination <= 0 || destination >= numDestinations || amount == 0.0f)
            continue;

        const float value = amount * sources[static_cast<std::size_t> (source)];
        const std::int32_t target = destinations[static_cast<std::size_t> (destination)];
        if (target == voiceGainDestination)
            levelOffset += value;
        else if (target == allPitchDestination)
            allPitch += 24.0f * value; // 24 semitones per unit
        else if (target >= 0)
        {
            // Each slot touches at most one entry, so eight places suffice.
            auto& offset = modOffsets[static_cast<std::size_t> (target)];
            // An offset that is still zero, or has cancelled back to zero, is listed again. A
            // repeated entry is merely cleared twice.
            if (offset == 0.0f)
                touchedOffsets[static_cast<std::size_t> (numTouched++)] = target;
            offset += value;
        }
    }
}

void Voice::configureOscillator (const BlockContext& context, int index, double basePitch) noexcept
{
    const auto i = static_cast<std::size_t> (index);
    const auto& indices = params.osc[i];
    const float* values = context.values;
    const bool wasOn = oscOn[i];
    oscOn[i] = isOn (values[indices.on]);
    if (! oscOn[i])
        return;

    const auto& tables = WavetableBank::factory().tables;
    auto& oscillator = oscillators[i];
    // The upper bound is the last table, so the bank must hold at least one.
    const int table = choice (values[indices.table], 0, static_cast<int> (tables.size()) - 1);
    oscillator.setTable (&tables[static_cast<std::size_t> (table)], modulated (context, indices.pos));
    oscillator.setWarp (choice (values[indices.warpMode], 0, WavetableOscillator::numWarpModes - 1),
                        modulated (context, indices.warp));
    oscillator.configureUnison (values[indices.uniVoices], modulated (context, indices.uniDetune),
                                modulated (context, indices.uniBlend), modulated (context, indices.uniWidth),
                                modulated (context, indices.pan), modulated (context, indices.level));
    oscRoute[i] = choice (values[indices.route], 0, numRoutes - 1);

    // In semitones: fine is in cents and oct counts twelves, so fine 50, semi 7 and oct -1 give
    // 0.5 + 7 - 12 = -4.5 on top of the base pitch.
    const double pitch = static_cast<double> (modulated (context, indices.fine) / 100.0f + values[indices.semi]
                                              + values[indices.oct] * 12.0f)
                         + basePitch;
    // An oscillator switched on mid-note starts at its own increment: the
    // end of the block before belongs to whatever it last played, perhaps
    // another note far away, and sweeping from there clicks.
    const double increment = incrementFor (index, pitch);
    incStart[i] = firstBlock || ! wasOn ? increment : incEnd[i];
    incEnd[i] = increment;
}

void Voice::configureSub (const BlockContext& context, double basePitch) noexcept
{
    const auto& indices = params.sub;
    const float* values = context.values;
    const bool wasOn = subOn;
    subOn = isOn (values[indices.on]);
    if (! subOn)
        return;

    subShape = modulated (context, indices.shape);
    subLevel = modulated (context, indices.level);
    subPanGains = panGains (values[indices.pan]);
    subRoute = choice (values[indices.route], 0, numRoutes - 1);

    // The sub uses the cache slot just after those of the oscillators, so cachedPitch needs at
    // least numOscillators + 1 entries.
    const double increment = incrementFor (numOscillators, values[indices.oct] * 12.0 + basePitch);
    // As with the oscillators, the sweep starts from the previous block's end only if the sub was
    // already playing this note.
    sub.setIncrements (firstBlock || ! wasOn ? increment : sub.getIncrementEnd(), increment);
}

void Voice::configureNoise (const BlockContext& context) noexcept
{
    const auto& indices = params.noise;
    const float* values = context.values;
    noiseOn = isOn (values[indices.on]);
    if (! noiseOn)
        return;

    noiseColor = modulated (context, indices.color);
    noiseLevel = modulated (context, indices.level);
    noisePanGains = panGains (values[indices.pan]);
    noiseRoute = choice (values[indices.route], 0, numRoutes - 1);

    // The top of the decay range stands for "hold".
    const float decaySeconds = modulated (context, indices.decay);
    // The test uses the modulated decay, so the matrix can push the noise into or out of holding.
    const auto& definition = definitions[static_cast<std::size_t> (indices.decay)];
    noiseDecayFactor = quorvane::params::toNormalised (definition, decaySeconds) > 0.995f
                           ? 1.0f
                           : NoiseSource::decayFactor (decaySeconds, sampleRate);
}

void Voice::configureFilters (const BlockContext& context) noexcept
{
    const float* values = context.values;
    for (std::size_t n = 0; n < filters.size(); ++n)
    {
        const auto& indices = params.flt[n];
        filterOn[n] = isOn (values[indices.on]);
        if (! filterOn[n])
            continue;

        // Key tracking and the mod envelope move the cutoff in octaves; the
        // envelope's full amount spans eight.
        const float octaves = static_cast<float> (note - 60) * values[indices.key] / 12.0f
                              + modEnv.level * modulated (context, indices.env) * 8.0f;
        // For note 72 with key at 1, tracking adds 12 / 12 = 1 octave; a mod envelope level of 0.5
        // with amount 0.25 adds 0.5 * 0.25 * 8 = 1 more. The cutoff is then multiplied by 2^2 = 4.
        float cutoff = modulated (context, indices.cutoff);
        if (octaves != 0.0f)
            cutoff *= std::exp2 (octaves);

        filters[n].configure (static_cast<FilterType> (choice (values[indices.type], 0, 7)), cutoff,
                              modulated (context, indices.res), modulated (context, indices.drive),
                              modulated (context, indices.morph));
        filterMix[n] = modulated (context, indices.mix);
    }
}

// One filter stage on a stereo pair: x + mix (F(x) - x), or x when the filter is off.
void Voice::filterStage (int index, float& left, float& right) noexcept
{
    const auto n = static_cast<std::size_t> (index);
    if (! filterOn[n])
        return;
    float filteredLeft = left, filteredRight = right;
    // Runs even when the mix is zero, so the filter's state keeps following the signal and raising
    // the mix later does not start from old state.
    filters[n].process (filteredLeft, filteredRight);
    // An input of 0.8 filtered to 0.4 at mix 0.25 gives 0.8 + 0.25 * (0.4 - 0.8) = 0.7.
    left += filterMix[n] * (filteredLeft - left);
    right += filterMix[n] * (filteredRight - right);
}

void Voice::renderSamples (float* left, float* right, int length) noexcept
{
    for (int k = 0; k < length; ++k)
    {
        ampEnv.next (envSettings[0], 1);
        const float gain = ampEnv.level * voiceGain;
        // Runs from 1 / length to exactly 1, so the last sample reaches the end increment and the
        // next block continues from it without a step.
        const double f = static_cast<double> (k + 1) / length;

        std::array<float, numRoutes> busL {}, busR {};
        std::array<float, numOscillators> out {};
        for (std::size_t i = 0; i < oscillators.size(); ++i)
        {
            if (! oscOn[i])
                continue;
            const double increment = incStart[i] + (incEnd[i] - incStart[i]) * f;
            const auto route = static_cast<std::size_t> (oscRoute[i]);
            // Each oscillator is handed the previous sample of its neighbour, the last one
            // wrapping round to the first. Being one sample old, that input does not depend on the
            // order of this loop.
            out[i] = oscillators[i].process (increment, lastOut[(i + 1) % oscillators.size()], busL[route], busR[route]);
        }
        // Copied only after the loop, so no oscillator sees an output of the current sample. One
        // that is off leaves a zero here.
        lastOut = out;

        if (subOn)
        {
            const float sample = sub.next (f, subShape, subLevel);
            busL[static_cast<std::size_t> (subRoute)] += sample * subPanGains[0];
            busR[static_cast<std::size_t> (subRoute)] += sample * subPanGains[1];
        }
        if (noiseOn)
        {
            const float sample = noise.next (noiseColor, noiseLevel, noiseDecayFactor);
            busL[static_cast<std::size_t> (noiseRoute)] += sample * noisePanGains[0];
            busR[static_cast<std::size_t> (noiseRoute)] += sample * noisePanGains[1];
        }

        // Bus 2 ("both") feeds filter 1 in series, and each filter in parallel.
        float yLeft = busL[0] + busL[2], yRight = busR[0] + busR[2];
        // In series, bus 1 joins after this stage and passes through the second filter alone. In
        // parallel, each filter takes its own bus plus bus 2, and the two results are summed.
        filterStage (0, yLeft, yRight);
        if (parallel)
        {
            float secondLeft = busL[1] + busL[2], secondRight = busR[1] + busR[2];
            filterStage (1, secondLeft, secondRight);
            yLeft += secondLeft;
            yRight += secondRight;
        }
        else
        {
            yLeft += busL[1];
            yRight += busR[1];
            filterStage (1, yLeft, yRight);
        }

        // Bus 3 skips both filters but still follows the amplitude envelope and voice gain. The
        // sum is added, not assigned, because all voices share these buffers.
        left[k] += (yLeft + busL[3]) * gain;
        right[k] += (yRight + busR[3]) * gain;
    }
}

} // namespace quorvane::engine
