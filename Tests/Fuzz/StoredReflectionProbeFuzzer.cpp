// The stored reflection probe read as a file's object is: the first byte
// picks the streamed reader (plain field order) or the typed reader with a
// type tree taken from the input (missing and retyped fields). The probe
// awakes and checks its consistency, answers its box and texture, enters
// the probe manager, builds the probe table, schedules a render of every
// time-slicing mode, leaves the manager (its steps with it) and writes
// itself again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
};

void RegisterProbeClasses()
{
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_RenderTexture();
    RegisterClass_ReflectionProbe();
}

void Prepare()
{
    // Runs once per process, on the first call. The entry point dereferences
    // GetReflectionProbesPtr without a test, so the manager has to exist by the time this returns.
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterProbeClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        ReflectionProbes::InitializeClass();
        return true;
    }();
    (void)ready;
}

ReflectionProbe* NewProbe()
{
    // Needs the class registered by Prepare. The caller owns the probe and must take it out of the
    // manager, if it was added, before destroying it.
    Object* object =
        Object::Produce(TypeOf<ReflectionProbe>(), TypeOf<ReflectionProbe>(), 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return static_cast<ReflectionProbe*>(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    ReflectionProbe* probe = NewProbe();
    // A probe that cannot be read has not been added to the manager yet, so destroying it is all
    // the cleanup needed.
    if (!ReadFuzzObject(*probe, data + 1, size - 1, (data[0] & kTypedReader) != 0))
    {
        DestroySingleObject(probe);
        return 0;
    }
    // The references are replaced before the awakening, which could otherwise follow ids made up
    // by the input to other live objects.
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    probe->VirtualRedirectTransfer(remap);
    probe->AwakeFromLoad(kDidLoadFromDisk);
    probe->CheckConsistency();
    const AABB box = probe->GetGlobalAABB();
    volatile float sink = box.m_Extent.x + probe->CalculateHDRDecodeValues().x + float(probe->GetTexture());
    (void)sink;
    // The manager is shared by all inputs of the process. Whatever this input adds to it must be
    // gone at the end, or the next run would start with a pointer to a destroyed probe.
    ReflectionProbes& probes = *GetReflectionProbesPtr();
    probes.AddProbe(*probe);
    probes.UpdateSampleData();
    // The casts cover the values 0 to 3, each with an empty target reference. This function never
    // runs the job queue itself, so removing the probe has to deal with whatever is still pending.
    for (int mode = 0; mode < 4; ++mode)
        probe->ScheduleRender(ReflectionProbe::TimeSlicingMode(mode), PPtr<RenderTexture>(), true);
    probes.ScheduleAutomaticRefresh();
    probes.RemoveProbe(*probe);
    // A job left in either queue would outlast its probe, which is destroyed just below. The trap
    // turns that into a crash the fuzzer reports at the input that caused it, and it also means
    // each input finds both queues empty.
    if (!probes.GetJobQueue().empty() || !probes.GetWaitingJobs().empty())
        __builtin_trap();
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*probe, again);
    DestroySingleObject(probe);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    ReflectionProbe* probe = NewProbe();
    probe->mode = ReflectionProbe::kModeRealtime;
    probe->refreshMode = ReflectionProbe::kRefreshEveryFrame;
    probe->timeSlicingMode = ReflectionProbe::kIndividualFaces;
    // The size of 15 is not a power of two and the box below has a negative side of -4.
    // CheckConsistency is not called here, so these values reach it when the seed is read back.
    probe->resolution = 15;
    probe->boxSize = Vector3f(-4, 2, 6);
    probe->boxProjection = true;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(*probe, stored);
    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    // A clear bit 0 selects the streamed reader, and the stored bytes follow directly.
    streamed.push_back(0);
    streamed.insert(streamed.end(), stored.begin(), stored.end());
    TypeTree tree(kMemTempAlloc);
    // Built from the same probe as the stored bytes, so tree and data agree in the typed seed.
    SerializedFile::GenerateTypeTree(*probe, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(kTypedReader);
    tree.BlobWrite(typed, false);
    typed.insert(typed.end(), stored.begin(), stored.end());
    // The arrays hold copies, so the probe is not needed for saving.
    DestroySingleObject(probe);
    // The first save that fails skips the rest and makes the result false. The last seed is the
    // streamed one cut to half its length, rounded down.
    return SaveFuzzSeed(folder, "probe-streamed", streamed.data(), streamed.size()) &&
           SaveFuzzSeed(folder, "probe-typed", typed.data(), typed.size()) &&
           SaveFuzzSeed(folder, "probe-truncated", streamed.data(), streamed.size() / 2);
}
