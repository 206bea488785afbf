/*
 * Builds the fixed table of synthesiser parameters: one builder is handed through a function per
 * sound module, and each call appends rows with an id, a display name, a kind and a range. The
 * builder's lock group and prefix are running state, so each function sets them before the rows
 * they belong to. Once the sound modules are in, their modulatable rows are gathered into the
 * destination list that the matrix rows offer as choices. The finished rows then move into the
 * result, together with the destination ids and a lookup from id to row position.
 */
#include "params/detail/CatalogueBuilder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

// Each row names only the fields that differ from a fresh Spec; the designated
// initialisers leave the others at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// The rows of the catalogue, module by module in catalogue order. Patches,
// saved searches and the engine's parameter table all follow this order, so
// it is fixed: moving a row changes what every saved patch means.
namespace quorvane::params::detail
{
namespace
{
    using Names = std::vector<std::string>;

    // The texts behind the choice rows. A row's default is a position in its list, counted from 0,
    // so inserting or reordering an entry silently changes what the numeric defaults below select:
    // a new route placed before "Direct" would turn the sub's default of 3 into "Both".
    struct ChoiceLists
    {
        Names offOn { "Off", "On" };
        Names wavetables { "Basic Shapes", "Analog Saws", "Vocal Formants", "Digital Grit",
                           "Bells", "Spectral Pads", "Perc Noises", "Organ Drawbars" };
        Names warpModes { "Off", "Sync", "Bend+", "Bend\u2212", "PWM", "Asym+",
                          "Asym\u2212", "Mirror", "Quantize", "FM", "PM", "RM" };
        Names routes { "Filter 1", "Filter 2", "Both", "Direct" };
        Names filterTypes { "Clean", "Ladder", "Diode", "Vintage", "Sallen-Key", "Comb", "Formant", "Notch" };
        Names filterRoutings { "Serial", "Parallel" };
        Names lfoShapes { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "S&H", "Smooth Random" };
        Names lfoModes { "Retrigger", "Free", "One-shot" };
        Names syncModes { "Free", "Tempo" };
        Names lfoSyncRates { "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                             "1/4T", "1/4", "1/4D", "1/2", "1 bar", "2 bars", "4 bars", "8 bars" };
        Names distortionTypes { "Soft", "Hard", "Tube", "Fold", "Crush" };
        // Not the same steps as lfoSyncRates, so positions can't be carried from one list to the
        // other: "1/4" is 8 here and 9 there.
        Names delaySyncTimes { "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T",
                               "1/8", "3/16", "1/4", "1/4D", "1/2", "1 bar" };
        // addMatrix looks up "LFO 1", "LFO 2" and "Mod Wheel" here by their exact text. Renaming
        // one of them without changing the lookup makes build() throw.
        Names matrixSources { "None", "ENV 1 (Amp)", "ENV 2 (Mod)", "ENV 3 (Pitch)", "LFO 1",
                              "LFO 2", "Velocity", "Note", "Mod Wheel", "Aftertouch",
                              "Random", "Macro 1", "Macro 2", "Macro 3", "Macro 4" };
        Names voiceModes { "Poly", "Mono", "Legato" };
        Names qualities { "Eco", "Standard", "High" };
    };

