// The audio thread against the message thread: a device thread renders blocks back to back while the
// message thread plays a user's session through the view. Run under ThreadSanitizer it also proves
// that the two threads share nothing without synchronisation; under AddressSanitizer it proves the
// audio path allocates nothing while the rest of the program is busy.

#include "InteractionFixture.h"
#include "RepaintRecorder.h"

#include "../guess/GuessEngineFixture.h"
#include "../guess/SyntheticDescriber.h"

#include "support/AllocationCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>

namespace quorvane::testing
{
namespace
{

// Renders audio as a device does: processBlock at the device's block size, back to back, with a
// player's MIDI notes arriving in the blocks. Everything it finds is read after stop().
class AudioDeviceThread
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    explicit AudioDeviceThread (QuorvaneProcessor& processorToDrive) : processor (processorToDrive) {}
    ~AudioDeviceThread() { stop(); }

    void start()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        running.store (true);
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    int blocks() const { return blocksRendered.load(); }

    std::size_t allocations = 0;
    int nonFiniteSamples = 0;

private:
    // A note every 12 blocks, held for 6, stepping through four octaves; a pitch bend every 20.
    static void addPlayersNotes (juce::MidiBuffer& midi, int block)
    {
        const int note = 36 + (block / 12) % 48;
        const int offset = (block * 37) % blockSize;
        if (block % 12 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (90)), offset);
        else if (block % 12 == 6)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), offset);
        if (block % 20 == 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + ((block / 20) % 5 - 2) * 2000), offset);
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        const AllocationCounter counter;
        for (int block = 0; running.load(); ++block)
        {
            buffer.clear();
            midi.clear();
            addPlayersNotes (midi, block);
            processor.processBlock (buffer, midi);
            nonFiniteSamples += countNonFinite (buffer);
            blocksRendered.store (block + 1);
        }
        allocations = counter.count();
    }

    static int countNonFinite (const juce::AudioBuffer<float>& buffer)
    {
        int count = 0;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                count += std::isfinite (buffer.getSample (channel, i)) ? 0 : 1;
        return count;
    }

    QuorvaneProcessor& processor;
    std::thread thread;
    std::atomic<bool> running { false };
    std::atomic<int> blocksRendered { 0 };
};

class AudioStress : public InteractionFixture
{
protected:
    static constexpr double frameMs = 1000.0 / 60.0;
    // Enough of the clock for a glide (at most 500 ms) to end and its promised preview to start.
    static constexpr double settleMs = 700.0;
    // How long the message loop runs between two frames while a guess is being made.
    static constexpr int pumpWhileBusyMs = 40;

    AudioStress()
    {
        view->setCachedComponentImage (new RepaintRecorder (*view, damage));
        view->setVisible (true);
        fullState = savedSearchOfAFullHistory();
        juce::Graphics g (screen);
        view->paint (g);
    }

    // A search of as many heard sounds as the history keeps, each a rated variation of the one
    // before, saved as the processor saves it. A synthetic describer makes it in a moment; the
    // guesses made from it render their candidates for real.
    juce::MemoryBlock savedSearchOfAFullHistory()
    {
        guess::GuessEngine grown (7, GuessController::engineSettings());
        grown.setListener (guess::testing::SyntheticDescriber (grown.space));
        while (static_cast<int> (grown.history.size()) < grown.settings.maxHistory)
        {
            guess::Guess next;
            next.patch = grown.varied (grown.history[static_cast<std::size_t> (grown.current)].patch);
            grown.acceptGuess (next);
            grown.rate (static_cast<guess::Rating> (1 + grown.history.size() % 5));
        }
        auto search = grown.snapshot();
        search.openingDone = true;

        controller().engine.restore (search);
        controller().searchReplaced (true);
        controller().applyPatch (search.history[static_cast<std::size_t> (search.current)].patch, false);
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        return saved;
    }

    // The window's timer: the clock moves on and the view ticks itself and the controller. The
    // regions it asks to repaint wait for the next paint.
    void tick (double elapsedMs = frameMs)
    {
        nowMs += elapsedMs;
        view->timerCallback();
    }

    // The regions asked for since the last paint, painted over the last frame.
    void paint()
    {
        if (damage.isEmpty())
            return;
        juce::Graphics g (screen);
        g.reduceClipRegion (damage);
        view->paint (g);
        damage.clear();
    }

    // Ends each action of the user with a tick, and runs the message loop until the device has
    // rendered another block, so that every step of the session overlaps the audio thread.
    void step()
    {
        tick();
        const int blocksBefore = device.blocks();
        ASSERT_TRUE (runMessagesUntil ([&] { return device.blocks() > blocksBefore; }));
        ++steps;
    }

    // Takes the clock past the end of a glide and the start of its promised preview, painting the
    // glide halfway.
    void settle()
    {
        tick (settleMs / 2.0);
        paint();
        tick (settleMs / 2.0);
        step();
    }

