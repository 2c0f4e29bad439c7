#pragma once
// A material whose textures a procedural graph computes from named inputs.
// The material owns its output textures, inputs and a data record; copies of
// the record travel to the procedural system's worker, which links and
// computes them and hands the results back to the main thread. Main thread,
// except ProceduralMaterialData copies, which belong to whichever thread holds them.

#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceInput.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Hash128.h"

#include <map>
#include <vector>

class Image;
class SubstanceArchive;
struct SubstanceArchiveData;
struct SubstanceData;
struct SubstanceLinkerHandle_;

// A counted raw pixel block of an image input.
struct SubstanceRawTextureShared
{
    MemLabelId label;
    std::atomic<int32_t> count;
    dynamic_array<uint8_t> pixels;

    void Retain() { count.fetch_add(1); }
    void Release();
};

// The kit's description of an image input's pixels, filled on the worker.
struct SubstanceTextureInputDesc
{
    void* buffer = nullptr;
    uint16_t level0Width = 0;
    uint16_t level0Height = 0;
    uint8_t pixelFormat = 0;
    uint8_t channelsOrder = 0;
    uint8_t mipmapCount = 1;
};

// One image input: the source texture and, once fetched, its extracted pixels.
struct TextureInput
{
    int32_t textureInstanceID = 0;
    SubstanceTextureInputDesc desc;
    Image* image = nullptr;
    uint8_t* rawBuffer = nullptr;

    TextureInput() = default;
    // The pixels stay with the original: a copy only names the texture.
    TextureInput(const TextureInput& other) : textureInstanceID(other.textureInstanceID) {}
    TextureInput& operator=(const TextureInput& other);
    ~TextureInput() { Clean(); }
    void Clean();
    void ClearImage();
};

class ProceduralMaterial;

class ProceduralMaterialData
{
public:
    enum Flags : uint32_t
    {
        kOldLoadingBehaviour = 1u << 0,
        kAnimated = 1u << 2,
        kCloneTexturesPending = 1u << 3,
        kConstOutputSizeAndSeed = 1u << 5,
        kGenerateWhileIdle = 1u << 6,
        kShareLinkedGraph = 1u << 7,
        kReloaded = 1u << 9,
        kBroken = 1u << 11,
        kReadable = 1u << 12,
        kFirstGenerationPending = 1u << 15,
        kCached = 1u << 16,
        kBypassCache = 1u << 17,
        kFrozen = 1u << 18,
        kRegenerateAll = 1u << 19,
    };
    enum LoadingBehavior : int32_t
    {
        kDoNothing = 0,
        kGenerate = 1,
        kBakeAndKeep = 2,
        kBakeAndDiscard = 3,
        kCache = 4,
        kDoNothingAndCache = 5,
    };
    typedef std::map<uint32_t, SubstanceRawTextureShared*, std::less<uint32_t>,
                     stl_allocator<std::pair<const uint32_t, SubstanceRawTextureShared*>, kMemSubstanceId>>
        RawTextureMap;
    typedef SubstanceOutputs Outputs;

    ProceduralMaterialData();
    ProceduralMaterialData(const ProceduralMaterialData&) = delete;
    ProceduralMaterialData& operator=(const ProceduralMaterialData&) = delete;
    ~ProceduralMaterialData();

    void CopyFromData(const ProceduralMaterialData& other);
    void CopyFromMaterial(ProceduralMaterial* material);
    void SyncMaterial(ProceduralMaterial* material);
    // Takes a count on the new data, releases the old.
    void SetArchiveData(SubstanceArchiveData* data);
    // Releases the substance data and the archive data.
    void Clean();

    bool IsBroken() const { return (flags & kBroken) != 0; }
    bool UsesCache() const { return loadingBehavior == kCache || loadingBehavior == kDoNothingAndCache; }

    // Generation on the worker: true when outputs were produced (or the record is broken).
    bool ProcessTextures(Outputs& outputs);
    void ApplyInputs(bool& changed, bool firstPass, SubstanceUIDSet& altered);
    void ApplyOutputs(bool& changed, bool firstPass, SubstanceUIDSet& altered, const SubstanceUIDSet& cached);
    // Sends an error to the main thread (message 2).
    void ReportError(const char* text, uint32_t code) const;

