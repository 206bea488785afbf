#include "plugin/QuorvaneProcessor.h"

#include "params/Catalogue.h"
#include "plugin/InterfaceTree.h"
#include "plugin/files/StateBlob.h"

namespace quorvane
{

namespace
{
    const juce::Identifier rootType { "Quorvane" };
    const juce::Identifier parameterType { "QuorvaneState" };
    const juce::Identifier sessionType { "Session" };
    const juce::Identifier interfaceType { "Interface" };
    const juce::Identifier stateVersionId { "stateVersion" };

    bool onMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager == nullptr || messageManager->isThisTheMessageThread();
    }

    /** The parameter tree with every "value" the number its parameter holds. A restore leaves the text
        it read in the tree, and JUCE writes that text back for as long as it reads as the same float:
        "0.5" followed by a megabyte of quotes would be saved six times longer than it was read. */
    juce::ValueTree withHeldValues (juce::ValueTree parameterTree, const std::vector<std::atomic<float>*>& heldValues)
    {
        for (auto param : parameterTree)
            if (const int index = params::indexOf (param["id"].toString().toStdString()); index >= 0)
                param.setProperty ("value", static_cast<double> (heldValues[static_cast<std::size_t> (index)]->load()), nullptr);
        return parameterTree;
    }

    /** The parts of a restored blob, each a tree of its own, or invalid when the blob lacks it. */
    struct RestoredState
    {
        juce::ValueTree parameters;
        juce::ValueTree session;
        juce::ValueTree interface;
    };

    RestoredState partsOf (const juce::ValueTree& root)
    {
        RestoredState parts;
        const auto parameterTree = root.hasType (parameterType) ? root : root.getChildWithName (parameterType);
        if (parameterTree.isValid())
            parts.parameters = knownParameters (parameterTree);
        parts.session = root.getChildWithName (sessionType).createCopy();
        parts.interface = keptInterface (root.getChildWithName (interfaceType));
        return parts;
    }
}

void QuorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree session;
    juce::ValueTree interface;
    if (onMessageThread())
    {
        // A knob turned since the last tick is saved as the edit it is: a restore takes the saved
        // parameters for an edit only when the saved search says so.
        if (controller != nullptr)
            controller->syncTweaks();
        session = controller != nullptr ? controller->toState() : juce::ValueTree();
        interface = interfaceState.createCopy();
    }
    else
    {
        const std::lock_guard<std::mutex> hold (stateLock);
        session = savedSession.createCopy();
        interface = savedInterface.createCopy();
    }

    juce::ValueTree root (rootType);
    root.setProperty (stateVersionId, stateVersion, nullptr);
    root.appendChild (withHeldValues (parameters.copyState(), rawValues), nullptr);
    if (session.isValid())
        root.appendChild (session, nullptr);
    // The interface as a restore keeps it: a setting put on the tree some other way than the view's
    // never saves a state that cannot be read back.
    if (const auto kept = keptInterface (interface); kept.isValid())
        root.appendChild (kept, nullptr);

    destData = stateBlobFromTree (root);
}

void QuorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool QuorvaneProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto root = treeFromStateBlob (data, sizeInBytes);
    if (! root.isValid())
        return false;

    auto parts = partsOf (root);
    if (! parts.parameters.isValid() && ! parts.session.isValid() && ! parts.interface.isValid())
        return false;
    if (onMessageThread())
    {
        applyRestoredState (parts.parameters, parts.session, parts.interface);
        return true;
    }

    // A host thread: the parameters at once, the search and the interface on the message thread.
    // The saved copies hold the restored trees meanwhile, so a save in between returns them, the
    // search as the controller will save it.
    replaceParameters (parts.parameters);
    {
        auto sessionCopy = controller->keptSession (parts.session);
        auto interfaceCopy = parts.interface.createCopy();
        const std::lock_guard<std::mutex> hold (stateLock);
        if (sessionCopy.isValid())
            savedSession = std::move (sessionCopy);
        if (interfaceCopy.isValid())
            savedInterface = std::move (interfaceCopy);
    }

    juce::MessageManager::callAsync ([this, stillAlive = alive, parts = std::move (parts)] {
        if (stillAlive->load())
            applyRestoredState (parts.parameters, parts.session, parts.interface);
    });
    return true;
}

void QuorvaneProcessor::applyRestoredState (const juce::ValueTree& parameterTree, const juce::ValueTree& session,
                                            const juce::ValueTree& interface)
{
    // Glides of the old search would otherwise go on writing their targets over the restored
    // values. When the parameters were set on a host thread, ticks may already have done so, so
    // they are set again here, after the glides have gone. A blob without parameters leaves them
    // as they are, glides included; one with a search only lets them arrive before it is replaced.
    if (parameterTree.isValid())
        controller->abandonGlides();
    else if (session.isValid())
        controller->commitGlides();
    replaceParameters (parameterTree);

    if (session.isValid())
        controller->fromState (session);
    if (interface.isValid())
    {
        // Every property changed would otherwise copy the whole tree for saving once more.
        const juce::ScopedValueSetter<bool> oneRefresh (restoringInterface, true);
        interfaceState.copyPropertiesAndChildrenFrom (interface, nullptr);
    }

    refreshSavedSession();
    refreshSavedInterface();
}

void QuorvaneProcessor::replaceParameters (const juce::ValueTree& parameterTree)
{
    if (! parameterTree.isValid())
        return;
    // The version goes on the copy before it is handed over, so that nothing writes to the
    // parameter state's tree outside its lock when a host thread restores.
    auto copy = parameterTree.createCopy();
    copy.setProperty (stateVersionId, stateVersion, nullptr);
    parameters.replaceState (copy);
}

} // namespace quorvane
