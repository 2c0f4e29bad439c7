/*
 * Starts, drives and closes the FMOD system. AwakeFromLoad opens it through InitFMOD, which sets
 * up the output in InitNormal and then builds the channel groups; a changed setting goes through
 * ShutdownReinitializeAndReload. Each frame Update advances mixers, scheduled starts, listeners,
 * sources and reverb zones before the kit itself. Those objects are linked by nodes they carry, so
 * the manager does not own them. Whatever lives in the kit must be released before it closes and
 * rebuilt after it opens. Device changes arrive through systemCallback, and a reset asked for
 * there waits for Update.
 */
#include "Modules/Audio/Public/AudioManager.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/AudioKitWavWriter.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Shared by the main thread, which fills in the rate, block length and flags, and the master
// effect's process callback, which advances currentTick with each mixed block. InitFMOD fills it
// before creating the effect that is given its address.
AudioMasterDSPInternal g_AudioMasterDSPInternal = {0, 0, 0, 0};

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/AudioManager";

FMOD_CLOCK_CALLBACK s_HeadlessClock = nullptr;
void* s_HeadlessClockUser = nullptr;

// A kit call whose failure is logged and the work goes on.
#define FMOD_CALL(expression) VORLA_FMOD_CHECK(expression)

// Joins the two halves of the kit's clock into one 64-bit sample count: hi 1 and lo 5 give
// 4294967301. Without a system, or when the call fails, the answer is 0, which looks the same as a
// clock that has not started.
uint64_t ReadClock(FMOD::System* system)
{
    unsigned int hi = 0, lo = 0;
    if (system == nullptr || system->getDSPClock(&hi, &lo) != FMOD_OK)
        return 0;
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

bool IsZeroIdentity(const FMOD_GUID* identity)
{
    // Null counts as zero, so both ask SetActiveOutputDriver for the default device.
    if (identity == nullptr)
        return true;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(identity);
    return std::all_of(bytes, bytes + sizeof(FMOD_GUID), [](unsigned char b) { return b == 0; });
}

bool SameIdentity(const FMOD_GUID& a, const FMOD_GUID& b)
{
    // Copying the bytes into integers allows the comparison whatever the alignment and field
    // layout of FMOD_GUID.
    uint64_t ah[2], bh[2];
    std::memcpy(ah, &a, sizeof(ah));
    std::memcpy(bh, &b, sizeof(bh));
    return ah[0] == bh[0] && ah[1] == bh[1];
}

MemLabelId LabelOfKitMemory(FMOD_MEMORY_TYPE type)
{
    // Only the low 16 bits choose the label. Allocating, reallocating and freeing all come through
    // here, so a type has to keep leading to one label, or a block would be freed under another
    // label than it was made with.
    switch (type & 0xFFFF)
    {
        case FMOD_MEMORY_STREAM_FILE:
        case FMOD_MEMORY_STREAM_DECODE: return kMemFMODStream;
        case FMOD_MEMORY_SAMPLEDATA: return kMemFMODSample;
        case FMOD_MEMORY_DSP_OUTPUTBUFFER: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}

// Script filters' effects outlive a kit restart; their bypass is kept in
// their filters meanwhile.
void SaveFilterBypassStates()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), behaviours);
    for (Object* object : behaviours)
    {
        FMOD::DSP* dsp = static_cast<MonoBehaviour*>(object)->GetDSP();
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* customFilter = nullptr;
        FMOD_RESULT result = FMOD_OK;
        // The assignment sits inside the macro so that a failure is logged and the result can
        // still be tested below. User data left null means the effect has no script filter to keep
        // a state for.
        FMOD_CALL(result = dsp->getUserData((void**)&customFilter));
        if (result == FMOD_OK && customFilter != nullptr)
            FMOD_CALL(result = dsp->getBypass(&customFilter->m_SavedBypassState));
    }
}

// A filter that cannot be read follows its behaviour: bypassed while disabled.
void RestoreFilterBypassStates()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), behaviours);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // Unlike saving, restoring may create the effect: a filter cleaned up with the old kit has
        // none on which to set the bypass.
        FMOD::DSP* dsp = behaviour->GetOrCreateDSP();
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* customFilter = nullptr;
        FMOD_RESULT result = FMOD_OK;
        FMOD_CALL(result = dsp->getUserData((void**)&customFilter));
        if (result == FMOD_OK && customFilter != nullptr)
            FMOD_CALL(dsp->setBypass(customFilter->m_SavedBypassState));
        else
            FMOD_CALL(dsp->setBypass(!behaviour->GetEnabled()));
    }
}

// The output plug-in registered at every start; it records what the kit
// initialises it with.
struct RendererOutputRecord
{
    FMOD_OUTPUT_STATE* state;
    int rate;
    int channels;
};
RendererOutputRecord s_Renderer = {nullptr, 0, 0};

FMOD_RESULT AudioRenderer_GETNUMDRIVERSCALLBACK(FMOD_OUTPUT_STATE*, int* count)
{
    *count = 1;
    return FMOD_OK;
}

FMOD_RESULT AudioRenderer_GETDRIVERNAMECALLBACK(FMOD_OUTPUT_STATE*, int, char* name, int length)
{
    if (name != nullptr && length > 0)
    {
        // strncpy leaves a name that fills the buffer unterminated, so the last byte is set by
        // hand: a length of 6 gives "Vorla" and its zero.
        std::strncpy(name, "VorlaAudioRenderer", length - 1);
        name[length - 1] = '\0';
    }
    return FMOD_OK;
}

FMOD_RESULT AudioRenderer_INITCALLBACK(FMOD_OUTPUT_STATE* state, int, FMOD_INITFLAGS, int* rate, int channels,
                                       FMOD_SOUND_FORMAT* format, int, int, void*)
{
    s_Renderer.state = state;
    s_Renderer.rate = rate != nullptr ? *rate : 0;
    s_Renderer.channels = channels;
    // Written back to the kit: whatever format was proposed, this output answers with floats.
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return FMOD_OK;
}

// Filled by position, so the entries must follow the field order of FMOD_OUTPUT_DESCRIPTION; a
// null entry is a callback this output does not offer.
FMOD_OUTPUT_DESCRIPTION AudioRendererOutputDesc = {
    "VorlaAudioRenderer", 0x10000, 0, &AudioRenderer_GETNUMDRIVERSCALLBACK, &AudioRenderer_GETDRIVERNAMECALLBACK,
    nullptr, &AudioRenderer_INITCALLBACK, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The kit's distance attenuation of 3D channels is their source's.
float RolloffCallback(FMOD::Channel* channel, float distance)
{
    return AudioSource::rolloffCallback(channel, distance);
}

// The path and the writer live outside the manager's kit state, so one recording can go on across
// a restart until CloseAudioOutputFile ends it.
core::string s_OutputFilePath;
FMOD::kit::WavWriter* s_OutputFile = nullptr;

// The audio assembly gains its record's classes and methods with the clips,
// sources and playables; until it holds them all nobody listens, and the
// frame leaves the record unfilled (filling it would log each missing entry
// in every run). Asked once per domain.
int s_AudioScriptsListen = -1;

// The arrays lent to scripts belong to the old domain.
void DidReloadDomain()
{
    // Below zero means not asked yet, so the next AudioScriptsListen looks the classes up in the
    // new domain.
    s_AudioScriptsListen = -1;
    if (AudioScriptBufferManager* buffers = GetScriptBufferManagerPtr())
        buffers->DidReloadDomain();
}
} // namespace

