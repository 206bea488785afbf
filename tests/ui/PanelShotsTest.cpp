/*
 * Takes the guess panel through two scenarios and saves a picture of each state. The first asks
 * for proposals and answers them by name, as far as a slider line, a comparison and the settings
 * popovers; the second plants a finished-looking history and slider directly. Proposals arrive
 * asynchronously, so each request must be followed by a wait before its result is read or clicked.
 * Both end in the same step, which paints, writes the file and checks the pixels.
 */
#include "ViewFixture.h"

namespace quorvane::testing
{
namespace
{

// Drives the real controller through a search as a person would and paints the
// main states of the guess panel, the header and the popovers. Each frame is
// written to panel-shots/ beside the test binary to be looked at, and must
// hold no missing colour.
class PanelShots : public ViewFixture
{
protected:
    PanelShots() { shots.createDirectory(); }

    // Pumps messages until the controller is no longer busy. The first clock step lets the tick
    // pick up the result and start its animations; the second carries the next paint past them. A
    // failed assertion leaves only this helper, not the calling test.
    void waitForProposal()
    {
        auto& controller = *processor->controller;
        ASSERT_TRUE (runMessagesUntil ([&controller] { return ! controller.busy; })) << "the proposal did not return";
        nowMs += 1000.0;
        view->tick();
        nowMs += 1000.0; // past every animation
    }

    void shoot (const char* name)
    {
        const auto image = paintFrame();
        juce::PNGImageFormat png;
        const auto file = shots.getChildFile (juce::String (name) + ".png");
        // A JUCE file stream appends to an existing file, so a picture from an earlier run has to
        // go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (png.writeImageToStream (image, out));

        int magenta = 0;
        // Samples every second pixel both ways, a quarter of the image, which is enough to find a
        // filled area or a stroke of wrong colour.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                magenta += image.getPixelAt (x, y).getARGB() == 0xFFFF00FFu ? 1 : 0;
        EXPECT_EQ (magenta, 0) << name;
    }

    juce::File shots = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                           .getParentDirectory()
                           .getChildFile ("panel-shots");
};

TEST_F (PanelShots, SearchFromGalleryToComparison)
{
    auto& controller = *processor->controller;
    view->historyEnterMs = -1.0;
    shoot ("start");

    view->guessNext();
    waitForProposal();
    ASSERT_TRUE (controller.gallery.has_value());
    view->hoverName = "tile:2";
    shoot ("gallery");
    EXPECT_FALSE (hitArea ("tile:0").isEmpty());
    EXPECT_FALSE (hitArea ("none").isEmpty());

    view->click ("tile:1");
    view->guessNext();
    waitForProposal();
    // How many answers the search needs before it offers a slider is not fixed. Six rounds bound
    // the wait, and the assertion after the loop reports a search that never got there.
    for (int i = 0; i < 6 && ! controller.line; ++i)
    {
        view->click ("rate:4");
        view->guessNext();
        waitForProposal();
    }
    ASSERT_TRUE (controller.line.has_value()) << "no slider line after several answers";
    view->slideMin = 0.3;
    view->slideMax = 0.8;
    controller.line->position = 0.6;
    view->hoverName = "slide";
    shoot ("slider");

    view->click ("answer:1");
    shoot ("slider-rate");
    view->click ("answer:0");
    view->guessNext();
    waitForProposal();
    // The next proposal may or may not be a gallery, so it is answered only if it is one.
    if (controller.gallery)
    {
        view->click ("tile:0");
        view->guessNext();
        waitForProposal();
    }
    // Drops any open question, so the comparison starts from a chosen history entry alone.
    controller.line.reset();
    controller.gallery.reset();
    view->click ("hist:0");
    waitForProposal();
    view->refreshFromController();
    view->click ("ab");
    ASSERT_TRUE (controller.comparing) << "best " << controller.engine.bestIndex() << " current " << controller.engine.current;
    shoot ("comparison");
    EXPECT_FALSE (hitArea ("abr:1").isEmpty());
    view->click ("ab");

    view->meterLevels = { 0.95f, 0.2f };
    view->hoverName = "knob:master_level";
    view->click ("settings");
    shoot ("settings");
    view->click ("previewSettings");
    shoot ("preview-settings");
}

TEST_F (PanelShots, WarmHistoryAndKeptSlider)
{
    auto& controller = *processor->controller;
    auto& history = controller.engine.history;
    // Entries 3, 6 and 9 get kind 1. Entries 1, 5 and 9 get answer 2, since their index is odd;
    // the others up to 10 get ratings, which cover all five values. Entry 11 stays without either.
    for (int i = 1; i < 12; ++i)
    {
        guess::HistoryEntry entry;
        entry.patch = history.front().patch;
        entry.kind = i % 3 == 0 ? 1 : 0;
        entry.confidence = static_cast<float> (i) / 12.0f;
        if (i % 4 == 1)
            entry.answer = 1 + i % 2;
        else if (i < 11)
            entry.rating = static_cast<guess::Rating> (1 + i % 5);
        history.push_back (entry);
    }
    controller.engine.current = 10;
    view->refreshFromController();
    // These fields are set after the refresh so that it cannot overwrite them. The relevance list
    // must already hold at least eight entries here.
    view->confidence = 0.8f;
    view->band = 3;
    view->bandChangeMs = -1.0;
    view->bestIndex = 7;
    view->relevance[4] = 0.7f;
    view->relevance[7] = 0.5f;
    view->historyEnterMs = -1.0;

    GuessController::ActiveLine line;
    // The anchor is the same entry as the best index above, and the position 0.4 lies between the
    // slide limits 0.2 and 0.7.
    line.line.anchor = 7;
    line.line.hasBest = true;
    line.position = 0.4;
    controller.line = line;
    view->keptOnSlider = true;
    view->slideMin = 0.2;
    view->slideMax = 0.7;
    view->hoverName = "hist:3";
    shoot ("warm-kept-slider");
}

} // namespace
} // namespace quorvane::testing
