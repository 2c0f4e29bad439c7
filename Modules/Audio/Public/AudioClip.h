#pragma once
// The stored audio clip: the serialized fields, loading of the kit sound on
// the loading thread for clips that preload, and the sound's creation.
// Main thread only, except AwakeFromLoadThreaded and the kit callbacks.
//
// A clip in legacy mode gets its data from elsewhere than a resource file: a
// download still arriving, a movie's decoded audio, or script reader
// callbacks. The kit reads those sources through the static callbacks below,
// on its own threads.

#include "Modules/Audio/Public/SampleClip.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

class IWWWStream;
// A movie whose audio feeds a clip; the clip only keeps and reports it.
class MoviePlayback;

class AudioClip : public SampleClip
{
    VORLA_DECLARE_OBJECT(AudioClip, SampleClip)
    VORLA_DECLARE_SERIALIZE_OBJECT(AudioClip)
public:
    // Clips fed by download streams, movies or script readers; null until
    // EnableLegacyMode.
    struct LegacyData;

    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Cleanup, then a new sound; true when it refers to an instance.
    bool LoadSound();
    SoundHandle CreateSound();
    void Cleanup();
    // Leaves the modified-clip list and, for a stored clip, reads it again
    // from disk (running the awake steps again).
    void Reload();

    // The kit sound type of a file extension, compared whole and without
    // case; FMOD_SOUND_TYPE_UNKNOWN for any other.
    static FMOD_SOUND_TYPE GetFormatFromExtension(const core::string& extension);
    // Known and not MPEG.
    static bool IsFormatSupportedByPlatform(const core::string& extension);

    LegacyData* GetLegacyData() const { return m_LegacyData; }

    // Makes the zeroed legacy record once; later calls keep it.
    void EnableLegacyMode();
    // Starts the clip on a download (its type from `type`, else from the
    // URL's extension) and/or a movie. False, logged, when the type cannot be
    // told or a tracker module is asked to stream while downloading.
    bool InitStream(IWWWStream* stream, const char* url, MoviePlayback* movie, bool streamWhileDownloading,
                    bool compressed, int type);
    // A movie's audio replaces any download: 22050 Hz mono 16-bit PCM.
    void SetMoviePlayback(MoviePlayback* movie);
    MoviePlayback* GetMovie() const;
    // Takes `size` bytes from the front of the movie's queue into *buffer
    // when that many are queued; false (nothing taken) otherwise.
    bool GetQueuedAudioData(void** buffer, uint32_t size);

    // The kit's file callbacks over a download stream; the stream is the file name.
    static FMOD_RESULT WWWOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
    static FMOD_RESULT WWWClose(void* handle, void* userData);
    static FMOD_RESULT WWWRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void* userData);
    static FMOD_RESULT WWWSeek(void* handle, unsigned int position, void* userData);
    // The kit's sample readers of movie and script-created clips.
    static FMOD_RESULT moviepcmread(FMOD::Sound* sound, void* data, unsigned int length);
    static FMOD_RESULT ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD::Sound* sound, int subSound, unsigned int position,
                                                    FMOD_TIMEUNIT unit);

private:
    SoundHandle CreateLegacySound();
    void IntegrateThreadedLoadInstance();

    LegacyData* m_LegacyData = nullptr;
    // Made on the loading thread, handed to the sound manager on the main one.
    SoundHandle::Instance* m_ThreadedLoadInstance = nullptr;
};

struct AudioClip::LegacyData
{
    // The kit's sound type of the download or the script data, and the
    // sample format of script or movie data.
    int32_t soundType = 0;
    int32_t pcmFormat = 0;
    // Decoded movie bytes waiting for the kit's reader; under the module's
    // queue lock.
    dynamic_array<uint8_t> pcmQueue{kMemAudioData};
    bool scriptCreated = false;
    // Length in sample frames of a script-created clip.
    int32_t sampleCount = 0;
    bool createAsStream = true;
    // One reference held while set.
    IWWWStream* downloadStream = nullptr;
    // The data comes from the download or the movie.
    bool externalSource = false;
    MoviePlayback* movie = nullptr;
    // Kit threads attach to it before they call the script methods.
    ScriptingDomainPtr scriptDomain = nullptr;
    ScriptingMethodPtr readerMethod = nullptr;
    ScriptingMethodPtr setPositionMethod = nullptr;
    bool streamWhileDownloading = false;
    bool compressed = false;
};

void RegisterClass_AudioClip();