bool AudioScriptsListen()
{
    // Without a script manager the answer is no, but it is not cached, so the question is put
    // again once a manager exists.
    if (GetManagerPtrFromContext(kMonoManager) == nullptr)
        return false;
    if (s_AudioScriptsListen < 0)
        s_AudioScriptsListen = AudioScriptingClassesResolve() ? 1 : 0;
    return s_AudioScriptsListen == 1;
}

AudioSourceEntry::~AudioSourceEntry()
{
    // The manager's lists link to nodes inside this entry, so both must be unlinked before its
    // memory goes.
    m_SourceNode.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
}

void SetAudioOutputFile(const char* path)
{
    // Read when the kit starts, by AttachOutputFile; setting it later has no effect until the next
    // start.
    s_OutputFilePath = path != nullptr ? path : "";
}

void SetAudioHeadlessClock(FMOD_CLOCK_CALLBACK clock, void* userData)
{
    // Also read at the next start: InitNormal then takes the no-sound output whatever devices
    // exist, and installs the clock once init has succeeded.
    s_HeadlessClock = clock;
    s_HeadlessClockUser = userData;
}

AudioManager* GetAudioManagerPtr()
{
    // May answer null, and systemCallback and the listener test for that; GetAudioManager is for
    // callers that know the manager exists.
    return static_cast<AudioManager*>(GetManagerPtrFromContext(kAudioManager));
}

AudioManager& GetAudioManager()
{
    return static_cast<AudioManager&>(GetManagerFromContext(kAudioManager));
}

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Volume = m_RolloffScale = m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    // Paired with the Unregister in MainThreadCleanup, so the callback is not left behind when the
    // manager goes.
    GlobalCallbacks::Get().didReloadScriptDomain.Register(&DidReloadDomain);
}

AudioManager::~AudioManager()
{
}

void AudioManager::Reset()
{
    Super::Reset();
    // Repeats the constructor's defaults, so a change to one must be made in the other. The
    // plug-in names and the chosen devices are forgotten as well.
    m_Volume = m_RolloffScale = m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_ActiveOutputDriver = FMOD_GUID{};
    m_DefaultMicrophoneDriver = FMOD_GUID{};
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that NaN lands on the lower bound.
    m_Volume = m_Volume > 0.0f ? std::min(m_Volume, 1.0f) : 0.0f;
    m_RolloffScale = m_RolloffScale > 0.0f ? std::min(m_RolloffScale, 10.0f) : 0.0f;
    m_DopplerFactor = m_DopplerFactor > 0.0f ? std::min(m_DopplerFactor, 10.0f) : 0.0f;
    // Zero or less becomes mode 1 and anything above 7 becomes 7. For the rate and buffer size
    // below, 0 is left alone, because InitNormal reads it as a wish for the default.
    m_DefaultSpeakerMode = m_DefaultSpeakerMode <= 0 ? 1 : std::min(m_DefaultSpeakerMode, 7);
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = m_VirtualVoiceCount <= 0 ? 1 : std::min(m_VirtualVoiceCount, 4095);
    m_RealVoiceCount = m_RealVoiceCount <= 0 ? 1 : std::min(m_RealVoiceCount, 255);
}

AudioManager::Configuration AudioManager::GetStoredConfiguration() const
{
    // Holds just the settings whose change restarts the kit. Volume, rolloff and doppler are left
    // out, so changing them alone sends AwakeFromLoad through ApplyMixSettings without
    // interrupting any sound.
    return Configuration{m_DefaultSpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount};
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD(kFMODOutputNormal);
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
        // Scripts get their arrays once a domain exists to hold them.
        const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
        if (classes != nullptr && classes->floatSingle != nullptr)
            GetScriptBufferManager();
    }
    // True right after a successful start, because InitFMOD stores these same values, and after a
    // change to mix settings alone. Any other difference closes and reopens the kit.
    if (m_ActiveConfiguration == GetStoredConfiguration())
    {
        ApplyMixSettings();
        return;
    }
    ShutdownReinitializeAndReload(kFMODOutputNormal);
    // Tested again because the restart drops the system when the output setup fails.
    if (m_FMODSystem != nullptr)
        ApplyMixSettings();
}

void AudioManager::ApplyMixSettings()
{
    m_AppliedVolume = m_Volume;
    // Only the two UseVol groups get the volume; sounds played directly in the IgnoreVol groups
    // above them keep their level. The groups are null while no tree is built.
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume);
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume);
    // Sources do their own doppler shift.
    if (m_FMODSystem != nullptr)
        m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale);
}

bool AudioManager::ValidateFMODResult(FMOD_RESULT result, const char* message)
{
    // Answers true on success, so a caller can turn a failure into an early return. The failure is
    // kept in the two last-error members and logged with the message in front of FMOD's text.
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = FMOD_ErrorString(result);
    m_LastFMODErrorResult = result;
    ErrorString((core::string(message) + m_LastErrorString).c_str());
    return false;
}

namespace
{
// Mode bits of the kit's interface that ours does not read: skip the tags
// of a download, search MPEG data for its frames.
constexpr FMOD_MODE kIgnoreTags = 0x2000000;
constexpr FMOD_MODE kMpegSearch = 0x8000;
} // namespace

SoundHandle::Instance* AudioManager::CreateFMODSoundFromWWW(IWWWStream* stream, int soundType, int format,
                                                            int frequency, int channels, bool streamed,
                                                            bool compressed, SampleClip* clip)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    // Zeroed first, so every field not set below reads as unused; cbsize tells the kit how large a
    // structure it was given.
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.format = static_cast<FMOD_SOUND_FORMAT>(format);
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.decodebuffersize = 16384;
    info.suggestedsoundtype = soundType;
    info.useropen = &AudioClip::WWWOpen;
    info.userclose = &AudioClip::WWWClose;
    info.userread = &AudioClip::WWWRead;
    info.userseek = &AudioClip::WWWSeek;
    info.userdata = stream;
    FMOD_MODE mode = soundType == FMOD_SOUND_TYPE_MPEG ? (kMpegSearch | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF)
                                                       : (kIgnoreTags | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF);
    // Streaming comes first: when both streamed and compressed are asked for, the sound is opened
    // as a stream.
    mode |= streamed ? FMOD_CREATESTREAM : compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
    // Raw data has no header to read, so the kit takes the format, channel count and frequency
    // from info.
    if (soundType == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    // The name is the stream's address and not text. Opening and reading go through the user
    // callbacks set above, so nothing on the way may treat it as a path.
    return LoadLegacySound(reinterpret_cast<const char*>(stream), mode, clip, info);
}

