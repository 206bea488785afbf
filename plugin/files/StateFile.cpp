#include "StateFile.h"

#include "FileReplacement.h"
#include "RegularFileRead.h"

namespace quorvane
{

std::optional<juce::MemoryBlock> readStateFile (const juce::File& file)
{
    const auto read = readRegularFile (file, largestStateBlobBytes);
    if (read.outcome != RegularFileRead::Outcome::read)
        return std::nullopt;
    return juce::MemoryBlock (read.bytes.data(), read.bytes.size());
}

juce::Result writeStateFile (const juce::File& file, const juce::MemoryBlock& blob)
{
    return replaceFileContents (file, blob.getData(), blob.getSize());
}

} // namespace quorvane
