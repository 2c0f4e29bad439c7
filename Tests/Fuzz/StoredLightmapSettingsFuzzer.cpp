// The stored lightmap settings read as a file's object is: the first byte
// picks the streamed reader (plain field order) or the typed reader with a
// type tree taken from the input (older versions and their renamed fields,
// missing and retyped fields). The object's references are cleared, it
// awakes (rebuilding its lightmap records) and is asked for records at
// indices from the input and its decode vectors; its lightmaps and scene
// mapping are merged into an active instance and unloaded again, and it
// writes itself once more.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
// Runs arbitrary bytes through a LightmapSettings object and writes the seed inputs that start
// such runs. Both entry points share one layout: a mode byte, then the field bytes, with a type
// tree blob between them when kTypedReader is set. Each run uses two instances: one is filled from
// the input, the other stands in the kLightmapSettings slot while the first one's data is appended
// and scenes are unloaded. OldLightmapSettings serves only the seeds. Its single Transfer
// describes the tree and also writes the bytes, so the two agree for a given version.
enum : uint8_t
{
    kTypedReader = 1 << 0,
};

void RegisterLightmapClasses()
{
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_LightmapSettings();
}

void Prepare()
{
    // Both entry points call this, but a function-local static is initialized once per process, so
    // the classes are registered only on the first call.
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterLightmapClasses);
        return true;
    }();
    (void)ready;
}

LightmapSettings* NewSettings()
{
    LightmapSettings* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject,
                        kCreateObjectDefault));
    // Reset gives every new instance its defaults before a read that may supply only some of the
    // fields.
    settings->Reset();
    return settings;
}

// The stored data of an older version: the fields it had, under their old names.
struct OldLightmapSettings
{
    struct OldLightmap
    {
        PPtr<Texture2D> lightmap, indirect;
        static const char* GetTypeString() { return "LightmapData"; }
        static constexpr bool AllowTransferOptimization() { return false; }
        static constexpr bool MightContainPPtr() { return true; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(lightmap, "m_Lightmap");
            transfer.Transfer(indirect, "m_IndirectLightmap");
        }
    };
    struct OldGI
    {
        bool dynamicEnvironment = false, baked = false, realtime = true;
        static const char* GetTypeString() { return "GISettings"; }
        static constexpr bool AllowTransferOptimization() { return false; }
        static constexpr bool MightContainPPtr() { return false; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            transfer.Transfer(baked, "m_EnableBakedLightmaps");
            transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
            // The three bools above take three bytes, so the padding brings the stream back to a
            // four-byte boundary before the int that can follow in the outer record.
            transfer.Align();
        }
    };

    // Selects the layout that Transfer produces and is not itself stored as a field. It has to be
    // set before the tree or the bytes are made, since both depend on it.
    int version = 11;
    dynamic_array<OldLightmap> lightmaps{kMemTempAlloc};
    int lightmapsMode = 2;
    OldGI gi;
    int shadowMaskMode = 2;
    bool useShadowMask = false;

    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmaps, "m_Lightmaps");
        transfer.Align();
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        transfer.Transfer(gi, "m_GISettings");
        // Versions 1, 3, 8 and 9 store the int, version 10 stores the bool in its place, and the
        // default 11 stores neither.
        if (version <= 9)
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        if (version == 10)
            transfer.Transfer(useShadowMask, "m_UseShadowMask");
    }
};