SoundHandle::Instance* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip)
{
    if (m_FMODSystem == nullptr || clip == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    // The highest length the field can hold, as no real one is given. At 22050 mono 16-bit samples
    // a second, which is 44100 bytes, it lasts about 27 hours.
    info.length = 0xFFFFFFFFu;
    info.numchannels = 1;
    info.defaultfrequency = 22050;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.decodebuffersize = 4096;
    // With FMOD_OPENUSER the kit opens no file and pulls samples from this callback, which can
    // find the clip through userdata. The format, channels and frequency set above are therefore
    // what the callback has to deliver.
    info.pcmreadcallback = &AudioClip::moviepcmread;
    info.userdata = clip;
    const FMOD_MODE mode = kIgnoreTags | FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    return LoadLegacySound(clip->GetName(), mode, clip, info);
}

SoundHandle::Instance* AudioManager::LoadLegacySound(const char* name, FMOD_MODE mode, SampleClip* clip, FMOD_CREATESOUNDEXINFO& info)
{
    SoundHandle::Instance* instance = nullptr;
    // Unlike ValidateFMODResult, a failure here is remembered but not logged; the caller gets null
    // and the text stays in m_LastErrorString.
    const FMOD_RESULT result = LoadFMODSound(&instance, name, mode, clip, 0, 0, &info);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastFMODErrorResult = result;
        return nullptr;
    }
    return instance;
}

bool AudioManager::InitFMOD(FMODOutputType type)
{
    if (m_DisableAudio)
        return false;

    unsigned int level = 0;
    if (FMOD_Debug_GetLevel(&level) == FMOD_OK && level != 0x9000000 &&
        FMOD_Debug_SetLevel(0x9000000) == FMOD_ERR_UNSUPPORTED)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Vorla with the Debug (-D "
                    "postfixed) version of the FMOD libraries, or turn off the FMOD logging switches.");

    if (m_FMODSystem == nullptr)
    {
        // Must come before the system is created, since FMOD accepts an allocator only before it
        // has allocated anything. On a restart the closed system is reused, so this block is
        // skipped and the allocator stays.
        FMOD_Memory_Initialize(nullptr, 0, &FMODMemoryAlloc, &FMODMemoryRealloc, &FMODMemoryFree, FMOD_MEMORY_ALL);
        FMOD::System* system = nullptr;
        if (!ValidateFMODResult(FMOD_System_Create(&system), "FMOD failed to initialize ... "))
            return false;
        m_FMODSystem = system;
        m_FMODSystem->setFileSystem(&FMOD_FILE_Open, &FMOD_FILE_Close, &FMOD_FILE_Read, &FMOD_FILE_Seek, -1);
    }

    unsigned int version = 0;
    FMOD_CALL(m_FMODSystem->getVersion(&version));

    // The kit makes a created plug-in its output; the device (or the no-sound
    // output) stays the one mixed to.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    m_FMODSystem->getOutput(&output);
    if (!ValidateFMODResult(m_FMODSystem->registerOutput(&AudioRendererOutputDesc, &m_RendererOutputHandle),
                            "FMOD failed to register internal output recorder ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->createOutput(m_RendererOutputHandle, &m_RendererOutputType),
                            "FMOD failed to create internal output recorder ... "))
        return false;
    // An output at or above FMOD_OUTPUTTYPE_PLUGIN is a plug-in and no device, so autodetection
    // takes its place; a device or no-sound choice is put back as it was.
    m_FMODSystem->setOutput(output >= FMOD_OUTPUTTYPE_PLUGIN ? FMOD_OUTPUTTYPE_AUTODETECT : output);
    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(64000, static_cast<FMOD_TIMEUNIT>(8)),
                            "FMOD failed to initialize ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setCallback(&systemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->set3DRolloffCallback(&RolloffCallback),
                            "FMOD failed to setup channel callbacks ... "))
        return false;

    if (!InitNormal(type))
    {
        CloseFMOD();
        // CloseFMOD keeps the system object for a reopening. None follows here, so the object is
        // released and the pointer cleared, which the other methods take as having no audio.
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        // Audio stays off until the application ends.
        m_DisableAudio = true;
        return false;
    }

    const char* groupFailure = "FMOD failed to setup channel groups ... ";
    if (!ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), groupFailure))
        return false;

    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, nullptr, nullptr);
    unsigned int blockLength = 0;
    m_FMODSystem->getDSPBufferSize(&blockLength, nullptr);
    g_AudioMasterDSPInternal.sampleRate = rate;
    g_AudioMasterDSPInternal.blockLength = blockLength;
    // Set before the master effect is attached, because its callback counts on from this value.
    g_AudioMasterDSPInternal.currentTick = ReadClock(m_FMODSystem);

    // An internal effect like the plug-ins'; the effect keeps its description.
    VorlaAudioEffectDefinition masterDefinition = {};
    masterDefinition.structsize = sizeof(VorlaAudioEffectDefinition);
    masterDefinition.paramstructsize = sizeof(VorlaAudioParameterDefinition);
    std::strncpy(masterDefinition.name, "MasterDSP", sizeof(masterDefinition.name) - 1);
    masterDefinition.process = &AudioMasterDSPProcessCallback;
    AudioEffectInternalDefinition master(&masterDefinition, true);
    // A null effect does not end the start: the groups are still built, but currentTick then stays
    // at the clock read above.
    m_MasterDSP = master.CreateDSP(m_FMODSystem, &g_AudioMasterDSPInternal, nullptr, nullptr);
    if (m_MasterDSP != nullptr)
        FMOD_CALL(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    // Two chains hang below the master: FX_IgnoreVol holding FX_UseVol, and NoFX_IgnoreVol holding
    // NoFX_UseVol. Listener filters sit on FX_IgnoreVol and so also process what comes up from
    // FX_UseVol, while the NoFX chain passes them by. The conditions stop at the first failure,
    // which is why ReleaseGroups has to cope with null groups.
    if (!ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), groupFailure) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), groupFailure) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), groupFailure) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), groupFailure))
    {
        // The kit stays open, without a half-built tree.
        ReleaseGroups();
        return false;
    }
    if (!ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), groupFailure) ||
        !ValidateFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), groupFailure) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), groupFailure) ||
        !ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), groupFailure))
    {
        ReleaseGroups();
        return false;
    }

    // Needs the finished tree, as it finds units by their position around the master.
    FixMasterGroupRouting();
    // Replaces the values InitNormal worked with, which may hold a lowered speaker mode. Comparing
    // against those, AwakeFromLoad would see a difference each time and restart the kit.
    m_ActiveConfiguration = GetStoredConfiguration();
    AttachOutputFile();
    m_SoundManager = VORLA_NEW(SoundManager, kMemAudio)(m_FMODSystem);
    return true;
}

