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
// the last frame with those regions painted over it, must equal the frame
// painted whole, and leave the same hit areas behind.
class PartialPaint : public ViewFixture
{
protected:
    using Step = std::function<void (PartialPaint&)>;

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

    // The view's tick, keeping the regions it reports until the next frame, as the window does.
    void tick()
    {
        view->tick();
        damage.add (view->damage);
    }

    // As the window does it: the reported regions in window pixels, the clip
    // set to them, the view painted through its scale.
    juce::Image paintDamage (const juce::Image& previous, const juce::RectangleList<int>& pixels, float scale)
    {
        auto image = previous.createCopy();
        if (pixels.isEmpty())
            return image;
        juce::Graphics g (image);
        g.reduceClipRegion (pixels);
        g.addTransform (juce::AffineTransform::scale (scale));
        view->paint (g);
        return image;
    }

    // The largest difference of a colour channel, and where it is. Where the
    // clip cuts an antialiased edge the rasteriser rounds its coverage a little
    // differently, so the outermost pixels of a repainted region may differ by
    // up to `edgeSteps`; that difference is reported only when it is larger.
    static std::pair<int, juce::Point<int>> largestDifference (const juce::Image& a, const juce::Image& b,
                                                               const juce::RectangleList<int>& repainted)
    {
        constexpr int edgeSteps = 4;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        const auto atRegionEdge = [&repainted] (int x, int y) {
            return ! (repainted.containsPoint ({ x - 1, y }) && repainted.containsPoint ({ x + 1, y })
                      && repainted.containsPoint ({ x, y - 1 }) && repainted.containsPoint ({ x, y + 1 }));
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
                if (d > 1 && d <= edgeSteps && repainted.containsPoint ({ x, y }) && atRegionEdge (x, y))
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
        state (*this);
        tick();
        const auto before = paintWhole (scale);

        damage.clear();
        change (*this);
        tick();
        juce::RectangleList<int> pixels;
        for (const auto& region : damage)
            pixels.add (region.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
        const auto partial = paintDamage (before, pixels, scale);
        const auto partialHits = view->hitAreas;
        const auto whole = paintWhole (scale);

        // One colour step: blending rounds a little differently through a clip.
        const auto [difference, where] = largestDifference (partial, whole, pixels);
        EXPECT_LE (difference, 1) << "at window pixel " << where.x << ", " << where.y << "; repainted " << describe (damage);
        EXPECT_TRUE (partialHits == view->hitAreas) << "hit areas differ";
    }

    // Runs the state with the first `changes` of the timer's changes, each on a fresh view.
    void expectSameFrames (const juce::String& what, const Step& state, float scale, std::size_t changes)
    {
        const auto all = timerChanges();
        for (std::size_t i = 0; i < std::min (changes, all.size()); ++i)
        {
            resetView();
            expectSameFrame (what + ", " + all[i].first, state, all[i].second, scale);
        }
    }

    void resetView()
    {
        view.reset();
        processor = std::make_unique<QuorvaneProcessor>();
        processor->controller->clockMs = [this] { return nowMs; };
        view = std::make_unique<ui::QuorvaneView> (*processor);
        view->historyEnterMs = -1.0;
        view->bandChangeMs = -1.0;
    }

    juce::RectangleList<int> damage; // canvas units, since the last whole frame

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
            { "busy dots",
              [] (PartialPaint& t) {
                  auto& controller = *t.processor->controller;
                  controller.busy = true;
                  controller.busySinceMs = t.nowMs;
                  t.tick();
                  t.nowMs += 300.0;
              } },
            { "band wipe and a new history cell",
              [] (PartialPaint& t) {
                  auto& controller = *t.processor->controller;
                  controller.engine.lastConfidence = 0.8f;
                  guess::HistoryEntry entry;
                  entry.patch = controller.currentParameters();
                  controller.engine.addEntry (entry);
                  controller.onChange();
                  t.tick();
                  t.nowMs += 200.0;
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

// The pages, and every change on the first page.
TEST_F (PartialPaint, EqualsTheWholeFrameAtScaleTwo)
{
    const auto& states = viewStates();
    for (std::size_t i = 0; i < 4; ++i)
        expectSameFrames (states[i].first, states[i].second, 2.0f, i == 0 ? timerChanges().size() : pageChanges);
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
    EXPECT_TRUE (view->damage.isEmpty()) << "the reverb's knob is on another page";

    setNormalised ("oscA_pos", 0.1f);
    view->tick();
    const auto bounds = view->damage.getBounds();
    EXPECT_FALSE (bounds.isEmpty());
    EXPECT_LT (bounds.getWidth() * bounds.getHeight(), 1100 * 700 / 4) << "a knob and its display, not the frame";
}

} // namespace
} // namespace quorvane::testing
