#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>

namespace quorvane
{

/** Bounds on a text read from outside the process. */
struct OutsideXmlLimits
{
    std::size_t maxTextBytes;
    int maxDepth; // the root element is at depth 1
    std::size_t maxElements;
    std::size_t maxAttributesPerElement;
    std::size_t maxValueBytes; // one attribute value, or the text of one element

    /** Attributes of all elements together. Every attribute name becomes a juce::Identifier, which
        JUCE keeps in one sorted global pool, so a great many distinct names cost time quadratic in
        their number; left unset, the two bounds above bound it. */
    std::size_t maxAttributes = std::numeric_limits<std::size_t>::max();
};

/** The element tree of `text`, or nullptr when the text is refused.

    The text is read by libexpat as UTF-8 whatever it declares: strict UTF-8 (overlong forms,
    encoded surrogates and bytes beyond U+10FFFF are errors), XML 1.0's characters only, references
    to those characters only, in time linear in the text and with the open elements on the heap.
    Refused besides whatever is not well-formed XML: any document type declaration (so no entity
    is ever declared and only XML's five named references exist), a text over `maxTextBytes`, and
    the first element, attribute or value beyond the limits.

    Character data between tags (CDATA sections and references included) becomes one text element,
    except where it is all white space, which is dropped as JUCE's own reader drops it. Comments and
    processing instructions are skipped. Attribute values are taken as XML normalises them. */
std::unique_ptr<juce::XmlElement> readOutsideXml (std::string_view text, const OutsideXmlLimits& limits);

} // namespace quorvane
