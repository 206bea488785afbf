#include "app/StateFileChooser.h"

#include <stdexcept>

namespace quorvane
{
namespace
{
    juce::TextEditor& fileNameFieldOf (juce::FileBrowserComponent& browser)
    {
        for (auto* child : browser.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return *editor;
        throw std::logic_error ("JUCE's file browser has no file name field");
    }
} // namespace

StateFileBrowser::StateFileBrowser (int flags, const juce::File& fileOpenedOn, const juce::FileFilter* filter)
    : juce::FileBrowserComponent (flags, fileOpenedOn, filter, nullptr),
      field (fileNameFieldOf (*this)),
      openedOn (fileOpenedOn),
      // A folder read before the browser was made has selected the file already.
      openedOnSelected (getHighlightedFile() == fileOpenedOn)
{
    field.onFocusLost = nullptr;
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

void StateFileBrowser::fileClicked (const juce::File& file, const juce::MouseEvent& event)
{
    // A click on the row already highlighted changes no selection, so a name typed since would stay
    // in the field.
    if (getHighlightedFile() == file)
        juce::FileBrowserComponent::selectionChanged();
    juce::FileBrowserComponent::fileClicked (file, event);
}

StateFileChooser::StateFileChooser (const juce::String& title, int browserFlags, const juce::File& openedOn)
    : browser (browserFlags, openedOn, &filter),
      dialog (title, {}, browser, (browserFlags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
              browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
    // The field takes every key while the person types and would swallow Escape: there too it cancels.
    browser.fileNameField().onEscapeKey = [this] { dialog.exitModalState (0); };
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