    // Adds the same run of rows three times, with ids such as oscA_pos, oscB_pos and oscC_pos. A
    // row added inside the loop therefore appears once per oscillator and shifts the position of
    // every row after it.
    void addOscillators (Builder& b, const ChoiceLists& lists)
    {
        // The loop variable is a std::string rather than a const char*, because the body joins it
        // to literals with +, which two plain C strings don't support.
        for (const std::string letter : { "A", "B", "C" })
        {
            const std::string p = "osc" + letter + "_";
            b.lockGroup = "osc" + letter;
            b.prefix = "Osc " + letter;

            // Only oscillator A starts switched on: the default is 1, the position of "On", for A
            // and 0, "Off", for B and C.
            b.add (p + "on", "On", Kind::Choice, { .defaultValue = letter == "A" ? 1.0f : 0.0f, .choices = lists.offOn });
            b.add (p + "table", "Wavetable", Kind::Choice, { .choices = lists.wavetables });
            b.add (p + "pos", "WT Pos", Kind::Continuous, { .modulatable = true });
            b.add (p + "warpMode", "Warp", Kind::Choice, { .choices = lists.warpModes });
            b.add (p + "warp", "Warp Amt", Kind::Continuous, { .unit = "%", .modulatable = true });
            b.add (p + "oct", "Octave", Kind::Stepped, { .unit = "oct", .minValue = -3.0f, .maxValue = 3.0f });
            b.add (p + "semi", "Semi", Kind::Stepped, { .unit = "st", .minValue = -12.0f, .maxValue = 12.0f });
            // Designated initialisers must name the fields in the order Spec declares them, so a
            // field added to a row has to go in its place and not simply at the end.
            b.add (p + "fine", "Fine", Kind::Continuous,
                   { .unit = "ct", .minValue = -100.0f, .maxValue = 100.0f, .modulatable = true });
            b.add (p + "uniVoices", "Unison", Kind::Stepped,
                   { .unit = "voices", .minValue = 1.0f, .maxValue = 16.0f, .defaultValue = 1.0f });
            b.add (p + "uniDetune", "Detune", Kind::Continuous,
                   { .unit = "%", .defaultValue = 0.25f, .skewMode = SkewMode::Centre, .skewCentre = 0.2f, .modulatable = true });
            b.add (p + "uniBlend", "Blend", Kind::Continuous, { .unit = "%", .defaultValue = 0.75f, .modulatable = true });
            b.add (p + "uniWidth", "Width", Kind::Continuous, { .unit = "%", .defaultValue = 1.0f, .modulatable = true });
            b.add (p + "phase", "Phase", Kind::Continuous, { .unit = "\u00B0", .maxValue = 360.0f, .modulatable = true });
            b.add (p + "phaseRand", "Rand", Kind::Continuous, { .unit = "%", .defaultValue = 1.0f });
            b.add (p + "pan", "Pan", Kind::Continuous, { .unit = "L/R", .minValue = -1.0f, .modulatable = true });
            b.add (p + "level", "Level", Kind::Continuous, { .unit = "dB", .defaultValue = 0.75f, .modulatable = true });
            b.add (p + "route", "Route", Kind::Choice, { .choices = lists.routes });
        }
    }

    // Sub and noise share the lock group "subNoise"; only the prefix changes halfway, so the noise
    // rows must stay below the second prefix assignment.
    void addSubAndNoise (Builder& b, const ChoiceLists& lists)
    {
        b.lockGroup = "subNoise";
        b.prefix = "Sub";
        b.add ("sub_on", "Sub", Kind::Choice, { .choices = lists.offOn });
        b.add ("sub_shape", "Shape", Kind::Continuous, { .modulatable = true });
        b.add ("sub_oct", "Octave", Kind::Stepped, { .unit = "oct", .minValue = -3.0f, .maxValue = 1.0f, .defaultValue = -1.0f });
        b.add ("sub_level", "Level", Kind::Continuous, { .unit = "dB", .defaultValue = 0.5f, .modulatable = true });
        b.add ("sub_pan", "Pan", Kind::Continuous, { .unit = "L/R", .minValue = -1.0f });
        // Position 3 in routes is "Direct". The noise and oscillator route rows give no default of
        // their own and keep the one from Spec.
        b.add ("sub_route", "Route", Kind::Choice, { .defaultValue = 3.0f, .choices = lists.routes });

        b.prefix = "Noise";
        b.add ("noise_on", "Noise", Kind::Choice, { .choices = lists.offOn });
        b.add ("noise_color", "Color", Kind::Continuous, { .unit = "bip", .minValue = -1.0f, .modulatable = true });
        // The default equals the maximum, 5 s, which is the value holdAtMax concerns. If the
        // maximum is changed, the default has to move with it to keep starting there.
        b.add ("noise_decay", "Decay", Kind::Continuous,
               { .unit = "s", .minValue = 0.005f, .maxValue = 5.0f, .defaultValue = 5.0f, .skewMode = SkewMode::Centre,
                 .skewCentre = 0.2f, .holdAtMax = true, .modulatable = true });
        b.add ("noise_level", "Level", Kind::Continuous, { .unit = "dB", .defaultValue = 0.5f, .modulatable = true });
        b.add ("noise_pan", "Pan", Kind::Continuous, { .unit = "L/R", .minValue = -1.0f });
        b.add ("noise_route", "Route", Kind::Choice, { .choices = lists.routes });
    }

