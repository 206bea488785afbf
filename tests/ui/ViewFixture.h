#pragma once

#include "params/Catalogue.h"
#include "plugin/QuorvaneProcessor.h"
#include "ui/QuorvaneView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

namespace quorvane::testing
{

// A processor and its view on a clock the test sets, painted into an image of
// the design canvas.
class ViewFixture : public ::testing::Test
{
protected:
    ViewFixture()
    {
        processor->controller->clockMs = [this] { return nowMs; };
        view = std::make_unique<ui::QuorvaneView> (*processor);
    }

    ~ViewFixture() override
    {
        view.reset();
        processor.reset();
    }

    static int indexOf (std::string_view id)
    {
        const int index = params::indexOf (id);
        EXPECT_GE (index, 0) << id;
        return index;
    }

    juce::RangedAudioParameter& host (std::string_view id) const
    {
        return *view->hostParams[static_cast<std::size_t> (indexOf (id))];
    }

    void setPlain (std::string_view id, float plain)
    {
        auto& parameter = host (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
    }

    void setNormalised (std::string_view id, float normalised) { host (id).setValueNotifyingHost (normalised); }

    // One frame at scale 1; the view's hit areas then describe it.
    juce::Image paintFrame()
    {
        juce::Image image (juce::Image::ARGB, 1100, 700, true);
        juce::Graphics g (image);
        view->paint (g);
        return image;
    }

    // A mouse event at p on the view, canvas units.
    juce::MouseEvent mouseAt (juce::Point<float> p, juce::ModifierKeys mods = {}) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, view.get(), view.get(), now, p, now, 1, false);
    }

    // The last hit area of that name, or an empty rectangle.
    juce::Rectangle<float> hitArea (const juce::String& name) const
    {
        for (auto it = view->hitAreas.rbegin(); it != view->hitAreas.rend(); ++it)
            if (it->second == name)
                return it->first;
        return {};
    }

    // Runs the message loop until done() holds. It waits for the condition,
    // not for a time; the limit only ends a test that would hang.
    static bool runMessagesUntil (const std::function<bool()>& done, double limitMs = 300000.0)
    {
        const double deadline = juce::Time::getMillisecondCounterHiRes() + limitMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    // Handles every message posted so far, and those they post in turn, up to
    // `depth` deep: the queue is first in, first out, so a marker posted
    // after them runs after them.
    static void runPostedMessages (int depth = 4)
    {
        struct Markers
        {
            int handled = 0;
            int depth = 0;
            void post (std::shared_ptr<Markers> self)
            {
                juce::MessageManager::callAsync ([self] {
                    if (++self->handled < self->depth)
                        self->post (self);
                });
            }
        };
        auto markers = std::make_shared<Markers>();
        markers->depth = depth;
        markers->post (markers);
        EXPECT_TRUE (runMessagesUntil ([markers] { return markers->handled >= markers->depth; }))
            << "posted messages were not handled";
    }

    int countHits (const juce::String& name) const
    {
        int count = 0;
        for (const auto& area : view->hitAreas)
            count += area.second == name ? 1 : 0;
        return count;
    }

    // A processor as the shell leaves it with an audio device open: prepared,
    // so that a preview plays and the view shows no notice of missing audio.
    static std::unique_ptr<QuorvaneProcessor> preparedProcessor()
    {
        auto prepared = std::make_unique<QuorvaneProcessor>();
        prepared->prepareToPlay (48000.0, 512);
        return prepared;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    double nowMs = 100000.0;
    std::unique_ptr<QuorvaneProcessor> processor = preparedProcessor();
    std::unique_ptr<ui::QuorvaneView> view;
};

// Colour distance in the largest channel difference, 0..255.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

} // namespace quorvane::testing
