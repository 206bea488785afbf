#include "SettingsFile.h"

#include "SettingsDocument.h"

#include <optional>
#include <string>

namespace quorvane
{

namespace
{
    /** The whole file, or nothing when it cannot be opened or holds more than `maxBytes`. The size
        is checked before anything is read, and the read stops past it should the file grow. */
    std::optional<std::string> readWholeFile (const juce::File& file, std::size_t maxBytes)
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen() || in.getTotalLength() < 0 || static_cast<std::size_t> (in.getTotalLength()) > maxBytes)
            return std::nullopt;

        std::string bytes;
        char chunk[65536];
        for (int got; (got = in.read (chunk, static_cast<int> (sizeof (chunk)))) > 0;)
        {
            bytes.append (chunk, static_cast<std::size_t> (got));
            if (bytes.size() > maxBytes)
                return std::nullopt;
        }
        return bytes;
    }

    /** Renames `file` to a sibling named after it, "unreadable" and the time, never over another
        file. Returns the new name, or File() when it could not be renamed. */
    juce::File keepAside (const juce::File& file)
    {
        const auto stem = file.getFileName() + ".unreadable-" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S");
        for (int n = 1; n <= 100; ++n)
        {
            const auto aside = file.getSiblingFile (n == 1 ? stem : stem + "-" + juce::String (n));
            if (! aside.exists())
                return file.moveFileTo (aside) ? aside : juce::File();
        }
        return {};
    }

    /** Settings that hold `properties` and are never saved: the file on disk stays as it is. */
    std::unique_ptr<juce::PropertiesFile> unsavedSettings (const juce::StringPairArray& properties,
                                                           const juce::PropertiesFile::Options& options)
    {
        auto settings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
        settings->getAllProperties().addArray (properties);
        return settings;
    }
}

OpenedSettings openSettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options)
{
    OpenedSettings opened;
    const auto openUnsaved = [&] (const juce::String& problem, const juce::StringPairArray& properties) {
        opened.logLines.add ("Quorvane: " + problem + "; the settings are not saved, and " + file.getFullPathName()
                             + " stays as it is");
        opened.settings = unsavedSettings (properties, options);
        return std::move (opened);
    };

    if (! file.exists())
    {
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
        return opened;
    }

    const auto text = readWholeFile (file, largestSettingsFileBytes);
    const auto read = text ? readSettingsDocument (*text) : SettingsDocument {};
    const auto properties = read.document != nullptr ? propertiesOf (*read.document) : juce::StringPairArray (false);

    if (read.document == nullptr || read.savedStateRefused)
    {
        const juce::String what = read.document == nullptr ? "the settings file" : "the saved state in the settings file";
        const auto kept = keepAside (file);
        if (kept == juce::File())
            return openUnsaved (what + " could not be read, nor the file renamed aside", properties);
        opened.logLines.add ("Quorvane: " + what + " could not be read; the file is kept as " + kept.getFullPathName()
                             + (read.document == nullptr ? " and the settings start fresh"
                                                         : " and the program starts from its default state"));
    }

    if (read.document != nullptr && ! read.document->writeTo (file))
        return openUnsaved ("the settings file could not be written", properties);

    opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
    return opened;
}

} // namespace quorvane
