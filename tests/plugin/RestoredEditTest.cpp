#include "ControllerFixture.h"

#include <memory>
#include <optional>

namespace quorvane::testing
{
namespace
{

/** A search answered through the controller as the user answers it, saved at some moment, and read
    back into a fresh processor that then ticks: whether the fresh one holds a pending edit is what
    the next answer folds into the search. */
struct RestoredEditTest : ControllerFixture
{
    juce::MemoryBlock saved()
    {
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        return blob;
    }

    /** The first proposal (the opening gallery) arrives, gliding to its first tile, and is answered
        with that tile: the second proposal is then on its way. */
    void answerTheFirstProposal()
    {
        controller->proposeNext (false);
        ASSERT_TRUE (waitForProposal());
        ASSERT_FALSE (controller->glides.empty()) << "the first sound glides in";
        tickAfter (1000.0);
        ASSERT_TRUE (controller->glides.empty());
        controller->proposeNext (false);
        ASSERT_TRUE (controller->busy);
    }

    /** What a fresh processor holds once it has taken the blob and ticked. */
    struct Restored
    {
        std::optional<GuessController::Patch> pendingEdit;
        GuessController::Patch knobs;
    };

    static Restored restore (const juce::MemoryBlock& blob)
    {
        auto fresh = std::make_unique<QuorvaneProcessor>();
        auto& c = *fresh->controller;
        c.stopOwnTick();
        double now = 50'000.0;
        c.clockMs = [&now] { return now; };
        fresh->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        for (int i = 0; i < 3; ++i)
        {
            now += 20.0;
            c.tick();
        }
        Restored r { c.engine.pendingTweak, c.currentParameters() };

        // And once more through a save of its own, as the next quit writes it.
        juce::MemoryBlock again;
        fresh->getStateInformation (again);
        fresh.reset();
        pump (10);
        auto second = std::make_unique<QuorvaneProcessor>();
        second->controller->stopOwnTick();
        second->setStateInformation (again.getData(), static_cast<int> (again.getSize()));
        second->controller->tick();
        EXPECT_EQ (second->controller->engine.pendingTweak.has_value(), r.pendingEdit.has_value());
        second.reset();
        pump (10);
        return r;
    }
};

TEST_F (RestoredEditTest, ASessionSavedWhileTheProgramMovesTheSoundComesBackWithoutAnEdit)
{
    enum class Moment { proposalOnItsWay, glideToTheGuess, glideEnded };
    struct Case
    {
        const char* name;
        Moment moment;
    };
    const Case cases[] = {
        { "while the next proposal is worked out", Moment::proposalOnItsWay },
        { "half way through the glide to the guess", Moment::glideToTheGuess },
        { "once the glide has ended", Moment::glideEnded },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ControllerRig rig;
        rig.controller->glide = true;
        auto& ctl = *rig.controller;

        ctl.proposeNext (false);
        ASSERT_TRUE (rig.waitForProposal());
        rig.tickAfter (1000.0);
        ctl.proposeNext (false);
        ASSERT_TRUE (ctl.busy);
        if (c.moment != Moment::proposalOnItsWay)
        {
            ASSERT_TRUE (rig.waitForProposal());
            ASSERT_FALSE (ctl.glides.empty());
            rig.tickAfter (c.moment == Moment::glideEnded ? 1000.0 : 150.0);
            ASSERT_EQ (ctl.glides.empty(), c.moment == Moment::glideEnded);
        }
        ASSERT_FALSE (ctl.engine.pendingTweak.has_value()) << "the user edited nothing";

        juce::MemoryBlock blob;
        rig.processor->getStateInformation (blob);
        const auto back = restore (blob);
        EXPECT_FALSE (back.pendingEdit.has_value());
    }
}

TEST_F (RestoredEditTest, AKnobTurnedByTheUserComesBackAsTheirEdit)
{
    controller->glide = true;
    answerTheFirstProposal();
    ASSERT_TRUE (waitForProposal());
    tickAfter (1000.0);

    const int cutoff = indexOf ("flt1_cutoff");
    const float edited = plain (cutoff) > 2000.0f ? 400.0f : 6000.0f;
    for (const bool tickedBeforeTheSave : { true, false })
    {
        SCOPED_TRACE (tickedBeforeTheSave ? "noticed before the save" : "saved before the next tick");
        controller->engine.soundChanged (controller->engine.history[static_cast<std::size_t> (controller->engine.current)].patch);
        turn (cutoff, edited);
        if (tickedBeforeTheSave)
        {
            tick();
            ASSERT_TRUE (controller->engine.pendingTweak.has_value());
        }

        const auto back = restore (saved());
        ASSERT_TRUE (back.pendingEdit.has_value());
        EXPECT_NEAR ((*back.pendingEdit)[static_cast<std::size_t> (cutoff)], edited, 0.5f);
        EXPECT_NEAR (back.knobs[static_cast<std::size_t> (cutoff)], edited, 0.5f);
    }
}

TEST_F (RestoredEditTest, AKnobTurnedAfterTheRestoreIsAnEditOfWhatItLeftPlaying)
{
    controller->glide = true;
    controller->proposeNext (false);
    ASSERT_TRUE (waitForProposal());
    tickAfter (1000.0);
    const auto blob = saved(); // the opening gallery shown, its first tile on the knobs

    QuorvaneProcessor fresh;
    auto& c = *fresh.controller;
    c.stopOwnTick();
    fresh.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    c.tick();
    ASSERT_FALSE (c.engine.pendingTweak.has_value());

    auto* cutoff = c.hostParams[static_cast<std::size_t> (indexOf ("flt1_cutoff"))];
    const float edited = cutoff->convertFrom0to1 (cutoff->getValue()) > 2000.0f ? 400.0f : 6000.0f;
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (edited));
    c.tick();
    ASSERT_TRUE (c.engine.pendingTweak.has_value());
    EXPECT_EQ (*c.engine.pendingTweak, c.engine.space.conformed (c.currentParameters()));
}

} // namespace
} // namespace quorvane::testing
