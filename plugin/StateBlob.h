#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorvane
{

/** The processor's state as bytes: JUCE's XML-in-binary form of a tree. The magic "VC2!", the
    XML text's length in bytes as a 32-bit little-endian number, the text of the tree on one line
    after the XML declaration, and a zero byte. */
juce::MemoryBlock stateBlobFromTree (const juce::ValueTree& root);

/** The tree a blob holds, or an invalid tree when the blob is to be ignored whole: 8 bytes or
    fewer, another magic, a stored length of 0 or less (read as signed), or text that is not XML.
    A length beyond the data reads only the bytes present, a shorter one cuts the text.

    A blob is outside input. Besides what JUCE's own reader checks, the text (up to its first zero
    byte) must be valid UTF-8, which JUCE's string and XML readers assume and read past the end of
    the text without, and it must pass `isReadableStateText` (StateText.h) with `maxNestingDepth`:
    no document type declaration, no unknown entity, no element nested deeper than the limit, so
    that JUCE's recursive reader cannot exhaust the stack. */
juce::ValueTree treeFromStateBlob (const void* data, int sizeInBytes);

/** Far deeper than any state the program writes ("Quorvane", "Session", "Engine", "Entry"), and far
    shallower than what would exhaust a host thread's stack in the parser. */
constexpr int maxNestingDepth = 64;

/** Gives every "PARAM" child whose "value" is not a finite number its parameter's default (plain
    units), so that a damaged value never reaches the host parameters and the engine. Children of
    unknown ids are left alone: the parameter state ignores them. */
void resetNonFiniteParameterValues (juce::ValueTree& parameterTree);

} // namespace quorvane
