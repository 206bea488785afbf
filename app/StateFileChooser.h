#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quorvane
{

/** JUCE's file browser, whose file name field holds the file chosen: what the person typed there
    stays until they pick a row.

    Two things of JUCE's own would replace a typed name otherwise:
    - A browser opened on a file selects that file's row once the folder's listing, read on a thread
      of its own, reaches it, and the selection writes the file's name into the field. On a slow disk
      or a loaded machine that comes after the person has begun typing. The row still shows selected;
      the field keeps what was typed.
    - In open mode the field, whenever it loses the keyboard focus, is rewritten from the selected
      rows. A click on Open takes the focus first, so a name typed and confirmed with the button gave
      way to the highlighted file. The focus leaving the field changes nothing here.

    A row the person picks (a click, even on the row already highlighted, or the arrow keys) writes
    its name into the field as before. */
class StateFileBrowser : public juce::FileBrowserComponent
{
public:
    StateFileBrowser (int flags, const juce::File& openedOn, const juce::FileFilter* filter);

    void selectionChanged() override;
    void fileClicked (const juce::File& file, const juce::MouseEvent& event) override;

    /** The field the file's name is typed into. */
    juce::TextEditor& fileNameField() const noexcept { return field; }

private:
    juce::TextEditor& field;
    juce::File openedOn;
    bool openedOnSelected;
};

/** The state file chooser of the options menu: the framework's own dialog around a StateFileBrowser,
    modal, centred on the screen. Cancel, Escape and the window's close all choose nothing. */
class StateFileChooser
{
public:
    /** Given the file chosen, or no file when the dialog was cancelled. */
    using Chosen = std::function<void (const juce::File&)>;

    StateFileChooser (const juce::String& title, int browserFlags, const juce::File& openedOn);
    ~StateFileChooser();

    void launch (Chosen chosen);

private:
    /** JUCE's dialog, which ignores a close asked for by the window manager; this one cancels. */
    struct Dialog : juce::FileChooserDialogBox
    {
        using juce::FileChooserDialogBox::FileChooserDialogBox;

        void userTriedToCloseWindow() override { exitModalState (0); }
    };

    juce::WildcardFileFilter filter { "*", {}, {} };
    StateFileBrowser browser;
    Dialog dialog;
};

} // namespace quorvane
