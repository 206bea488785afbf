// The answer slider as a hand drags it, through the processor at the device rate: the press plays the
// sound where the thumb lands unless a preview is playing, the drag moves the thumb (every position
// applied at once) while the blocks run on, the release plays where the thumb stopped. What the drag
// plays is compared with Space at the position where it ended.

#include "ControllerFixture.h"
#include "OutputLevel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvane::testing
{
namespace
{

constexpr double deviceRate = 48000.0;
constexpr int deviceBlock = 256;
constexpr float clipperCeiling = 0.998f; // the clipper holds what it flattens at 0.999

struct SliderPreviewTest : ControllerFixture
{
    SliderPreviewTest()
    {
        controller->glide = false;
        processor->setRateAndBufferSizeDetails (deviceRate, deviceBlock);
        processor->prepareToPlay (deviceRate, deviceBlock);
    }

    int soundingVoices() const
    {
        int count = 0;
        for (int v = 0; v < engine::SynthEngine::numVoices; ++v)
            count += processor->engine.getVoice (v).active ? 1 : 0;
        return count;
    }

    // Renders the processor's output for a while, handing the message thread its turn between blocks
    // (measurements that arrive), into `left` and `right`; notes the most voices sounding at once.
    void render (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, deviceBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < static_cast<int> (seconds * deviceRate / deviceBlock); ++b)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + deviceBlock);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + deviceBlock);
            mostVoices = std::max (mostVoices, soundingVoices());
            pump (1);
        }
    }

    OutputLevel heard() const { return measureOutput (left, right, deviceRate); }

    void forget()
    {
        left.clear();
        right.clear();
        mostVoices = 0;
    }

    // A two-second drag from one position to another in `changes` even moves, as the view's slider
    // makes it: press, moves, release. Returns what sounded from the press to the release.
    OutputLevel drag (double from, double to, int changes)
    {
        forget();
        controller->setLinePosition (from);
        if (! processor->player.isPlaying())
            controller->preview();
        for (int k = 1; k <= changes; ++k)
        {
            render (2.0 / changes);
            controller->setLinePosition (from + (to - from) * k / changes);
        }
        const auto level = heard();
        controller->preview();
        return level;
    }

    // Space where the thumb is, once the sounds before have died away, from the engine's reset state.
    OutputLevel space()
    {
        render (4.0);
        processor->engine.reset();
        forget();
        controller->preview();
        EXPECT_TRUE (pumpUntil ([this] { return processor->player.startRequest.load(); }));
        render (4.0);
        return heard();
    }

    // A real line from a pad gallery's pick, its far end playing as it arrives: sounds whose attack
    // outlasts the half second the proposal renders, so that neither end's level is known when it comes.
    void showPadLine()
    {
        controller->autoPreview = false;
        controller->hint = guess::Archetype::Pad;
        controller->hintApplied = false;
        controller->proposeNext (false);
        ASSERT_TRUE (waitForProposal());
        ASSERT_TRUE (controller->gallery.has_value());
        controller->autoPreview = true;
        controller->proposeNext (false);
        ASSERT_TRUE (waitForProposal());
        ASSERT_TRUE (controller->line.has_value());
        ASSERT_TRUE (waitForPreview()) << "the far end plays once its level is known";
    }

    std::vector<float> left, right;
    int mostVoices = 0;
};

// The slider plays each position once, at the level every preview is matched to: a slow drag's loudest
// half second lies within 3 dB of Space where it ended, reaches the clipper's ceiling only where Space
// does, and sounds no more voices at once than one preview of the mode has notes, however many
// positions it passes. Towards the line's start with the far end's note playing as it is grabbed, and
// back to the far end from where the first drag was released.
TEST_F (SliderPreviewTest, ADragPlaysAtTheLevelOfSpaceWhereItEnds)
{
    showPadLine();
    struct Drag
    {
        std::string name;
        int mode;
        int notes;
        double from, to;
    };
    const Drag drags[] = {
        { "a Note drag towards the start", PreviewSettings::modeNote, 1, 1.0, 0.1 },
        { "a Chord drag back to the far end", PreviewSettings::modeChord, 3, 0.1, 1.0 },
    };
    for (const auto& d : drags)
    {
        controller->previewSettings.mode = d.mode;
        for (const int changes : { 120, 4 })
        {
            const auto dragged = drag (d.from, d.to, changes);
            const int dragVoices = mostVoices;
            const auto atEnd = space();
            const auto heard = d.name + " in " + std::to_string (changes) + " moves: loudest half second "
                             + std::to_string (decibels (dragged.loudestHalfSecondRms)) + " dBFS, peak "
                             + std::to_string (decibels (dragged.peak)) + " dBFS; Space there "
                             + std::to_string (decibels (atEnd.loudestHalfSecondRms)) + " dBFS, peak "
                             + std::to_string (decibels (atEnd.peak)) + " dBFS; " + std::to_string (dragVoices) + " voices";
            EXPECT_GT (dragged.peak, 0.01f) << heard;
            EXPECT_NEAR (decibels (dragged.loudestHalfSecondRms), decibels (atEnd.loudestHalfSecondRms), 3.0f) << heard;
            if (atEnd.peak < clipperCeiling)
            {
                EXPECT_LT (dragged.peak, clipperCeiling) << heard;
            }
            EXPECT_LE (dragVoices, d.notes) << heard;
            controller->setLinePosition (d.from);
            render (4.0);
        }
    }
}

} // namespace
} // namespace quorvane::testing
