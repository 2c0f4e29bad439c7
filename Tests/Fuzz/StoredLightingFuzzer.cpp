// The stored lighting objects read as a file's objects are: the first byte
// picks the class (bits 1 and up, modulo the list below) and the streamed
// reader (plain field order) or the typed reader with a type tree taken from
// the input (older versions, old field names, missing and retyped fields).
// The object's references are cleared, it awakes and checks its
// consistency; render settings then push their global state and ambient
// values, lights work out their derived values, and every object writes
// itself again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
};

// The classes read, by the selector in the first byte.
const Vorla::Type* StoredType(uint8_t mode)
{
    const Vorla::Type* const types[] = {TypeOf<RenderSettings>(), TypeOf<Flare>(), TypeOf<Light>()};
    return types[(mode >> 1) % (sizeof(types) / sizeof(types[0]))];
}

uint8_t Selector(const Vorla::Type* type)
{
    for (uint8_t mode = 0; mode < 64; mode += 2)
        if (StoredType(mode) == type)
            return mode;
    return 0;
}

void RegisterLightingClasses()
{
    RegisterAllClasses();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_RenderSettings();
    RegisterClass_Flare();
    RegisterClass_Light();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterLightingClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        return true;
    }();
    (void)ready;
}

Object* NewStored(const Vorla::Type* type)
{
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

// The stored data of an older render settings version: the fields it names.
struct OldRenderSettings
{
    int version;
    bool fog = true;
    int fogMode = 1;
    float fogStart = 10.0f, fogEnd = 10.00005f;
    ColorRGBAf ambient{0.2f, 0.3f, 0.4f, 1};
    int ambientMode = 1;
    float ambientAmount = 0.5f, reflectionIntensity = 0.5f;
    ColorRGBAf mixedShadow{0.3f, 0.2f, 0.1f, 1};
    int resolution = 96, bounces = 9;

    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(fog, "m_Fog");
        transfer.Align();
        transfer.Transfer(fogMode, "m_FogMode");
        transfer.Transfer(fogStart, "m_LinearFogStart");
        transfer.Transfer(fogEnd, "m_LinearFogEnd");
        transfer.Transfer(ambient, version <= 1 ? "m_Ambient" : "m_AmbientSkyColor");
        transfer.Transfer(ambientAmount, "m_AmbientSkyboxAmount");
        transfer.Transfer(ambientMode, "m_AmbientMode");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        transfer.Transfer(resolution, "m_DefaultReflectionResolution");
        transfer.Transfer(bounces, "m_ReflectionBounces");
        transfer.Transfer(mixedShadow, "m_MixedShadowColor");
    }
};

void AppendTyped(dynamic_array<uint8_t>& out, const TypeTree& tree, const dynamic_array<uint8_t>& data)
{
    out.push_back(0);
    tree.BlobWrite(out, false);
    out.insert(out.end(), data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    Object* object = NewStored(StoredType(mode));
    if (!ReadFuzzObject(*object, data + 1, size - 1, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(object);
        return 0;
    }
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    object->VirtualRedirectTransfer(remap);
    object->AwakeFromLoad(kDidLoadFromDisk);
    object->CheckConsistency();
    if (RenderSettings* settings = dynamic_pptr_cast<RenderSettings>(object))
    {
        settings->UpdateGlobalState();
        settings->SetupAmbient();
        volatile float sink = settings->GetFinalAmbientProbe().sh[0] + settings->GetFFAmbientDeviceColor().r +
                              settings->GetIndirectSpecularColor().a +
                              RenderSettings::CalcFogFactor(settings->GetFogDensity(), settings->GetLinearFogEnd());
        (void)sink;
    }
    if (Light* light = dynamic_pptr_cast<Light>(object))
    {
        // The derived values a render job would read, in both colour spaces.
        SharedLightData* shared = light->GetSharedLightData();
        shared->Precalc();
        shared->PrecalcLightColor(false);
        shared->PrecalcLightColor(true);
        light->UnshareLightData();
    }
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*object, again);
    DestroySingleObject(object);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    RenderSettings* settings = static_cast<RenderSettings*>(NewStored(TypeOf<RenderSettings>()));
    settings->SetFog(true, RenderSettings::kFogLinear, 10, 50, 0.25f);
    settings->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(0.2f, 0.3f, 0.4f, 1), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    settings->SetReflection(1, 100, 0, 0.5f);
    Flare* flare = static_cast<Flare*>(NewStored(TypeOf<Flare>()));
    dynamic_array<FlareElement> elements(kMemTempAlloc);
    elements.resize_initialized(3, FlareElement());
    elements[1].imageIndex = 3;
    elements[1].position = 1.0f;
    elements[2].rotate = elements[2].zoom = 1;
    flare->SetElements(elements);
    flare->SetTextureLayout(3);
    Light* spot = static_cast<Light*>(NewStored(TypeOf<Light>()));
    spot->SetType(kLightSpot);
    spot->SetSpotAngle(40.0f);
    spot->SetRange(12.0f);
    spot->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    spot->SetIntensity(2.0f);
    spot->SetDrawHalo(true);
    for (Object* object : {static_cast<Object*>(settings), static_cast<Object*>(flare), static_cast<Object*>(spot)})
    {
        const uint8_t which = Selector(object->GetType());
        const std::string name = object == settings ? "render-settings" : object == flare ? "flare" : "light";
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        StoreFuzzObject(*object, stored);
        dynamic_array<uint8_t> streamed(kMemTempAlloc);
        streamed.push_back(which);
        streamed.insert(streamed.end(), stored.begin(), stored.end());
        TypeTree tree(kMemTempAlloc);
        SerializedFile::GenerateTypeTree(*object, tree, 0);
        dynamic_array<uint8_t> typed(kMemTempAlloc);
        AppendTyped(typed, tree, stored);
        typed[0] = uint8_t(which | kTypedReader);
        ok = SaveFuzzSeed(folder, name + "-streamed", streamed.data(), streamed.size()) &&
             SaveFuzzSeed(folder, name + "-typed", typed.data(), typed.size()) &&
             SaveFuzzSeed(folder, name + "-truncated", streamed.data(), streamed.size() / 2) && ok;
        DestroySingleObject(object);
    }
    // Older render settings: the first version's single colour under its old
    // name, the version before the linear intensities, the one before the
    // subtractive shadow colour.
    for (int version : {1, 5, 7})
    {
        OldRenderSettings old{version};
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTreeTransfer generate(tree, 0, &old, sizeof(old));
        generate.TransferWithTypeString(old, "Base", OldRenderSettings::GetTypeString(), 0);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        MemoryCacheWriter writer(stored, 64);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0);
        cache.InitWrite(writer);
        old.Transfer(transfer);
        cache.CompleteWriting();
        dynamic_array<uint8_t> typed(kMemTempAlloc);
        AppendTyped(typed, tree, stored);
        typed[0] = uint8_t(Selector(TypeOf<RenderSettings>()) | kTypedReader);
        ok = SaveFuzzSeed(folder, "render-settings-v" + std::to_string(version), typed.data(), typed.size()) && ok;
    }
    return ok;
}
