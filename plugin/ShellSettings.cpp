#include "ShellSettings.h"

#include "MemoryBlockText.h"

namespace quorvane
{

namespace
{
    // The well-formedness check already bounds the size by the text's own length; this only says
    // that no state of the program comes near it (a full search is about half a megabyte).
    constexpr std::size_t largestSavedStateBytes = std::size_t { 1 } << 30;
}

bool forgetUnreadableSavedState (juce::PropertySet& settings)
{
    // On Linux the shell's "common" settings live in the very same file and serve as the user
    // settings' fallback, so the saved state is found through the fallback too.
    bool removed = false;
    for (auto* set = &settings; set != nullptr; set = set->getFallbackPropertySet())
    {
        if (set->containsKey (savedStateKey)
            && ! isMemoryBlockText (set->getValue (savedStateKey), largestSavedStateBytes))
        {
            set->removeValue (savedStateKey);
            removed = true;
        }
    }
    return removed;
}

} // namespace quorvane