void AudioManager::AttachOutputFile()
{
    if (s_OutputFilePath.empty())
        return;
    if (s_OutputFile == nullptr)
    {
        int rate = 0;
        int channels = 0;
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr);
        s_OutputFile = VORLA_NEW(FMOD::kit::WavWriter, kMemAudio)();
        if (!s_OutputFile->Open(s_OutputFilePath.c_str(), rate, channels))
        {
            ErrorString((core::string("Cannot write the audio output file ") + s_OutputFilePath).c_str());
            VORLA_DELETE(s_OutputFile, kMemAudio);
            // Forgetting the path keeps later restarts from trying the same file and failing
            // again.
            s_OutputFilePath.clear();
            return;
        }
    }
    // A restarted kit goes on writing into the same file.
    m_FMODSystem->setMixObserver(&FMOD::kit::WavWriter::Observe, s_OutputFile);
}

void CloseAudioOutputFile()
{
    // CloseFMOD merely detaches the writer, so this is the one place where a finished recording is
    // closed.
    if (s_OutputFile == nullptr)
        return;
    s_OutputFile->Close();
    VORLA_DELETE(s_OutputFile, kMemAudio);
}

// Settles output, speaker mode, block size, sample rate and voice count before init, because FMOD
// takes them only while the system is closed. False means the kit cannot run; a failure that
// leaves something usable, such as a refused block size, is logged and passed over.
bool AudioManager::InitNormal(FMODOutputType type)
{
    CheckConsistency();

    int drivers = 0;
    const FMOD_RESULT driversResult = m_FMODSystem->getNumDrivers(&drivers);
    bool noSound = false;
    if (driversResult != FMOD_OK)
    {
        ValidateFMODResult(driversResult, "FMOD failed to get number of drivers ... ");
        drivers = 0;
        // A failed driver query is handled like having no device: the kit still starts, on the
        // no-sound output.
        noSound = true;
    }
    else
        noSound = type == kFMODOutputNoSound || drivers == 0 || m_DisableAudio;
    // A headless run has no device to open.
    noSound = noSound || s_HeadlessClock != nullptr;
    if (noSound && !ValidateFMODResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND),
                                       "FMOD failed to initialize nosound device ... "))
        return false;

    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_STEREO;
    int driverRate = 0;
    // A negative driver number means that none is chosen, so the capabilities of driver 0 are
    // asked for instead.
    if (!ValidateFMODResult(m_FMODSystem->getDriverCaps(driver < 0 ? 0 : driver, &m_DriverCaps, &driverRate, &driverMode),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = driverMode;

    m_ActiveConfiguration = GetStoredConfiguration();
    // Lowers the speaker mode to what the device offers, by comparing mode numbers: a project mode
    // of 6 on a driver of mode 2 becomes 2, while 2 on a driver of mode 6 stays 2. Mode 7 is kept
    // whatever the driver reports.
    if (m_DriverSpeakerMode < m_ActiveConfiguration.speakerMode && m_ActiveConfiguration.speakerMode != 7)
        m_ActiveConfiguration.speakerMode = m_DriverSpeakerMode;

    // The audio session record the kit's platform output reads.
    unsigned char platform[8] = {};
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    uint32_t category = 1;
    // Recording is tested first, so it decides the category when muting other audio is set as
    // well.
    if (settings != nullptr && settings->prepareIOSForRecording)
        category = 4;
    else if (settings != nullptr && settings->muteOtherAudioSources)
        category = 2;
    // Bytes 0 to 3 hold the category, bytes 4 and 5 one flag each, and the last two stay 0. Byte 5
    // is the opposite of muteOtherAudioSources and is 1 when there are no settings.
    std::memcpy(platform, &category, sizeof(category));
    platform[4] = settings != nullptr && settings->forceIOSSpeakersWhenRecording ? 1 : 0;
    platform[5] = settings != nullptr && settings->muteOtherAudioSources ? 0 : 1;

    if (m_FMODSystem->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(m_ActiveConfiguration.speakerMode)) != FMOD_OK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!ValidateFMODResult(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }

    // Remembered from the first start. Later the kit reports the size the previous start set, so
    // asking again would make a setting of 0 keep that size instead of returning to the kit's
    // default.
    if (m_DefaultDSPBlockLength == 0)
        m_FMODSystem->getDSPBufferSize(&m_DefaultDSPBlockLength, nullptr);
    int buffers = 0;
    ValidateFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &buffers), "FMOD failed to get number of DSP buffers");
    const unsigned int blockLength = m_DSPBufferSize != 0 ? static_cast<unsigned int>(m_DSPBufferSize) : m_DefaultDSPBlockLength;
    ValidateFMODResult(m_FMODSystem->setDSPBufferSize(blockLength, buffers), "FMOD failed to set DSP Buffer size ... ");

    int deviceRate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!ValidateFMODResult(m_FMODSystem->getSoftwareFormat(&deviceRate, &format, nullptr, nullptr, &resampler, nullptr),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    // The software format keeps the rate of the last start; the device's own
    // rate is what "0" asks for.
    if (driverRate > 0)
        deviceRate = driverRate;
    // A setting of 0 follows the device: with a driver rate of 44100, 0 gives 44100, while 48000
    // stays 48000.
    const int rate = m_ActiveConfiguration.sampleRate != 0 ? m_ActiveConfiguration.sampleRate : deviceRate;
    FMOD_RESULT result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    // A rate the kit calls invalid is replaced by the device's own; any other error ends the
    // start.
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(deviceRate, format, 0, 8, resampler);
    if (!ValidateFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    ValidateFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... ");

    if (m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, platform) != FMOD_OK)
    {
        // A device that will not open is replaced by the null output, so the game runs silently
        // with a working kit. Only when that fails too is the start given up, and InitFMOD then
        // turns audio off.
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        if (!ValidateFMODResult(m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, platform),
                                "FMOD failed to initialize ... "))
            return false;
    }
    if (s_HeadlessClock != nullptr)
        m_FMODSystem->setVirtualClock(s_HeadlessClock, s_HeadlessClockUser);
    return true;
}

void AudioManager::ReleaseGroups()
{
    // Each pointer is cleared after its release, because ApplyMixSettings and the listener's
    // ApplyFilters test them and must find nothing until the tree is built again. Null entries are
    // skipped, so a tree that failed halfway can be released too.
    for (FMOD::ChannelGroup** group : {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                       &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume})
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    // The master group belongs to the kit, so it is forgotten here and not released.
    m_ChannelGroup_FMODMaster = nullptr;
}

