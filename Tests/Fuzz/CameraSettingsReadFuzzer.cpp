// The stored camera and graphics settings forms read by the streamed reader:
// the first byte picks the class, the rest is the record. The read camera is
// repaired and asked for its matrices, rectangles and path; the settings for
// their tiers and shader slots.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
// Handed to InitializeFuzzObjectModel as a callback. A class that NewObject produces by type has
// to be registered here first.
void RegisterCameraClasses()
{
    RegisterAllClasses();
    RegisterClass_Shader();
    RegisterClass_ScriptMapper();
    RegisterClass_GraphicsSettings();
    RegisterClass_Camera();
}

// Both the fuzz entry and the seed writer call this first. The static initialiser makes the set-up
// run once per process.
void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterCameraClasses);
        QuietFuzzLog();
        return true;
    }();
    (void)ready;
}

// The same type is passed for both type arguments, which is what makes the downcast valid. Reset
// runs before any record is read, so fields start from the class's own defaults. The caller ends
// the object with DestroySingleObject.
template<class T>
T* NewObject()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The virtual transfer call lets one function read either class. InitRead limits the reader to the
// record's bytes, from 0 to size, and End closes what InitRead began.
void Read(Object& object, const uint8_t* data, size_t size)
{
    MemoryCacheReader reader(data, size, 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, size);
    object.VirtualRedirectTransfer(transfer);
    cache.End();
}

// The counterpart of Read: the same virtual transfer with a writer, so a seed has the layout Read
// expects. The bytes are copied out only after CompleteWriting has finished the stream.
std::string Store(Object& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();
    return std::string(data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    if (size == 0)
        return 0;
    // Only the lowest bit counts: 0 or 6 gives a camera, 1 or 7 the settings.
    if ((data[0] & 1) == 0)
    {
        Camera* camera = NewObject<Camera>();
        Read(*camera, data + 1, size - 1);
        // The record can hold any values, so the repair comes before the getters that compute from
        // them.
        camera->CheckConsistency();
        // Storing the sum in a volatile keeps the compiler from dropping the results as unused.
        volatile float sink = camera->GetProjectionMatrix().Get(0, 0) + camera->GetWorldToClipMatrix().Get(1, 1) +
                              camera->GetProjectionNear() + camera->GetProjectionFar() +
                              camera->GetScreenViewportRectInt().width + float(camera->CalculateRenderingPath()) +
                              (camera->IsValidToRender() ? 1.0f : 0.0f) + camera->WorldToScreenPoint(Vector3f(1, 2, 3)).x;
        (void)sink;
        DestroySingleObject(camera);
    }
    else
    {
        GraphicsSettings* settings = NewObject<GraphicsSettings>();
        Read(*settings, data + 1, size - 1);
        volatile unsigned sink = unsigned(settings->GetActiveTierSettings().renderingPath) +
                                 unsigned(settings->GetBuiltinShaderSettings(8).m_Mode) +
                                 unsigned(settings->GetShaderDefinesPerShaderCompiler().size());
        // The 9 matches the shader platform of the entry in the settings seed, so that seed has
        // defines for this call to find.
        settings->InitShaderDefines(9);
        (void)sink;
        DestroySingleObject(settings);
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    for (int orthographic = 0; orthographic < 2; ++orthographic)
    {
        Camera* camera = NewObject<Camera>();
        camera->SetOrthographic(orthographic != 0);
        camera->SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 1));
        camera->SetRenderingPath(orthographic != 0 ? 3 : -1);
        // The selector byte is built with a count because a plain "\0" literal would convert to an
        // empty string. With ok as the last operand, the second camera is still saved when the
        // first one fails.
        ok = SaveFuzzSeed(folder, "camera-" + std::to_string(orthographic), std::string(1, '\0') + Store(*camera)) && ok;
        DestroySingleObject(camera);
    }
    GraphicsSettings* settings = NewObject<GraphicsSettings>();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        TierGraphicsSettings t;
        // Each tier gets a different path, tier 0 getting 1 and tier 1 getting 2, so the stored
        // tiers can be told apart.
        t.renderingPath = tier + 1;
        t.useHDR = tier == 2;
        settings->SetTierSettings(tier, t);
    }
    dynamic_array<PlatformShaderDefines> defines(kMemTempAlloc);
    PlatformShaderDefines entry;
    entry.shaderPlatform = 9;
    entry.defines[1] = 3;
    defines.push_back(entry);
    settings->SetShaderDefinesPerShaderCompiler(defines);
    ok = SaveFuzzSeed(folder, "graphics-settings", std::string(1, '\1') + Store(*settings)) && ok;
    DestroySingleObject(settings);
    return ok;
}
