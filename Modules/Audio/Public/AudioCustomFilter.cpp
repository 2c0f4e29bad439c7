#include "Modules/Audio/Public/AudioCustomFilter.h"

#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/AudioCustomFilter";
}

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour)
    : m_Domain(nullptr)
    , m_DSP(nullptr)
    , m_Behaviour(behaviour)
    , m_Busy(false)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    FMOD::System* system = manager->GetFMODSystem();
    if (m_DSP == nullptr && system != nullptr)
    {
        FMOD_DSP_DESCRIPTION description;
        std::memset(&description, 0, sizeof(description));
        description.read = &AudioCustomFilter::readCallback;
        description.userdata = this;
        FMOD::DSP* dsp = nullptr;
        if (VORLA_FMOD_CHECK(system->createDSP(&description, &dsp)) == FMOD_OK)
        {
            m_DSP = dsp;
            m_DSP->setBypass(true);
        }
        // Made here on the main thread, so the mixer thread never makes it.
        GetScriptBufferManager();
    }
    m_Domain = scripting_domain_get();
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    VORLA_FMOD_CHECK(m_DSP->release());
    m_DSP = nullptr;
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

FMOD_RESULT AudioCustomFilter::readCallback(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length,
                                            int inchannels, int outchannels)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return FMOD_OK;
    AudioCustomFilter& filter = *static_cast<AudioCustomFilter*>(userData);
    MonoBehaviour* behaviour = filter.m_Behaviour;
    if (behaviour == nullptr || !behaviour->GetEnabled())
        return FMOD_OK;

    filter.m_Busy = true;
    // A thread attached before (the main thread, a host's own) stays attached.
    const bool attachedHere = !scripting_thread_is_attached();
    ScriptingThreadPtr thread = scripting_thread_attach(filter.m_Domain);
    AudioScriptBufferManager& buffers = GetScriptBufferManager();
    {
        Mutex::AutoLock lock(buffers.m_DSPFilterArrayLock);
        const uint32_t count = length * static_cast<uint32_t>(std::max(inchannels, 0));
        ScriptingArrayPtr array = nullptr;
        buffers.GetDSPFilterArray(count, array);
        float* samples = static_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float)));
        std::memcpy(samples, inbuffer, sizeof(float) * count);
        ScriptingObjectPtr instance = behaviour->GetInstance();
        MonoScriptCache* cache = behaviour->GetScriptCache();
        ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(kSlotAudioFilterRead) : nullptr;
        if (instance != nullptr && method != nullptr)
        {
            ScriptingInvocation invocation(instance, method);
            invocation.AddArray(array);
            invocation.AddInt(inchannels);
            invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
            if (exception == nullptr)
                std::memcpy(outbuffer, samples, sizeof(float) * length * static_cast<uint32_t>(std::max(std::min(inchannels, outchannels), 0)));
        }
    }
    filter.m_Busy = false;
    if (attachedHere)
        scripting_thread_detach(thread);
    return FMOD_OK;
}
