/*
 * Checks that a saved state which cannot be decoded is dropped from a JUCE property set, with a
 * return value that says so, while a decodable one and the neighbouring keys stay.
 */
#include "plugin/ShellSettings.h"

#include <gtest/gtest.h>

namespace quorvane
{

namespace
{
    juce::String wellFormedState()
    {
        // The size is given by hand because the text holds zero bytes: 4 of magic, 4 of length, 4
        // of XML and the literal's closing zero make 13.
        juce::MemoryBlock blob ("VC2!\x05\0\0\0<a/>", 13);
        return blob.toBase64Encoding();
    }
}

TEST (ShellSettings, UnreadableSavedStateIsForgottenAndAReadableOneKept)
{
    const std::pair<juce::String, bool> cases[] = {
        { "-1.A", true }, { "2000000000.A", true }, { "20.AB", true }, { "", true }, { "garbage", true },
        { wellFormedState(), false },
    };
    for (const auto& [text, forgotten] : cases)
    {
        juce::PropertySet settings;
        settings.setValue (savedStateKey, text);
        settings.setValue ("lastStateFile", "/somewhere");
        EXPECT_EQ (forgetUnreadableSavedState (settings), forgotten) << text;
        EXPECT_EQ (settings.containsKey (savedStateKey), ! forgotten) << text;
        EXPECT_TRUE (settings.containsKey ("lastStateFile"));
    }

    juce::PropertySet empty;
    EXPECT_FALSE (forgetUnreadableSavedState (empty));
}

TEST (ShellSettings, SavedStateInTheFallbackSetIsCheckedToo)
{
    // The shell's common settings are the user settings' fallback, read from the same file.
    juce::PropertySet common;
    common.setValue (savedStateKey, "-1.A");
    juce::PropertySet user;
    user.setFallbackPropertySet (&common);

    EXPECT_TRUE (forgetUnreadableSavedState (user));
    // getValue looks in the fallback when the user set lacks the key, so this reads the common set
    // too.
    EXPECT_EQ (user.getValue (savedStateKey), "");
}

} // namespace quorvane