    void addFilters (Builder& b, const ChoiceLists& lists)
    {
        for (const std::string number : { "1", "2" })
        {
            const std::string p = "flt" + number + "_";
            // Compares the number's text, and decides the two defaults in which the filters
            // differ: filter 1 starts on with its cutoff at 20000 Hz, the top of the range, and
            // filter 2 starts off at 1000 Hz.
            const bool first = number == "1";
            b.lockGroup = "filter" + number;
            b.prefix = "Filter " + number;

            b.add (p + "on", "On", Kind::Choice, { .defaultValue = first ? 1.0f : 0.0f, .choices = lists.offOn });
            b.add (p + "type", "Type", Kind::Choice, { .choices = lists.filterTypes });
            b.add (p + "morph", "Morph", Kind::Continuous, { .modulatable = true });
            b.add (p + "cutoff", "Cutoff", Kind::Continuous,
                   { .unit = "Hz", .minValue = 20.0f, .maxValue = 20000.0f, .defaultValue = first ? 20000.0f : 1000.0f,
                     .skewMode = SkewMode::Centre, .skewCentre = 1000.0f, .modulatable = true });
            b.add (p + "res", "Resonance", Kind::Continuous, { .unit = "%", .defaultValue = 0.1f, .modulatable = true });
            b.add (p + "drive", "Drive", Kind::Continuous, { .unit = "%", .modulatable = true });
            b.add (p + "key", "Keytrack", Kind::Continuous, { .unit = "%" });
            b.add (p + "env", "Env Amt", Kind::Continuous, { .unit = "bip", .minValue = -1.0f, .modulatable = true });
            b.add (p + "mix", "Mix", Kind::Continuous, { .unit = "%", .defaultValue = 1.0f, .modulatable = true });
        }

        // The routing row concerns both filters but is placed in filter 1's lock group. The loop
        // has left the builder at "filter2" and "Filter 2", so both fields must be set again
        // before this row is added.
        b.lockGroup = "filter1";
        b.prefix = "Filter";
        b.add ("flt_routing", "Routing", Kind::Choice, { .choices = lists.filterRoutings });
    }

