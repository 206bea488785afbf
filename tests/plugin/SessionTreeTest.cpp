/*
 * Writes a plugin session as a value tree and reads it back, checking what survives, what is
 * corrected and what is refused. A test changes the controller or its tree, calls fromState, then
 * compares the settings directly and the search through engine.snapshot(). Some restores go into a
 * second processor, where nothing can match merely because it was already there; others go into
 * the same one, to show what a restore clears or leaves alone. An unusable Engine child does not
 * cost the session its other settings.
 */
#include "params/Catalogue.h"
#include "plugin/files/MemoryBlockText.h"
#include "plugin/QuorvaneProcessor.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quorvane
{

namespace
{
    using namespace testing;
    /** A few answers given straight to the controller's engine, so the saved search has a history. */
    void answerSome (GuessController& c)
    {
        c.engine.guessNext();
        c.engine.rate (guess::Rating::Warmer);
        c.engine.guessNext();
        c.engine.rate (guess::Rating::Hot);
        c.engine.setLocked (2, true);
    }

    struct SessionTreeTest : ::testing::Test
    {
        // Declared first so that JUCE is initialised before the processor is built and shut down
        // after it is destroyed. The controller reference needs host to exist, so it comes last.
        juce::ScopedJuceInitialiser_GUI juce;
        QuorvaneProcessor host;
        GuessController& controller = *host.controller;
    };
}

TEST_F (SessionTreeTest, FreshSessionIsWrittenInOrderWithItsDefaults)
{
    const auto session = throughXml (controller.toState());
    EXPECT_EQ (session.getType().toString(), "Session");
    EXPECT_EQ (propertyNames (session),
               juce::StringArray ({ "search", "glide", "autoPreview", "previewMode", "previewNote", "previewNoteLength",
                                    "previewChord", "previewChordLength", "previewHitsRate", "previewAccent", "hint",
                                    "levelMaster" }));
    // levelMaster is left out because it is compared as a number below, not as fixed text. A hint
    // of -1 stands for no hint: a negative one is read back as empty.
    const std::pair<const char*, const char*> expected[] = {
        { "search", "1" }, { "glide", "1" }, { "autoPreview", "1" }, { "previewMode", "0" }, { "previewNote", "48" },
        { "previewNoteLength", "1.5" }, { "previewChord", "1" }, { "previewChordLength", "3.0" },
        { "previewHitsRate", "2" }, { "previewAccent", "0" }, { "hint", "-1" },
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ (session[name].toString(), text) << name;
    EXPECT_EQ (static_cast<float> (static_cast<double> (session["levelMaster"])), GuessController::levelMeasuringMaster())
        << "the master every saved level was measured at, read back exactly";

    ASSERT_EQ (session.getNumChildren(), 1);
    const auto engineTree = session.getChild (0);
    EXPECT_EQ (engineTree.getType().toString(), "Engine");
    EXPECT_EQ (engineTree["params"].toString(), "182");
    ASSERT_EQ (engineTree.getNumChildren(), 1);
    EXPECT_TRUE (engineTree.getChild (0).hasProperty ("sound")); // the start entry is described at once
}

TEST_F (SessionTreeTest, RestoredSearchProposesExactlyWhatTheSavedOneWould)
{
    answerSome (controller);
    controller.search = 4;
    controller.glide = false;
    controller.previewSettings.mode = 2;
    controller.previewSettings.noteLength = 0.75f;
    controller.hint = guess::Archetype::Lead;
    const auto saved = throughXml (controller.toState());

    QuorvaneProcessor other;
    other.controller->fromState (saved);
    EXPECT_EQ (other.controller->engine.snapshot(), controller.engine.snapshot());
    EXPECT_EQ (other.controller->search, 4);
    EXPECT_FALSE (other.controller->glide);
    EXPECT_EQ (other.controller->previewSettings, controller.previewSettings);
    EXPECT_EQ (other.controller->hint, guess::Archetype::Lead);

    // This advances both engines, so it must follow the first snapshot comparison. Equal patches
    // show that both propose from the same state, and the second snapshot shows that both moved on
    // alike.
    const auto mine = controller.engine.guessNext();
    const auto theirs = other.controller->engine.guessNext();
    EXPECT_EQ (mine.patch, theirs.patch);
    EXPECT_EQ (controller.engine.snapshot(), other.controller->engine.snapshot());
}

TEST_F (SessionTreeTest, SessionSettingsFollowTheReaderRules)
{
    struct Case
    {
        const char* property;
        juce::var stored;
        std::function<void (const GuessController&)> check;
    };
    // Numbers outside a range go to its nearer end: chord 9 becomes 4 and length -1.0 becomes
    // 0.05. Lengths of "nan" and "inf" take the defaults, 1.5 and 3.0. The text 4294967297 is 2^32
    // + 1 and would wrap to 1 in 32 bits, so expecting the highest search number shows that it is
    // limited before it is narrowed.
    const Case cases[] = {
        { "previewMode", 5, [] (const auto& c) { EXPECT_EQ (c.previewSettings.mode, 2); } },
        { "previewMode", -1, [] (const auto& c) { EXPECT_EQ (c.previewSettings.mode, 0); } },
        { "previewChord", 9, [] (const auto& c) { EXPECT_EQ (c.previewSettings.chord, 4); } },
        { "previewNote", 200, [] (const auto& c) { EXPECT_EQ (c.previewSettings.note, PreviewPlayer::highestNote); } },
        { "previewNote", "2147483647", [] (const auto& c) { EXPECT_EQ (c.previewSettings.note, PreviewPlayer::highestNote); } },
        { "previewNote", "-99999999999", [] (const auto& c) { EXPECT_EQ (c.previewSettings.note, PreviewPlayer::lowestNote); } },
        { "previewNote", 60, [] (const auto& c) { EXPECT_EQ (c.previewSettings.note, 60); } },
        { "previewNoteLength", -1.0, [] (const auto& c) { EXPECT_EQ (c.previewSettings.noteLength, 0.05f); } },
        { "previewNoteLength", "nan", [] (const auto& c) { EXPECT_EQ (c.previewSettings.noteLength, 1.5f); } },
        { "previewNoteLength", 1.0e9, [] (const auto& c) { EXPECT_EQ (c.previewSettings.noteLength, 60.0f); } },
        { "previewChordLength", "inf", [] (const auto& c) { EXPECT_EQ (c.previewSettings.chordLength, 3.0f); } },
        { "previewChordLength", 0.0, [] (const auto& c) { EXPECT_EQ (c.previewSettings.chordLength, 0.05f); } },
        { "hint", -4, [] (const auto& c) { EXPECT_FALSE (c.hint.has_value()); } },
        { "hint", 3, [] (const auto& c) { EXPECT_EQ (c.hint, guess::Archetype::Perc); } },
        { "search", "abc", [] (const auto& c) { EXPECT_EQ (c.search, 0); } },
        { "search", "2147483647", [] (const auto& c) { EXPECT_EQ (c.search, GuessController::highestSearchNumber); } },
        { "search", "4294967297", [] (const auto& c) { EXPECT_EQ (c.search, GuessController::highestSearchNumber); } },
        { "search", -5, [] (const auto& c) { EXPECT_EQ (c.search, 0); } },
        { "search", 99999, [] (const auto& c) { EXPECT_EQ (c.search, 99999); } },
        { "glide", false, [] (const auto& c) { EXPECT_FALSE (c.glide); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.property) + " = " + c.stored.toString());
        auto session = controller.toState();
        session.setProperty (c.property, c.stored, nullptr);
        QuorvaneProcessor other;
        other.controller->fromState (throughXml (session));
        c.check (*other.controller);
    }
}

// The fields start away from their defaults, so the reader has to write them even when the tree
// holds nothing. A missing search gives 1, whereas one that is present but not a number gives 0.
TEST_F (SessionTreeTest, MissingPropertiesTakeTheirDefaults)
{
    controller.search = 7;
    controller.glide = false;
    controller.autoPreview = false;
    controller.previewSettings.chord = 3;
    controller.hint = guess::Archetype::Fx;
    controller.fromState (juce::ValueTree ("Session"));
    EXPECT_EQ (controller.search, 1);
    EXPECT_TRUE (controller.glide);
    EXPECT_TRUE (controller.autoPreview);
    EXPECT_EQ (controller.previewSettings, PreviewSettings {});
    EXPECT_FALSE (controller.hint.has_value());
}

TEST_F (SessionTreeTest, UnusableSavedSearchStartsANewOneFromTheCurrentSound)
{
    answerSome (controller);
    const auto saved = controller.toState();
    // Changed after the save, so that the present sound and the saved search part ways. The new
    // search must start from this sound, not from the saved one.
    setPlainValue (host, "flt1_cutoff", 777.0f);
    const auto current = controller.currentParameters();

    struct Case
    {
        const char* why;
        std::function<void (juce::ValueTree& engineTree)> damage;
    };
    // Each case breaks a different rule: no search at all, a wrong stated count, patches of 181
    // values although the stated count is untouched, and too many entries although each is a copy
    // of a good one. Copies are appended because a tree node can have only one parent.
    const Case cases[] = {
        { "no Engine", [] (juce::ValueTree& e) { e.getParent().removeChild (e, nullptr); } },
        { "params 181", [] (juce::ValueTree& e) { e.setProperty ("params", 181, nullptr); } },
        { "every patch of 181 floats", [] (juce::ValueTree& e) {
              for (auto entry : e)
                  entry.setProperty ("patch", floatsToMemoryBlockText (std::vector<float> (181, 0.0f)), nullptr); } },
        { "300 entries", [] (juce::ValueTree& e) {
              const auto first = e.getChild (0);
              while (e.getNumChildren() < 300)
                  e.appendChild (first.createCopy(), nullptr); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // ValueTree handles share their node, so without a deep copy one case's damage would reach
        // the next. The same sharing makes damage done through engineTree below appear in session.
        auto session = saved.createCopy();
        session.setProperty ("search", 9, nullptr);
        auto engineTree = session.getChildWithName ("Engine");
        c.damage (engineTree);
        controller.fromState (session);
        ASSERT_EQ (controller.engine.history.size(), 1u);
        EXPECT_EQ (controller.engine.history[0].patch, current);
        EXPECT_EQ (controller.search, 9); // the controller's own settings still apply
    }
}

TEST_F (SessionTreeTest, RestoreDismissesWhatTheOldSearchShowedWithoutApplyingIt)
{
    answerSome (controller);
    const auto saved = controller.toState();

    controller.gallery = GuessController::ActiveGallery {};
    controller.line = GuessController::ActiveLine {};
    controller.comparing = true;
    // One zero for each host parameter, as the sound to go back to. If the restore applied it, the
    // comparison with the earlier parameters would fail.
    controller.beforeCompare = std::vector<float> (controller.hostParams.size(), 0.0f);
    controller.undo = GuessController::SearchUndo {};
    controller.changedParams = { 3, 4 };
    const int epoch = controller.stateEpoch;
    const auto before = controller.currentParameters();

    int notifications = 0;
    // Attached after the setup, so the count covers the restore alone: one call, however much it
    // clears.
    controller.onSessionChange = [&] { ++notifications; };
    controller.fromState (saved);

    EXPECT_FALSE (controller.gallery.has_value());
    EXPECT_FALSE (controller.line.has_value());
    EXPECT_FALSE (controller.comparing);
    EXPECT_FALSE (controller.undo.has_value());
    EXPECT_TRUE (controller.changedParams.empty());
    EXPECT_NE (controller.stateEpoch, epoch);
    EXPECT_EQ (controller.currentParameters(), before); // the sound from before the comparison is not applied
    EXPECT_EQ (notifications, 1);
}

// Two cutoff values tell the outcomes apart. The glide heads for 5000 and 300 is set while it
// runs, so a restore that ended the glide by jumping to its target would leave 5000.
TEST_F (SessionTreeTest, RestoreEndsRunningGlidesWithoutSettingTheirTargets)
{
    const auto saved = controller.toState();
    auto target = controller.currentParameters();
    const auto cutoff = static_cast<std::size_t> (params::indexOf ("flt1_cutoff"));
    target[cutoff] = 5000.0f;
    controller.applyPatch (target, true);
    ASSERT_FALSE (controller.glides.empty());

    setPlainValue (host, "flt1_cutoff", 300.0f); // what a restore of the parameters would have set
    controller.fromState (saved);
    EXPECT_TRUE (controller.glides.empty());
    EXPECT_NEAR (plainValue (host, "flt1_cutoff"), 300.0f, 0.5f);
}

// A tree of the wrong type and an invalid one are both ignored. An empty Session tree, by
// contrast, counts as a session and would reset search to 1; here it stays 5.
TEST_F (SessionTreeTest, TreeOfAnotherTypeChangesNothing)
{
    controller.search = 5;
    const auto before = controller.engine.snapshot();
    controller.fromState (juce::ValueTree ("Engine"));
    controller.fromState ({});
    EXPECT_EQ (controller.search, 5);
    EXPECT_EQ (controller.engine.snapshot(), before);
}

} // namespace quorvane
