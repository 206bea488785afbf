// Renders a patch and a list of notes through the synth engine into a WAV
// file, so that the engine can be listened to and measured outside the
// program. Prints the peak and RMS level of the result.

#include "engine/SynthEngine.h"
#include "params/Catalogue.h"
#include "params/ParameterFactory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace
{
using quorvane::engine::SynthEngine;

// The defaults and limits in this text are written by hand a second time in Note, Options and
// parseArguments, so a change to either place needs the other changed too.
constexpr const char* usage = R"(usage: engine_render_wav <output.wav> [options] [id=value ...]
       engine_render_wav --help

Renders the default patch, changed by each id=value, playing the notes given.

  id=value          a parameter by its catalogue id. The value is a plain number
                    (oscA_level=0.5, flt1_type=2), a choice name (flt1_type=Ladder,
                    fxReverb_on=On) or a text with its unit (master_level=-6dB,
                    env1_release=250ms, flt1_cutoff=2k, oscA_pan=L50)
  --note N[:V[:S[:L]]]  MIDI note N at velocity V (1..127, default 100), starting
                    at S seconds (default 0) and held for L seconds (default 1);
                    repeat for more notes (default: one note 60)
  --rate HZ         sample rate (default 48000)
  --block N         block size in samples (default 256)
  --bpm BPM         tempo (default 120)
  --seconds S       length (default: the last note's end plus 2 s)
  --help            prints this text

Every number must be finite; a render lasts at most ten minutes.
)";

// Keeps a mistyped length from asking for gigabytes of audio.
constexpr double maxSeconds = 600.0;

// A default-made Note is the one played when no --note is given, and parseNote leaves these values
// in place for trailing fields that are left out.
struct Note
{
    int number = 60;
    int velocity = 100;
    double start = 0.0;  // seconds
    double length = 1.0; // seconds
};

// The patch holds one value per catalogue entry, in the order of quorvane::params::all(). An empty
// `seconds` means that the length follows from the notes.
struct Options
{
    juce::File output;
    std::vector<float> patch;
    std::vector<Note> notes;
    double rate = 48000.0;
    int blockSize = 256;
    double bpm = 120.0;
    std::optional<double> seconds;
};

// A finite number written out in full; "nan", "inf" and trailing text are not.
std::optional<double> parseNumber (const std::string& text)
{
    // std::stod throws both for text without a number and for one too large for a double; either
    // way the caller gets nullopt.
    try
    {
        // The count of characters read tells a whole number from a prefix: for "2k" it is 1 of 2,
        // so the text is refused here and parameterValue goes on to read it with its unit.
        std::size_t used = 0;
        const double value = std::stod (text, &used);
        if (used == text.size() && std::isfinite (value))
            return value;
    }
    catch (const std::exception&)
    {
    }
    return std::nullopt;
}

// A bare number is the plain value; a choice name picks its choice; any other
// text is read as the program's value texts read it (with units).
float parameterValue (const quorvane::params::ParamDef& definition, const std::string& text)
{
    // Choice names are tried before numbers, so a choice whose name is itself a number wins over
    // the plain value. The result is the choice's index.
    for (std::size_t i = 0; i < definition.choices.size(); ++i)
        if (juce::String (definition.choices[i]).equalsIgnoreCase (juce::String (text)))
            return static_cast<float> (i);
    // A plain number is passed on as it is, without a check against the parameter's range.
    if (const auto number = parseNumber (text))
        return static_cast<float> (*number);
    // The value reader drops what is not part of a number, so a text without
    // a digit ("nan", "loud") would read as 0.
    const bool hasDigit = std::any_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
    // "hold" is the one text without a digit that may pass, and only for a parameter whose
    // definition sets holdAtMax.
    const bool isHold = definition.holdAtMax && juce::String (text).trim().equalsIgnoreCase ("hold");
    const float value = quorvane::parseValue (definition, juce::String (text));
    if (! (hasDigit || isHold) || ! std::isfinite (value))
        throw std::invalid_argument ("bad value for " + definition.id + ": " + text);
    return value;
}

// A number in min..max, or an error that names the option.
double numberIn (const std::string& what, const std::string& text, double min, double max)
{
    // Both bounds are inclusive. As parseNumber has already turned away NaN and infinities, the
    // comparisons below can be relied on to reject whatever lies outside.
    const auto number = parseNumber (text);
    if (! number)
        throw std::invalid_argument ("bad value for " + what + ": '" + text + "' is not a finite number");
    if (*number < min || *number > max)
        throw std::invalid_argument (what + " must lie in " + juce::String (min).toStdString() + ".."
                                     + juce::String (max).toStdString() + ", not " + text);
    return *number;
}

Note parseNote (const std::string& text)
{
    // Empty fields are kept, so "60::2" gives "60", "" and "2", and the empty velocity is then
    // refused as no number: only trailing fields can be left out.
    const auto fields = juce::StringArray::fromTokens (juce::String (text), ":", "");
    if (fields.isEmpty() || fields.size() > 4)
        throw std::invalid_argument ("bad note '" + text + "': expected N[:V[:S[:L]]]");
    const auto field = [&] (int i) { return fields[i].toStdString(); };

    Note note;
    // The range is tested before the cast drops any fraction, so 60.7 becomes note 60 while 127.5
    // is an error.
    note.number = static_cast<int> (numberIn ("the note number", field (0), 0, 127));
    // The lowest velocity is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    if (fields.size() > 1)
        note.velocity = static_cast<int> (numberIn ("the note velocity", field (1), 1, 127));
    if (fields.size() > 2)
        note.start = numberIn ("the note start", field (2), 0, maxSeconds);
    if (fields.size() > 3)
        note.length = numberIn ("the note length", field (3), 0, maxSeconds);
    // Start and length each pass their own limit of 600 s, yet their sum can exceed it: 400 + 300
    // gives 700 and is refused.
    if (note.start + note.length > maxSeconds)
        throw std::invalid_argument ("note '" + text + "' ends after ten minutes");
    return note;
}

void setParameter (std::vector<float>& patch, const std::string& assignment)
{
    // Without '=' the position is npos and the id is the whole text; the check below must come
    // before `equals + 1` is used, which would wrap round to 0. Only the first '=' splits, and a
    // later assignment to the same id replaces an earlier one.
    const auto equals = assignment.find ('=');
    const auto id = assignment.substr (0, equals);
    const int index = quorvane::params::indexOf (id);
    if (equals == std::string::npos || index < 0)
        throw std::invalid_argument ("unknown parameter in " + assignment);
    const auto& definition = quorvane::params::all()[static_cast<std::size_t> (index)];
    patch[static_cast<std::size_t> (index)] = parameterValue (definition, assignment.substr (equals + 1));
}

// Moves `i` on to the value, so that the increment of the loop in parseArguments then steps past
// it. The returned reference points into `arguments`.
const std::string& requireValue (const std::vector<std::string>& arguments, std::size_t& i)
{
    if (i + 1 >= arguments.size())
        throw std::invalid_argument (arguments[i] + " needs a value");
    return arguments[++i];
}

double requireNumber (const std::vector<std::string>& arguments, std::size_t& i, double min, double max)
{
    // Bound before requireValue moves `i`, so that an error names the option and not its value.
    const auto& option = arguments[i];
    return numberIn (option, requireValue (arguments, i), min, max);
}

Options parseArguments (const std::vector<std::string>& arguments)
{
    // The output path must come first. The test for emptiness guards the access to arguments[0],
    // and a leading option is refused rather than taken as a file name.
    if (arguments.empty() || arguments[0].rfind ("--", 0) == 0)
        throw std::invalid_argument ("no output file");

    Options options;
    // A relative path is resolved against the working directory; an absolute one is taken as it
    // stands.
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (arguments[0]));
    for (const auto& definition : quorvane::params::all())
        options.patch.push_back (definition.defaultValue);

    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument == "--note")
            options.notes.push_back (parseNote (requireValue (arguments, i)));
        else if (argument == "--rate")
            options.rate = requireNumber (arguments, i, 1000.0, 768000.0);
        else if (argument == "--block")
            options.blockSize = static_cast<int> (requireNumber (arguments, i, 1.0, 65536.0));
        else if (argument == "--bpm")
            options.bpm = requireNumber (arguments, i, 1.0, 999.0);
        else if (argument == "--seconds")
            options.seconds = requireNumber (arguments, i, 0.0, maxSeconds);
        else if (argument.rfind ("--", 0) != 0 && argument.find ('=') != std::string::npos)
            setParameter (options.patch, argument);
        else
            throw std::invalid_argument ("unknown argument " + argument);
    }

    // With no --note this adds note 60 at velocity 100 from 0 to 1 s, which makes a render of 3 s
    // unless --seconds says otherwise.
    if (options.notes.empty())
        options.notes.push_back ({});
    double end = 0.0;
    for (const auto& note : options.notes)
        end = std::max (end, note.start + note.length);
    // Checked only after the loop, as --seconds may follow the notes. A last note ending at 599 s
    // would need 601 s with its tail, so an explicit length is asked for.
    if (! options.seconds && end + 2.0 > maxSeconds)
        throw std::invalid_argument ("the notes and their 2 s tail last more than ten minutes; give --seconds");
    return options;
}