namespace
{
// Every live object of an audio class, when the class is registered at all
// (tests start the manager without some of them).
template <class T, class Visit>
void ForEachLive(int persistentTypeID, Visit visit)
{
    const Vorla::Type* type = TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID);
    if (type == nullptr)
        return;
    // Gathered in full before the first visit, so objects that a visit creates are not visited in
    // the same pass.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(type, objects);
    for (Object* object : objects)
        visit(*static_cast<T*>(object));
}

// The numbers are the persistent type ids the classes are registered under, such as 81 for
// AudioListener. The static_cast in ForEachLive relies on each id belonging to its type.
void ForEachLiveClip(void (*visit)(AudioClip&)) { ForEachLive<AudioClip>(83, visit); }
void ForEachLiveListener(void (*visit)(AudioListener&)) { ForEachLive<AudioListener>(81, visit); }
template <class Visit>
void ForEachLiveSource(Visit visit)
{
    ForEachLive<AudioSource>(82, visit);
}
} // namespace

// Closes the kit but keeps the system object, so InitFMOD can open it again; a caller that is
// finished with it releases it afterwards. The order runs from the users of kit objects down to
// the groups, the sounds and finally the kit.
void AudioManager::CloseFMOD()
{
    // First, while every filter still has its effect (without a kit none has).
    SaveFilterBypassStates();
    if (m_FMODSystem == nullptr)
        return;
    // A video sink's unit and channel die with the kit: release them first.
    ForEachLiveSource([](AudioSource& source) {
        source.Cleanup();
        source.KillActiveVideoSinks();
    });
    // Every live listener, enabled or not: a disabled one's filters hold effects too.
    ForEachLiveListener([](AudioListener& listener) { listener.Cleanup(); });
    for (ListNode<AudioReverbZone>& zone : m_ReverbZones)
        zone->Cleanup();
    for (ListNode<AudioMixer>& mixer : m_Mixers)
        mixer->CleanupMemory();
    ReleaseGroups();
    // Detached before the close, so the mixer no longer calls a writer that MainThreadCleanup may
    // delete next.
    m_FMODSystem->setMixObserver(nullptr, nullptr);
    // Clips let go of their sounds first; then every kit sound is released
    // while the kit still runs.
    ForEachLiveClip([](AudioClip& clip) { clip.Cleanup(); });
    VORLA_DELETE(m_SoundManager, kMemAudio);
    m_FMODSystem->close();
}

// Restarts the kit without losing the scene's objects. Clips reload before the sources wake,
// because sources need their sounds; listeners then put their filters on the new groups, and the
// bypass states come last, once the effects exist again. Does nothing if the kit was never opened.
void AudioManager::ShutdownReinitializeAndReload(FMODOutputType type)
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD(type);
    ForEachLiveClip([](AudioClip& clip) { clip.Reload(); });
    ForEachLiveSource([](AudioSource& source) { source.AwakeFromLoad(kDefaultAwakeFromLoad); });
    for (ListNode<AudioListener>& listener : m_Listeners)
        listener->ApplyFilters();
    for (ListNode<AudioReverbZone>& zone : m_ReverbZones)
        zone->Init();
    RestoreFilterBypassStates();
    MarkConfigurationChanged(false);
    // Handlers told here may change the configuration and so arrive in this method again, a
    // recursion that the callback depth limits.
    HandlePendingAudioConfigurationCallback();
}

void AudioManager::MainThreadCleanup()
{
    m_Sources.clear();
    m_ScheduledSources.clear();
    m_ReverbZones.clear();
    m_Listeners.clear();
    if (m_FMODSystem != nullptr)
    {
        // Closing drops the mixers' run-time state; the list is let go after.
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    m_Mixers.clear();
    // Comes after CloseFMOD has detached the writer, so it is no longer in use when it is deleted.
    CloseAudioOutputFile();
    DestroyScriptBufferManager();
    DestroyAudioEffectDefinitions(m_EffectDefinitions);
    GlobalCallbacks::Get().didReloadScriptDomain.Unregister(&DidReloadDomain);
    Super::MainThreadCleanup();
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // SafeIterator is for lists whose nodes may leave during the walk, as an object's own update
    // can unlink it.
    for (SafeIterator<ListNode<AudioMixer>> walk(m_Mixers); ListNode<AudioMixer>* mixer = walk.Next();)
    {
        float deltaTime = 0.0f;
        // A mixer with a non-zero m_UpdateMode runs on unscaled time, so its changes go on while
        // game time is slowed or stopped; the others follow the time manager's delta.
        if (time != nullptr)
            deltaTime = (*mixer)->m_UpdateMode != 0 ? time->frameClock.unscaledDeltaTime : time->GetDeltaTime();
        (*mixer)->Update(deltaTime);
    }
    // Runs before the sources are updated, so a source scheduled since the last frame is in
    // m_Sources for the walk below.
    ProcessScheduledSources();
    for (ListNode<AudioListener>& listener : m_Listeners)
        listener->Update();
    for (SafeIterator<ListNode<AudioSourceEntry>> walk(m_Sources); ListNode<AudioSourceEntry>* source = walk.Next();)
        (*source)->Update();
    for (ListNode<AudioReverbZone>& zone : m_ReverbZones)
        zone->Update();

    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_AudioMasterDSPInternal.sampleRate = rate;
    // Starts from the current flags so that other bits survive; the paused bit is set or cleared
    // to match the player each frame.
    uint32_t flags = g_AudioMasterDSPInternal.flags | kAudioMasterDSPUpdated;
    if (GetPlayerPause() != kPlayerRunning)
        flags |= kAudioMasterDSPPlayerPaused;
    else
        flags &= ~kAudioMasterDSPPlayerPaused;
    g_AudioMasterDSPInternal.flags = flags;

    m_FMODSystem->update();
    // systemCallback only raises this flag, because restarting there would close the kit from
    // inside one of its own calls. Here the kit's update has returned. The flag is cleared first,
    // so a new request made during the restart is kept for the next frame.
    if (m_RequestReset)
    {
        m_RequestReset = false;
        ShutdownReinitializeAndReload(kFMODOutputNormal);
    }
    HandlePendingAudioConfigurationCallback();
    // Without loaded scripts there is nobody to tell.
    if (AudioScriptsListen())
        AudioScriptingClasses::InvokeOnAudioManagerUpdate(nullptr);
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    // Listeners receive this call and Update alike, and act in the one their update mode names.
    for (ListNode<AudioListener>& listener : m_Listeners)
        listener->FixedUpdate();
    for (SafeIterator<ListNode<AudioSourceEntry>> walk(m_Sources); ListNode<AudioSourceEntry>* source = walk.Next();)
        (*source)->FixedUpdate();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_ApplicationPause == pause)
        return;
    m_ApplicationPause = pause;
    UpdatePauseState();
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseState();
}