    void addEnvelopes (Builder& b)
    {
        // The values in which the three envelopes differ; their ranges and curves are the same.
        // Times are in seconds, so an attack of 0.002 is 2 ms.
        struct Envelope
        {
            std::string lockGroup, prefix;
            float attack, decay, sustain, release;
        };

        // The order decides the ids, since the loop numbers the envelopes from 1: the amp envelope
        // becomes env1_, the mod envelope env2_ and the pitch envelope env3_. The rows after the
        // loop spell out env1 and env3, and the matrix source names carry the same numbers, so a
        // reordering here would break that match. Each default must lie in its row's range; the
        // pitch attack of 0.0005 sits exactly on the minimum.
        const std::array<Envelope, 3> envelopes { {
            { "ampEnv", "Amp Env", 0.002f, 1.0f, 1.0f, 0.05f },
            { "modEnv", "Mod Env", 0.002f, 0.5f, 0.0f, 0.3f },
            { "pitchEnv", "Pitch Env", 0.0005f, 0.08f, 0.0f, 0.05f },
        } };

        for (std::size_t i = 0; i < envelopes.size(); ++i)
        {
            const auto& env = envelopes[i];
            const std::string p = "env" + std::to_string (i + 1) + "_";
            b.lockGroup = env.lockGroup;
            b.prefix = env.prefix;

            b.add (p + "attack", "Attack", Kind::Continuous,
                   { .unit = "s", .minValue = 0.0005f, .maxValue = 10.0f, .defaultValue = env.attack,
                     .skewMode = SkewMode::Centre, .skewCentre = 0.1f });
            b.add (p + "hold", "Hold", Kind::Continuous, { .unit = "s", .maxValue = 5.0f, .skewMode = SkewMode::Auto });
            b.add (p + "decay", "Decay", Kind::Continuous,
                   { .unit = "s", .minValue = 0.001f, .maxValue = 10.0f, .defaultValue = env.decay,
                     .skewMode = SkewMode::Centre, .skewCentre = 0.3f });
            b.add (p + "sustain", "Sustain", Kind::Continuous, { .unit = "%", .defaultValue = env.sustain });
            b.add (p + "release", "Release", Kind::Continuous,
                   { .unit = "s", .minValue = 0.001f, .maxValue = 20.0f, .defaultValue = env.release,
                     .skewMode = SkewMode::Centre, .skewCentre = 0.3f });
            b.add (p + "attackCurve", "A Curve", Kind::Continuous, { .unit = "bip", .minValue = -1.0f });
            b.add (p + "decayCurve", "D Curve", Kind::Continuous, { .unit = "bip", .minValue = -1.0f });
            b.add (p + "releaseCurve", "R Curve", Kind::Continuous, { .unit = "bip", .minValue = -1.0f });
        }

        // These two rows exist for one envelope each and so stand outside the loop. The loop ends
        // with the pitch envelope's group and prefix in place, so the amp envelope's must be
        // restored for the velocity row and the pitch envelope's set once more for the amount.
        b.lockGroup = "ampEnv";
        b.prefix = "Amp Env";
        b.add ("env1_velocity", "Velocity", Kind::Continuous, { .unit = "%", .defaultValue = 0.5f });

        b.lockGroup = "pitchEnv";
        b.prefix = "Pitch Env";
        b.add ("env3_amount", "Pitch Amt", Kind::Continuous,
               { .unit = "st", .minValue = -48.0f, .maxValue = 48.0f, .modulatable = true }, "Pitch Env Amount");
    }

    void addLfos (Builder& b, const ChoiceLists& lists)
    {
        for (const std::string number : { "1", "2" })
        {
            const std::string p = "lfo" + number + "_";
            b.lockGroup = "lfo" + number;
            b.prefix = "LFO " + number;

            b.add (p + "shape", "Shape", Kind::Choice, { .choices = lists.lfoShapes });
            b.add (p + "mode", "Mode", Kind::Choice, { .choices = lists.lfoModes });
            b.add (p + "sync", "Sync", Kind::Choice, { .defaultValue = 1.0f, .choices = lists.syncModes });
            // Two rows share the name "Rate", one for each sync mode, so each passes a full label
            // built from the prefix, such as "LFO 1 Rate (Hz)" and "LFO 1 Rate (Sync)". Only the
            // Hz row is modulatable, so only it becomes a matrix destination.
            b.add (p + "rateHz", "Rate", Kind::Continuous,
                   { .unit = "Hz", .minValue = 0.01f, .maxValue = 50.0f, .defaultValue = 1.0f,
                     .skewMode = SkewMode::Centre, .skewCentre = 2.0f, .modulatable = true },
                   b.prefix + " Rate (Hz)");
            // Default 9 is "1/4" in lfoSyncRates. The row is Stepped although it has a list of
            // texts, unlike the Choice rows around it.
            b.add (p + "rateSync", "Rate", Kind::Stepped, { .defaultValue = 9.0f, .choices = lists.lfoSyncRates },
                   b.prefix + " Rate (Sync)");
            b.add (p + "rise", "Rise", Kind::Continuous, { .unit = "s", .maxValue = 10.0f, .skewMode = SkewMode::Auto });
            b.add (p + "phase", "Phase", Kind::Continuous, { .unit = "\u00B0", .maxValue = 360.0f });
        }
    }

