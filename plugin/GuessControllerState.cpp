#include "GuessController.h"

#include "EngineTree.h"
#include "PatchGlobals.h"

#include "guess/MersenneTwister64.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
    const juce::Identifier sessionType { "Session" };
    const juce::Identifier engineType { "Engine" };
    const juce::Identifier levelMasterName { "levelMaster" };

    // A stored preview length outside this range is damage: a note of no length or of hours.
    constexpr float shortestPreviewSeconds = 0.05f;
    constexpr float longestPreviewSeconds = 60.0f;

    /** A whole number read in 64 bits, so that a long one clamps rather than wraps. */
    int boundedInt (const juce::var& value, int lowest, int highest)
    {
        return static_cast<int> (std::clamp (static_cast<juce::int64> (value), juce::int64 { lowest }, juce::int64 { highest }));
    }

    float previewLengthFrom (const juce::ValueTree& session, const juce::Identifier& name, float fallbackSeconds)
    {
        const auto seconds = static_cast<float> (static_cast<double> (session.getProperty (name, fallbackSeconds)));
        if (! std::isfinite (seconds))
            return fallbackSeconds;
        return std::clamp (seconds, shortestPreviewSeconds, longestPreviewSeconds);
    }

    PreviewSettings previewSettingsFrom (const juce::ValueTree& session)
    {
        const PreviewSettings defaults;
        PreviewSettings p;
        p.mode = std::clamp (static_cast<int> (session.getProperty ("previewMode", defaults.mode)), 0, 2);
        p.note = boundedInt (session.getProperty ("previewNote", defaults.note), PreviewPlayer::lowestNote, PreviewPlayer::highestNote);
        p.noteLength = previewLengthFrom (session, "previewNoteLength", defaults.noteLength);
        p.chord = std::clamp (static_cast<int> (session.getProperty ("previewChord", defaults.chord)), 0, 4);
        p.chordLength = previewLengthFrom (session, "previewChordLength", defaults.chordLength);
        p.hitsRate = session.getProperty ("previewHitsRate", defaults.hitsRate);
        p.accent = session.getProperty ("previewAccent", defaults.accent);
        return p;
    }

    std::optional<guess::Archetype> hintFrom (const juce::ValueTree& tree)
    {
        const int number = tree.getProperty ("hint", -1);
        if (number < 0)
            return std::nullopt;
        return static_cast<guess::Archetype> (number);
    }

    /** The master level a session's levels were measured at, as read: a value that is no positive number
        is kept as 0, which leaves every saved level to be measured again. */
    std::optional<double> levelMasterFrom (const juce::ValueTree& session)
    {
        if (! session.hasProperty (levelMasterName))
            return std::nullopt;
        const auto master = static_cast<double> (session.getProperty (levelMasterName));
        return std::isfinite (master) && master > 0.0 ? master : 0.0;
    }

    /** What a "Session" tree holds beside the search. */
    struct SessionSettings
    {
        int search = 1;
        bool glide = true;
        bool autoPreview = true;
        PreviewSettings preview;
        std::optional<guess::Archetype> hint;
        /** The master level the search's levels were measured at, when the session says. */
        std::optional<double> levelMaster;
    };

    SessionSettings settingsFrom (const juce::ValueTree& session)
    {
        return { boundedInt (session.getProperty ("search", 1), 0, GuessController::highestSearchNumber),
                 session.getProperty ("glide", true), session.getProperty ("autoPreview", true),
                 previewSettingsFrom (session), hintFrom (session), levelMasterFrom (session) };
    }

    /** The settings in a fixed order, which is the order of the saved attributes, then the search
        when there is one. */
    juce::ValueTree sessionTree (const SessionSettings& s, const juce::ValueTree& engineTree)
    {
        juce::ValueTree session (sessionType);
        session.setProperty ("search", s.search, nullptr);
        session.setProperty ("glide", s.glide, nullptr);
        session.setProperty ("autoPreview", s.autoPreview, nullptr);
        session.setProperty ("previewMode", s.preview.mode, nullptr);
        session.setProperty ("previewNote", s.preview.note, nullptr);
        session.setProperty ("previewNoteLength", static_cast<double> (s.preview.noteLength), nullptr);
        session.setProperty ("previewChord", s.preview.chord, nullptr);
        session.setProperty ("previewChordLength", static_cast<double> (s.preview.chordLength), nullptr);
        session.setProperty ("previewHitsRate", s.preview.hitsRate, nullptr);
        session.setProperty ("previewAccent", s.preview.accent, nullptr);
        session.setProperty ("hint", s.hint ? static_cast<int> (*s.hint) : -1, nullptr);
        if (s.levelMaster)
            session.setProperty (levelMasterName, *s.levelMaster, nullptr);
        if (engineTree.isValid())
            session.appendChild (engineTree, nullptr);
        return session;
    }

    /** The generator's text as the engine writes it, or empty when it is not a generator's state,
        which a restore ignores (the engine keeps the generator it has). */
    std::string generatorText (const std::string& text)
    {
        guess::MersenneTwister64 generator;
        return generator.fromText (text) ? generator.toText() : std::string();
    }
}

