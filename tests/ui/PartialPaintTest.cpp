#include "RepaintRecorder.h"
#include "ViewFixture.h"

#include "ui/ViewTables.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace quorvane::testing
{
namespace
{

// The timer repaints only the regions its tick reports. A frame drawn that way,
// the last frame with those regions painted over it as the window paints them,
// must equal the frame painted whole, and leave the same hit areas behind.
class PartialPaint : public ViewFixture
{
protected:
    using Step = std::function<void (PartialPaint&)>;

    PartialPaint()
    {
        window.setCachedComponentImage (new RepaintRecorder (window, damage));
        window.setVisible (true);
        window.addAndMakeVisible (*view);
        showAtScale (1.0f);
    }

    juce::Image paintWhole (float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (1100.0f * scale), juce::roundToInt (700.0f * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view->paint (g);
        return image;
    }

    static std::string describe (const juce::RectangleList<int>& regions)
    {
        juce::StringArray texts;
        for (const auto& region : regions)
            texts.add (region.toString());
        return texts.joinIntoString ("; ").toStdString();
    }

    // The view's timer: its tick, and the repaints it asks of the window, which
    // keeps them until the next frame.
    void tick()
    {
        if (view->tick())
            view->repaintDamage();
    }

    // As the window does it: the areas to repaint cleared in an image that starts
    // at their bounds' top left corner, the clip set to them, the view painted
    // through its scale, and the image copied to the screen.
    juce::Image paintDamage (const juce::Image& previous, const juce::RectangleList<int>& pixels, float scale)
    {
        auto image = previous.createCopy();
        if (pixels.isEmpty())
            return image;
        const auto bounds = pixels.getBounds();
        juce::Image drawn (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
        auto clip = pixels;
        clip.offsetAll (-bounds.getX(), -bounds.getY());
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer (drawn, -bounds.getPosition(), clip);
            juce::Graphics g (renderer);
            g.addTransform (juce::AffineTransform::scale (scale));
            view->paint (g);
        }
        juce::Graphics screen (image);
        for (const auto& region : pixels)
        {
            image.clear (region);
            screen.drawImageAt (drawn.getClippedImage (region - bounds.getPosition()), region.getX(), region.getY());
        }
        return image;
    }

    // The largest difference of a colour channel, and where it is. Where the
    // clip cuts an antialiased edge the rasteriser rounds its coverage a little
    // differently, so the outermost pixels of a region repainted in any of the
    // frames may differ by up to `edgeSteps`; that difference is reported only
    // when it is larger.
    static std::pair<int, juce::Point<int>> largestDifference (const juce::Image& a, const juce::Image& b,
                                                               const std::vector<juce::RectangleList<int>>& frames)
    {
        constexpr int edgeSteps = 4;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        const auto atRegionEdge = [&frames] (int x, int y) {
            return std::any_of (frames.begin(), frames.end(), [x, y] (const juce::RectangleList<int>& repainted) {
                return repainted.containsPoint ({ x, y })
                       && ! (repainted.containsPoint ({ x - 1, y }) && repainted.containsPoint ({ x + 1, y })
                             && repainted.containsPoint ({ x, y - 1 }) && repainted.containsPoint ({ x, y + 1 }));
            });
        };
        int largest = 0;
        juce::Point<int> where;
        for (int y = 0; y < a.getHeight(); ++y)
        {
            const auto* la = pa.getLinePointer (y);
            const auto* lb = pb.getLinePointer (y);
            if (std::memcmp (la, lb, static_cast<std::size_t> (pa.lineStride)) == 0)
                continue;
            for (int x = 0; x < a.getWidth(); ++x)
            {
                int d = 0;
                for (int byte = 0; byte < pa.pixelStride; ++byte)
                    d = std::max (d, std::abs (la[x * pa.pixelStride + byte] - lb[x * pb.pixelStride + byte]));
                if (d > 1 && d <= edgeSteps && atRegionEdge (x, y))
                    d = 1;
                if (d > largest)
                {
                    largest = d;
                    where = { x, y };
                }
            }
        }
        return { largest, where };
    }

    // Draws the state, lets `change` happen, ticks, then compares the two paths.
    void expectSameFrame (const juce::String& what, const Step& state, const Step& change, float scale)
    {
        SCOPED_TRACE ((what + " at scale " + juce::String (scale)).toStdString());
        showAtScale (scale);
        state (*this);
        tick();
        frameScale = scale;
        shown = paintWhole (scale);
        framesRepainted.clear();
        repaintedPixels.clear();

        damage.clear();
        change (*this);
        nextFrame();
        const auto partialHits = view->hitAreas;
        const auto whole = paintWhole (scale);

        // One colour step: blending rounds a little differently through a clip.
        const auto [difference, where] = largestDifference (shown, whole, framesRepainted);
        EXPECT_LE (difference, 1) << "at window pixel " << where.x << ", " << where.y << "; repainted "
                                  << describe (repaintedPixels);
        EXPECT_TRUE (partialHits == view->hitAreas) << "hit areas differ";
    }

    // A tick and the frame it asks for, painted over the frame shown.
    void nextFrame()
    {
        tick();
        shown = paintDamage (shown, damage, frameScale);
        framesRepainted.push_back (damage);
        repaintedPixels.add (damage);
        damage.clear();
    }

    // As the editor shows the view at a window scale.
    void showAtScale (float scale)
    {
        window.setSize (juce::roundToInt (1100.0f * scale), juce::roundToInt (700.0f * scale));
        view->setTransform (juce::AffineTransform::scale (scale));
        view->scale = scale;
    }

    juce::Image shown;
    float frameScale = 1.0f;
    std::vector<juce::RectangleList<int>> framesRepainted; // one list a frame
    juce::RectangleList<int> repaintedPixels;

    using Changes = std::vector<std::pair<juce::String, Step>>;

    // Runs the state with the first `count` of the changes, each on a fresh view.
    void expectSameFrames (const juce::String& what, const Step& state, float scale, const Changes& changes,
                           std::size_t count)
    {
        for (std::size_t i = 0; i < std::min (count, changes.size()); ++i)
        {
            resetView();
            expectSameFrame (what + ", " + changes[i].first, state, changes[i].second, scale);
        }
    }

    void expectSameFrames (const juce::String& what, const Step& state, float scale, std::size_t count)
    {
        expectSameFrames (what, state, scale, timerChanges(), count);
    }

    // Moves the pointer to the middle of the nth hit area whose name starts so, if there is one.
    void pointAt (const juce::String& prefix, int nth = 0)
    {
        for (const auto& [area, name] : view->hitAreas)
            if (name.startsWith (prefix) && nth-- == 0)
            {
                view->mouseMove (mouseAt (area.getCentre()));
                return;
            }
    }

    void resetView()
    {
        view.reset();
        processor = preparedProcessor();
        processor->controller->clockMs = [this] { return nowMs; };
        view = std::make_unique<ui::QuorvaneView> (*processor);
        view->historyEnterMs = -1.0;
        view->bandChangeMs = -1.0;
        window.addAndMakeVisible (*view);
    }

    juce::RectangleList<int> damage; // window pixels, since the last frame
    // The window the editor shows the view in, which repaints areas of its own pixels.
    juce::Component window;

    // Every third continuous parameter glides: knobs and displays on each page move.
    void startGlides()
    {
        auto& controller = *processor->controller;
        int n = 0;
        for (std::size_t i = 0; i < params::all().size(); ++i)
        {
            const auto& def = params::all()[i];
            if (def.kind != params::Kind::Continuous || n++ % 3 != 0)
                continue;
            const float from = view->hostParams[i]->getValue();
            controller.glides.push_back ({ static_cast<int> (i), from, from < 0.5f ? from + 0.4f : from - 0.4f, nowMs, 400.0 });
        }
    }

    // The first change of the list moves what every page shows.
    static constexpr std::size_t pageChanges = 1;

    static std::vector<std::pair<juce::String, Step>> timerChanges()
    {
        return {
            { "glides halfway, meters moving, switches, show conditions and modulation from outside",
              [] (PartialPaint& t) {
                  t.startGlides();
                  t.nowMs += 180.0;
                  t.processor->peaks[0] = 0.6f;
                  t.processor->peaks[1] = 0.95f;
                  t.setPlain ("lfo1_sync", 1.0f);
                  t.setPlain ("oscB_on", 0.0f);
                  t.setPlain ("fxDelay_on", 1.0f);
                  t.setPlain ("mtx1_src", 1.0f);
                  const auto& destinations = params::modDestinationIds();
                  const auto oscPosition = std::find (destinations.begin(), destinations.end(), "oscA_pos");
                  t.setPlain ("mtx1_dst", static_cast<float> (oscPosition - destinations.begin()));
                  t.setPlain ("mtx1_amt", 0.5f);
                  t.setPlain ("master_level", -6.0f);
              } },
            { "meters rising, nothing else moving",
              [] (PartialPaint& t) {
                  t.processor->peaks[0] = 0.6f;
                  t.processor->peaks[1] = 0.95f;
              } },
            { "meters falling to rest, nothing else moving",
              [] (PartialPaint& t) {
                  t.processor->peaks[0] = 0.6f;
                  t.processor->peaks[1] = 0.95f;
                  t.nextFrame();
                  t.processor->peaks[0] = 0.0f;
                  t.processor->peaks[1] = 0.0f;
                  // A second and a half at 60 frames a second: the bars reach rest.
                  for (int frame = 0; frame < 90; ++frame)
                      t.nextFrame();
              } },
            { "one glide ending",
              [] (PartialPaint& t) {
                  auto& glides = t.processor->controller->glides;
                  glides.clear();
                  t.tick();
                  glides.push_back ({ t.indexOf ("oscA_pos"), 0.2f, 0.8f, t.nowMs - 100.0, 400.0 });
                  t.tick();
                  t.nowMs += 400.0;
                  t.host ("oscA_pos").setValueNotifyingHost (0.8f);
                  glides.clear();
              } },
            { "a glide set to start later",
              [] (PartialPaint& t) {
                  t.setNormalised ("oscA_pos", 0.2f);
                  t.nextFrame();
                  auto& glides = t.processor->controller->glides;
                  glides.push_back ({ t.indexOf ("oscA_pos"), 0.2f, 0.8f, t.nowMs + 100.0, 400.0 });
              } },
            // Each animation is compared on a frame after the one that started it.
            { "busy dots",
              [] (PartialPaint& t) {
                  auto& controller = *t.processor->controller;
                  controller.busy = true;
                  controller.busySinceMs = t.nowMs;
                  t.nextFrame();
                  t.nowMs += 300.0;
              } },
            { "band wipe",
              [] (PartialPaint& t) {
                  t.processor->controller->engine.lastConfidence = 0.8f;
                  t.processor->controller->onChange();
                  t.nextFrame();
                  t.nowMs += 200.0;
              } },
            { "a new history cell",
              [] (PartialPaint& t) {
                  auto& controller = *t.processor->controller;
                  guess::HistoryEntry entry;
                  entry.patch = controller.currentParameters();
                  controller.engine.addEntry (entry);
                  controller.onChange();
                  t.nextFrame();
                  t.nowMs += 100.0;
              } },
            { "change marks cleared",
              [] (PartialPaint& t) {
                  auto& changed = t.processor->controller->changedParams;
                  changed.insert (t.indexOf ("oscA_level"));
                  changed.insert (t.indexOf ("flt1_type"));
                  t.tick();
                  changed.clear();
              } },
            { "toast expiring",
              [] (PartialPaint& t) {
                  auto& controller = *t.processor->controller;
                  controller.undo = GuessController::SearchUndo { controller.engine.snapshot(), 1, t.nowMs + 50.0 };
                  t.tick();
                  t.nowMs += 100.0;
              } },
        };
    }

    // What the pointer and the keys change; the next tick draws it.
    static Changes inputChanges()
    {
        return {
            { "pointer from a knob to the next",
              [] (PartialPaint& t) { t.pointAt ("knob:"); t.nextFrame(); t.pointAt ("knob:", 1); } },
            { "pointer from a tab to a lock, then off the view",
              [] (PartialPaint& t) {
                  t.pointAt ("page:", 1);
                  t.nextFrame();
                  t.pointAt ("lock:");
                  t.nextFrame();
                  t.view->mouseExit (t.mouseAt ({ -10.0f, -10.0f }));
              } },
            { "pointer from a menu field to a switch to the guess button",
              [] (PartialPaint& t) {
                  t.pointAt ("menu:");
                  t.nextFrame();
                  t.pointAt ("on:");
                  t.nextFrame();
                  t.pointAt ("guess");
              } },
            { "pointer over the header's knob and the settings button",
              [] (PartialPaint& t) { t.pointAt ("knob:master_level"); t.nextFrame(); t.pointAt ("settings"); } },
            { "pointer from a tile to the next",
              [] (PartialPaint& t) { t.pointAt ("tile:"); t.nextFrame(); t.pointAt ("tile:", 1); } },
            { "pointer over the dropdown's rows",
              [] (PartialPaint& t) { t.pointAt ("pick:"); t.nextFrame(); t.pointAt ("pick:", 2); } },
            { "a knob dragged",
              [] (PartialPaint& t) {
                  const auto centre = t.hitArea ("knob:oscA_pos").getCentre();
                  t.view->mouseDown (t.mouseAt (centre));
                  t.view->mouseDrag (t.mouseAt (centre.translated (0.0f, -40.0f)));
              } },
            { "the wheel on a knob",
              [] (PartialPaint& t) {
                  juce::MouseWheelDetails wheel {};
                  wheel.deltaY = 1.0f;
                  t.view->mouseWheelMove (t.mouseAt (t.hitArea ("knob:oscA_warp").getCentre()), wheel);
              } },
            { "the up key on a focused knob",
              [] (PartialPaint& t) {
                  t.view->focusName = "knob:oscA_pos";
                  t.view->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
              } },
            { "the slider dragged",
              [] (PartialPaint& t) {
                  const auto track = t.hitArea ("slide");
                  t.view->mouseDown (t.mouseAt (track.getCentre()));
                  t.view->mouseDrag (t.mouseAt (track.getCentre().translated (30.0f, 0.0f)));
              } },
        };
    }

    // Tab presses, a frame each, until the focus has been on every focusable
    // name and comes back to the first. A preview plays meanwhile: between two
    // presses a frame moves only the meters.
    static void tabWalk (PartialPaint& t)
    {
        t.view->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
        const auto first = t.view->focusName;
        for (std::size_t steps = 0; steps < t.view->hitAreas.size(); ++steps)
        {
            t.processor->peaks[0] = 0.9f;
            t.nextFrame();
            t.processor->peaks[0] = 0.0f;
            t.nextFrame();
            t.view->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
            if (t.view->focusName == first)
                return;
        }
        ADD_FAILURE() << "the walk did not come back to " << first;
    }

    // The states a person can leave the view in, each drawn with every timer change.
    static const std::vector<std::pair<juce::String, Step>>& viewStates()
    {
        static const std::vector<std::pair<juce::String, Step>> states {
            { "page 0", [] (PartialPaint&) {} },
            { "page 1", [] (PartialPaint& t) { t.view->page = 1; } },
            { "page 2", [] (PartialPaint& t) { t.view->page = 2; } },
            { "page 3", [] (PartialPaint& t) { t.view->page = 3; } },
            { "envelope tab Mod", [] (PartialPaint& t) { t.view->envelopeTab = 2; } },
            { "envelope tab Pitch", [] (PartialPaint& t) { t.view->envelopeTab = 3; } },
            { "keyboard hidden", [] (PartialPaint& t) { t.processor->interfaceState.setProperty ("keyboard", false, nullptr); } },
            { "hover on a gliding knob", [] (PartialPaint& t) { t.view->hoverName = "knob:oscA_pos"; } },
            { "focus on a knob", [] (PartialPaint& t) { t.view->focusName = "knob:oscA_pos"; } },
            { "tooltip shown",
              [] (PartialPaint& t) {
                  t.view->hoverName = t.view->tooltipName = "guess";
                  t.view->hoverMs = t.nowMs - 1000.0;
                  t.view->mousePos = { 700.0f, 190.0f };
              } },
            { "gallery with a tile playing",
              [] (PartialPaint& t) {
                  GuessController::ActiveGallery gallery;
                  gallery.tiles.resize (4);
                  gallery.selected = 1;
                  t.processor->controller->gallery = gallery;
                  t.processor->controller->player.playing = true;
                  t.view->hoverName = "tile:2";
              } },
            { "slider held while playing",
              [] (PartialPaint& t) {
                  GuessController::ActiveLine line;
                  line.position = 0.4;
                  t.processor->controller->line = line;
                  t.processor->controller->player.playing = true;
                  t.view->sliding = true;
                  t.view->slideMin = 0.2;
                  t.view->slideMax = 0.6;
              } },
            { "comparing with the best", [] (PartialPaint& t) { t.processor->controller->comparing = true; } },
            { "toast shown",
              [] (PartialPaint& t) {
                  auto& controller = *t.processor->controller;
                  controller.undo = GuessController::SearchUndo { controller.engine.snapshot(), 1, t.nowMs + 60000.0 };
              } },
            { "dropdown open over the knobs",
              [] (PartialPaint& t) {
                  t.view->menuOpen = true;
                  t.view->menuParam = t.indexOf ("oscA_table");
                  t.view->menuRect = { 20.0f, 330.0f, 150.0f, 22.0f };
              } },
            { "settings open", [] (PartialPaint& t) { t.view->settingsOpen = true; } },
            { "preview settings open", [] (PartialPaint& t) { t.view->previewSettingsOpen = true; } },
            { "groups locked", [] (PartialPaint& t) { t.processor->controller->engine.setLocked (0, true); } },
            { "no audio device", [] (PartialPaint& t) { t.processor->releaseResources(); } },
        };
        return states;
    }
};

// Every state with the change that moves the pages' knobs; every change on
// the first page.
TEST_F (PartialPaint, EqualsTheWholeFrameAtScaleOne)
{
    const auto& states = viewStates();
    for (std::size_t i = 0; i < states.size(); ++i)
        expectSameFrames (states[i].first, states[i].second, 1.0f, i == 0 ? timerChanges().size() : pageChanges);
}

// The window scales besides 1: the pages, and every change on the first page.
// At fractional scales a canvas unit is no whole number of pixels, so a region
// or a scope's clip can end inside a pixel.
TEST_F (PartialPaint, EqualsTheWholeFrameAtOtherScales)
{
    const auto& states = viewStates();
    for (const float scale : { 0.75f, 1.25f, 1.5f, 2.0f })
        for (std::size_t i = 0; i < 4; ++i)
            expectSameFrames (states[i].first, states[i].second, scale, i == 0 ? timerChanges().size() : pageChanges);
}

// The pointer and the keys on the pages and over the guess panel's answer forms.
TEST_F (PartialPaint, InputEqualsTheWholeFrame)
{
    const auto& states = viewStates();
    const auto changes = inputChanges();
    for (const auto& state : states)
        if (state.first.startsWith ("page") || state.first.startsWith ("gallery") || state.first.startsWith ("slider")
            || state.first.startsWith ("dropdown") || state.first.startsWith ("keyboard"))
            for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f })
                expectSameFrames (state.first, state.second, scale, changes, changes.size());
}

// Tab walks the focus over every focusable name, each step a frame. A step
// repaints the ring it leaves and the ring it draws: regions that cut through
// the controls around the ring, among them the faded ones of a switched-off
// module (Osc B and Osc C by default) and of an unused matrix row, whose
// transparency layers start at a corner of their own.
TEST_F (PartialPaint, ATabWalkEqualsTheWholeFrame)
{
    const auto& states = viewStates();
    for (const float scale : { 0.75f, 1.25f, 1.5f })
        for (std::size_t i : { 0u, 2u })
        {
            resetView();
            expectSameFrame (states[i].first + ", a Tab walk", states[i].second, tabWalk, scale);
        }
}

// What the focus or the pointer repaints takes in each transparency layer
// whole or leaves it alone: the focus and the pointer on every name of the
// pages with faded controls (Osc B and Osc C switched off, unused matrix rows).
TEST_F (PartialPaint, NoInputRepaintCutsThroughATransparencyLayer)
{
    const auto expectNoLayerCut = [this] (const juce::String& what) {
        view->tick();
        const auto& repainted = view->damagedRegions();
        for (const auto& layer : view->layerAreas)
            EXPECT_TRUE (repainted.containsRectangle (layer) || ! repainted.intersectsRectangle (layer))
                << what << " cuts the layer " << layer.toString() << "; repainted " << describe (repainted);
    };
    for (const int shownPage : { 0, 2 })
    {
        view->page = shownPage;
        paintWhole (1.0f);
        ASSERT_FALSE (view->layerAreas.empty());
        nowMs += 1000.0; // past the animations the opening started
        view->tick();
        const auto hits = view->hitAreas;
        for (const auto& [area, name] : hits)
        {
            view->mouseMove (mouseAt (area.getCentre()));
            expectNoLayerCut ("the pointer on " + name);
        }
        view->mouseExit (mouseAt ({ -10.0f, -10.0f }));
        for (std::size_t step = 0; step < hits.size(); ++step)
        {
            view->keyPressed (juce::KeyPress (juce::KeyPress::tabKey));
            expectNoLayerCut ("the focus on " + view->focusName);
        }
    }
}

TEST_F (PartialPaint, ParametersDrawnElsewhereDamageNothing)
{
    view->historyEnterMs = -1.0;
    view->bandChangeMs = -1.0;
    tick();
    paintWhole (1.0f);
    nowMs += 1000.0;
    view->tick();
    view->page = 0;
    setNormalised ("fxReverb_mix", 0.9f);
    EXPECT_TRUE (view->tick());
    EXPECT_TRUE (view->damagedRegions().isEmpty()) << "the reverb's knob is on another page";

    setNormalised ("oscA_pos", 0.1f);
    view->tick();
    const auto bounds = view->damagedRegions().getBounds();
    EXPECT_FALSE (bounds.isEmpty());
    EXPECT_LT (bounds.getWidth() * bounds.getHeight(), 1100 * 700 / 4) << "a knob and its display, not the frame";
}

} // namespace
} // namespace quorvane::testing
