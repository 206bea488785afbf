#include "GuessController.h"

#include "EngineTree.h"
#include "PatchGlobals.h"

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
}

juce::ValueTree GuessController::toState() const
{
    juce::ValueTree session (sessionType);
    session.setProperty ("search", search, nullptr);
    session.setProperty ("glide", glide, nullptr);
    session.setProperty ("autoPreview", autoPreview, nullptr);
    session.setProperty ("previewMode", previewSettings.mode, nullptr);
    session.setProperty ("previewNote", previewSettings.note, nullptr);
    session.setProperty ("previewNoteLength", static_cast<double> (previewSettings.noteLength), nullptr);
    session.setProperty ("previewChord", previewSettings.chord, nullptr);
    session.setProperty ("previewChordLength", static_cast<double> (previewSettings.chordLength), nullptr);
    session.setProperty ("previewHitsRate", previewSettings.hitsRate, nullptr);
    session.setProperty ("previewAccent", previewSettings.accent, nullptr);
    session.setProperty ("hint", hint ? static_cast<int> (*hint) : -1, nullptr);
    session.setProperty (levelMasterName, static_cast<double> (levelMaster()), nullptr);
    session.appendChild (engineTreeFromSnapshot (engine.snapshot(), static_cast<int> (hostParams.size())), nullptr);
    return session;
}

void GuessController::fromState (const juce::ValueTree& session)
{
    if (! session.hasType (sessionType))
        return;

    // The restored parameters are already set (or about to be): a glide must not carry on writing
    // the old targets over them, and a shown line, gallery or comparison belongs to the old search.
    abandonGlides();
    searchReplaced (true);

    search = boundedInt (session.getProperty ("search", 1), 0, highestSearchNumber);
    glide = session.getProperty ("glide", true);
    autoPreview = session.getProperty ("autoPreview", true);
    previewSettings = previewSettingsFrom (session);
    hint = hintFrom (session);

    const EngineTreeLimits limits { static_cast<int> (hostParams.size()), engine.settings.maxHistory,
                                    engine.locked.size(), engine.lengthScales.size() };
    if (const auto snapshot = snapshotFromEngineTree (session.getChildWithName (engineType), limits))
        engine.restore (*snapshot);
    else
        engine.newSearch (currentParameters());
    // The saved levels are true to the saved globals, which the restored parameters hold, apart from
    // the master level they were measured at.
    levelGlobals = globalsToMeasureWith();
    scaleLevels (savedLevelFactor (session));

    notify();
}

// What brings the saved levels to the level master. A session saved before levels were measured at a
// fixed master holds them at the master it was saved with, which the restored parameters hold. A level
// measured at a lower master is raised by the ratio: the clipper can only make it fall short of that,
// and a level set too high gives a quieter preview, never a louder one. One measured at a higher master
// may have been held down by the clipper, so it is measured again; and so is any level of a session
// whose master the value does not tell.
float GuessController::savedLevelFactor (const juce::ValueTree& session) const
{
    const auto master = masterAmongGlobals();
    const auto live = liveGlobals();
    const float liveMaster = master < live.size() ? live[master] : 0.0f;
    const float savedAt = session.hasProperty (levelMasterName)
                              ? static_cast<float> (static_cast<double> (session.getProperty (levelMasterName)))
                              : liveMaster;
    // The host's normalised round trip moves a master level by float rounding, which is no change.
    constexpr float sameMasterShare = 1.0e-5f;
    if (std::abs (savedAt - levelMaster()) <= sameMasterShare * levelMaster())
        return 1.0f;
    if (! std::isfinite (savedAt) || ! (savedAt > 0.0f) || savedAt > levelMaster())
        return 0.0f;
    return levelMaster() / savedAt;
}

} // namespace quorvane