// Appends to whatever out holds, so the caller pushes the mode byte first. The tree precedes the
// data because a reader needs the layout before it can interpret the field bytes.
void AppendTyped(dynamic_array<uint8_t>& out, const TypeTree& tree, const dynamic_array<uint8_t>& data)
{
    tree.BlobWrite(out, false);
    out.insert(out.end(), data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    // The mode byte is required. An input of that one byte goes on with an empty payload.
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    LightmapSettings* settings = NewSettings();
    // Only bit 0 of the mode matters here. When the read fails, the object is destroyed without
    // ever awaking.
    if (!ReadFuzzObject(*settings, data + 1, size - 1, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(settings);
        return 0;
    }
    // The ids in the object came from the input, so they are replaced before AwakeFromLoad or the
    // merge below can work with them.
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    settings->VirtualRedirectTransfer(remap);
    settings->AwakeFromLoad(kDidLoadFromDisk);
    settings->CheckConsistency();

    const SharedLightmapSettingsData& shared = settings->GetSharedData();
    // The index reuses the first two payload bytes, low byte first: 0x34 then 0x12 gives 0x1234,
    // or 4660. It spans the full 16-bit range whatever the number of lightmaps read, and falls
    // back to 0 when the payload is shorter than two bytes.
    const uint16_t index = size >= 3 ? uint16_t(data[1] | (data[2] << 8)) : 0;
    // Writing the sum to a volatile keeps the lookups and decode values in use, so the compiler
    // can't drop the results.
    volatile float sink = float(shared.GetLightmapIDs(index).lightmap.m_ID) +
                          float(shared.GetRealtimeLightmapIDs(index).lightmap.m_ID) +
                          (shared.giSettings.IsRealtimeEnvironmentLighting() ? 1.0f : 0.0f) +
                          settings->GetLightmapDecodeValues().x + settings->GetRealtimeLightmapDecodeValues().y;
    (void)sink;

    // Merged into an active instance as an additive load brings it, then unloaded.
    LightmapSettings* active = NewSettings();
    // DidUnloadScene is given only a scene handle, so the instance it should act on has to be in
    // the manager slot first.
    SetManagerPtrInContext(kLightmapSettings, active);
    active->SetSceneHandle(1);
    // The lightmaps and the scene mapping are appended under the same handle 2, apart from the
    // active instance's own handle 1, so one unload of scene 2 concerns both.
    active->AppendLightmaps(2, settings->GetLightmaps());
    active->GetEnlightenSceneMapping().Append(2, settings->GetEnlightenSceneMapping());
    settings->SetSceneHandle(3);
    DidUnloadScene(2);
    // Handle 3 belongs to settings and nothing was appended to active under it, so this unload
    // names a scene that active never merged.
    DidUnloadScene(3);
    // The slot is emptied before active is destroyed, so it doesn't keep a dangling pointer into
    // the next input.
    SetManagerPtrInContext(kLightmapSettings, nullptr);
    DestroySingleObject(active);

    // The bytes written here are discarded: this step exercises the writer on the object as it
    // stands after awaking and merging, and compares nothing.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*settings, again);
    DestroySingleObject(settings);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    LightmapSettings* settings = NewSettings();
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    lightmaps.resize_initialized(3, LightmapData());
    settings->SetLightmaps(lightmaps);
    settings->SetLightmapsMode(LightmapSettings::kNonDirectional);
    settings->SetUseShadowmask(false);
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    mapping.GetRenderers().push_back(EnlightenRendererInformation());
    mapping.GetSystems().push_back(EnlightenSystemInformation());
    // The system's size matches the single renderer pushed above.
    mapping.GetSystems()[0].rendererSize = 1;
    mapping.GetProbesets().push_back(Hash128(1, 2));
    mapping.GetSystemAtlases().push_back(EnlightenSystemAtlasInformation());
    mapping.GetTerrainChunks().push_back(EnlightenTerrainChunksInformation());
    // The remap tables are built last, once all the lists they could draw on are filled.
    mapping.BuildRemapTables();
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(*settings, stored);
    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    streamed.push_back(0);
    streamed.insert(streamed.end(), stored.begin(), stored.end());
    TypeTree tree(kMemTempAlloc);
    // The tree is generated from the same object that was stored, so its layout fits the stored
    // bytes.
    SerializedFile::GenerateTypeTree(*settings, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(kTypedReader);
    AppendTyped(typed, tree, stored);
    // The truncated seed is the first half of the streamed one: of 101 bytes it keeps 50, the mode
    // byte and 49 field bytes. It therefore still selects the streamed reader, which runs out of
    // data partway.
    ok = SaveFuzzSeed(folder, "lightmap-settings-streamed", streamed.data(), streamed.size()) &&
         SaveFuzzSeed(folder, "lightmap-settings-typed", typed.data(), typed.size()) &&
         SaveFuzzSeed(folder, "lightmap-settings-truncated", streamed.data(), streamed.size() / 2) && ok;
    DestroySingleObject(settings);

    // Every older version the reader upgrades.
    for (int version : {1, 3, 8, 9, 10})
    {
        OldLightmapSettings old;
        old.version = version;
        old.lightmaps.resize_initialized(2, OldLightmapSettings::OldLightmap());
        TypeTree oldTree(kMemTempAlloc);
        GenerateTypeTreeTransfer generate(oldTree, 0, &old, sizeof(old));
        generate.TransferWithTypeString(old, "Base", OldLightmapSettings::GetTypeString(), 0);
        dynamic_array<uint8_t> oldStored(kMemTempAlloc);
        MemoryCacheWriter writer(oldStored, 64);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0);
        cache.InitWrite(writer);
        old.Transfer(transfer);
        // The writer is cached, so oldStored can be relied on only after this call.
        cache.CompleteWriting();
        dynamic_array<uint8_t> oldTyped(kMemTempAlloc);
        oldTyped.push_back(kTypedReader);
        AppendTyped(oldTyped, oldTree, oldStored);
        // The save stands to the left of ok, so later versions are still written after one fails,
        // while the failure stays in the result.
        ok = SaveFuzzSeed(folder, "lightmap-settings-v" + std::to_string(version), oldTyped.data(), oldTyped.size()) &&
             ok;
    }
    return ok;
}
