// The application class of the standalone program: JUCE's standalone shell (its window, plug-in
// holder, settings file and options menu) with three changes. JUCE's own application class lets
// JUCE read the settings file, outside text, with no bound, and hands its saved state to the
// unchecked memory-block reader; this one opens the settings file itself (SettingsFile.h), keeping
// aside a file or a saved state it cannot read. It keeps reading X events while
// the message thread is busy (X11EventQueueWatch.h), so that a window manager's close request is not
// left waiting, and its window hides at once when asked to close (QuorvaneWindow below).

#include "app/X11EventQueueWatch.h"
#include "plugin/SettingsFile.h"

// The shell's window header expects what JUCE's own application source includes before it.
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace quorvane
{

/** JUCE's standalone window, which hides itself as soon as it is asked to close. The application
    quits through its message queue, behind whatever is queued there; a hidden window no longer
    repaints, so on a slow or loaded machine the queue drains at once instead of behind one slow
    repaint after another, and the person sees the window go without waiting for it. */
class QuorvaneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void closeButtonPressed() override
    {
        setVisible (false);
        juce::StandaloneFilterWindow::closeButtonPressed();
    }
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
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        auto opened = openSettingsFile (options.getDefaultFile(), options);
        for (const auto& line : opened.logLines)
            juce::Logger::writeToLog (line);
        settings = std::move (opened.settings);

        mainWindow = std::make_unique<QuorvaneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false);
        mainWindow->setVisible (true);
        eventQueueWatch = std::make_unique<X11EventQueueWatch>();
    }

    void shutdown() override
    {
        eventQueueWatch = nullptr;
        mainWindow = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // Declared before the window, so that it outlives it: the window writes its position into it as it closes.
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<QuorvaneWindow> mainWindow;
    std::unique_ptr<X11EventQueueWatch> eventQueueWatch;
};

} // namespace quorvane

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new quorvane::QuorvaneApplication();
}