bool AudioManager::ShouldSourcePause(bool ignoresListenerPause) const
{
    // The application's pause holds every source, while the listener's pause spares those that
    // ignore it.
    return m_ApplicationPause || (m_ListenerPause && !ignoresListenerPause);
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t clock = ReadClock(m_FMODSystem);
    // The two pauses count as one span, opened by whichever comes first and closed when both are
    // off. Paused at clock 1000 and resumed at 1500, it adds 500 ticks, which ScheduledStartTick
    // later puts on top of absolute start times. A start value of 0 means that no span is open.
    if ((m_ListenerPause || m_ApplicationPause) && m_PauseStartTicks == 0)
        m_PauseStartTicks = clock;
    else if (!m_ListenerPause && !m_ApplicationPause && m_PauseStartTicks != 0)
    {
        m_AccumulatedPauseTicks += clock - m_PauseStartTicks;
        m_PauseStartTicks = 0;
    }
    // Sources are told of each change, even within an open span, because one that ignores the
    // listener's pause must still stop for the application's.
    for (ListNode<AudioSourceEntry>& source : m_Sources)
        source->UpdatePauseState();
}

uint64_t AudioManager::GetDSPClock() const
{
    return ReadClock(m_FMODSystem);
}

int AudioManager::GetDSPSampleRate() const
{
    int rate = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
        return 0;
    return rate;
}

int AudioManager::GetDSPBlockSize() const
{
    unsigned int blockSize = 0;
    // FMOD_CALL logs a failure and passes the result through, so it can stand inside the
    // condition; the null test before it keeps the call from being made without a kit.
    if (m_FMODSystem == nullptr || FMOD_CALL(m_FMODSystem->getDSPBufferSize(&blockSize, NULL)) != FMOD_OK)
        return 0;
    return static_cast<int>(blockSize);
}

int AudioManager::GetNumDevices() const
{
    int numDrivers = 0;
    if (m_FMODSystem == nullptr || FMOD_CALL(m_FMODSystem->getNumDrivers(&numDrivers)) != FMOD_OK)
        return 0;
    return numDrivers;
}

int AudioManager::GetSpeakerCount() const
{
    if (m_FMODSystem == nullptr)
        return 2;
    // Indexed by speaker mode. Entry 0 is not read, because modes outside 1 to 6 answer 2: mode 4
    // gives 5 speakers, mode 6 gives 8 and mode 7 gives 2.
    static const int kCounts[] = {2, 1, 2, 4, 5, 6, 8};
    const int mode = m_ActiveConfiguration.speakerMode;
    return mode >= 1 && mode <= 6 ? kCounts[mode] : 2;
}

void AudioManager::AddAudioSource(AudioSourceEntry* source)
{
    // Unlinked first, so adding a source again moves it to the end instead of linking one node
    // twice.
    source->m_SourceNode.RemoveFromList();
    m_Sources.push_back(source->m_SourceNode);
}

void AudioManager::RemoveAudioSource(AudioSourceEntry* source)
{
    // The scheduled node has to go too, or the next ProcessScheduledSources would put the removed
    // source back into m_Sources.
    source->m_ScheduledNode.RemoveFromList();
    source->m_SourceNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSourceEntry* source, double time)
{
    // Scheduling again replaces the earlier time, as a source has one node and one time. The sign
    // is kept as given and is read in ScheduledStartTick; 0 leaves the start tick unset.
    source->m_ScheduledNode.RemoveFromList();
    source->m_ScheduledTime = time;
    m_ScheduledSources.push_back(source->m_ScheduledNode);
}

uint64_t AudioManager::ScheduledStartTick(double time, int rate, uint64_t clockAtTop, uint64_t pausedTicks)
{
    // A positive time is a moment on the clock in seconds, moved back by the pauses so far: 2.0 at
    // 48000 with 4800 paused ticks gives 100800. Otherwise the time is a delay from now: -0.5 at
    // clock 100000 gives 24000 + 100000 = 124000.
    if (time > 0.0)
        return static_cast<uint64_t>(time * rate) + pausedTicks;
    return static_cast<uint64_t>(-time * rate) + clockAtTop;
}

void AudioManager::ProcessScheduledSources()
{
    // Read once for the whole batch, so sources with equal delays get the same start tick however
    // long the loop takes.
    const uint64_t clock = ReadClock(m_FMODSystem);
    while (!m_ScheduledSources.empty())
    {
        AudioSourceEntry& source = **m_ScheduledSources.front();
        source.m_ScheduledNode.RemoveFromList();
        if (source.m_ScheduledTime != 0.0)
        {
            const uint64_t tick = ScheduledStartTick(source.m_ScheduledTime, GetDSPSampleRate(), clock, m_AccumulatedPauseTicks);
            // The tick is split into the upper and lower 32 bits, the form in which the kit counts
            // its clock.
            source.SetScheduledStartTick(static_cast<unsigned int>(tick >> 32), static_cast<unsigned int>(tick));
        }
        if (!source.m_SourceNode.IsInList())
            m_Sources.push_back(source.m_SourceNode);
        // Comes after the start tick is set, so a source allowed to run here already knows when to
        // begin.
        source.UpdatePauseState();
    }
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    m_Listeners.push_back(listener->m_Node);
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    listener->m_Node.RemoveFromList();
}

AudioListener* AudioManager::GetAudioListener() const
{
    // The listener enabled first wins; an empty list gives null, which callers must expect.
    const ListNode<AudioListener>* first = m_Listeners.front();
    return first != nullptr ? first->GetData() : nullptr;
}

void AudioManager::AddReverbZone(AudioReverbZone* zone)
{
    zone->m_Node.RemoveFromList();
    m_ReverbZones.push_back(zone->m_Node);
}

void AudioManager::RemoveReverbZone(AudioReverbZone* zone)
{
    zone->m_Node.RemoveFromList();
}

void AudioManager::AddAudioMixer(AudioMixer* mixer)
{
    mixer->m_MixerNode.RemoveFromList();
    m_Mixers.push_back(mixer->m_MixerNode);
}

void AudioManager::RemoveAudioMixer(AudioMixer* mixer)
{
    mixer->m_MixerNode.RemoveFromList();
}

namespace
{
AudioMixer* MixerOfGroup(const PPtr<AudioMixerGroup>& group)
{
    // A group that is unset or cannot be resolved gives null and so matches no particular mixer.
    AudioMixerGroup* mixerGroup = dynamic_instanceID_cast<AudioMixerGroup>(group.GetInstanceID());
    return mixerGroup != nullptr ? mixerGroup->GetAudioMixer() : nullptr;
}
} // namespace

