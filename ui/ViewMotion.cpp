#include "ui/QuorvaneView.h"

#include "ui/ViewTables.h"

#include <algorithm>

namespace quorvane::ui
{

namespace
{

// How long after its end an animation still repaints every tick, so that its
// final frame is drawn.
constexpr double finalFrameMarginMs = 100.0;

// Whether an animation of that duration token, started then, still repaints.
bool animating (double startMs, const char* durationToken, double nowMs)
{
    return startMs >= 0.0 && nowMs - startMs < Theme::get().duration (durationToken) + finalFrameMarginMs;
}

} // namespace

const std::array<QuorvaneView::Motion, 6>& QuorvaneView::motions()
{
    static const std::array<Motion, 6> table { {
        { "the band wipe across the guess panel",
          [] (const QuorvaneView& v, double now) { return animating (v.bandChangeMs, "temperatureChange", now); },
          [] (const QuorvaneView&) { return tables::guessPanelArea; } },
        { "a new history cell growing",
          [] (const QuorvaneView& v, double now) { return animating (v.historyEnterMs, "enter", now); },
          [] (const QuorvaneView&) { return historyStripArea(); } },
        { "the sticker's busy dots",
          [] (const QuorvaneView& v, double) { return v.controller.busy; },
          [] (const QuorvaneView&) { return guessStickerArea(); } },
        { "the playhead over the heard tile, or the bars over the slider's thumb",
          [] (const QuorvaneView& v, double) {
              return v.previewPlaying && (v.controller.gallery.has_value() || v.sliding);
          },
          [] (const QuorvaneView& v) { return v.answerPlayingArea(); } },
        { "the output meters",
          [] (const QuorvaneView& v, double) { return v.metersMoved; },
          [] (const QuorvaneView&) { return meterArea(); } },
        // It draws over anything, so its appearance repaints the whole view. The
        // tick runs on from the pointer's rest until its first frame is drawn.
        { "the tooltip's delay",
          [] (const QuorvaneView& v, double now) {
              return v.tooltipName.isNotEmpty() && ! v.tooltipShown (now - finalFrameMarginMs);
          },
          [] (const QuorvaneView&) { return juce::Rectangle<float>(); } },
    } };
    return table;
}

bool QuorvaneView::anythingMoving (double nowMs) const
{
    return std::any_of (motions().begin(), motions().end(),
                        [this, nowMs] (const Motion& motion) { return motion.moving (*this, nowMs); });
}

void QuorvaneView::damageMotions (double nowMs)
{
    for (const auto& motion : motions())
        if (motion.moving (*this, nowMs))
            if (const auto area = motion.area (*this); ! area.isEmpty())
                damageArea (area);
}

} // namespace quorvane::ui
