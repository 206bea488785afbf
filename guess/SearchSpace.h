#pragma once

#include "Archetype.h"
#include "Encoded.h"
#include "MersenneTwister64.h"

#include <params/Catalogue.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::guess
{

/** The guess engine's map of the patch space, built once from the parameter catalogue.

    It knows which parameters the search may vary (the search dimensions: every parameter that is not
    global), the lock group and importance weight of each, how parameters form oscillators, switchable
    sections, LFOs and matrix slots, which parameters can be heard in a patch, how a patch looks to the
    preference model and how far apart two patches are. It also makes new patches from old ones: the
    catalogue defaults, six archetypes, and the random moves of the search.

    A patch is a vector of plain values in catalogue order; a patch of another length is read as the
    catalogue defaults beyond its end and every patch made here has the catalogue's length. Lock bits
    hold one bit per lock group in `groups` order, set meaning locked (missing bits count as unlocked).
    A move that takes lock bits never changes a parameter of a locked group, and no move changes a
    global parameter.

    Moves draw from the generator passed in, each draw being one output (Draws.h), in a fixed order,
    so that equal generator states make equal patches.

    Everything is read-only after construction, so one instance may be read from any thread; the
    guess engine copies it with itself for every proposal. The public tables are read by the engine
    and must not be changed. */
class SearchSpace
{
public:
    struct Oscillator
    {
        int on = -1, warpMode = -1, warp = -1, uniVoices = -1, uniDetune = -1, uniBlend = -1, uniWidth = -1;
        std::vector<int> params; // the oscillator's 17 parameters, from its switch to its route
    };

    struct Section
    {
        int on = -1;             // the section's switch
        std::vector<int> params; // every member, the switch included
    };

    struct Lfo
    {
        int sync = -1, rateHz = -1, rateSync = -1;
        std::vector<int> params;
    };

    struct Slot
    {
        int src = -1, dst = -1, amt = -1;
    };

    using Patch = std::vector<float>;
    using LockBits = std::vector<bool>;

    /** Proxy features in 0 ... 1, in this order: brightness, noisiness, attack, length, periodicity. */
    using Features = std::array<float, 5>;

    /** Builds every table from params::all() and params::lockGroups(). Throws std::logic_error when the
        catalogue and this code disagree (an unknown id or lock group, a section without its route
        parameter last, matrix source numbers that moved). */
    SearchSpace();

    /** The same over another catalogue, which must outlive this object and its copies. */
    SearchSpace (const std::vector<params::ParamDef>& catalogue, const std::vector<params::LockGroup>& lockGroupList);

    // Structure and encoding -------------------------------------------------------------------------

    /** Position of a lock-group id in `groups`, -1 when it is none. */
    int groupIndex (const std::string& id) const;

    /** Catalogue index of an id; throws std::logic_error "unknown parameter <id>" when it is missing. */
    int index (const char* id) const;

    /** The search dimensions whose id starts with the prefix, in catalogue order. */
    std::vector<int> withPrefix (const std::string& prefix) const;

    /** 1 for every parameter that can be heard in the patch: a search dimension whose section is on and
        fed, whose mode uses it, whose modulation source is in use. Globals are 0. */
    std::vector<unsigned char> activity (const Patch& patch) const;

    /** Normalised values and activity of the patch; the descriptor is left empty. */
    Encoded encode (const Patch& patch) const;

    /** Weighted change per lock group between two encodings, divided by the group's total weight:
        out[g] = sum over the group's dimensions of w_p c_p / W_g. c_p is 1 when the dimension is heard
        on one side only, for a choice 0 or 1 by equality, else the squared normalised difference.
        `out` has room for one double per group. */
    void groupDistances (const Encoded& a, const Encoded& b, double* out) const;

    /** sum over every search dimension of w_p c_p, not divided by any total. */
    double perceptualChange (const Encoded& a, const Encoded& b) const;

    /** The importance of a parameter in the distances, from its id alone: 1 for what shapes a sound
        most (switches, tables, levels, cutoffs, the amplitude envelope), 0.5 or 0.15 for details. */
    static float weightFor (std::string_view id);

    // Archetypes, defaults and proxy features ---------------------------------------------------------

    /** Every entry's default value, in catalogue order. */
    Patch defaults() const;

    /** The patch at the catalogue's length with every value inside its entry's range: a missing or
        non-finite value takes the default, any other is clamped, and a whole-number entry's (choices
        and steps) is rounded to the nearest whole number. A patch already in shape comes back
        unchanged, bit for bit. For patches from outside the search (saved searches, the user's
        edits), so that no move or proposal works on a damaged one. */
    Patch conformed (const Patch& patch) const;

    /** The opening galleries' order: pad, perc, bass, lead, pluck, fx. */
    static const std::vector<Archetype>& openingOrder();

    /** "pad", "pluck", "bass", "perc", "lead", "fx"; "?" for any other value. */
    static const char* name (Archetype archetype) noexcept;

    /** The defaults with the archetype's own settings; the pad for a value outside the six. */
    Patch archetype (Archetype archetype) const;

    /** Estimates of what the sound analyser would measure, from the parameters alone. */
    Features proxyFeatures (const Patch& patch) const;

    // Moves --------------------------------------------------------------------------------------------

    /** Moves parameter i by (0.3 + 0.7 u) * scale in normalised units, up or down at random, turning
        back at the ends of the range; a whole-number parameter the step would not move goes one unit
        in the step's direction. Returns whether the value changed. */
    bool step (Patch& patch, int i, double scale, MersenneTwister64& generator) const;

    /** Sets parameter i to a uniform value within `radius` of its own in normalised units; a whole
        number that would not move goes one unit up or down. Returns whether the value changed. */
    bool move (Patch& patch, int i, double radius, MersenneTwister64& generator) const;

    /** Steps one to six heard, non-choice parameters of the allowed, unlocked groups, picked by weight
        (a whole-number parameter at 0.3 of its weight), never the same one twice. */
    Patch nudge (const Patch& patch, const std::vector<int>& allowedGroups, double scale,
                 const LockBits& locks, MersenneTwister64& generator) const;

    /** Moves each heard, non-choice parameter of the allowed, unlocked groups with the probability
        given (0.3 of it for whole numbers) within `radius`; at least one changes when any can. */
    Patch perturb (const Patch& patch, const std::vector<int>& allowedGroups, double radius, double probability,
                   const LockBits& locks, MersenneTwister64& generator) const;

    /** Adds direction[p] * factor (normalised units) to every heard, non-choice, unlocked search
        dimension with a non-zero direction. No draws. */
    Patch shifted (const Patch& patch, const std::vector<float>& direction, double factor, const LockBits& locks) const;

    /** The patch at t (0 ... 1) on the way from a to b: continuous values interpolated in normalised
        units, the rest switching at t = 0.5, globals from b; a section heard at one end only keeps
        that end's settings and fades its level in or out. No draws. */
    Patch morph (const Patch& a, const Patch& b, double t) const;

    /** Switches one unlocked section off, or on with some of its settings varied and, for a source,
        a level that is heard. Silent sources are preferred; the only sounding source stays on. */
    Patch switchSection (const Patch& patch, const LockBits& locks, MersenneTwister64& generator) const;

    /** Half the time a section switch; otherwise (or when the switch changed nothing) one heard,
        unlocked choice parameter takes another value, a matrix source avoiding performance controls
        and macros, and a matrix slot it touches gets a destination and an amount that are heard. */
    Patch jump (const Patch& patch, const LockBits& locks, MersenneTwister64& generator) const;

    /** The unlocked groups, ascending, that hold a heard, non-choice search dimension. */
    std::vector<int> movableGroups (const Patch& patch, const LockBits& locks) const;

    // Tables (read-only) ---------------------------------------------------------------------------------

    std::vector<std::string> groups;         // lock-group ids in params::lockGroups() order
    std::vector<int> groupOf;                // per parameter: index into `groups`, -1 for globals
    std::vector<unsigned char> categorical;  // per parameter: 1 for a choice parameter
    std::vector<float> weights;              // per parameter: weightFor(id); 0 for globals
    std::vector<double> groupWeights;        // per group: the sum of its parameters' weights
    std::vector<int> dims;                   // search dimensions: every non-global index, ascending
    std::vector<Oscillator> oscillators;     // A, B, C
    Section sub;
    Section noise;
    std::vector<Section> filters;            // filter 1, filter 2
    std::vector<Section> effects;            // distortion, chorus, delay, reverb
    std::vector<int> filterEnvAmounts;       // flt1_env, flt2_env
    int filterRouting = -1;
    std::vector<int> modEnv;                 // env2_ members
    std::vector<int> pitchEnv;               // env3_ members without env3_amount
    int pitchAmount = -1;                    // env3_amount
    std::vector<Lfo> lfos;
    int delaySync = -1;
    int delayTimeMs = -1;
    int delayTimeSync = -1;
    std::vector<Slot> slots;                 // matrix slots 1 to 8
    std::vector<int> macros;                 // macro1 ... macro4

private:
    const std::vector<params::ParamDef>* catalogue = nullptr;

    const params::ParamDef& def (int i) const { return (*catalogue)[static_cast<std::size_t> (i)]; }
    Patch fullLength (const Patch& patch) const;
    bool holds (const Patch& patch, int i) const noexcept;
    bool isLocked (const LockBits& locks, int group) const noexcept;
    std::vector<int> eligible (const Patch& patch, const std::vector<int>& allowedGroups, const LockBits& locks) const;
    Section section (const char* switchId, const std::string& prefix) const;
    void checkRoute (const std::vector<int>& members, int switchIndex) const;
    void reconcileSection (Patch& result, const Patch& a, const Patch& b, const Section& s, double t) const;
};

} // namespace quorvane::guess