    // Presses and releases the mouse on the named control as the frame shows it, painted first.
    void press (const juce::String& name)
    {
        paint();
        const auto area = hitArea (name);
        ASSERT_FALSE (area.isEmpty()) << name.toStdString() << " is not on screen";
        view->mouseDown (mouseAt (area.getCentre()));
        view->mouseUp (mouseAt (area.getCentre()));
        step();
    }

    void key (int code, juce::juce_wchar character = 0)
    {
        view->keyPressed (juce::KeyPress (code, {}, character));
        step();
    }

    // Asks for a guess, with the message loop running until it is shown and its preview plays.
    void guessWith (const std::function<void()>& ask)
    {
        minimumHistoryAtGuess = std::min (minimumHistoryAtGuess, controller().engine.history.size());
        const int shownBefore = controller().generation;
        ask();
        ASSERT_TRUE (runMessagesUntil ([&] {
            tick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (pumpWhileBusyMs);
            return ! controller().busy;
        })) << "the guess never came back";
        if (controller().generation != shownBefore)
            kindsShown[controller().gallery ? 0 : controller().line ? 1 : 2] += 1;
        settle();
    }

    void restore (const juce::MemoryBlock& state)
    {
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        step();
    }

    void playKeyboardNote (int note)
    {
        for (const auto& key : ui::QuorvaneView::onScreenKeys())
        {
            if (key.note != note)
                continue;
            view->mouseDown (mouseAt (key.area.getCentre()));
            step();
            view->mouseUp (mouseAt (key.area.getCentre()));
            step();
        }
    }

    // A hint brings a gallery (its previews play hits): two tiles are heard, then "None of these"
    // brings a line (its previews play chords), which is slid along and kept, then rated at its far end.
    void galleryThenLine()
    {
        press ("mode:2");
        press ("hint:0");
        guessWith ([this] { press ("guess"); });
        press ("tile:1");
        settle();
        key ('3', '3');
        settle();
        press ("mode:1");
        guessWith ([this] { press ("none"); });

        key (juce::KeyPress::leftKey);
        key (juce::KeyPress::homeKey);
        key (juce::KeyPress::rightKey);
        guessWith ([this] { key (juce::KeyPress::returnKey); });
        press ("answer:1");
        press ("rate:4");
        press ("hint:0");
    }

    // A knob turned by hand makes the next guess a single sound, which is rated and compared.
    void editedSoundGuessedAndRated()
    {
        setNormalised ("flt1_cutoff", 0.3f);
        step();
        guessWith ([this] { press ("guess"); });
        key ('2', '2');
        press ("ab");
        press ("abr:1");
    }

    // Single notes, started and stopped with the play button and the space bar.
    void previews()
    {
        press ("mode:0");
        press ("play");
        key (juce::KeyPress::spaceKey, ' ');
        key (juce::KeyPress::spaceKey, ' ');
    }

    // Locks two modules of the page shown, then frees them again.
    void locks()
    {
        juce::StringArray lockNames;
        for (const auto& area : view->hitAreas)
            if (area.second.startsWith ("lock:"))
                lockNames.addIfNotAlreadyThere (area.second);
        ASSERT_GE (lockNames.size(), 2);
        press (lockNames[0]);
        press (lockNames[1]);
        press ("unlock");
    }

    void savedAndRestored()
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        step();
        press ("new");
        restore (saved);
        press ("new");
        press ("undo");
        // A restore while a guess runs: the guess's result is dropped when it returns.
        guessWith ([this] {
            press ("guess");
            restore (fullState);
        });
    }

    juce::RectangleList<int> damage;
    juce::Image screen { juce::Image::ARGB, EditorView::canvasWidth, EditorView::canvasHeight, true,
                         juce::SoftwareImageType() };
    juce::MemoryBlock fullState;
    AudioDeviceThread device { *processor };
    int steps = 0;
    std::size_t minimumHistoryAtGuess = SIZE_MAX;
    std::array<int, 3> kindsShown {}; // gallery, line, single
};

TEST_F (AudioStress, UserSessionBesideTheAudioThread)
{
    device.start();
    restore (fullState);
    galleryThenLine();
    editedSoundGuessedAndRated();
    playKeyboardNote (60);
    previews();
    locks();
    savedAndRestored();
    device.stop();

    EXPECT_EQ (device.allocations, 0u) << "the audio thread allocated";
    EXPECT_EQ (device.nonFiniteSamples, 0);
    EXPECT_GE (device.blocks(), steps);
    EXPECT_EQ (minimumHistoryAtGuess, static_cast<std::size_t> (controller().engine.settings.maxHistory));
    EXPECT_GT (kindsShown[0], 0) << "no gallery";
    EXPECT_GT (kindsShown[1], 0) << "no line";
    EXPECT_GT (kindsShown[2], 0) << "no single guess";

    // The session ends where it can be saved and taken up again unchanged.
    EXPECT_FALSE (controller().busy);
    guess::testing::expectConsistent (controller().engine);
    juce::MemoryBlock saved, savedAgain;
    processor->getStateInformation (saved);
    QuorvaneProcessor reopened;
    reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    reopened.getStateInformation (savedAgain);
    EXPECT_EQ (saved, savedAgain);
}

} // namespace
} // namespace quorvane::testing
