// Writes what the analyser makes of the reference patches, for the independent numpy check
// (descriptor_reference.py): for each patch <name>.f32 holds the rendered buffer as little-endian
// float32, the left channel's 19200 samples then the right's, and <name>.txt the loudness, the five
// features and the 50 descriptor channels.
//
//   plugin_analyser_dump <output folder>

#include "plugin/SoundAnalyser.h"
#include "tests/plugin/AnalyserPatches.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace
{
void write (quorvane::SoundAnalyser& analyser, const std::filesystem::path& folder, const std::string& name,
            const quorvane::testing::PatchValues& patch)
{
    const auto analysis = analyser.analyse (patch);
    const auto& buffer = analyser.getBuffer();

    std::ofstream samples (folder / (name + ".f32"), std::ios::binary);
    for (int channel = 0; channel < 2; ++channel)
        samples.write (reinterpret_cast<const char*> (buffer.getReadPointer (channel)),
                       static_cast<std::streamsize> (sizeof (float) * (std::size_t) buffer.getNumSamples()));

    std::ofstream text (folder / (name + ".txt"));
    text.precision (9);
    text << "loudness " << analysis.loudness << "\nfeatures";
    for (float feature : analysis.features)
        text << ' ' << feature;
    text << "\ndescriptor";
    for (float channel : analysis.descriptor.values)
        text << ' ' << channel;
    text << '\n';
    if (! samples || ! text)
        throw std::runtime_error ("cannot write " + name + " into " + folder.string());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 || std::string (argv[1]) == "--help")
    {
        std::cerr << "usage: plugin_analyser_dump <output folder>\n"
                     "Writes <patch>.f32 and <patch>.txt for the patches default, full-load, wide-chorus, noise, silent.\n";
        return argc == 2 ? 0 : 2;
    }

    try
    {
        const std::filesystem::path folder (argv[1]);
        std::filesystem::create_directories (folder);
        namespace t = quorvane::testing;
        quorvane::SoundAnalyser analyser;
        write (analyser, folder, "default", t::defaultPatch());
        write (analyser, folder, "full-load", t::fullLoadPatch());
        write (analyser, folder, "wide-chorus", t::wideChorusPatch());
        write (analyser, folder, "noise", t::noisePatch());
        write (analyser, folder, "silent", t::silentPatch());
    }
    catch (const std::exception& error)
    {
        std::cerr << "plugin_analyser_dump: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
