/*
 * Keeps two script float arrays alive through strong handles and lends them to audio callbacks, so
 * a request of the held size needs no new array. Init sizes the arrays and holds them; the two
 * getters go through Lend, which falls back to a new array when the length differs.
 * GetScriptBufferManager makes the single instance over the audio manager's kit system and runs
 * Init, and DestroyScriptBufferManager ends it.
 */
#include "Modules/Audio/Public/AudioScriptBufferManager.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <algorithm>
#include <cstring>

namespace
{
ScriptingArrayPtr NewFloatArray(uint32_t length)
{
    return scripting_array_new(GetCommonScriptingClasses().floatSingle, sizeof(float), length);
}

// The old handle is let go first, so calling Init again, as after a domain reload, replaces the
// arrays instead of keeping both.
void Hold(ScriptingGCHandle& handle, uint32_t& heldLength, uint32_t length)
{
    handle.ReleaseAndClear();
    handle.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(NewFloatArray(length)));
    heldLength = length;
}

void Lend(const ScriptingGCHandle& handle, uint32_t heldLength, uint32_t length, ScriptingArrayPtr& out)
{
    ScriptingArrayPtr held = reinterpret_cast<ScriptingArrayPtr>(handle.Resolve());
    if (held != nullptr && heldLength == length)
    {
        out = held;
        return;
    }
    // With 4096 held, asking for 1024 gives a new array with the first 1024 values, and asking for
    // 8192 gives one whose first 4096 are copied. The held array and its length stay as they were.
    out = NewFloatArray(length);
    const uint32_t common = held != nullptr ? std::min(heldLength, length) : 0;
    if (common > 0)
        std::memcpy(scripting_array_element_ptr(out, 0, sizeof(float)), scripting_array_element_ptr(held, 0, sizeof(float)),
                    sizeof(float) * common);
}

AudioScriptBufferManager* s_ScriptBufferManager = nullptr;
} // namespace

AudioScriptBufferManager::AudioScriptBufferManager(FMOD::System* system)
    : m_System(system)
    , m_PCMReadArrayLength(0)
    , m_DSPFilterArrayLength(0)
{
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    m_PCMReadArray.ReleaseAndClear();
    m_DSPFilterArray.ReleaseAndClear();
}

void AudioScriptBufferManager::Init()
{
    if (m_System == nullptr)
        return;
    Mutex::AutoLock filterLock(m_DSPFilterArrayLock);
    Mutex::AutoLock readerLock(m_PCMReadArrayLock);
    unsigned int blockLength = 0;
    int blockCount = 0;
    m_System->getDSPBufferSize(&blockLength, &blockCount);
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int outputChannels = 0;
    int maxInputChannels = 0;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    int bits = 0;
    m_System->getSoftwareFormat(&rate, &format, &outputChannels, &maxInputChannels, &resampler, &bits);
    Hold(m_PCMReadArray, m_PCMReadArrayLength, kPCMReadArrayLength);
    // Sized for the wider of input and output: a block of 1024 frames with 6 output and 2 input
    // channels gives 6144 floats. A negative count is taken as 0.
    const uint32_t channels = static_cast<uint32_t>(std::max(std::max(outputChannels, maxInputChannels), 0));
    Hold(m_DSPFilterArray, m_DSPFilterArrayLength, blockLength * channels);
}

void AudioScriptBufferManager::GetPCMReadArray(uint32_t length, ScriptingArrayPtr& out)
{
    Lend(m_PCMReadArray, m_PCMReadArrayLength, length, out);
}

void AudioScriptBufferManager::GetDSPFilterArray(uint32_t length, ScriptingArrayPtr& out)
{
    Lend(m_DSPFilterArray, m_DSPFilterArrayLength, length, out);
}

AudioScriptBufferManager& GetScriptBufferManager()
{
    if (s_ScriptBufferManager == nullptr)
    {
        AudioManager* manager = GetAudioManagerPtr();
        // A null system leaves both held lengths at 0, so each request then gets a new array. The
        // choice lasts until the instance is destroyed.
        FMOD::System* system = manager != nullptr && !manager->IsAudioDisabled() ? manager->GetFMODSystem() : nullptr;
        s_ScriptBufferManager = VORLA_NEW(AudioScriptBufferManager, kMemAudio)(system);
        s_ScriptBufferManager->Init();
    }
    return *s_ScriptBufferManager;
}

AudioScriptBufferManager* GetScriptBufferManagerPtr()
{
    return s_ScriptBufferManager;
}

void DestroyScriptBufferManager()
{
    if (s_ScriptBufferManager != nullptr)
        VORLA_DELETE(s_ScriptBufferManager, kMemAudio);
}
