// Stored audio records read through the safe binary reader: the first byte
// picks the record kind (its bits above bit 0, modulo the kinds below) and
// the type tree (bit 0 set: a tree blob taken from the input, as older or
// foreign files bring; clear: the class's own tree); the rest is the record.
// Each kind checks what its class derives from the record and stores it
// again; a second read of that gives the same bytes.
#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzStoredRecord.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
enum : uint8_t
{
    kTreeFromInput = 1 << 0,
};

void RegisterAudioClasses()
{
    RegisterAllClasses();
    RegisterClass_SampleClip();
    RegisterClass_AudioClip();
}

void Prepare()
{
    static const bool ready = [] {
        StartFuzzRecordClasses(&RegisterAudioClasses);
        InitializeStdConverters();
        return true;
    }();
    (void)ready;
}

template<class T>
T* NewObject()
{
    T* object = ProduceFuzzObject<T>();
    object->Reset();
    return object;
}

// A clip record: its kit mode has at most one creation bit and the handle
// flags follow it; the resource's extension gives a known type or none.
void FuzzClip(const uint8_t* data, size_t size, bool typed)
{
    AudioClip* clip = NewObject<AudioClip>();
    if (ReadFuzzObject(*clip, data, size, typed))
    {
        const FMOD_MODE mode = clip->CalculateFMODMode();
        const FMOD_MODE creation = mode & (FMOD_CREATESTREAM | FMOD_CREATESAMPLE | FMOD_CREATECOMPRESSEDSAMPLE);
        if ((creation & (creation - 1)) != 0 || (creation == 0) != (clip->m_LoadType < 0 || clip->m_LoadType > 2))
            std::abort();
        const bool ownChannel = (mode & FMOD_CREATESTREAM) != 0 || (clip->m_IsTrackerFormat && clip->m_LoadType == 1);
        if (((clip->CalculateFlags() & SoundHandleShared::kOneChannelPerInstance) != 0) != ownChannel)
            std::abort();
        const core::string extension = GetPathNameExtension(clip->GetResource().m_Source);
        if (AudioClip::IsFormatSupportedByPlatform(extension) && AudioClip::GetFormatFromExtension(extension) == 0)
            std::abort();
        CheckFuzzStoredAgain(*clip, &NewObject<AudioClip>);
    }
    DestroySingleObject(clip);
}

struct RecordKind
{
    const char* name;
    void (*fuzz)(const uint8_t* data, size_t size, bool typed);
};
const RecordKind kKinds[] = {
    {"clip", &FuzzClip},
};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

template<class T>
bool SaveSeeds(const std::string& folder, const std::string& name, size_t kind, T& object)
{
    return SaveFuzzRecordSeeds(folder, name, static_cast<uint8_t>(kind << 1), object);
}

bool SaveClipSeeds(const std::string& folder)
{
    AudioClip* clip = NewObject<AudioClip>();
    bool ok = SaveSeeds(folder, "clip-defaults", 0, *clip);
    clip->SetName("Tone");
    clip->m_Channels = 6;
    clip->m_Frequency = 48000;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 0.4f;
    clip->m_LoadType = 1;
    clip->m_CompressionFormat = 1;
    clip->m_Resource.m_Source = "level0.resource";
    clip->m_Resource.m_Offset = (1ull << 32) + 16;
    clip->m_Resource.m_Size = 96072;
    ok = ok && SaveSeeds(folder, "clip-streamed", 0, *clip);
    clip->m_IsTrackerFormat = true;
    clip->m_LoadInBackground = true;
    clip->m_LoadType = 7;
    clip->m_Length = NAN;
    clip->m_Resource.m_Source = "music.XM";
    ok = ok && SaveSeeds(folder, "clip-tracker", 0, *clip);
    DestroySingleObject(clip);
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    kKinds[(data[0] >> 1) % kKindCount].fuzz(data + 1, size - 1, (data[0] & kTreeFromInput) != 0);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    return SaveClipSeeds(folder);
}