// Sends the sources and sub-mixers whose output group lies in this mixer to its groups anew. A
// null mixer stands for all of them, whatever they output to.
void AudioManager::RebindAudioSourcesAndSubMixersToMixer(AudioMixer* mixer)
{
    // A source's regrouping may build a mixer, which rebinds in turn: each
    // walk keeps its own mixer.
    ForEachLiveSource([mixer](AudioSource& source) {
        if (mixer == nullptr || MixerOfGroup(source.GetOutputAudioMixerGroup()) == mixer)
            source.ConfigureFMODGroups();
    });
    for (SafeIterator<ListNode<AudioMixer>> walk(m_Mixers); ListNode<AudioMixer>* node = walk.Next();)
    {
        AudioMixer* subMixer = node->GetData();
        // A mixer is not rebound to itself. With a null argument this test passes every node.
        if (subMixer == mixer)
            continue;
        if (mixer == nullptr || MixerOfGroup(subMixer->m_OutputGroup) == mixer)
            subMixer->RebindOutput();
    }
}

// Moves the running kit to the device with this identity. Devices are matched by identity because
// driver numbers can shift when one is plugged in or removed. True also when that device is
// already in use, and then no configuration change is marked.
bool AudioManager::SetActiveOutputDriver(const FMOD_GUID* identity)
{
    if (m_FMODSystem == nullptr)
        return false;
    if (IsZeroIdentity(identity))
    {
        m_ActiveOutputDriver = FMOD_GUID{};
        return m_FMODSystem->setDriver(0) == FMOD_OK;
    }
    int count = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&count) != FMOD_OK || m_FMODSystem->getDriver(&current) != FMOD_OK)
        return false;
    char name[64];
    FMOD_GUID found{};
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &found) == FMOD_OK && SameIdentity(found, *identity))
        return true;
    for (int driver = 0; driver < count; ++driver)
    {
        if (m_FMODSystem->getDriverInfo(driver, name, sizeof(name), &found) != FMOD_OK || !SameIdentity(found, *identity))
            continue;
        const FMOD_RESULT result = m_FMODSystem->setDriver(driver);
        if (result == FMOD_OK)
        {
            MarkConfigurationChanged(true);
            m_ActiveOutputDriver = *identity;
            return true;
        }
        // The device was found but would not open, so the former driver is put back. After any
        // other error the search goes on.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::SetDefaultMicrophoneDriver(const FMOD_GUID* identity)
{
    m_DefaultMicrophoneDriver = identity != nullptr ? *identity : FMOD_GUID{};
}

FMOD_RESULT AudioManager::systemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2)
{
    // A non-null data2 opens an allocation scope and null closes it, so the pushes and pops have
    // to stay paired.
    if (type == FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE)
        return data2 != nullptr ? SoundManager::OnCreateSoundPushAllocation(data1) : SoundManager::OnCreateSoundPopAllocation();
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    int count = 0;
    const FMOD_RESULT result = system->getNumDrivers(&count);
    // With no device left there is nothing to switch to, so the output is left as it is.
    if (result != FMOD_OK || count == 0)
        return result;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return FMOD_OK;
    // A copy, because SetActiveOutputDriver writes the member that its pointer would otherwise
    // refer to.
    const FMOD_GUID identity = manager->m_ActiveOutputDriver;
    if (manager->SetActiveOutputDriver(&identity))
        manager->MarkConfigurationChanged(true);
    else
    {
        WarningString("Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.");
        manager->m_RequestReset = true;
    }
    return FMOD_OK;
}

void AudioManager::MarkConfigurationChanged(bool deviceWasChanged)
{
    m_ConfigurationChangePending = true;
    // Once true it stays true until the notice goes out, so a device change is not hidden by a
    // later change of settings merged into the same notice.
    m_DeviceWasChanged = m_DeviceWasChanged || deviceWasChanged;
}

void AudioManager::HandlePendingAudioConfigurationCallback()
{
    if (!m_ConfigurationChangePending)
        return;
    // Both flags are cleared before the handlers run, so a change made by a handler counts as a
    // new notice and is not wiped afterwards.
    m_ConfigurationChangePending = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    // The depth counts the notices in progress: the outermost call sees 0, one nested in it sees
    // 1, and a third sees 2 and is dropped. The decrement on the way out balances the increment
    // made in the condition.
    if (m_ConfigurationCallbackDepth++ >= 2)
    {
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                    "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
        --m_ConfigurationCallbackDepth;
        return;
    }
    NotifyConfigurationChanged(deviceWasChanged);
    --m_ConfigurationCallbackDepth;
}

