/*
 * Checks which texts `isRestorableSavedState` accepts: malformed encodings and well-encoded blobs
 * with a wrong magic or body must fail.
 */
#include "plugin/files/ShellSettings.h"

#include <gtest/gtest.h>

namespace quorvane
{

namespace
{
    juce::String memoryBlockText (const char* bytes, std::size_t size)
    {
        // The size is passed because the blobs hold zero bytes. 13 covers four of magic, four of
        // length (5, low byte first), four of text and the closing zero.
        return juce::MemoryBlock (bytes, size).toBase64Encoding();
    }
}

TEST (ShellSettings, OnlyASavedStateTheProcessorWouldRestoreCounts)
{
    const std::pair<juce::String, bool> cases[] = {
        { "-1.A", false },
        { "2000000000.A", false },
        { "20.AB", false },
        { "", false },
        { "garbage", false },
        { "0.", false },
        { memoryBlockText ("VC2!\x05\0\0\0zzzz", 13), false }, // not XML
        { memoryBlockText ("VC3!\x05\0\0\0<a/>", 13), false },  // another magic
        { memoryBlockText ("VC2!\x05\0\0\0<a/>", 13), true },
    };
    for (const auto& [text, restorable] : cases)
        EXPECT_EQ (isRestorableSavedState (text), restorable) << text;
}

} // namespace quorvane