// `sample` counts from the start of the whole render, not from the start of a block; render makes
// it relative.
struct TimedEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

std::vector<TimedEvent> noteEvents (const Options& options)
{
    std::vector<TimedEvent> events;
    for (const auto& note : options.notes)
    {
        const auto at = [&] (double seconds) { return static_cast<juce::int64> (std::llround (seconds * options.rate)); };
        events.push_back ({ at (note.start), juce::MidiMessage::noteOn (1, note.number, static_cast<juce::uint8> (note.velocity)) });
        events.push_back ({ at (note.start + note.length), juce::MidiMessage::noteOff (1, note.number) });
    }
    // Stability matters for events on the same sample: a note of length 0 keeps its note-on before
    // its note-off, and with 60:100:0:1 followed by 60:100:1:1 the first note's end stays ahead of
    // the second's start.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return events;
}

juce::AudioBuffer<float> render (const Options& options)
{
    double end = 0.0;
    for (const auto& note : options.notes)
        end = std::max (end, note.start + note.length);
    // The length fits an int: the limits on time and rate allow at most 600 * 768000 = 460,800,000
    // samples.
    const auto length = static_cast<int> (std::llround (options.seconds.value_or (end + 2.0) * options.rate));

    SynthEngine engine;
    engine.prepare (options.rate, options.blockSize);
    juce::AudioBuffer<float> result (2, std::max (length, 0));
    juce::AudioBuffer<float> block (2, options.blockSize);
    const auto events = noteEvents (options);
    // Carried from block to block, so that each event is handed over at most once; this relies on
    // the events being sorted. Those at or after the end of the render are never sent.
    auto next = events.begin();

    for (int start = 0; start < length; start += options.blockSize)
    {
        // The last block may be shorter: 144000 samples in blocks of 256 make 562 full blocks and
        // one of 128.
        const int count = std::min (options.blockSize, length - start);
        juce::MidiBuffer midi;
        // Offsets are relative to the block: an event at sample 48000 falls in the block starting
        // at 47872 and gets offset 128.
        for (; next != events.end() && next->sample < start + count; ++next)
            midi.addEvent (next->message, static_cast<int> (std::max<juce::int64> (next->sample - start, 0)));

        // The last argument keeps the memory already allocated when the final block shrinks.
        block.setSize (2, count, false, false, true);
        engine.render (block, midi, options.patch.data(), SynthEngine::Transport { options.bpm });
        for (int channel = 0; channel < 2; ++channel)
            result.copyFrom (channel, start, block, channel, 0, count);
    }
    return result;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // juce::FileOutputStream appends to an existing file, so without this the new audio would land
    // behind the old contents.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat format;
    // The writer takes over the stream only if it is created. On failure `stream` still owns and
    // frees it, which is why release() waits until after the null check. The file has two channels
    // of 24 bits.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void printLevels (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        // Silence, or a render of no samples, has a gain of 0 and prints as the -200 dB floor
        // instead of minus infinity; a peak of 0.5 prints as -6.02.
        const auto peak = audio.getMagnitude (channel, 0, audio.getNumSamples());
        const auto rms = audio.getRMSLevel (channel, 0, audio.getNumSamples());
        std::printf ("%s: peak %.2f dBFS, RMS %.2f dBFS\n", channel == 0 ? "left" : "right",
                     juce::Decibels::gainToDecibels (peak, -200.0f), juce::Decibels::gainToDecibels (rms, -200.0f));
    }
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    // Looked for anywhere among the arguments and before they are parsed, so help is printed even
    // beside arguments that would be refused.
    if (std::find_if (arguments.begin(), arguments.end(), [] (const auto& a) { return a == "--help" || a == "-h"; })
        != arguments.end())
    {
        std::printf ("%s", usage);
        return 0;
    }

    // Exit codes: 0 when the file is written, 1 when it cannot be, 2 for bad arguments or another
    // exception. The output is opened only after parsing and rendering succeed, so a mistyped
    // option leaves an existing file untouched.
    try
    {
        const auto options = parseArguments (arguments);
        const auto audio = render (options);
        if (! writeWav (options.output, audio, options.rate))
        {
            std::fprintf (stderr, "cannot write %s\n", options.output.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("%s: %d samples at %.0f Hz\n", options.output.getFullPathName().toRawUTF8(), audio.getNumSamples(),
                     options.rate);
        printLevels (audio);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "engine_render_wav: %s (--help shows the usage)\n", error.what());
        return 2;
    }
}
