#pragma once

#include "plugin/files/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::testing
{

/** Opens settings files from a fuzzer: each input becomes the settings file in a folder of its
    own, is opened as the application opens it, saved as the application saves it and opened again.
    It checks
    - that a refused file was renamed aside whole, with one log line naming it, and the settings
      start empty with nothing left where the file was;
    - that an accepted file gives the settings exactly what the program's reader read, and is left
      as it was, or was renamed aside first when its saved state was dropped;
    - that what was written back, and what the program saves from it, is accepted again with the
      same settings and keeps nothing aside. */
class SettingsFuzzHarness
{
public:
    /** Works in `folder`, which it creates, empties before each input and deletes at the end. */
    explicit SettingsFuzzHarness (const juce::File& folder);
    ~SettingsFuzzHarness();

    /** What went wrong, or empty when the input behaved. */
    std::string run (const std::uint8_t* data, std::size_t size);

    /** Inputs read (their saved state dropped or not) and refused whole, so far. */
    int acceptedInputs = 0;
    int refusedInputs = 0;

    /** Settings files to start from: as the shell writes them, small, and in JUCE's other formats. */
    static std::vector<std::string> seeds();

private:
    std::string checkRefused (const std::string& input, const OpenedSettings& opened) const;
    std::string checkKeptAside (const std::string& input, const OpenedSettings& opened, bool expected) const;
    std::string checkReadAgain (const juce::StringPairArray& expected) const;

    juce::File folder;
    juce::File file;
};

} // namespace quorvane::testing
