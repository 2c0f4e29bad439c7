// Clips fed by downloads, movies and script readers: the legacy record, the
// sounds made over those sources and the kit callbacks that read them.
#include "Modules/Audio/Public/AudioClip.h"

#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Core/Modules/IWWWStream.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
const char kSourceFile[] = "AudioClip";

constexpr size_t kPCMQueueReserve = 65536;

// Guards the PCM queue of every legacy clip; made on first use, which the
// module's start reaches before any kit thread.
Mutex& LegacyQueueMutex()
{
    static Mutex mutex;
    return mutex;
}

bool IsTrackerType(int type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_XM || type == FMOD_SOUND_TYPE_S3M ||
           type == FMOD_SOUND_TYPE_MOD;
}

// Where a download's file handle stands; the handle itself is the stream.
struct WWWCursor
{
    IWWWStream* stream;
    size_t position;
    size_t size;
};

class PartialDataLock
{
public:
    explicit PartialDataLock(IWWWStream& stream) : m_Stream(stream) { m_Stream.LockPartialData(); }
    ~PartialDataLock() { m_Stream.UnlockPartialData(); }
    PartialDataLock(const PartialDataLock&) = delete;
    PartialDataLock& operator=(const PartialDataLock&) = delete;

private:
    IWWWStream& m_Stream;
};

// The clip behind a kit sound, through its instance's tagged user data.
AudioClip* ClipOfSound(FMOD::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK)
        return nullptr;
    SoundHandle::Instance* instance = SoundUserDataGeneric::GetOwner<SoundHandle::Instance>(userData);
    if (instance == nullptr)
        return nullptr;
    return dynamic_cast<AudioClip*>(GetParentSampleClipFromInstance(instance));
}

void LogNotLegacy(const char* signature)
{
    ErrorString(Format("Trying to call %s on non-legacy AudioClip!", signature).c_str());
}

// Attaches a kit thread to the script domain for one call; a thread that was
// attached before stays attached.
class ScriptCallScope
{
public:
    explicit ScriptCallScope(ScriptingDomainPtr domain) : m_AttachedHere(!scripting_thread_is_attached())
    {
        m_Thread = scripting_thread_attach(domain);
    }
    ~ScriptCallScope()
    {
        if (m_AttachedHere)
            scripting_thread_detach(m_Thread);
    }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;

private:
    bool m_AttachedHere;
    ScriptingThreadPtr m_Thread = nullptr;
};
} // namespace

void AudioClip::EnableLegacyMode()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = VORLA_NEW(LegacyData, kMemAudio)();
}

bool AudioClip::InitStream(IWWWStream* stream, const char* url, MoviePlayback* movie, bool streamWhileDownloading,
                           bool compressed, int type)
{
    EnableLegacyMode();
    LegacyData& legacy = *m_LegacyData;
    if (stream != nullptr)
    {
        const char* shown = url != nullptr ? url : "";
        const core::string extension = ToLower(GetPathNameExtension(core::string(shown)));
        legacy.soundType = type != 0 ? type : GetFormatFromExtension(extension);
        if (legacy.soundType == 0)
        {
            ErrorString(Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", shown).c_str());
            return false;
        }
        if (streamWhileDownloading && IsTrackerType(legacy.soundType))
        {
            ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                        "before they can play.");
            return false;
        }
        stream->Retain();
        if (legacy.downloadStream != nullptr)
            legacy.downloadStream->Release();
        legacy.downloadStream = stream;
        legacy.externalSource = true;
        legacy.streamWhileDownloading = streamWhileDownloading;
        legacy.compressed = compressed;
        {
            Mutex::AutoLock lock(LegacyQueueMutex());
            legacy.pcmQueue.reserve(kPCMQueueReserve);
        }
        LoadSound();
    }
    SetMoviePlayback(movie);
    if (movie != nullptr)
    {
        legacy.externalSource = true;
        LoadSound();
    }
    return true;
}

void AudioClip::SetMoviePlayback(MoviePlayback* movie)
{
    if (IsAudioDisabledForClips())
        return;
    EnableLegacyMode();
    LegacyData& legacy = *m_LegacyData;
    legacy.movie = movie;
    if (movie == nullptr)
        return;
    legacy.externalSource = true;
    if (legacy.downloadStream != nullptr)
    {
        legacy.downloadStream->Release();
        legacy.downloadStream = nullptr;
    }
    m_Frequency = 22050;
    m_Channels = 1;
    m_BitsPerSample = 16;
    legacy.soundType = FMOD_SOUND_TYPE_RAW;
    legacy.pcmFormat = FMOD_SOUND_FORMAT_PCM16;
}

MoviePlayback* AudioClip::GetMovie() const
{
    if (IsAudioDisabledForClips() || m_LegacyData == nullptr)
        return nullptr;
    return m_LegacyData->movie;
}

bool AudioClip::GetQueuedAudioData(void** buffer, uint32_t size)
{
    if (IsAudioDisabledForClips() || m_LegacyData == nullptr || buffer == nullptr)
        return false;
    Mutex::AutoLock lock(LegacyQueueMutex());
    dynamic_array<uint8_t>& queue = m_LegacyData->pcmQueue;
    if (queue.size() < size)
        return false;
    if (size != 0)
        std::memcpy(*buffer, queue.data(), size);
    queue.erase(queue.begin(), queue.begin() + size);
    return true;
}