    // The cache item of this content (worker thread).
    core::string GetCacheFolder() const;
    bool ReadCachedTexture(core::string& path, Outputs& outputs, const core::string& folder,
                           const ProceduralTextureData& record, bool headerOnly) const;
    bool WriteCachedTexture(core::string& path, const core::string& folder, const ProceduralTextureData& record,
                            const SubstanceTexture_& output) const;
    bool PreProcess(SubstanceUIDSet& cached);
    void PostProcess(const Outputs& outputs, const SubstanceUIDSet& cached);

    int32_t materialInstanceID = 0;
    SubstanceData* substanceData = nullptr;
    SubstanceArchiveData* archiveData = nullptr;
    core::string prototypeName;
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<TextureInput> textureInputs;
    std::vector<ProceduralTextureData> textures;
    RawTextureMap rawTextures;
    Hash128 hash;
    int32_t loadingBehavior = kGenerate;
};

class ProceduralMaterial : public Material
{
    VORLA_DECLARE_OBJECT(ProceduralMaterial, Material)
    VORLA_DECLARE_SERIALIZE_OBJECT(ProceduralMaterial)
public:
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override {}
    void MainThreadCleanup() override;

    void AwakeDependencies(bool);
    void Clean();
    ProceduralMaterial* Clone();
    void RebuildClone(bool rename);
    void RebuildTextures();
    static void ReloadAll(bool unload, bool reload);

    // By name first, then by label; null when neither matches.
    SubstanceInput* FindSubstanceInput(const core::string& name);
    void SetSubstanceVector(const core::string& name, const Vector4f& value);
    void Callback_SetSubstanceInput(SubstanceInput* input, SubstanceValue& value);
    bool CheckIfInputModificationIsAllowedAndWarnIfNot() const;
    // True, with a warning, when the material is frozen: the operation must not go on.
    bool ThrowOrWarnIfMaterialIsFrozen(const char* operation);
    void UpdateAnimation(float time);
    void FixAlphaSourcesUIDs();
    void SetData(const ProceduralMaterialData& data);

    bool IsBroken() const { return m_Data.IsBroken(); }
    bool IsFrozen() const { return (m_Data.flags & ProceduralMaterialData::kFrozen) != 0; }
    bool IsReadable() const { return (m_Data.flags & ProceduralMaterialData::kReadable) != 0; }
    bool IsAnimated() const { return (m_Data.flags & ProceduralMaterialData::kAnimated) != 0; }
    ProceduralMaterialData& GetProceduralData() { return m_Data; }
    const ProceduralMaterialData& GetProceduralData() const { return m_Data; }
    int32_t GetLoadingBehavior() const { return m_Data.loadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.loadingBehavior = behavior; }
    uint32_t GetSubstanceFlags() const { return m_Data.flags; }
    void SetSubstanceFlags(uint32_t flags) { m_Data.flags = flags; }
    int32_t GetPendingGenerations() const { return m_PendingGenerations; }
    void AddPendingGenerations(int32_t delta) { m_PendingGenerations += delta; }
    void SetPendingGenerations(int32_t count) { m_PendingGenerations = count; }
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(SubstanceArchive* package);
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    std::vector<SubstanceInput>& GetInputs() { return m_Data.inputs; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t milliseconds) { m_AnimationUpdateRate = milliseconds; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    void SetLastAnimationTime(float time) { m_LastAnimationTime = time; }

    // Linking and generation on the procedural worker.
    static void PackSubstances(std::vector<ProceduralMaterialData*>& list);
    static void SetMaterialsBroken(std::vector<ProceduralMaterialData*>& list);
    static bool AddSubstanceGraphData(SubstanceData* data, const unsigned char* bytes, int size,
                                      std::vector<ProceduralMaterialData*>& packed);
    // The record being packed, for the linker's collision callback.
    static ProceduralMaterialData* m_PackedSubstance;

private:
    bool IsWorldPlayingWithBehavior(int32_t behavior) const;

    int32_t m_PendingGenerations;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width;
    int32_t m_Height;
    bool m_GenerateMipmaps;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate;
    float m_LastAnimationTime;
};

// Linker callbacks and output creation (worker thread; the kit's linker handle).
int ProceduralShuffleOutputs(SubstanceLinkerHandle_* handle, std::vector<ProceduralTextureData>& textures,
                             std::vector<SubstanceInput>& inputs);
void ProceduralHandleUIDConflict(SubstanceLinkerHandle_* handle, int kind, uint32_t previous, uint32_t next);

void RegisterClass_ProceduralMaterial();
