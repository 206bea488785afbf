#pragma once

#include "ViewFixture.h"

namespace quorvane::testing
{

// The view with answer forms on offer as a returning proposal would show them.
class InteractionFixture : public ViewFixture
{
protected:
    GuessController& controller() { return *processor->controller; }

    float plain (std::string_view id) { return host (id).convertFrom0to1 (host (id).getValue()); }

    // Four tiles, each the current sound.
    void showGallery()
    {
        GuessController::ActiveGallery gallery;
        for (int i = 0; i < 4; ++i)
        {
            guess::Guess tile;
            tile.patch = controller().currentParameters();
            gallery.tiles.push_back (tile);
            gallery.loudness.push_back (0.1f);
        }
        controller().gallery = gallery;
    }

    // A line from the current sound to itself.
    void showLine()
    {
        GuessController::ActiveLine line;
        line.line.anchor = controller().engine.current;
        line.line.farEnd.patch = controller().currentParameters();
        controller().line = line;
    }
};

} // namespace quorvane::testing