void AudioManager::NotifyConfigurationChanged(bool deviceWasChanged)
{
    // Native code hears of the change before scripts do, so it is also told when the script
    // classes are not resolved.
    GlobalCallbacks::Get().audioConfigurationChanged.Invoke();
    const AudioScriptingClasses* classes = PeekAudioScriptingClasses();
    if (classes == nullptr || classes->invokeOnAudioConfigurationChanged == nullptr)
        return;
    ScriptingInvocation invocation(classes->invokeOnAudioConfigurationChanged);
    invocation.AddBoolean(deviceWasChanged);
    invocation.logException = true;
    // Takes up an exception from the script, so that control returns here and the caller can lower
    // its depth again.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Moves "SFX Reverb" units from beside the master group to below it. The parent is what the
// master's head feeds, and the target is the first input of the head's first input. Reverb that
// enters at the target passes through the master's own chain, including the effects added there,
// instead of bypassing it.
void AudioManager::FixMasterGroupRouting()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    m_FMODSystem->update();
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    FMOD_CALL(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    FMOD_CALL(dspMaster->getOutput(0, &dspMasterParent, NULL));
    FMOD_CALL(dspMaster->getInput(0, &dspTarget, NULL));
    if (dspMasterParent == nullptr || dspTarget == nullptr)
        return;
    // Goes one level further down: the variable changes from the head's first input to that unit's
    // first input.
    FMOD_CALL(dspTarget->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    int numInputs = 0;
    FMOD_CALL(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        FMOD_CALL(dspMasterParent->getInput(n, &dspToBeRerouted, NULL));
        if (dspToBeRerouted == nullptr)
            return;
        char namebuf[32] = {};
        FMOD_CALL(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // Cuts the outputs and keeps the inputs, so whatever feeds the reverb still reaches it at
        // its new place.
        FMOD_CALL(dspToBeRerouted->disconnectAll(false, true));
        FMOD_CALL(dspTarget->addInput(dspToBeRerouted, NULL));
        // The unit left this parent's inputs.
        --n;
        --numInputs;
    }
}

dynamic_array<AudioEffectInternalDefinition*>& AudioManager::GetAudioEffectInternalDefinitions()
{
    // Reserved at first use, so growth up to 1024 entries does not move the array whose address
    // GatherAudioEffectDefinitions hands out.
    if (m_EffectDefinitions.capacity() == 0)
        m_EffectDefinitions.reserve(1024);
    return m_EffectDefinitions;
}

namespace
{
bool NamedAs(const AudioEffectInternalDefinition& definition, const core::string& name)
{
    const char* text = definition.m_Description->m_Definition.name;
    // Bounded by the array's size, because a name that fills it has no terminator. Lengths are
    // compared first, so a setting that is just the beginning of a plug-in's name does not match.
    const size_t length = strnlen(text, sizeof(definition.m_Description->m_Definition.name));
    return name.size() == length && std::memcmp(name.c_str(), text, length) == 0;
}

AudioEffectInternalDefinition* FindDefinition(const core::string& name, uint64_t flags)
{
    if (name.empty())
        return nullptr;
    dynamic_array<AudioEffectInternalDefinition*> found(kMemTempAlloc);
    // Only the list is temporary; the definitions it points to belong to the manager, so the
    // answer stays valid after the list is gone.
    GetAudioSpatializerDefinitions(found, flags);
    for (AudioEffectInternalDefinition* definition : found)
        if (NamedAs(*definition, name))
            return definition;
    return nullptr;
}

core::string DefinitionName(const AudioEffectInternalDefinition& definition)
{
    const char* text = definition.m_Description->m_Definition.name;
    return core::string(text, strnlen(text, sizeof(definition.m_Description->m_Definition.name)));
}

core::string CachedDefinitionName(const core::string& setting, core::string& cache, uint64_t flags)
{
    // A setting found once is answered without gathering the plug-ins' definitions again. A name
    // that is not found leaves the cache alone, so it is looked up on each call and is found once
    // its plug-in appears.
    if (!setting.empty() && setting == cache)
        return setting;
    AudioEffectInternalDefinition* definition = FindDefinition(setting, flags);
    if (definition == nullptr)
        return core::string();
    cache = setting;
    return DefinitionName(*definition);
}
} // namespace

AudioEffectInternalDefinition* AudioManager::GetCurrentSpatializerDefinition()
{
    return FindDefinition(m_SpatializerPlugin, kVorlaAudioEffectDefinitionFlagIsSpatializer);
}

AudioEffectInternalDefinition* AudioManager::GetCurrentAmbisonicDefinition(uint64_t flags)
{
    return FindDefinition(m_AmbisonicDecoderPlugin, flags);
}

core::string AudioManager::GetCurrentSpatializerDefinitionName()
{
    return CachedDefinitionName(m_SpatializerPlugin, m_CurrentSpatializerDefinitionName,
                                kVorlaAudioEffectDefinitionFlagIsSpatializer);
}

core::string AudioManager::GetCurrentAmbisonicDefinitionName(uint64_t flags)
{
    return CachedDefinitionName(m_AmbisonicDecoderPlugin, m_CurrentAmbisonicDefinitionName, flags);
}

// Answers 1, the fixed mode, when the object or one of its parents has a Rigidbody, since physics
// moves those in fixed steps. Otherwise it answers 2, the frame mode, as it does without an object
// or when no Rigidbody class is registered.
int AudioManager::GetAutomaticUpdateMode(GameObject* gameObject)
{
    const Vorla::Type* rigidbody = Vorla::Type::FindTypeByName("Rigidbody", Vorla::Type::kCaseSensitive);
    if (gameObject == nullptr || rigidbody == nullptr)
        return 2;
    for (Transform* at = gameObject->QueryComponent<Transform>(); at != nullptr; at = at->GetParent())
        if (at->GetGameObject().QueryComponentByType(rigidbody) != nullptr)
            return 1;
    return 2;
}

void* AudioManager::FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // The reallocation below uses the same 16-byte alignment, so a block that grows does not lose
    // it.
    return VORLA_MALLOC_ALIGNED(LabelOfKitMemory(type), size, 16);
}

void* AudioManager::FMODMemoryRealloc(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return VORLA_REALLOC_ALIGNED(LabelOfKitMemory(type), pointer, size, 16);
}

void AudioManager::FMODMemoryFree(void* pointer, FMOD_MEMORY_TYPE type, const char*)
{
    VORLA_FREE(LabelOfKitMemory(type), pointer);
}

FMOD_RESULT AudioManager::FMOD_FILE_Open(const char* name, int, unsigned int* size, void** handle, void**)
{
    FileAccessor* file = VORLA_NEW(FileAccessor, kMemAudio)();
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    // On success the accessor belongs to the kit as its handle until FMOD_FILE_Close deletes it;
    // on failure it is deleted here. The name goes through PathToAbsolutePath first, so relative
    // paths are accepted.
    if (name == nullptr || !file->Open(PathToAbsolutePath(core::string(name)).c_str(), kFilePermissionRead))
    {
        VORLA_DELETE(file, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (size != nullptr)
        *size = static_cast<unsigned int>(file->Size());
    if (handle != nullptr)
        *handle = file;
    return FMOD_OK;
}

FMOD_RESULT AudioManager::FMOD_FILE_Close(void* handle, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_FILE_BAD;
    const bool closed = file->Close();
    // Deleted whatever Close answered, because the kit does not use a handle again after closing
    // it.
    VORLA_DELETE(file, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioManager::FMOD_FILE_Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t count = 0;
    if (!file->Read(size, buffer, &count))
        return FMOD_ERR_FILE_BAD;
    if (read != nullptr)
        *read = static_cast<unsigned int>(count);
    // A short read still delivers its data: asking for 4096 bytes with 1000 left puts 1000 in read
    // and returns the end-of-file code.
    return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioManager::FMOD_FILE_Seek(void* handle, unsigned int position, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INTERNAL;
    return file->Seek(position, kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// Passes the master mix on unchanged and counts its samples. With 1024 frames and 2 channels the
// tick grows by 1024, as it counts frames, while 2048 floats are copied. It runs on the kit's
// mixer thread, so it must stay short.
int AudioManager::AudioMasterDSPProcessCallback(VorlaAudioEffectState*, float* in, float* out, unsigned int frames,
                                                int inChannels, int)
{
    g_AudioMasterDSPInternal.currentTick += frames;
    std::memcpy(out, in, sizeof(float) * frames * static_cast<size_t>(inChannels));
    return 0;
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    // Nothing of the base classes is stored, and no version.
    transfer.Transfer(m_Volume, "m_Volume");
    // The strings name the values in stored data, so renaming one, even to match the style of the
    // others, would lose what was saved under it.
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    // The two bools before this take less than a full word, so the stream is padded for whatever
    // follows.
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)
VORLA_IMPLEMENT_REGISTER_CLASS(AudioManager, 11, "", kNoClassCallbacks)
