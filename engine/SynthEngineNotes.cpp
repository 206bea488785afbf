#include "engine/SynthEngine.h"

#include "engine/Rounding.h"

#include <algorithm>
#include <limits>

namespace quorvane::engine
{
namespace
{
constexpr float noGlide = std::numeric_limits<float>::quiet_NaN();

// Bytes a channel message of this status carries, the status byte included.
int messageLength (int status) noexcept
{
    return status == 0xC0 || status == 0xD0 ? 2 : 3;
}
} // namespace

// Returns true when the event reset the engine (controller 120).
bool SynthEngine::handleEvent (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return false;
    const int status = data[0] & 0xF0;
    if (status < 0x80 || status == 0xF0 || numBytes < messageLength (status))
        return false;

    // A data byte with its top bit set belongs to no valid message, and must
    // never index the 128-entry note tables.
    const int first = data[1];
    const int second = messageLength (status) == 3 ? data[2] : 0;
    if (first > 127 || second > 127)
        return false;

    switch (status)
    {
        case 0x90:
            if (second > 0)
                noteOn (first, static_cast<float> (second) * (1.0f / 127.0f));
            else
                noteOff (first);
            break;
        case 0x80:
            noteOff (first);
            break;
        case 0xA0:
            for (auto& voice : voices)
                if (voice.active && voice.note == first)
                    voice.pressure = static_cast<float> (second) / 127.0f;
            break;
        case 0xB0:
            return handleController (first, second);
        case 0xD0:
            context.pressure = static_cast<float> (first) / 127.0f;
            break;
        case 0xE0:
            pitchBend (second * 128 + first);
            break;
        default:
            break;
    }
    return false;
}

bool SynthEngine::handleController (int controller, int value) noexcept
{
    switch (controller)
    {
        case 1:
            context.modWheel = static_cast<float> (value) / 127.0f;
            break;
        case 64:
            if (value >= 64)
                sustainPedal = true;
            else
                releasePedal();
            break;
        case 120: // all sound off
            reset();
            return true;
        case 123:
            allNotesOff();
            break;
        default:
            break;
    }
    return false;
}

// 14-bit value, 8192 at rest. The ranges are read now, so a range changed
// later does not rescale a bend already held.
void SynthEngine::pitchBend (int value) noexcept
{
    const float position = static_cast<float> (value - 8192) / 8192.0f;
    const float range = values[static_cast<std::size_t> (position >= 0.0f ? params.voiceBendUp : params.voiceBendDown)];
    context.bend = position * range;
}

SynthEngine::VoiceMode SynthEngine::voiceMode() const noexcept
{
    return static_cast<VoiceMode> (std::clamp (roundHalfAway (values[static_cast<std::size_t> (params.voiceMode)]), 0, 2));
}

// Mono and Legato play voice 0 alone and their note-offs look at nothing
// else, so the other voices that Poly left sounding would hang: a switch to
// either releases them.
void SynthEngine::followVoiceMode() noexcept
{
    const auto mode = voiceMode();
    if (mode != VoiceMode::Poly && playedMode == VoiceMode::Poly)
        for (std::size_t i = 1; i < voices.size(); ++i)
            if (voices[i].active)
                voices[i].release();
    playedMode = mode;
}

bool SynthEngine::gliding() const noexcept
{
    return values[static_cast<std::size_t> (params.voiceGlide)] > 0.001f;
}

void SynthEngine::noteOn (int noteNumber, float noteVelocity) noexcept
{
    const auto index = static_cast<std::size_t> (noteNumber);
    noteVelocities[index] = noteVelocity;
    sustainedNotes[index] = false;
    heldNotes.push (noteNumber);

    const float glideFrom = gliding() && hasLastNote ? lastNote : noGlide;
    const auto mode = voiceMode();
    if (mode == VoiceMode::Poly)
        startPolyNote (noteNumber, noteVelocity, glideFrom);
    else
        startMonoNote (noteNumber, noteVelocity, glideFrom, mode == VoiceMode::Legato);

    lastNote = static_cast<float> (noteNumber);
    hasLastNote = true;
}

void SynthEngine::startPolyNote (int noteNumber, float noteVelocity, float glideFrom) noexcept
{
    const int limit = std::clamp (roundHalfAway (values[static_cast<std::size_t> (params.voicePoly)]), 1, numVoices);
    int activeCount = 0;
    int freeVoice = -1;
    for (int i = 0; i < numVoices; ++i)
    {
        if (voices[static_cast<std::size_t> (i)].active)
            ++activeCount;
        else if (freeVoice < 0 && i < limit)
            freeVoice = i;
    }

    if (freeVoice >= 0 && activeCount < limit)
    {
        startVoice (voices[static_cast<std::size_t> (freeVoice)], noteNumber, noteVelocity, glideFrom, false);
        return;
    }

    auto& stolen = voiceToSteal();
    stolen.cut();
    startVoice (stolen, noteNumber, noteVelocity, glideFrom, false);
}

// The oldest voice in its release tail, else the oldest sounding voice,
// searched over all 32 voices; on equal stamps the lower index.
Voice& SynthEngine::voiceToSteal() noexcept
{
    Voice* oldestReleasing = nullptr;
    Voice* oldest = nullptr;
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;
        if (oldest == nullptr || voice.order < oldest->order)
            oldest = &voice;
        if (voice.ampEnv.stage == Envelope::Release && (oldestReleasing == nullptr || voice.order < oldestReleasing->order))
            oldestReleasing = &voice;
    }
    if (oldestReleasing != nullptr)
        return *oldestReleasing;
    return oldest != nullptr ? *oldest : voices[0];
}