juce::ValueTree GuessController::toState() const
{
    return sessionTree ({ search, glide, autoPreview, previewSettings, hint, static_cast<double> (levelMeasuringMaster()) },
                        engineTreeFromSnapshot (engine.snapshot(), savedSearchLimits.hostParameterCount));
}

juce::ValueTree GuessController::keptSession (const juce::ValueTree& session) const
{
    if (! session.hasType (sessionType))
        return {};

    juce::ValueTree engineTree;
    if (auto snapshot = snapshotFromEngineTree (session.getChildWithName (engineType), savedSearchLimits))
    {
        snapshot->rng = generatorText (snapshot->rng);
        engineTree = engineTreeFromSnapshot (*snapshot, savedSearchLimits.hostParameterCount);
    }
    return sessionTree (settingsFrom (session), engineTree);
}

void GuessController::fromState (const juce::ValueTree& session)
{
    if (! session.hasType (sessionType))
        return;

    // The restored parameters are already set (or about to be): a glide must not carry on writing
    // the old targets over them, and a shown line, gallery or comparison belongs to the old search.
    abandonGlides();
    searchReplaced (true);

    const auto settings = settingsFrom (session);
    search = settings.search;
    glide = settings.glide;
    autoPreview = settings.autoPreview;
    previewSettings = settings.preview;
    hint = settings.hint;

    if (const auto snapshot = snapshotFromEngineTree (session.getChildWithName (engineType), savedSearchLimits))
        engine.restore (*snapshot);
    else
        engine.newSearch (currentParameters());

    // The saved parameters may hold what the saved search only showed (a tile, a line point, a glide
    // under way): a sound the program chose, which the first tick would otherwise take for an edit.
    // A saved edit is the engine's pending one and stays so.
    const auto* entry = currentEntry();
    if (! engine.pendingTweak && entry != nullptr && differsFrom (currentParameters(), entry->patch))
        restoredSound = currentParameters();
    // The saved levels are true to the saved globals, which the restored parameters hold, apart from
    // the master level they were measured at.
    levelGlobals = globalsToMeasureWith();
    scaleLevels (savedLevelFactor (settings.levelMaster));

    notify();
}

// What brings the saved levels to the master that levels are measured at. A session saved before
// levels were measured at a fixed master holds them at the master it was saved with, which the
// restored parameters hold. A level measured at a lower master is raised by the ratio: the clipper can
// only make it fall short of that, and a level set too high gives a quieter preview, never a louder
// one. One measured at a higher master may have been held down by the clipper, so it is measured
// again; and so is any level of a session whose master the value does not tell.
float GuessController::savedLevelFactor (std::optional<double> savedLevelMaster) const
{
    const auto master = masterAmongGlobals();
    const auto live = liveGlobals();
    const float liveMaster = master < live.size() ? live[master] : 0.0f;
    const float savedAt = savedLevelMaster ? static_cast<float> (*savedLevelMaster) : liveMaster;
    // The host's normalised round trip moves a master level by float rounding, which is no change.
    constexpr float sameMasterShare = 1.0e-5f;
    if (std::abs (savedAt - levelMeasuringMaster()) <= sameMasterShare * levelMeasuringMaster())
        return 1.0f;
    if (! std::isfinite (savedAt) || ! (savedAt > 0.0f) || savedAt > levelMeasuringMaster())
        return 0.0f;
    return levelMeasuringMaster() / savedAt;
}

} // namespace quorvane
