#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

/** The key under which JUCE's standalone shell keeps the last state in its settings file, as the
    state blob in the memory-block text form. */
inline constexpr const char* savedStateKey = "filterState";

/** The key under which the shell keeps the audio device setup: the text of an element, which the
    shell parses with JUCE's own XML reader at start (PropertySet::getXmlValue). */
inline constexpr const char* deviceSetupKey = "audioSetup";

/** Whether the shell's saved state `text` would be restored: well-formed memory-block text
    (MemoryBlockText.h) of a blob that `treeFromStateBlob` reads. The shell decodes the text with
    JUCE's unchecked memory-block reader before any of the program's code sees it, and a state the
    processor refuses would be replaced by the default one at the next quit, so a settings file whose
    saved state is not restorable is kept aside before the state is dropped. */
bool isRestorableSavedState (const juce::String& text);

} // namespace quorvane