    // All four effects stay in the lock group "fx", set once at the top; only the prefix changes
    // from one effect to the next.
    void addEffects (Builder& b, const ChoiceLists& lists)
    {
        b.lockGroup = "fx";

        b.prefix = "Distortion";
        b.add ("fxDist_on", "Distortion", Kind::Choice, { .choices = lists.offOn });
        b.add ("fxDist_type", "Type", Kind::Choice, { .choices = lists.distortionTypes });
        b.add ("fxDist_drive", "Drive", Kind::Continuous, { .unit = "%", .defaultValue = 0.3f, .modulatable = true });
        b.add ("fxDist_tone", "Tone", Kind::Continuous, { .unit = "bip", .minValue = -1.0f });
        b.add ("fxDist_mix", "Mix", Kind::Continuous, { .unit = "%", .defaultValue = 1.0f, .modulatable = true });

        b.prefix = "Chorus";
        b.add ("fxChorus_on", "Chorus", Kind::Choice, { .choices = lists.offOn });
        b.add ("fxChorus_rate", "Rate", Kind::Continuous,
               { .unit = "Hz", .minValue = 0.01f, .maxValue = 10.0f, .defaultValue = 0.5f, .skewMode = SkewMode::Auto });
        b.add ("fxChorus_depth", "Depth", Kind::Continuous, { .unit = "%", .defaultValue = 0.5f, .modulatable = true });
        // The maximum stays below 1, the gain from which a feedback loop no longer dies away. The
        // delay's feedback has the same limit.
        b.add ("fxChorus_feedback", "Feedback", Kind::Continuous, { .unit = "%", .maxValue = 0.95f, .defaultValue = 0.2f });
        b.add ("fxChorus_mix", "Mix", Kind::Continuous, { .unit = "%", .defaultValue = 0.5f, .modulatable = true });

        b.prefix = "Delay";
        b.add ("fxDelay_on", "Delay", Kind::Choice, { .choices = lists.offOn });
        b.add ("fxDelay_sync", "Sync", Kind::Choice, { .defaultValue = 1.0f, .choices = lists.syncModes });
        b.add ("fxDelay_timeMs", "Time", Kind::Continuous,
               { .unit = "ms", .minValue = 1.0f, .maxValue = 2000.0f, .defaultValue = 375.0f, .skewMode = SkewMode::Auto },
               "Delay Time (ms)");
        // Default 7 is "3/16" in delaySyncTimes. It agrees with the 375 ms default of the free
        // time at 120 beats per minute: a quarter note lasts 500 ms, and 3/16 is three quarters of
        // it.
        b.add ("fxDelay_timeSync", "Time", Kind::Stepped, { .defaultValue = 7.0f, .choices = lists.delaySyncTimes },
               "Delay Time (Sync)");
        b.add ("fxDelay_feedback", "Feedback", Kind::Continuous,
               { .unit = "%", .maxValue = 0.95f, .defaultValue = 0.35f, .modulatable = true });
        b.add ("fxDelay_pingPong", "Ping-Pong", Kind::Choice, { .choices = lists.offOn });
        b.add ("fxDelay_tone", "Tone", Kind::Continuous, { .unit = "%", .defaultValue = 0.5f });
        b.add ("fxDelay_mix", "Mix", Kind::Continuous, { .unit = "%", .defaultValue = 0.25f, .modulatable = true });

        b.prefix = "Reverb";
        b.add ("fxReverb_on", "Reverb", Kind::Choice, { .choices = lists.offOn });
        b.add ("fxReverb_size", "Size", Kind::Continuous, { .unit = "%", .defaultValue = 0.5f });
        b.add ("fxReverb_decay", "Decay", Kind::Continuous,
               { .unit = "s", .minValue = 0.1f, .maxValue = 20.0f, .defaultValue = 2.0f, .skewMode = SkewMode::Centre,
                 .skewCentre = 2.0f, .modulatable = true });
        b.add ("fxReverb_predelay", "Pre-delay", Kind::Continuous, { .unit = "ms", .maxValue = 250.0f, .defaultValue = 10.0f });
        b.add ("fxReverb_damping", "Damping", Kind::Continuous, { .unit = "%", .defaultValue = 0.5f });
        b.add ("fxReverb_width", "Width", Kind::Continuous, { .unit = "%", .defaultValue = 1.0f });
        b.add ("fxReverb_mix", "Mix", Kind::Continuous, { .unit = "%", .defaultValue = 0.25f, .modulatable = true });
    }

