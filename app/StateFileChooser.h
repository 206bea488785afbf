#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quorvane
{

/** JUCE's file browser, whose file name field keeps a name typed before the browser's folder has been
    read.

    A browser opened on a file selects that file's row once the folder's listing, read on a thread of
    its own, reaches it, and the selection writes the file's name into the field. On a slow disk or
    a loaded machine that comes after the person has begun typing: the typed name was replaced by the
    one the browser opened on, and Return then took that file instead. The row still shows selected;
    the field keeps what was typed. A row the person picks later sets the field as before. */
class StateFileBrowser : public juce::FileBrowserComponent
{
public:
    StateFileBrowser (int flags, const juce::File& openedOn, const juce::FileFilter* filter);

    void selectionChanged() override;

private:
    juce::File openedOn;
    bool openedOnSelected;
};

/** The state file chooser of the options menu: the framework's own dialog around a StateFileBrowser,
    modal, centred on the screen. */
class StateFileChooser
{
public:
    /** Given the file chosen, or no file when the dialog was cancelled. */
    using Chosen = std::function<void (const juce::File&)>;

    StateFileChooser (const juce::String& title, int browserFlags, const juce::File& openedOn);
    ~StateFileChooser();

    void launch (Chosen chosen);

private:
    juce::WildcardFileFilter filter { "*", {}, {} };
    StateFileBrowser browser;
    juce::FileChooserDialogBox dialog;
};

} // namespace quorvane
