// Opening the settings file as the application does at start (and parsing its device setup, as the
// shell then does with JUCE's reader), for files the size of the largest the program accepts and for
// damaged ones at their worst: a shell's file whose saved state is near the state reader's bound,
// one whose other settings are at their bound and made of character references, one whose device
// setup JUCE writes as references (JUCE's reader copies a whole value for each), a well-formed file
// padded to the size bound, and refused ones (180,000-deep nesting, a compressed bomb of 4 GB). Each
// open should take far under a second. Last, saving the shell's file through the program's writer,
// flushed to the disk (the figure depends on the disk). And one change of a setting beside the
// largest saved state, beside what writing and reading those settings whole costs.

#include "plugin/files/SettingsDocument.h"
#include "plugin/files/SettingsFile.h"
#include "tests/plugin/files/SettingsTestFiles.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>

namespace
{

using quorvane::testing::repeated;
using quorvane::testing::settingsText;

/** A state blob of two attributes of almost 1 MB each: near the state reader's bounds on a value
    and on the whole text. */
juce::String largeSavedState()
{
    const std::string value ((std::size_t { 1 } << 20) - 64, 'a');
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane a=\"" + value + "\" b=\"" + value + "\"/>";
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (text.size()));
    blob.append (&length, 4);
    blob.append (text.data(), text.size() + 1);
    return blob.toBase64Encoding();
}

std::string referencesAtTheirBound()
{
    std::string values;
    for (int i = 0; i < 6; ++i)
        values += "<VALUE name=\"v" + std::to_string (i) + "\" val=\"" + repeated ("&amp;", 1000) + "\"/>\n";
    return settingsText ("-1.A", values);
}

/** A device setup whose one long attribute the program writes as it is and JUCE, which the shell
    hands it to, as a reference for each character: near the bound on the settings beside the state. */
std::string deviceSetupOfReferencesAtTheBound()
{
    const std::string value (quorvane::largestSettingsBytesBesideSavedState - 512, '>');
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\""
         + value + "\"/></VALUE>\n</PROPERTIES>\n";
}

std::string paddedToTheSizeBound()
{
    const auto text = settingsText ("-1.A");
    return text + std::string (quorvane::largestSettingsFileBytes - text.size(), ' ');
}

void openSettings (benchmark::State& state, const std::function<std::string()>& make)
{
    const auto bytes = make();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quorvane-settings-bench", "", false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("Quorvane.settings");

    bool keptSavedState = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (const auto& child : folder.findChildFiles (juce::File::findFiles, false))
            child.deleteFile();
        file.replaceWithData (bytes.data(), bytes.size());
        state.ResumeTiming();

        auto opened = quorvane::openSettingsFile (file);
        keptSavedState = opened.settings->containsKey (quorvane::savedStateKey);
        benchmark::DoNotOptimize (opened.settings->getXmlValue (quorvane::deviceSetupKey));
    }
    state.counters["fileMB"] = static_cast<double> (bytes.size()) / (1 << 20);
    state.counters["savedStateKept"] = keptSavedState ? 1 : 0;
    folder.deleteRecursively();
}

void saveSettings (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quorvane-settings-bench", "", false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("Quorvane.settings");
    const auto bytes = settingsText (largeSavedState());
    file.replaceWithData (bytes.data(), bytes.size());
    const auto opened = quorvane::openSettingsFile (file);
    for (auto _ : state)
    {
        if (opened.settings->save().failed())
            state.SkipWithError ("the settings could not be saved");
    }
    state.counters["fileMB"] = static_cast<double> (bytes.size()) / (1 << 20);
    folder.deleteRecursively();
}

/** The shell's settings around the largest saved state the state reader takes, as the program
    holds them once read. */
juce::StringPairArray settingsWithTheLargestSavedState()
{
    const auto read = quorvane::readSettingsDocument (settingsText (quorvane::testing::largestRestorableState()));
    return read.document != nullptr ? quorvane::propertiesOf (*read.document) : juce::StringPairArray (false);
}

/** One change of a setting beside the largest saved state, as the window's place is set as the
    program quits: the check that the file written with it would be read is most of it. */
void changeBesideTheLargestSavedState (benchmark::State& state)
{
    quorvane::SavedSettings settings (juce::File(), settingsWithTheLargestSavedState());
    int x = 0;
    for (auto _ : state)
        settings.setValue ("windowX", ++x % 2);
    state.counters["changeKept"] = settings.getValue ("windowX") == juce::String (x % 2) ? 1 : 0;
}

/** The same settings written and read whole, as the reader reads the file: what that check would
    cost if it read the saved state too. */
void largestSettingsWrittenAndReadWhole (benchmark::State& state)
{
    const auto properties = settingsWithTheLargestSavedState();
    for (auto _ : state)
        benchmark::DoNotOptimize (quorvane::readSettingsDocument (quorvane::settingsFileText (properties)).document);
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto unit = benchmark::kMillisecond;
    benchmark::RegisterBenchmark ("shellFileWithSavedStateNearItsBound", openSettings, [] { return settingsText (largeSavedState()); })->Unit (unit);
    benchmark::RegisterBenchmark ("referencesAtTheBoundBesideTheState", openSettings, referencesAtTheirBound)->Unit (unit);
    benchmark::RegisterBenchmark ("deviceSetupOfReferencesAtTheBound", openSettings, deviceSetupOfReferencesAtTheBound)->Unit (unit);
    benchmark::RegisterBenchmark ("wellFormedPaddedToTheSizeBound", openSettings, paddedToTheSizeBound)->Unit (unit);
    benchmark::RegisterBenchmark ("refused180000Deep", openSettings, [] { return settingsText ("-1.A", quorvane::testing::deepValue (180000)); })->Unit (unit);
    benchmark::RegisterBenchmark ("refusedCompressedBomb4GB", openSettings, [] { return quorvane::testing::compressedBomb (4); })->Unit (unit);
    benchmark::RegisterBenchmark ("saveShellFileWithSavedStateNearItsBound", saveSettings)->Unit (unit);
    benchmark::RegisterBenchmark ("changeBesideTheLargestSavedState", changeBesideTheLargestSavedState)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("largestSettingsWrittenAndReadWhole", largestSettingsWrittenAndReadWhole)->Unit (unit);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
