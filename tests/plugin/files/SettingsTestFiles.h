#pragma once

#include "plugin/QuorvaneProcessor.h"
#include "plugin/files/ShellSettings.h"
#include "plugin/files/StateFile.h"

#include <juce_core/juce_core.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace quorvane::testing
{

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

/** The saved state of a fresh processor, in the settings file's memory-block text form. */
inline juce::String freshSavedStateText()
{
    QuorvaneProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob.toBase64Encoding();
}

/** A settings file as the shell writes one, with `moreValues` (VALUE elements) before its end. */
inline std::string settingsText (const juce::String& savedState, const std::string& moreValues = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
           "  <VALUE name=\"audioSetup\">\n"
           "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"\n"
           "                 audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"/>\n"
           "  </VALUE>\n"
           "  <VALUE name=\"shouldMuteInput\" val=\"1\"/>\n"
           "  <VALUE name=\""
           + std::string (savedStateKey) + "\" val=\"" + savedState.toStdString() + "\"/>\n"
           + "  <VALUE name=\"windowX\" val=\"120\"/>\n  <VALUE name=\"windowY\" val=\"80\"/>\n" + moreValues
           + "</PROPERTIES>\n";
}

/** A fresh processor's saved state (freshSavedStateText), made once for the whole test program. */
inline const juce::String& savedState()
{
    static const auto text = freshSavedStateText();
    return text;
}

/** The shell's settings file around `savedState`, with `moreValues` before its end. */
inline std::string goodSettings (const std::string& moreValues = {})
{
    return settingsText (savedState(), moreValues);
}

inline std::string repeated (const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve (piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

inline std::string littleEndianInt (std::uint32_t value)
{
    const char bytes[] = { static_cast<char> (value), static_cast<char> (value >> 8), static_cast<char> (value >> 16),
                           static_cast<char> (value >> 24) };
    return { bytes, 4 };
}

/** The largest blob the state reader takes (largestStateBlobBytes), whole, as the settings file
    holds it: exactly largestSavedStateTextBytes long. */
inline juce::String largestRestorableState()
{
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane a=\"", middle = "\" b=\"", end = "\"/>";
    const auto values = stateTextLimits.maxTextBytes - start.size() - middle.size() - end.size();
    const auto text = start + std::string (values / 2, 'a') + middle + std::string (values - values / 2, 'b') + end;
    juce::MemoryBlock blob ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (text.size()));
    blob.append (&length, 4);
    blob.append (text.data(), text.size() + 1);
    return blob.toBase64Encoding();
}

/** The text of an element that holds `count` elements, itself among them, as JUCE writes it. */
inline std::string elementTextOfElements (std::size_t count)
{
    return "<a>" + repeated ("<b/>", count - 1) + "</a>";
}

/** Attribute names that differ and are short: a letter, then digits. */
inline std::string attributes (std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += " " + std::string (1, static_cast<char> ('a' + i % 26)) + std::to_string (i / 26) + "=\"\"";
    return text;
}

/** The text of an element, as JUCE writes it, whose children hold `count` attributes in all, at
    most 64 each. */
inline std::string elementTextOfAttributes (std::size_t count)
{
    std::string children;
    for (std::size_t left = count; left > 0;)
    {
        const auto here = std::min<std::size_t> (left, 64);
        children += "<b" + attributes (here) + "/>";
        left -= here;
    }
    return "<a>" + children + "</a>";
}

/** JUCE's binary settings format holding `pairs` (name, value, name, value...): the magic, the
    number of values, then each string in UTF-8 with a closing zero. */
inline std::string binarySettingsBody (std::initializer_list<std::string> pairs)
{
    std::string body = littleEndianInt (static_cast<std::uint32_t> (pairs.size() / 2));
    for (const auto& text : pairs)
        body += text + '\0';
    return body;
}

inline std::string binarySettings (std::initializer_list<std::string> pairs)
{
    return "PROP" + binarySettingsBody (pairs);
}

/** `input` deflated into a zlib stream, each call's blocks flushed in full so that they stand alone. */
class FullFlushDeflater
{
public:
    FullFlushDeflater() { deflateInit (&stream, 9); }
    ~FullFlushDeflater() { deflateEnd (&stream); }
    FullFlushDeflater (const FullFlushDeflater&) = delete;
    FullFlushDeflater& operator= (const FullFlushDeflater&) = delete;

    std::string deflateFlushed (const std::string& input)
    {
        std::string out (deflateBound (&stream, static_cast<uLong> (input.size())) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (input.data()));
        stream.avail_in = static_cast<uInt> (input.size());
        stream.next_out = reinterpret_cast<Bytef*> (out.data());
        stream.avail_out = static_cast<uInt> (out.size());
        deflate (&stream, Z_FULL_FLUSH);
        out.resize (out.size() - stream.avail_out);
        return out;
    }

private:
    z_stream stream {};
};

/** JUCE's compressed binary settings format holding `pairs`, complete. */
inline std::string compressedSettings (std::initializer_list<std::string> pairs)
{
    FullFlushDeflater deflater;
    return "CPRP" + deflater.deflateFlushed (binarySettingsBody (pairs));
}

/** JUCE's compressed binary settings format inflating to `gigabytes` of 'a' with no end marker:
    a reader that believes it reads one name for ever. A block flushed in full stands alone, so one
    is repeated. */
inline std::string compressedBomb (int gigabytes)
{
    FullFlushDeflater deflater;
    const std::string megabytes16 (std::size_t { 16 } << 20, 'a');
    auto bomb = "CPRP" + deflater.deflateFlushed (megabytes16);
    return bomb + repeated (deflater.deflateFlushed (megabytes16), static_cast<std::size_t> (64 * gigabytes - 1));
}

/** Nesting `depth` elements deep inside one value. */
inline std::string deepValue (std::size_t depth)
{
    return "<VALUE name=\"deep\">" + repeated ("<a>", depth) + repeated ("</a>", depth) + "</VALUE>\n";
}

} // namespace quorvane::testing