// Voice 0 plays every note; a legato note on a held voice only retunes it.
void SynthEngine::startMonoNote (int noteNumber, float noteVelocity, float glideFrom, bool legatoMode) noexcept
{
    for (std::size_t i = 1; i < voices.size(); ++i)
        voices[i].cut();

    auto& voice = voices[0];
    const bool legato = legatoMode && voice.active && voice.ampEnv.stage != Envelope::Release;
    if (gliding() && voice.active)
        glideFrom = static_cast<float> (voice.glideNote);
    startVoice (voice, noteNumber, noteVelocity, gliding() ? glideFrom : noGlide, legato);
}

void SynthEngine::startVoice (Voice& voice, int noteNumber, float noteVelocity, float glideFrom, bool legato) noexcept
{
    ++noteCounter;
    ++orderCounter;
    voice.start (noteNumber, noteVelocity, glideFrom, legato, noteCounter, orderCounter, context);
}

void SynthEngine::noteOff (int noteNumber) noexcept
{
    if (noteNumber < 0 || noteNumber >= NoteStack::numNotes)
        return;

    heldNotes.remove (noteNumber);
    if (sustainPedal)
    {
        sustainedNotes[static_cast<std::size_t> (noteNumber)] = true;
        return;
    }

    if (voiceMode() == VoiceMode::Poly)
    {
        for (auto& voice : voices)
            if (voice.active && voice.note == noteNumber && voice.ampEnv.stage != Envelope::Release)
                voice.release();
        return;
    }

    auto& voice = voices[0];
    if (! voice.active || voice.note != noteNumber)
        return;

    if (heldNotes.empty())
    {
        voice.release();
        return;
    }

    // Back to the most recent key still down: "Mono" retriggers it with its
    // own velocity, "Legato" slides the sounding voice to it.
    const int previous = heldNotes.newest();
    const float glideFrom = gliding() ? static_cast<float> (voice.glideNote) : noGlide;
    startVoice (voice, previous, noteVelocities[static_cast<std::size_t> (previous)], glideFrom,
                voiceMode() == VoiceMode::Legato);
    lastNote = static_cast<float> (previous);
}

void SynthEngine::releasePedal() noexcept
{
    sustainPedal = false;
    for (int noteNumber = 0; noteNumber < NoteStack::numNotes; ++noteNumber)
    {
        auto& sustained = sustainedNotes[static_cast<std::size_t> (noteNumber)];
        if (sustained)
        {
            sustained = false;
            noteOff (noteNumber);
        }
    }
}

void SynthEngine::allNotesOff() noexcept
{
    heldNotes.clear();
    sustainedNotes.fill (false);
    for (auto& voice : voices)
        if (voice.active)
            voice.release();
}

} // namespace quorvane::engine
