// The application class of the standalone program: JUCE's standalone shell (its window, plug-in
// holder and options menu) with changes of its own. JUCE's own application class lets JUCE read the
// settings file, outside text, with no bound, hands its saved state to the unchecked memory-block
// reader, and writes the file back through a writer that renames a cut file over a good one; this
// one keeps the settings in a set of its own, which it reads and writes itself (SettingsFile.h),
// keeping aside a file or a saved state it cannot read. Its options menu reads and writes state
// files the same careful way (StateFile.h). It keeps reading X events while the message thread is
// busy (X11EventQueueWatch.h), so that a window manager's close request is not left waiting, and
// its window hides at once as the program leaves (QuorvaneWindow below). Every request to quit,
// the window's close and the system's signals alike, saves the session once before the program
// leaves, and a save that fails is asked about in the window until answered (SessionQuit.h,
// QuitSignals.h, FailedSaveQuestion.h). The session also outlives its display: when the connection
// to the X server breaks, or another program destroys the window, it is saved before the program
// ends (DisplayEnd.h, X11ConnectionLoss.h, X11WindowDestroyWatch.h); any other window of it that
// another program destroys is ended as if cancelled (DestroyedWindows.h). Without a display to open,
// the program says so and ends (X11DisplayOpened.h). Its windows take part in the window manager's
// protocol whatever ran first, so that a window manager's close is always a request
// (ui/WindowManagerProtocol.h).

#include "app/DestroyedWindows.h"
#include "app/DisplayEnd.h"
#include "app/FailedSaveQuestion.h"
#include "app/QuitSignals.h"
#include "app/SessionQuit.h"
#include "app/StateFileChooser.h"
#include "app/X11ConnectionLoss.h"
#include "app/X11DisplayOpened.h"
#include "app/X11EventQueueWatch.h"
#include "app/X11WindowDestroyWatch.h"
#include "plugin/QuorvaneProcessor.h"
#include "plugin/files/SettingsFile.h"
#include "plugin/files/StateFile.h"
#include "ui/WindowManagerProtocol.h"

// The shell's window header expects what JUCE's own application source includes before it.
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>
#include <cstdio>

namespace quorvane
{

/** JUCE's standalone window, whose close is a request to quit that the application answers
    (`onCloseRequest`): the session is saved first, and the window stays while a failed save is
    asked about. */
class QuorvaneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    std::function<void()> onCloseRequest;

    void closeButtonPressed() override
    {
        if (onCloseRequest != nullptr)
            onCloseRequest();
    }

private:
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState,
    };

    /** The shell's options menu, item for item, whose state files are read and written by the
        program's own code instead of JUCE's (which reads any file whole and writes through a
        writer that ignores a short write). */
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (saveState, TRANS ("Save current state..."));
        menu.addItem (loadState, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (resetState, TRANS ("Reset to default state"));
        menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (chosen, this));
    }

    static void chosen (int item, QuorvaneWindow* window)
    {
        if (window == nullptr)
            return;
        switch (item)
        {
            case audioSettings: window->pluginHolder->showAudioSettingsDialog(); break;
            case saveState: window->askUserToSaveState(); break;
            case loadState: window->askUserToLoadState(); break;
            case resetState: window->resetToDefaultState(); break;
            default: break;
        }
    }

    void askUserToSaveState()
    {
        chooseStateFile (TRANS ("Save current state"),
                         juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                         [] (juce::StandalonePluginHolder& holder, const juce::File& file) {
                             juce::MemoryBlock blob;
                             holder.processor->getStateInformation (blob);
                             if (writeStateFile (file, blob).failed())
                                 juce::AlertWindow::showMessageBoxAsync (juce::AlertWindow::WarningIcon, TRANS ("Error whilst saving"),
                                                                         TRANS ("Couldn't write to the specified file!"));
                         });
    }

    void askUserToLoadState()
    {
        chooseStateFile (TRANS ("Load a saved state"), juce::FileBrowserComponent::openMode,
                         [] (juce::StandalonePluginHolder& holder, const juce::File& file) {
                             const auto blob = readStateFile (file);
                             auto* processor = dynamic_cast<QuorvaneProcessor*> (holder.processor.get());
                             if (! blob || processor == nullptr
                                 || ! processor->restoreState (blob->getData(), static_cast<int> (blob->getSize())))
                                 juce::AlertWindow::showMessageBoxAsync (juce::AlertWindow::WarningIcon, TRANS ("Error whilst loading"),
                                                                         TRANS ("Couldn't read from the specified file!"));
                         });
    }

    /** Asks for a state file as the shell does (in a chooser that keeps a name typed while it is
        still reading its folder), remembers it as the last one, and hands it on. */
    template <typename UseFile>
    void chooseStateFile (const juce::String& title, int modeFlags, UseFile useFile)
    {
        auto& holder = *pluginHolder;
        stateFileChooser = std::make_unique<StateFileChooser> (title, modeFlags | juce::FileBrowserComponent::canSelectFiles,
                                                               holder.getLastFile());
        stateFileChooser->launch ([&holder, useFile] (const juce::File& file) {
            if (file == juce::File {})
                return;
            if (holder.settings != nullptr)
                holder.settings->setValue ("lastStateFile", file.getFullPathName());
            useFile (holder, file);
        });
    }

    std::unique_ptr<StateFileChooser> stateFileChooser;
};

class QuorvaneApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Before anything else, the settings file among it: it stays as it is.
        if (const auto noDisplay = missingDisplayReason(); noDisplay.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", noDisplay.toRawUTF8());
            setApplicationReturnValue (noDisplayStatus);
            quit();
            return;
        }

        // A write past the file-size limit then fails with an error that the writer handles, instead
        // of ending the program.
        std::signal (SIGXFSZ, SIG_IGN);

        // Only for the path, where JUCE's own shell kept the file: nothing of JUCE's reads or writes it.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        auto opened = openSettingsFile (options.getDefaultFile());
        for (const auto& line : opened.logLines)
            juce::Logger::writeToLog (line);
        settings = std::move (opened.settings);

        nameWindowManagerProtocol();
        connectionLoss = std::make_unique<X11ConnectionLoss> (displayEnd);
        mainWindow = std::make_unique<QuorvaneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false);
        mainWindow->onCloseRequest = [this] { requestQuit (SessionQuit::Asker::person); };
        mainWindow->setVisible (true);
        destroyedWindows = std::make_unique<DestroyedWindows> (*mainWindow, [this] { displayEnd.windowDestroyed(); });
        windowDestroyWatch = std::make_unique<X11WindowDestroyWatch> (
            [this] (juce::pointer_sized_uint window) { return destroyedWindows->windowDestroyed (window); });
        if (opened.notSaved.isNotEmpty())
            saySettingsNotSaved (opened.notSaved);
        eventQueueWatch = std::make_unique<X11EventQueueWatch>();
        quitSignals = std::make_unique<QuitSignals> ([this] { requestQuit (SessionQuit::Asker::system); });
    }

    void shutdown() override
    {
        windowDestroyWatch = nullptr;
        destroyedWindows = nullptr;
        quitSignals = nullptr;
        eventQueueWatch = nullptr;
        failedSaveQuestion.withdraw();
        // A quit that came some other way than through sessionQuit keeps the session all the same.
        if (! sessionQuit.isLeaving() && mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
        mainWindow = nullptr;
        if (settings != nullptr && ! leftWithoutSaving)
            if (settings->saveIfNeeded().failed())
                setApplicationReturnValue (SessionQuit::unsavedStatus);
        settings = nullptr;
    }

    void systemRequestedQuit() override { requestQuit (SessionQuit::Asker::system); }

private:
    /** Closes the dialogs that are open (a file chooser, the audio settings) before the session is
        saved, as their answers would come too late; the question about a failed save is the quit's
        own and stays. */
    void requestQuit (SessionQuit::Asker asker)
    {
        if (! sessionQuit.isAsking() && ! sessionQuit.isLeaving()
            && juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [asker] {
                if (auto* app = dynamic_cast<QuorvaneApplication*> (juce::JUCEApplicationBase::getInstance()))
                    app->requestQuit (asker);
            });
            return;
        }
        sessionQuit.request (asker);
    }

    juce::Result saveSession()
    {
        if (settings == nullptr)
            return juce::Result::ok();
        // Without the window (not made yet, or torn down as the program leaves), the settings
        // already hold the session.
        if (mainWindow != nullptr)
        {
            auto& holder = *mainWindow->pluginHolder;
            holder.savePluginState();
            holder.saveAudioDeviceState();
            settings->setValue ("windowX", mainWindow->getX());
            settings->setValue ("windowY", mainWindow->getY());
        }
        return settings->saveIfNeeded();
    }

    /** Says over the window, once at start, that the settings cannot be saved, `why` and where. */
    void saySettingsNotSaved (const juce::String& why)
    {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, TRANS ("This session can't be saved"),
            asSentence (why) + "\n\n"
                + TRANS ("The file is left as it is. Nothing of this session is saved until it can be renamed aside; "
                         "quitting asks what to do."),
            {}, mainWindow.get());
    }

    static juce::String asSentence (const juce::String& text)
    {
        return text.substring (0, 1).toUpperCase() + text.substring (1) + ".";
    }

    /** What the question about a failed save says, `reason` first. */
    static juce::String failedSaveMessage (const juce::String& reason)
    {
        return asSentence (reason) + "\n\n" + TRANS ("Quit without saving, and this session's sound and search are lost.");
    }

    void leave (int status)
    {
        setApplicationReturnValue (status);
        leftWithoutSaving = status != SessionQuit::savedStatus;
        // A hidden window no longer repaints, so on a slow or loaded machine the quit, queued behind
        // whatever is in the message queue, comes at once instead of behind one slow repaint after
        // another, and the person sees the window go without waiting for it.
        if (mainWindow != nullptr)
            mainWindow->setVisible (false);
        quit();
    }

    // Not one of SessionQuit's: those say what became of a session, and without a display there was none.
    static constexpr int noDisplayStatus = 1;

    // Declared before the window, so that it outlives it: the window writes its position into it as it closes.
    std::unique_ptr<SavedSettings> settings;
    std::unique_ptr<QuorvaneWindow> mainWindow;
    FailedSaveQuestion failedSaveQuestion {
        [this] (const juce::String& reason) { return FailedSaveQuestion::makeAlert (failedSaveMessage (reason), mainWindow.get()); },
        [this] (int result) { sessionQuit.questionEnded (result); }
    };
    std::unique_ptr<X11EventQueueWatch> eventQueueWatch;
    std::unique_ptr<QuitSignals> quitSignals;
    bool leftWithoutSaving = false;
    SessionQuit sessionQuit { { [this] { return saveSession(); },
                                [this] (const juce::String& reason) { failedSaveQuestion.ask (reason); },
                                [this] { failedSaveQuestion.withdraw(); },
                                [this] (int status) { leave (status); } } };
    DisplayEnd displayEnd { { [this] { return sessionQuit.isLeaving(); },
                              [this] { return getApplicationReturnValue(); },
                              [this] { return saveSession(); },
                              DisplayEnd::endAtOnce } };
    // Declared last, so that they go first, while everything the display's end uses is still there.
    std::unique_ptr<X11ConnectionLoss> connectionLoss;
    std::unique_ptr<DestroyedWindows> destroyedWindows;
    std::unique_ptr<X11WindowDestroyWatch> windowDestroyWatch;
};

} // namespace quorvane

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new quorvane::QuorvaneApplication();
}
