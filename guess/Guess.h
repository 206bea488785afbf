#pragma once

#include "Archetype.h"
#include "Descriptor.h"
#include "Perception.h"

#include <optional>
#include <vector>

namespace quorvane::guess
{

/** How a candidate or a proposed sound was made. Opening, Hint and FallbackNudge come from the
    proposal paths; the others name the candidate move. The numbers travel in Guess::source and in
    the engine's candidates as plain ints. */
struct GuessSource
{
    enum Code : int
    {
        Opening = 0,         // an archetype of the opening galleries
        Hint = 1,            // an archetype the user asked for with a hint
        Nudge = 2,           // a nudge of the start (best) entry
        NudgeCurrent = 3,    // a nudge of the current entry
        Jump = 4,            // a jump from the start entry, sometimes followed by a half-size nudge
        RandomArchetype = 5, // a varied archetype sound
        BorrowGroup = 6,     // one lock group copied from a top-ranked answered entry
        FallbackNudge = 7,   // a nudge of the current entry while the model cannot be fitted
        Shift = 8,           // a move along a direction learned from the ratings
        FocusPerturb = 9,    // a perturbation of one to three relevance-weighted lock groups
        SwitchSection = 10,  // a section switched on or off
    };
};

/** One parameter a single guess changes: catalogue index, plain value in the sound that was current
    and plain value in the guess. */
struct ParamChange
{
    int index = -1;
    float from = 0.0f;
    float to = 0.0f;

    friend bool operator== (const ParamChange&, const ParamChange&) = default;
};

/** One proposed sound, as it travels from the proposal into the history and to the controller,
    which keeps copies of the line end and gallery tiles it shows. A plain copyable value. */
struct Guess
{
    std::vector<float> patch;            // plain values in catalogue order
    Descriptor sound;                    // empty when the sound was not described
    Perception::Glyph glyph {};          // drawn on a gallery tile; all zero unless a gallery filled it
    std::optional<Archetype> archetype;  // for the archetypes of a hint and of the opening
    std::vector<ParamChange> changes;    // filled for a single guess
    int kind = 0;                        // 1 when a choice parameter differs from the sound that was current
    int source = GuessSource::Nudge;     // a GuessSource code
    float confidence = 0.0f;             // 0 ... 1

    friend bool operator== (const Guess&, const Guess&) = default;
};

} // namespace quorvane::guess
