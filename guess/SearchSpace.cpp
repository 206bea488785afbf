/*
 * Turns a catalogue of parameters into a space in which two patches can be compared. The
 * constructor resolves parameter ids to catalogue positions once and throws std::logic_error when
 * the catalogue does not fit the rules here. After that, encode pairs a patch's normalised values
 * with the flags from activity, which marks the parameters that matter in that patch, and
 * groupDistances and perceptualChange weigh the differences between two such encodings. Both go
 * through dimensionChange, so they agree on what counts as a change. Patches of any length are
 * accepted, since short ones are filled up with defaults first.
 */
#include "SearchSpace.h"

#include "detail/PatchValues.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace quorvane::guess
{

using detail::isOn;
using detail::roundedChoice;

namespace
{
    bool endsWithAny (std::string_view id, std::initializer_list<std::string_view> tails)
    {
        return std::any_of (tails.begin(), tails.end(), [id] (std::string_view tail) { return detail::endsWith (id, tail); });
    }

    bool isAnyOf (std::string_view id, std::initializer_list<std::string_view> ids)
    {
        return std::find (ids.begin(), ids.end(), id) != ids.end();
    }

    // Matrix source numbers the activity rules and the moves rely on.
    constexpr int sourceModEnv = 2;
    constexpr int sourcePitchEnv = 3;
    constexpr int sourceLfo1 = 4;
    constexpr int sourceModWheel = 8;
    constexpr int sourceAftertouch = 9;
    constexpr int sourceMacro1 = 11;
    constexpr int sourceMacro4 = 14;
    // Sizes the used-source table in activity; a slot whose source number falls outside it marks
    // nothing as used.
    constexpr int sourceCount = 16;
}

// Picks a weight of 1, 0.5 or 0.15 from the id's prefix and then its ending. The first matching
// prefix decides, and each section has its own fallback: an unlisted oscillator ending gets 0.15,
// while an unlisted sub ending gets 1. For example, oscA_warpMode gives 1 but oscA_warp gives 0.5,
// because endings are compared, not substrings.
float SearchSpace::weightFor (std::string_view id)
{
    if (id.starts_with ("osc"))
    {
        if (endsWithAny (id, { "_on", "_table", "_pos", "_oct", "_level", "_warpMode", "_uniVoices" }))
            return 1.0f;
        return endsWithAny (id, { "_warp", "_semi", "_uniDetune", "_route" }) ? 0.5f : 0.15f;
    }
    if (id.starts_with ("sub_"))
    {
        if (endsWithAny (id, { "_pan" }))
            return 0.15f;
        return endsWithAny (id, { "_shape", "_route" }) ? 0.5f : 1.0f;
    }
    if (id.starts_with ("noise_"))
    {
        if (endsWithAny (id, { "_pan" }))
            return 0.15f;
        return endsWithAny (id, { "_on", "_level" }) ? 1.0f : 0.5f;
    }
    if (id.starts_with ("flt"))
    {
        if (endsWithAny (id, { "_on", "_type", "_cutoff", "_res", "_env" }))
            return 1.0f;
        return endsWithAny (id, { "_key" }) ? 0.15f : 0.5f;
    }
    if (id.starts_with ("env1_"))
        return endsWithAny (id, { "_attack", "_decay", "_sustain", "_release" }) ? 1.0f : 0.15f;
    if (id.starts_with ("env2_"))
        return endsWithAny (id, { "_attack", "_decay", "_sustain", "_release" }) ? 0.5f : 0.15f;
    if (id.starts_with ("env3_"))
    {
        if (endsWithAny (id, { "_amount" }))
            return 1.0f;
        return endsWithAny (id, { "_decay" }) ? 0.5f : 0.15f;
    }
    if (id.starts_with ("lfo"))
        return endsWithAny (id, { "_rateHz", "_rateSync", "_shape" }) ? 0.5f : 0.15f;
    if (id.starts_with ("mtx"))
        return 0.5f;
    if (id.starts_with ("fx"))
    {
        // Whole ids are needed here because the same ending weighs differently between effects:
        // fxReverb_mix gets 1, fxDelay_mix 0.5.
        if (endsWithAny (id, { "_on" }) || isAnyOf (id, { "fxReverb_mix", "fxDist_drive" }))
            return 1.0f;
        if (isAnyOf (id, { "fxReverb_size", "fxReverb_decay", "fxDelay_mix", "fxDelay_feedback", "fxChorus_depth",
                           "fxChorus_mix", "fxDist_mix", "fxDist_type" }))
            return 0.5f;
        return 0.15f;
    }
    return 0.5f;
}

SearchSpace::SearchSpace() : SearchSpace (params::all(), params::lockGroups())
{
}

// Keeps a pointer to the catalogue rather than a copy, so the catalogue must outlive this object
// and keep its order. The steps depend on each other: groups must be filled before groupIndex is
// called, and dims before withPrefix, which searches dims only.
SearchSpace::SearchSpace (const std::vector<params::ParamDef>& catalogueEntries, const std::vector<params::LockGroup>& lockGroupList)
    : catalogue (&catalogueEntries)
{
    for (const auto& group : lockGroupList)
        groups.push_back (group.id);

    const auto n = catalogueEntries.size();
    // These arrays run parallel to the catalogue, so a catalogue position indexes them directly.
    // Global entries keep group -1 and weight 0.
    groupOf.assign (n, -1);
    categorical.assign (n, 0);
    weights.assign (n, 0.0f);
    groupWeights.assign (groups.size(), 0.0);

    for (std::size_t m = 0; m < n; ++m)
    {
        const auto& entry = catalogueEntries[m];
        // A Global entry never enters dims, so it is never active, belongs to no section and adds
        // to no distance.
        if (entry.kind == params::Kind::Global)
            continue;

        const int group = groupIndex (entry.lockGroup);
        if (group < 0)
            throw std::logic_error ("parameter " + entry.id + " has an unknown lock group");

        groupOf[m] = group;
        categorical[m] = entry.kind == params::Kind::Choice ? 1 : 0;
        weights[m] = weightFor (entry.id);
        // The sum covers the group's whole membership, active or not, and later serves as the
        // divisor in groupDistances.
        groupWeights[static_cast<std::size_t> (group)] += static_cast<double> (weights[m]);
        dims.push_back (static_cast<int> (m));
    }

    for (const char* letter : { "A", "B", "C" })
    {
        const std::string prefix = std::string ("osc") + letter + "_";
        auto id = [&prefix] (const char* name) { return prefix + name; };
        Oscillator o;
        o.on = index (id ("on").c_str());
        o.warpMode = index (id ("warpMode").c_str());
        o.warp = index (id ("warp").c_str());
        o.uniVoices = index (id ("uniVoices").c_str());
        o.uniDetune = index (id ("uniDetune").c_str());
        o.uniBlend = index (id ("uniBlend").c_str());
        o.uniWidth = index (id ("uniWidth").c_str());
        o.params = withPrefix (prefix);
        oscillators.push_back (std::move (o));
    }

    sub = section ("sub_on", "sub_");
    noise = section ("noise_on", "noise_");
    filters = { section ("flt1_on", "flt1_"), section ("flt2_on", "flt2_") };
    filterEnvAmounts = { index ("flt1_env"), index ("flt2_env") };
    filterRouting = index ("flt_routing");

    // activity takes the last member of a source section as its route, so a catalogue that orders
    // these sections differently must be refused here.
    checkRoute (sub.params, sub.on);
    checkRoute (noise.params, noise.on);
    for (const auto& o : oscillators)
        checkRoute (o.params, o.on);

    modEnv = withPrefix ("env2_");
    pitchAmount = index ("env3_amount");
    // The amount is left out of the list so that it stays active when the envelope is cleared;
    // otherwise a zero amount would hide the very parameter that brings the envelope back.
    for (int p : withPrefix ("env3_"))
        if (p != pitchAmount)
            pitchEnv.push_back (p);

    for (const char* prefix : { "lfo1_", "lfo2_" })
    {
        const std::string text (prefix);
        lfos.push_back ({ index ((text + "sync").c_str()), index ((text + "rateHz").c_str()),
                          index ((text + "rateSync").c_str()), withPrefix (text) });
    }
    for (const char* prefix : { "fxDist_", "fxChorus_", "fxDelay_", "fxReverb_" })
        effects.push_back (section ((std::string (prefix) + "on").c_str(), prefix));

    delaySync = index ("fxDelay_sync");
    delayTimeMs = index ("fxDelay_timeMs");
    delayTimeSync = index ("fxDelay_timeSync");

    for (int slot = 1; slot <= 8; ++slot)
    {
        const std::string prefix = "mtx" + std::to_string (slot) + "_";
        slots.push_back ({ index ((prefix + "src").c_str()), index ((prefix + "dst").c_str()), index ((prefix + "amt").c_str()) });
    }
    for (int macro = 1; macro <= 4; ++macro)
        macros.push_back (index (("macro" + std::to_string (macro)).c_str()));

    // The source constants are plain positions in this choice list. Comparing labels makes a
    // reordered list fail at construction instead of silently applying the activity rules to the
    // wrong sources.
    const auto& sources = def (slots.front().src).choices;
    const std::pair<int, const char*> expected[] = { { sourceModEnv, "ENV 2 (Mod)" }, { sourcePitchEnv, "ENV 3 (Pitch)" },
                                                     { sourceLfo1, "LFO 1" }, { sourceModWheel, "Mod Wheel" },
                                                     { sourceAftertouch, "Aftertouch" }, { sourceMacro1, "Macro 1" } };
    for (const auto& [number, label] : expected)
        if (static_cast<std::size_t> (number) >= sources.size() || sources[static_cast<std::size_t> (number)] != label)
            throw std::logic_error ("matrix source indices are out of date");
}

SearchSpace::Section SearchSpace::section (const char* switchId, const std::string& prefix) const
{
    return { index (switchId), withPrefix (prefix) };
}

void SearchSpace::checkRoute (const std::vector<int>& members, int switchIndex) const
{
    if (members.empty() || def (members.back()).id.find ("_route") == std::string::npos)
        throw std::logic_error ("expected a route parameter at the end of " + def (switchIndex).id);
}

int SearchSpace::groupIndex (const std::string& id) const
{
    const auto found = std::find (groups.begin(), groups.end(), id);
    return found == groups.end() ? -1 : static_cast<int> (found - groups.begin());
}

int SearchSpace::index (const char* id) const
{
    const std::string_view wanted (id);
    for (std::size_t i = 0; i < catalogue->size(); ++i)
        if ((*catalogue)[i].id == wanted)
            return static_cast<int> (i);
    throw std::logic_error ("unknown parameter " + std::string (wanted));
}

// Members come back in catalogue order, which the route lookup through members.back() relies on.
std::vector<int> SearchSpace::withPrefix (const std::string& prefix) const
{
    std::vector<int> members;
    for (int p : dims)
        if (def (p).id.starts_with (prefix))
            members.push_back (p);
    return members;
}

// Missing entries at the end take their defaults, and entries beyond the catalogue are cut off.
// Values that were supplied are passed on unchecked; conformed is the one that repairs them.
SearchSpace::Patch SearchSpace::fullLength (const Patch& patch) const
{
    Patch full = patch;
    full.resize (catalogue->size());
    for (std::size_t i = patch.size(); i < full.size(); ++i)
        full[i] = (*catalogue)[i].defaultValue;
    return full;
}

SearchSpace::Patch SearchSpace::conformed (const Patch& patch) const
{
    auto result = fullLength (patch);
    for (std::size_t i = 0; i < patch.size() && i < result.size(); ++i)
    {
        const auto& entry = (*catalogue)[i];
        auto& value = result[i];
        // This test must come before the clamp, since std::clamp would let a NaN through
        // unchanged.
        if (! std::isfinite (value))
        {
            value = entry.defaultValue;
            continue;
        }
        value = std::clamp (value, entry.minValue, entry.maxValue);
        if (entry.integer) // choices and steps; half a step rounds away from zero, as the host does
            value = static_cast<float> (std::round (static_cast<double> (value)));
    }
    return result;
}

// A negative group, as Global parameters have, or one beyond the end of the lock bits counts as
// unlocked.
bool SearchSpace::isLocked (const LockBits& locks, int group) const noexcept
{
    return group >= 0 && static_cast<std::size_t> (group) < locks.size() && locks[static_cast<std::size_t> (group)];
}

// Starts with every search dimension active and then only clears flags, so clearing one twice is
// harmless. What must keep its order is the derived state: the fed filters decide which are live,
// and the matrix slots decide which sources are used, before the envelopes and LFOs are judged.
// Section switches stay active even when off, so that turning one on still registers as a change.
std::vector<unsigned char> SearchSpace::activity (const Patch& patch) const
{
    Patch padded;
    // A patch of full length is read in place; padded exists to keep the filled-up copy alive for
    // as long as p refers to it.
    const Patch& p = patch.size() == catalogue->size() ? patch : (padded = fullLength (patch));
    auto value = [&p] (int i) { return p[static_cast<std::size_t> (i)]; };

    std::vector<unsigned char> active (catalogue->size(), 0);
    for (int d : dims)
        active[static_cast<std::size_t> (d)] = 1;

    auto clear = [&active] (int i) { active[static_cast<std::size_t> (i)] = 0; };
    auto clearAll = [&clear] (const std::vector<int>& members) { for (int i : members) clear (i); };
    auto clearAllButSwitch = [&clear] (const std::vector<int>& members, int on)
    {
        for (int i : members)
            if (i != on)
                clear (i);
    };

    for (const auto& o : oscillators)
    {
        if (! isOn (value (o.on)))
        {
            clearAllButSwitch (o.params, o.on);
            continue;
        }
        if (! isOn (value (o.warpMode)))
            clear (o.warp);
        // Written as a negated comparison so that a NaN also counts as a single voice.
        if (! (value (o.uniVoices) >= 1.5f)) // a single unison voice has no spread
        {
            clear (o.uniDetune);
            clear (o.uniBlend);
            clear (o.uniWidth);
        }
    }

    for (const auto* s : { &sub, &noise })
        if (! isOn (value (s->on)))
            clearAllButSwitch (s->params, s->on);

    // Which filters are fed: the route (the last member) of every source that is on.
    // 0 Filter 1, 1 Filter 2, 2 Both, 3 Direct.
    bool fed[2] = { false, false };
    // Routes accumulate over the sources: one source on route 0 and another on route 1 feed both
    // filters, just as a single source on route 2 does. Route 3 feeds neither, and a source that
    // is off is ignored whatever its route.
    auto feed = [&] (int on, const std::vector<int>& members)
    {
        if (! isOn (value (on)))
            return;
        const int route = roundedChoice (value (members.back()));
        fed[0] = fed[0] || route == 0 || route == 2;
        fed[1] = fed[1] || route == 1 || route == 2;
    };
    for (const auto& o : oscillators)
        feed (o.on, o.params);
    feed (sub.on, sub.params);
    feed (noise.on, noise.params);

    bool live[2] = { false, false };
    for (std::size_t f = 0; f < filters.size() && f < 2; ++f)
    {
        // A filter that is on but receives no source is treated like one that is off.
        live[f] = isOn (value (filters[f].on)) && fed[f];
        if (! live[f])
            clearAllButSwitch (filters[f].params, filters[f].on);
    }
    // The routing between the filters makes a difference only when both are live.
    if (! (live[0] && live[1]))
        clear (filterRouting);

    bool sourceUsed[sourceCount] = {};
    for (const auto& slot : slots)
    {
        const int s = roundedChoice (value (slot.src));
        const int d = roundedChoice (value (slot.dst));
        // The range test comes first because it guards the index: source 12 reads macros[1], the
        // second macro. A macro below 0.01 makes its slot idle.
        const bool silentMacro = s >= sourceMacro1 && s <= sourceMacro4 && value (macros[static_cast<std::size_t> (s - sourceMacro1)]) < 0.01f;

        // The slot's source stays active in these cases, since changing it is what would bring the
        // slot to life. None of them marks a source as used, so an envelope or LFO is kept alive
        // only by a slot with a destination and an amount beyond 0.01 either way.
        if (s == sourceModWheel || s == sourceAftertouch || s == 0 || silentMacro)
        {
            clear (slot.dst);
            clear (slot.amt);
        }
        else if (d == 0)
            clear (slot.amt);
        else if (s >= 0 && s < sourceCount && std::abs (value (slot.amt)) > 0.01f)
            sourceUsed[s] = true;
    }

    bool modEnvUsed = sourceUsed[sourceModEnv];
    // A live filter with a non-negligible envelope amount keeps the modulation envelope active
    // even when no matrix slot uses it. The amount of a filter that is not live is ignored.
    for (std::size_t f = 0; f < filterEnvAmounts.size() && f < 2; ++f)
        modEnvUsed = modEnvUsed || (live[f] && std::abs (value (filterEnvAmounts[f])) > 0.01f);
    if (! modEnvUsed)
        clearAll (modEnv);

    if (std::abs (value (pitchAmount)) < 0.5f && ! sourceUsed[sourcePitchEnv])
        clearAll (pitchEnv);

    for (std::size_t l = 0; l < lfos.size(); ++l)
    {
        const auto& lfo = lfos[l];
        // The LFOs are taken to be consecutive sources, so the second one is looked up at
        // sourceLfo1 + 1. A used LFO still loses one of its two rates, the one its sync switch
        // does not select.
        if (! sourceUsed[sourceLfo1 + static_cast<int> (l)])
            clearAll (lfo.params);
        else
            clear (isOn (value (lfo.sync)) ? lfo.rateHz : lfo.rateSync);
    }

    for (const auto& e : effects)
        if (! isOn (value (e.on)))
            clearAllButSwitch (e.params, e.on);

    // Synced and free delay times exclude each other in the same way. With the delay off both are
    // already cleared, and this changes nothing.
    clear (isOn (value (delaySync)) ? delayTimeMs : delayTimeSync);
    return active;
}

// Activity is judged on the raw values, because its thresholds and choice numbers are in parameter
// units, not normalised ones. Both arrays have the catalogue's length, Global entries included.
Encoded SearchSpace::encode (const Patch& patch) const
{
    const auto full = fullLength (patch);
    Encoded e;
    e.values.resize (full.size());
    for (std::size_t i = 0; i < full.size(); ++i)
        e.values[i] = params::toNormalised ((*catalogue)[i], full[i]);
    e.active = activity (full);
    return e;
}

namespace
{
    /** The change c of one search dimension between two encodings; negative when it contributes nothing. */
    double dimensionChange (const Encoded& a, const Encoded& b, std::size_t p, bool isCategorical) noexcept
    {
        const bool activeA = a.active[p] != 0;
        const bool activeB = b.active[p] != 0;
        // The negative result lets callers skip the dimension: two patches with the same
        // oscillator off do not differ by its hidden settings.
        if (! activeA && ! activeB)
            return -1.0;
        // A parameter that matters in just one of the patches counts as a full change, even if the
        // stored values are equal.
        if (activeA != activeB)
            return 1.0;
        // Choices have no meaningful distance, so any difference is a full change. Other values
        // use the square: 0.2 against 0.5 gives 0.09.
        if (isCategorical)
            return a.values[p] == b.values[p] ? 0.0 : 1.0;
        const double difference = static_cast<double> (a.values[p]) - static_cast<double> (b.values[p]);
        return difference * difference;
    }
}

void SearchSpace::groupDistances (const Encoded& a, const Encoded& b, double* out) const
{
    std::fill (out, out + groups.size(), 0.0);
    for (int d : dims)
    {
        const auto p = static_cast<std::size_t> (d);
        const double c = dimensionChange (a, b, p, categorical[p] != 0);
        if (c >= 0.0)
            out[groupOf[p]] += static_cast<double> (weights[p]) * c;
    }
    // A group without search parameters has weight 0 and keeps its distance of 0 instead of
    // dividing by zero.
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groupWeights[g] > 0.0)
            out[g] /= groupWeights[g];
}

// Adds up the same weighted changes over the whole patch without dividing by group weight, so a
// group with many heavy parameters can contribute more than a small one. Two full changes of
// weight 1 and 0.5 give 1.5, whichever groups they are in.
double SearchSpace::perceptualChange (const Encoded& a, const Encoded& b) const
{
    double sum = 0.0;
    for (int d : dims)
    {
        const auto p = static_cast<std::size_t> (d);
        const double c = dimensionChange (a, b, p, categorical[p] != 0);
        if (c >= 0.0)
            sum += static_cast<double> (weights[p]) * c;
    }
    return sum;
}

} // namespace quorvane::guess