SoundHandle AudioClip::CreateLegacySound()
{
    LegacyData& legacy = *m_LegacyData;
    SoundManager* sounds = GetSoundManagerPtr();
    if (sounds == nullptr)
        return SoundHandle();
    if (legacy.externalSource)
    {
        AudioManager& manager = GetAudioManager();
        if (IWWWStream* stream = legacy.downloadStream)
        {
            if (!legacy.streamWhileDownloading && !stream->IsDone())
                return SoundHandle();
            SoundHandle::Instance* instance =
                manager.CreateFMODSoundFromWWW(stream, legacy.soundType, legacy.pcmFormat, m_Frequency, m_Channels,
                                               legacy.streamWhileDownloading, legacy.compressed, this);
            return sounds->GetHandleFromFMODSound(instance, 0, this);
        }
        if (legacy.movie != nullptr)
            return sounds->GetHandleFromFMODSound(manager.CreateFMODSoundFromMovie(this), 0, this);
        return m_Sound;
    }

    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = legacy.soundType;
    info.format = static_cast<FMOD_SOUND_FORMAT>(legacy.pcmFormat);
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    info.length = static_cast<unsigned int>(static_cast<uint64_t>(std::max(m_Channels, 0)) * 4u *
                                            static_cast<uint64_t>(std::max(legacy.sampleCount, 0)));
    info.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
    info.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
    const FMOD_MODE shape = FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
    const FMOD_MODE mode = shape | (legacy.createAsStream ? FMOD_CREATESTREAM : FMOD_CREATESAMPLE);
    VORLA_FMOD_CHECK(sounds->CreateSoundInternal(GetName(), mode, &info, m_Sound, 0, this));
    return m_Sound;
}

// ---- file callbacks over a download ----

FMOD_RESULT AudioClip::WWWOpen(const char* name, int, unsigned int* fileSize, void** handle, void** userData)
{
    IWWWStream* stream = reinterpret_cast<IWWWStream*>(const_cast<char*>(name));
    if (stream == nullptr || fileSize == nullptr || handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    PartialDataLock lock(*stream);
    if (stream->GetPartialSize() == 0)
        return FMOD_ERR_NOTREADY;
    // The kit addresses files with 32 bits.
    const size_t size = std::min<size_t>(stream->GetSize(), UINT_MAX);
    *fileSize = static_cast<unsigned int>(size);
    *handle = stream;
    *userData = VORLA_NEW(WWWCursor, kMemAudio){stream, 0, size};
    return FMOD_OK;
}

FMOD_RESULT AudioClip::WWWClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWCursor* cursor = static_cast<WWWCursor*>(userData);
    VORLA_DELETE(cursor, kMemAudio);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::WWWRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void* userData)
{
    WWWCursor* cursor = static_cast<WWWCursor*>(userData);
    if (handle == nullptr || cursor == nullptr || read == nullptr || (buffer == nullptr && size != 0))
        return FMOD_ERR_INVALID_PARAM;
    IWWWStream& stream = *cursor->stream;
    PartialDataLock lock(stream);
    *read = 0;
    const size_t received = stream.GetPartialSize();
    if (received < cursor->position)
        return FMOD_ERR_NOTREADY;
    const size_t count = std::min<size_t>(size, received - cursor->position);
    if (count != 0)
        std::memcpy(buffer, stream.GetPartialData() + cursor->position, count);
    cursor->position += count;
    *read = static_cast<unsigned int>(count);
    return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioClip::WWWSeek(void* handle, unsigned int position, void* userData)
{
    WWWCursor* cursor = static_cast<WWWCursor*>(userData);
    if (handle == nullptr || cursor == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    PartialDataLock lock(*cursor->stream);
    if (cursor->stream->GetPartialSize() < position || position > cursor->size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    cursor->position = position;
    return FMOD_OK;
}

// ---- sample readers ----

FMOD_RESULT AudioClip::moviepcmread(FMOD::Sound* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    if (clip->m_LegacyData == nullptr)
    {
        LogNotLegacy(__PRETTY_FUNCTION__);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    return clip->GetQueuedAudioData(&data, length) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    LegacyData* legacy = clip->m_LegacyData;
    if (legacy == nullptr)
    {
        LogNotLegacy(__PRETTY_FUNCTION__);
        return FMOD_ERR_FILE_EOF;
    }
    AudioScriptBufferManager* buffers = GetScriptBufferManagerPtr();
    ScriptingObjectPtr target = Scripting::GetCachedScriptingObject(*clip);
    if (buffers == nullptr || data == nullptr || target == nullptr || legacy->readerMethod == nullptr)
        return FMOD_OK;
    ScriptCallScope attach(legacy->scriptDomain);
    Mutex::AutoLock lock(buffers->m_PCMReadArrayLock);
    // Whole floats only: the bytes past the last one are silence, not
    // whatever lies behind the array.
    const uint32_t count = length / 4;
    ScriptingArrayPtr array = nullptr;
    buffers->GetPCMReadArray(count, array);
    if (array == nullptr)
        return FMOD_OK;
    ScriptingInvocation invocation(target, legacy->readerMethod);
    invocation.AddArray(array);
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception == nullptr)
    {
        const size_t whole = static_cast<size_t>(count) * 4;
        std::memcpy(data, scripting_array_element_ptr(array, 0, sizeof(float)), whole);
        std::memset(static_cast<uint8_t*>(data) + whole, 0, length - whole);
    }
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    LegacyData* legacy = clip->m_LegacyData;
    if (legacy == nullptr)
    {
        LogNotLegacy(__PRETTY_FUNCTION__);
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    ScriptingObjectPtr target = Scripting::GetCachedScriptingObject(*clip);
    if (target == nullptr || legacy->setPositionMethod == nullptr)
        return FMOD_OK;
    ScriptCallScope attach(legacy->scriptDomain);
    ScriptingInvocation invocation(target, legacy->setPositionMethod);
    invocation.AddInt(static_cast<int>(position));
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return FMOD_OK;
}
