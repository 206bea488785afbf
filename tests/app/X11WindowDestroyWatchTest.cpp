// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

// For Xlib's event type and JUCE's table of Xlib entry points.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11WindowDestroyWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace quorvane
{
namespace
{
    // What the scripted display holds: the events still to read, and the windows the program
    // destroyed through the table.
    std::deque<XEvent> queued;
    std::vector<::Window> destroyedByProgram;

    int readQueued (::Display*, XEvent* event)
    {
        *event = queued.front();
        queued.pop_front();
        return 0;
    }

    void recordDestroyed (::Display*, ::Window window) { destroyedByProgram.push_back (window); }

    XEvent destroyNotify (::Window window)
    {
        XEvent event {};
        event.type = DestroyNotify;
        event.xdestroywindow.event = window;
        event.xdestroywindow.window = window;
        return event;
    }

    XEvent buttonPress (::Window window)
    {
        XEvent event {};
        event.type = ButtonPress;
        event.xbutton.window = window;
        return event;
    }

    /** JUCE's table of Xlib entry points with a scripted display behind it, put back as it was after. */
    struct ScriptedTable : ::testing::Test
    {
        ScriptedTable()
        {
            queued.clear();
            destroyedByProgram.clear();
            symbols.xNextEvent = readQueued;
            symbols.xDestroyWindow = recordDestroyed;
        }

        ~ScriptedTable() override { juce::X11Symbols::deleteInstance(); }

        XEvent readEvent()
        {
            XEvent event {};
            symbols.xNextEvent (nullptr, &event);
            return event;
        }

        /** A watch's `destroyed` that writes down what it is told, and claims the windows given. */
        X11WindowDestroyWatch::Destroyed claiming (std::vector<juce::pointer_sized_uint>& told, std::vector<::Window> programs)
        {
            return [&told, programs] (juce::pointer_sized_uint window) {
                told.push_back (window);
                return std::find (programs.begin(), programs.end(), static_cast<::Window> (window)) != programs.end();
            };
        }

        juce::X11Symbols& symbols = *juce::X11Symbols::getInstance();
    };

    TEST_F (ScriptedTable, eachDestroyedWindowIsToldOnceAndEveryEventPassesUnchanged)
    {
        std::vector<juce::pointer_sized_uint> told;
        X11WindowDestroyWatch watch (symbols, claiming (told, { 0x400002 }));
        ASSERT_TRUE (watch.isWatching());
        queued = { buttonPress (0x400001), destroyNotify (0x400002), buttonPress (0x400001), destroyNotify (0x500007) };

        EXPECT_EQ (readEvent().type, ButtonPress);
        EXPECT_TRUE (told.empty());
        const auto destroyedEvent = readEvent();
        EXPECT_EQ (destroyedEvent.type, DestroyNotify);
        EXPECT_EQ (destroyedEvent.xdestroywindow.window, 0x400002u);
        // Told before the event is handed back, and so before the click behind it is read.
        EXPECT_EQ (told, (std::vector<juce::pointer_sized_uint> { 0x400002 }));
        EXPECT_EQ (readEvent().type, ButtonPress);
        readEvent();
        EXPECT_EQ (told, (std::vector<juce::pointer_sized_uint> { 0x400002, 0x500007 }));
    }

    TEST_F (ScriptedTable, theProgramsLaterDestructionOfAWindowAlreadyGoneIsNotSent)
    {
        std::vector<juce::pointer_sized_uint> told;
        X11WindowDestroyWatch watch (symbols, claiming (told, { 0x400002 }));
        queued = { destroyNotify (0x400002), destroyNotify (0x500007) };
        readEvent();
        readEvent();

        // 0x400002 was the program's and is gone; 0x500007 was none of its own; 0x400003 was never destroyed.
        symbols.xDestroyWindow (nullptr, 0x400002);
        symbols.xDestroyWindow (nullptr, 0x500007);
        symbols.xDestroyWindow (nullptr, 0x400003);
        // The number given to a new window of the program later is that window's, and goes as usual.
        symbols.xDestroyWindow (nullptr, 0x400002);

        EXPECT_EQ (destroyedByProgram, (std::vector<::Window> { 0x500007, 0x400003, 0x400002 }));
    }

    TEST_F (ScriptedTable, aSecondWatchIsRefusedAndTheFirstGoesOn)
    {
        std::vector<juce::pointer_sized_uint> toldFirst, toldSecond;
        {
            X11WindowDestroyWatch first (symbols, claiming (toldFirst, { 0x400002 }));
            {
                X11WindowDestroyWatch second (symbols, claiming (toldSecond, { 0x400002 }));
                EXPECT_FALSE (second.isWatching());
                queued = { destroyNotify (0x400002) };
                // A watch that handed the table's entry on to itself would never come back from this.
                readEvent();
            }
            queued = { destroyNotify (0x400003) };
            readEvent();
            symbols.xDestroyWindow (nullptr, 0x400002);
            EXPECT_TRUE (destroyedByProgram.empty()) << "the refused watch took the first one's entries away";
        }
        EXPECT_EQ (toldFirst, (std::vector<juce::pointer_sized_uint> { 0x400002, 0x400003 }));
        EXPECT_TRUE (toldSecond.empty());

        // Both gone, the table is as it was, and a new watch may take their place.
        EXPECT_EQ (symbols.xNextEvent, &readQueued);
        EXPECT_EQ (symbols.xDestroyWindow, &recordDestroyed);
        std::vector<juce::pointer_sized_uint> toldThird;
        X11WindowDestroyWatch third (symbols, claiming (toldThird, {}));
        EXPECT_TRUE (third.isWatching());
        queued = { destroyNotify (0x400004) };
        readEvent();
        EXPECT_EQ (toldThird, (std::vector<juce::pointer_sized_uint> { 0x400004 }));
    }

} // namespace
} // namespace quorvane