    // Two lists that run in step: ids[i] and labels[i] describe the same destination. The matrix
    // rows show the labels while their defaults are looked up in the ids, so each addition must
    // push to both.
    struct Destinations
    {
        Names ids;
        Names labels;
    };

    // Every modulatable entry added so far, between "None" and the two
    // destinations that are no ordinary modulatable entry.
    Destinations collectDestinations (const std::vector<ParamDef>& defs)
    {
        // The first pair gives "None" position 0, which is the default destination of the unrouted
        // matrix slots.
        Destinations d { { "" }, { "None" } };

        for (const auto& def : defs)
        {
            if (def.modulatable)
            {
                d.ids.push_back (def.id);
                d.labels.push_back (destinationLabel (def));
            }
        }

        // "allPitch" is the id of no row in the catalogue, so it can't be looked up in the table's
        // index as the other destinations can. The master level's row is added later, by
        // addGlobals, and isn't marked modulatable, so the loop above can't find it.
        d.ids.push_back ("allPitch");
        d.labels.push_back ("All osc pitch");
        d.ids.push_back ("master_level");
        d.labels.push_back ("Master level");
        return d;
    }

    // Turns an entry's text into the position a choice row takes as its default, the first match
    // if there are several: "LFO 1" in matrixSources gives 4. A missing name throws, which stops
    // build() instead of leaving a default that points past the list or at another entry.
    float positionOf (const Names& list, const std::string& name)
    {
        const auto found = std::find (list.begin(), list.end(), name);

        if (found == list.end())
            throw std::logic_error ("default matrix routing names a missing entry " + name);

        return static_cast<float> (found - list.begin());
    }

    // Slots 1 to 3 come routed: LFO 1 to oscillator A's wavetable position,
    // LFO 2 to every oscillator's pitch and the mod wheel to filter 1's
    // cutoff, all with amount 0 so that the default patch is unmodulated.
    void addMatrix (Builder& b, const ChoiceLists& lists, const Destinations& destinations)
    {
        const std::array<float, 3> sourceDefaults { positionOf (lists.matrixSources, "LFO 1"),
                                                    positionOf (lists.matrixSources, "LFO 2"),
                                                    positionOf (lists.matrixSources, "Mod Wheel") };
        // Looked up by id rather than written as numbers, because a new modulatable row in a sound
        // module shifts the destinations after it. As the rows stand, oscA_pos is 1 and
        // flt1_cutoff is 34: 27 oscillator destinations, 5 from sub and noise, then filter 1's
        // morph come before it.
        const std::array<float, 3> destinationDefaults { positionOf (destinations.ids, "oscA_pos"),
                                                         positionOf (destinations.ids, "allPitch"),
                                                         positionOf (destinations.ids, "flt1_cutoff") };
        b.lockGroup = "matrix";

        for (std::size_t slot = 1; slot <= 8; ++slot)
        {
            const std::string p = "mtx" + std::to_string (slot) + "_";
            // Slots count from 1 but the arrays from 0, so slot 3 reads element 2. Slots 4 to 8
            // have no element, and this test keeps them from reading past the end; they get
            // position 0, "None", for both source and destination.
            const bool routed = slot <= sourceDefaults.size();
            b.prefix = "Matrix " + std::to_string (slot);

            b.add (p + "src", "Source", Kind::Choice,
                   { .defaultValue = routed ? sourceDefaults[slot - 1] : 0.0f, .choices = lists.matrixSources });
            b.add (p + "dst", "Destination", Kind::Choice,
                   { .defaultValue = routed ? destinationDefaults[slot - 1] : 0.0f, .choices = destinations.labels });
            b.add (p + "amt", "Amount", Kind::Continuous, { .unit = "bip", .minValue = -1.0f });
        }
    }

