// The X headers are needed here only, for JUCE's display; they define names (None, Time, Status)
// that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11DisplayOpened.h"

#include "app/WindowVisuals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#if JUCE_USE_XRENDER
 #error "With XRender, JUCE also makes windows with 32-bit visuals that carry alpha, which juceFindsWindowVisual does not look for"
#endif

namespace quorvane
{

namespace
{
    enum class DisplayAnswer
    {
        drawable,
        unopened,
        noWindowVisual,
    };

    std::vector<ScreenVisual> defaultScreenVisuals (::Display* display)
    {
        auto* x = juce::X11Symbols::getInstance();
        XVisualInfo wanted {};
        wanted.screen = x->xDefaultScreen (display);
        int count = 0;
        std::vector<ScreenVisual> visuals;
        if (auto* infos = x->xGetVisualInfo (display, VisualScreenMask, &wanted, &count))
        {
            for (int i = 0; i < count; ++i)
                visuals.push_back ({ infos[i].depth, infos[i].c_class == TrueColor, infos[i].red_mask, infos[i].green_mask,
                                     infos[i].blue_mask, infos[i].bits_per_rgb });
            x->xFree (infos);
        }
        return visuals;
    }

   #if JUCE_USE_XSHM
    // Xlib's error handler is a plain function, so what it traps lives outside it; only the message
    // thread sets it, before JUCE's window system exists.
    int trappedError = Success;

    int trapError (::Display*, XErrorEvent* error)
    {
        trappedError = error->error_code;
        return 0;
    }

    /** JUCE's own test (`XSHMHelpers::isShmAvailable`), with its image and its permissions, so that
        both answer alike: a small image in shared memory that the server attaches without an error.
        A server on another machine, or in another container, cannot. */
    bool sharedImagesWork (::Display* display)
    {
        auto* x = juce::X11Symbols::getInstance();
        // Asked of the server first: Xlib's shared-memory calls print a line of their own to a
        // display without the extension.
        int opcode = 0, eventBase = 0, errorBase = 0;
        if (! x->xQueryExtension (display, "MIT-SHM", &opcode, &eventBase, &errorBase))
            return false;
        int major = 0, minor = 0;
        Bool pixmaps = False;
        if (! x->xShmQueryVersion (display, &major, &minor, &pixmaps))
            return false;

        XShmSegmentInfo segment {};
        auto* image = x->xShmCreateImage (display, x->xDefaultVisual (display, x->xDefaultScreen (display)), 24, ZPixmap,
                                          nullptr, &segment, 50, 50);
        if (image == nullptr)
            return false;

        bool attached = false;
        segment.shmid = shmget (IPC_PRIVATE, static_cast<size_t> (image->bytes_per_line * image->height), IPC_CREAT | 0777);
        if (segment.shmid >= 0)
        {
            segment.shmaddr = static_cast<char*> (shmat (segment.shmid, nullptr, 0));
            if (segment.shmaddr != reinterpret_cast<char*> (-1))
            {
                segment.readOnly = False;
                image->data = segment.shmaddr;
                trappedError = Success;
                auto* previousHandler = x->xSetErrorHandler (trapError);
                x->xSync (display, False);
                if (x->xShmAttach (display, &segment) != 0)
                {
                    x->xSync (display, False);
                    x->xShmDetach (display, &segment);
                    attached = true;
                }
                // Every answer is in before the handler goes: a refusal must not reach Xlib's own,
                // which ends the program.
                x->xSync (display, False);
                x->xSetErrorHandler (previousHandler);
                attached = attached && trappedError == Success;
                shmdt (segment.shmaddr);
            }
            shmctl (segment.shmid, IPC_RMID, nullptr);
        }
        x->xDestroyImage (image);
        return attached;
    }
   #else
    bool sharedImagesWork (::Display*) { return false; }
   #endif

    /** Opens the display `name` as JUCE will, and asks whether JUCE would find a visual there. JUCE
        itself finds none only after it has opened the display for good, and then runs on without a
        window; this asks first, on a connection of its own that it closes again. */
    DisplayAnswer tryDisplay (const char* name)
    {
        // Left as found: JUCE's window system loads and deletes Xlib's entry points itself.
        const bool entryPointsWereLoaded = juce::X11Symbols::getInstanceWithoutCreating() != nullptr;
        const juce::ScopeGuard leaveAsFound { [entryPointsWereLoaded] {
            if (! entryPointsWereLoaded)
                juce::X11Symbols::deleteInstance();
        } };

        auto* x = juce::X11Symbols::getInstance();
        // Xlib wants its thread support on before any other call; JUCE's window system, which
        // switches it on, comes after this.
        if (! x->loadAllSymbols() || ! x->xInitThreads())
            return DisplayAnswer::unopened;

        ::Display* display = nullptr;
        // Twice, as JUCE does: some systems refuse a first attempt.
        for (int attempt = 0; attempt < 2 && display == nullptr; ++attempt)
            display = x->xOpenDisplay (name);
        if (display == nullptr)
            return DisplayAnswer::unopened;

        const bool drawable = juceFindsWindowVisual (defaultScreenVisuals (display), [display] { return sharedImagesWork (display); });
        x->xCloseDisplay (display);
        return drawable ? DisplayAnswer::drawable : DisplayAnswer::noWindowVisual;
    }

    DisplayAnswer answerOfJucesWindowSystem()
    {
        auto* system = juce::XWindowSystem::getInstance();
        if (system->isX11Available())
            return DisplayAnswer::drawable;
        return system->getDisplay() == nullptr ? DisplayAnswer::unopened : DisplayAnswer::noWindowVisual;
    }

    constexpr const char* needed = "Quorvane needs an X display to show its window";

    juce::String reason (const char* name, DisplayAnswer answer)
    {
        const auto quotedName = "\"" + juce::String::fromUTF8 (name) + "\"";
        switch (answer)
        {
            case DisplayAnswer::unopened: return juce::String (needed) + ", and could not open the display " + quotedName;
            case DisplayAnswer::noWindowVisual:
                return juce::String (needed) + ", and the display " + quotedName
                     + " has no 16-, 24- or 32-bit colour visual to draw it with";
            case DisplayAnswer::drawable: break;
        }
        return {};
    }
}

juce::String missingDisplayReason()
{
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return juce::String (needed) + ", and DISPLAY is not set";
    if (const auto answer = tryDisplay (name); answer != DisplayAnswer::drawable)
        return reason (name, answer);
    // JUCE opens a connection of its own now. Should it still find the display unusable (its server
    // gone in between), the program ends here all the same instead of running on without a window.
    return reason (name, answerOfJucesWindowSystem());
}

} // namespace quorvane
