#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorvane
{

/** The longest macro name, in characters: as long as the rename field keeps and a knob shows. */
inline constexpr int longestMacroNameCharacters = 16;

/** A macro name as the program keeps and saves it: without the characters XML 1.0 cannot carry (the
    C0 controls other than tab, line feed and carriage return; U+FFFE, U+FFFF; halves of surrogate
    pairs), then cut to 16 characters. JUCE's writer would spell such a character as a reference
    (`&#1;`) that XML readers refuse, this program's own among them, and the whole saved state with it. */
juce::String keptMacroName (const juce::String& name);

/** The name the user typed into the rename field, as the program keeps it: as `keptMacroName`, with
    the white space at its ends left out before it is cut. Empty when nothing is left. */
juce::String typedMacroName (const juce::String& typed);

/** The "Interface" tree as the program keeps and saves it: only the properties the view reads, each in
    the form the program writes there ("scale" a finite number, "keyboard" a bool, "macroName1" to
    "macroName4" kept names), in the order they stand. Whatever else a tree holds (children, other
    properties, a "scale" that is no finite number) is left behind, so that a restore neither keeps
    nor saves more than the program itself would write: its saved text stays within the state
    reader's bounds. Invalid for an invalid tree. */
juce::ValueTree keptInterface (const juce::ValueTree& interface);

} // namespace quorvane
