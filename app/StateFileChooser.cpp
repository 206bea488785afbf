#include "app/StateFileChooser.h"

namespace quorvane
{

StateFileBrowser::StateFileBrowser (int flags, const juce::File& fileOpenedOn, const juce::FileFilter* filter)
    : juce::FileBrowserComponent (flags, fileOpenedOn, filter, nullptr),
      openedOn (fileOpenedOn),
      // A folder read before the browser was made has selected the file already.
      openedOnSelected (getHighlightedFile() == fileOpenedOn)
{
}

void StateFileBrowser::selectionChanged()
{
    // The browser's own selection of the file it opened on comes once, when the listing reaches it;
    // the field then still names that file unless the person has typed over it.
    if (! openedOnSelected && openedOn != juce::File() && getHighlightedFile() == openedOn)
    {
        openedOnSelected = true;
        if (getSelectedFile (0) != openedOn)
            return;
    }
    juce::FileBrowserComponent::selectionChanged();
}

StateFileChooser::StateFileChooser (const juce::String& title, int browserFlags, const juce::File& openedOn)
    : browser (browserFlags, openedOn, &filter),
      dialog (title, {}, browser, (browserFlags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
              browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
}

StateFileChooser::~StateFileChooser()
{
    dialog.exitModalState (0);
}

void StateFileChooser::launch (Chosen chosen)
{
    dialog.centreWithDefaultSize (nullptr);
    // A chooser destroyed first (a quit closes it) chooses nothing.
    juce::Component::SafePointer<juce::FileChooserDialogBox> shown (&dialog);
    dialog.enterModalState (true, juce::ModalCallbackFunction::create ([this, shown, chosen] (int result) {
                                if (shown == nullptr)
                                    return;
                                dialog.setVisible (false);
                                chosen (result != 0 ? browser.getSelectedFile (0) : juce::File());
                            }),
                            false);
}

} // namespace quorvane