    void addGlobals (Builder& b, const ChoiceLists& lists)
    {
        // The builder still holds "matrix" and "Matrix 8" from the last slot; without clearing,
        // the global rows would be added under them.
        b.lockGroup.clear();
        b.prefix.clear();

        // Linear gain; 0.5012 is -6 dB and 1.995 is +6 dB.
        b.add ("master_level", "Master", Kind::Global, { .unit = "dB", .maxValue = 1.995f, .defaultValue = 0.5012f });
        // Rows of kind Global use the integer flag for whole-number values, since the kind is the
        // same for continuous, counted and listed ones here.
        b.add ("voice_poly", "Voices", Kind::Global, { .minValue = 1.0f, .maxValue = 32.0f, .defaultValue = 16.0f, .integer = true });
        b.add ("voice_mode", "Mode", Kind::Global, { .choices = lists.voiceModes }, "Voice Mode");
        b.add ("voice_glide", "Glide", Kind::Global, { .unit = "s", .maxValue = 5.0f, .skewMode = SkewMode::Auto });
        b.add ("voice_bendUp", "Bend up", Kind::Global, { .unit = "st", .maxValue = 48.0f, .defaultValue = 2.0f, .integer = true });
        b.add ("voice_bendDown", "Bend down", Kind::Global,
               { .unit = "st", .maxValue = 48.0f, .defaultValue = 2.0f, .integer = true });
        b.add ("quality", "Quality", Kind::Global, { .defaultValue = 1.0f, .choices = lists.qualities });

        for (const std::string number : { "1", "2", "3", "4" })
            b.add ("macro" + number, "Macro " + number, Kind::Global, { .unit = "%" });
    }
} // namespace

// The order of the add calls is the order of the catalogue, so a new module's place among them
// decides the position of every row that follows.
Table build()
{
    const ChoiceLists lists;
    Builder b;
    addOscillators (b, lists);
    addSubAndNoise (b, lists);
    addFilters (b, lists);
    addEnvelopes (b);
    addLfos (b, lists);
    addEffects (b, lists);

    // The destinations are the modulatable entries of the sound modules, so
    // they are collected before the matrix and the globals are added.
    auto destinations = collectDestinations (b.defs);
    addMatrix (b, lists, destinations);
    addGlobals (b, lists);

    Table table;
    table.defs = std::move (b.defs);
    // Moved only now, after addMatrix has read the list. The leading entry for "None" is kept, so
    // the value of a matrix destination row is directly a position in this list.
    table.modDestinationIds = std::move (destinations.ids);

    // Runs over table.defs, as the builder's own list has been moved from, and after the last row
    // is in, since the index stores positions.
    for (std::size_t i = 0; i < table.defs.size(); ++i)
        table.index.emplace (table.defs[i].id, static_cast<int> (i)); // of two equal ids the first stays

    return table;
}

} // namespace quorvane::params::detail
