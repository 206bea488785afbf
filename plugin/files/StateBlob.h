#pragma once

#include "OutsideXml.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quorvane
{

/** The processor's state as bytes: JUCE's XML-in-binary form of a tree. The magic "VC2!", the
    XML text's length in bytes as a 32-bit little-endian number, the text of the tree on one line
    after the XML declaration, and a zero byte. */
juce::MemoryBlock stateBlobFromTree (const juce::ValueTree& root);

/** The bytes before a blob's text: the magic and the length. */
inline constexpr int stateBlobHeaderBytes = 8;

/** Bounds on the XML text of a blob. A full state (256 heard sounds with their descriptors, 16,384
    answer events, every parameter, four macro names of 16 characters beyond ASCII) is 732 kB of
    text in 443 elements with 2,959 attributes, 18 at most on one; its longest value, the events,
    is 350 kB. Each bound is 2.7 to 4.6 times that, and no more: the costliest text they let through
    (a start tag of 200,000 attributes, which expat reads whole before the count can refuse it) takes
    a fifth of a second and 13 MB. */
inline constexpr OutsideXmlLimits stateTextLimits {
    .maxTextBytes = 2u << 20,
    .maxDepth = 64,
    .maxElements = 2048,
    .maxAttributesPerElement = 64,
    .maxValueBytes = 1u << 20,
    .maxAttributes = 8192,
};

/** The tree a blob holds, or an invalid tree when the blob is to be ignored whole: 8 bytes or
    fewer, another magic, a stored length of 0 or less (read as signed), or text that
    `readOutsideXml` refuses within `stateTextLimits`. A length beyond the data reads only the bytes
    present, a shorter one cuts the text; the text ends at its first zero byte.

    Every attribute becomes a text property, whatever its name (JUCE's own conversion would decode
    a value named "base64:..." at the size it claims), and text between elements is dropped: the
    program writes none. */
juce::ValueTree treeFromStateBlob (const void* data, int sizeInBytes);

/** The parameter tree as the parameter state should take it from outside: a tree of the same type
    with one "PARAM" child per catalogue id found (the first), holding only its "id" and "value",
    and a value that is not a finite number replaced by the parameter's default (plain units), so
    that a damaged value never reaches the host parameters and the engine. Whatever else the tree
    holds is left behind, so that it is neither kept nor saved again. */
juce::ValueTree knownParameters (const juce::ValueTree& parameterTree);

} // namespace quorvane
