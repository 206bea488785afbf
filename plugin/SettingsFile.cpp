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
    if (! file.exists())
    {
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
        return opened;
    }

    const auto text = readWholeFile (file, largestSettingsFileBytes);
    auto read = text ? readSettingsDocument (*text) : SettingsDocument {};

    if (read.document == nullptr)
    {
        const auto kept = keepAside (file);
        if (kept == juce::File())
        {
            opened.logLines.add ("Quorvane: the settings file " + file.getFullPathName()
                                 + " could not be read, nor renamed aside; the settings start fresh and are not saved");
            opened.settings = unsavedSettings ({}, options);
            return opened;
        }
        opened.logLines.add ("Quorvane: the settings file could not be read; it is kept as " + kept.getFullPathName()
                             + " and the settings start fresh");
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
        return opened;
    }

    if (read.savedStateRefused)
    {
        const auto kept = keepAside (file);
        if (kept == juce::File())
        {
            opened.logLines.add ("Quorvane: the saved state in the settings file " + file.getFullPathName()
                                 + " could not be read, and the file could not be renamed aside; the settings are not saved");
            opened.settings = unsavedSettings (propertiesOf (*read.document), options);
            return opened;
        }
        opened.logLines.add ("Quorvane: the saved state in the settings file could not be read; the file is kept as "
                             + kept.getFullPathName() + " and the program starts from the default state");
    }

    if (! read.document->writeTo (file))
    {
        opened.logLines.add ("Quorvane: the settings file " + file.getFullPathName()
                             + " could not be written; the settings are not saved");
        opened.settings = unsavedSettings (propertiesOf (*read.document), options);
        return opened;
    }
    opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
    return opened;
}

} // namespace quorvane
