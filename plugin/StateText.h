#pragma once

#include <cstddef>

namespace quorvane
{

/** Whether the XML text of a state blob (valid UTF-8, `length` bytes) may be given to JUCE's XML
    reader: it must have the shape the program writes, or a small lenient neighbourhood of it, and no
    element nested deeper than `maxDepth`.

    JUCE's reader parses elements recursively, expands the internal entities of a document type
    declaration recursively, and parses the text of an unknown entity reference as elements too: any
    of these can exhaust the stack before it returns. So the text is read here first, iteratively,
    the way that reader would read it:
    - an optional declaration, comments and processing instructions before the root element, and
      between the attributes of a tag;
    - elements with attributes in single or double quotes;
    - inside elements: text, comments and CDATA sections, each skipped as one span exactly where the
      reader skips it, so that nothing inside them counts as a tag;
    - a closing tag ends at its first ">", whatever it names, as the reader's does;
    - character references, and the five named ones of XML; any other entity reference is refused.
    Refused as well: a processing instruction inside an element (followed by text it sends the
    reader round in a loop for ever), any other markup beginning "<!" (a DOCTYPE above all: the
    program never writes one), attributes named "base64:..." (which the framework decodes without
    checking the size they claim), an attribute repeated in one tag (the framework reads the first
    and saves the last), and whatever the reader would reject anyway. Content after the root
    element is not read, by the reader nor here. */
bool isReadableStateText (const char* text, std::size_t length, int maxDepth);

} // namespace quorvane
