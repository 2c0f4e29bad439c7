// A stored audio manager read through the safe binary reader: the first byte
// picks the type tree (bit 0 set: a tree blob taken from the input, as older
// or foreign files bring; clear: the class's own tree), the rest is the
// record. The settings are clamped and checked against their ranges, the kit
// starts on its no-sound output with them, a few blocks render, one frame
// runs and the manager writes itself again.
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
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

double s_Now = 0.0;
double FuzzClock(void*)
{
    return s_Now;
}

void RegisterAudioClasses()
{
    RegisterAllClasses();
    RegisterClass_AudioManager();
}

void Prepare()
{
    static const bool ready = [] {
        StartFuzzRecordClasses(&RegisterAudioClasses);
        SetAudioHeadlessClock(&FuzzClock, nullptr);
        return true;
    }();
    (void)ready;
}

AudioManager* NewManager()
{
    AudioManager* manager = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    return manager;
}

bool ReadSafely(AudioManager& manager, const uint8_t* data, size_t size, bool treeFromInput)
{
    TypeTree tree(kMemTempAlloc);
    const uint8_t* cursor = data;
    if (treeFromInput)
    {
        if (!tree.BlobRead(cursor, data + size, 17, false))
            return false;
    }
    else
        SerializedFile::GenerateTypeTree(manager, tree, 0);
    const size_t length = size_t(data + size - cursor);
    MemoryCacheReader reader(cursor, length, 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, length, 0, kMemTempAlloc);
    cache.InitRead(reader, 0, length);
    manager.VirtualRedirectTransfer(transfer);
    cache.End();
    return true;
}

void CheckRanges(const AudioManager& m)
{
    const bool inRange = m.m_Volume >= 0 && m.m_Volume <= 1 && m.m_RolloffScale >= 0 && m.m_RolloffScale <= 10 &&
                         m.m_DopplerFactor >= 0 && m.m_DopplerFactor <= 10 && m.m_DefaultSpeakerMode >= 1 &&
                         m.m_DefaultSpeakerMode <= 7 && m.m_SampleRate >= 0 && m.m_SampleRate <= 96000 &&
                         m.m_DSPBufferSize >= 0 && m.m_DSPBufferSize <= 8192 && m.m_VirtualVoiceCount >= 1 &&
                         m.m_VirtualVoiceCount <= 4095 && m.m_RealVoiceCount >= 1 && m.m_RealVoiceCount <= 255;
    if (!inRange)
        std::abort();
}

void FuzzManager(const uint8_t* data, size_t size, bool treeFromInput)
{
    AudioManager* manager = NewManager();
    if (!ReadSafely(*manager, data, size, treeFromInput))
    {
        DestroySingleObject(manager);
        return;
    }
    manager->CheckConsistency();
    CheckRanges(*manager);
    SetManagerPtrInContext(kAudioManager, manager);
    s_Now = 0.0;
    manager->AwakeFromLoad(kDidLoadFromDisk);
    if (manager->GetFMODSystem() != nullptr)
    {
        // A short stretch only: a large buffer at a low rate is still few blocks.
        s_Now = 0.05;
        manager->Update();
        if (manager->GetDSPSampleRate() <= 0)
            std::abort();
    }
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*manager, again);
    SetManagerPtrInContext(kAudioManager, nullptr);
    DestroySingleObject(manager);
}

bool SaveSeeds(const std::string& folder, const std::string& name, AudioManager& manager)
{
    return SaveFuzzRecordSeeds(folder, name, 0, manager);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    FuzzManager(data + 1, size - 1, (data[0] & kTreeFromInput) != 0);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    AudioManager* manager = NewManager();
    bool ok = SaveSeeds(folder, "defaults", *manager);
    // Every setting out of range, and strings to read.
    manager->m_Volume = 1.5f;
    manager->m_RolloffScale = -2.0f;
    manager->m_DopplerFactor = NAN;
    manager->m_DefaultSpeakerMode = 9;
    manager->m_SampleRate = 192000;
    manager->m_DSPBufferSize = 10000;
    manager->m_VirtualVoiceCount = 0;
    manager->m_RealVoiceCount = 300;
    manager->m_SpatializerPlugin = "Spatializer";
    manager->m_AmbisonicDecoderPlugin = "Decoder";
    ok = ok && SaveSeeds(folder, "out-of-range", *manager);
    manager->Reset();
    manager->m_DisableAudio = true;
    ok = ok && SaveSeeds(folder, "disabled", *manager);
    manager->Reset();
    manager->m_SampleRate = 8000;
    manager->m_DSPBufferSize = 64;
    manager->m_DefaultSpeakerMode = 6;
    ok = ok && SaveSeeds(folder, "small-blocks", *manager);
    DestroySingleObject(manager);
    return ok;
}
