#pragma once
// A material pairs a shader with property values and enabled keywords and
// sets one pass of that shader for each draw. The values a draw reads (the
// live sheet, keywords, hashes, tags) sit in a reference-counted record that
// render jobs may hold while the main thread edits: every change first
// makes the record unique. Main thread, except the job acquire.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/VorlaPropertySheet.h"

#include <atomic>

class Shader;
class Texture;
struct DeviceRenderStateBlock;
namespace Lumaq
{
class Pass;
class GrabPasses;
struct SubPrograms;
} // namespace Lumaq

// The render-side state of a material; copied on write. Holders release
// their reference once; the last release frees it under its label.
class SharedMaterialData
{
public:
    enum Flags : uint8_t
    {
        kBuilt = 1 << 0,
        kInstancingVariants = 1 << 1,
        kHashesStale = 1 << 2,
    };

    explicit SharedMaterialData(MemLabelId label);
    SharedMaterialData(MemLabelId label, const SharedMaterialData& other);
    virtual ~SharedMaterialData();
    SharedMaterialData(const SharedMaterialData&) = delete;
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;

    static SharedMaterialData* Create(MemLabelId label);
    static SharedMaterialData* CreateCopy(MemLabelId label, const SharedMaterialData& other);
    void Retain() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Any thread.
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    bool IsBuilt() const { return (flags & kBuilt) != 0; }
    bool HashesStale() const { return (flags & kHashesStale) != 0; }
    const ShaderPropertySheet& GetProperties() const { return properties; }
    const ShaderKeywordSet& GetKeywords() const { return keywords; }
    uint32_t GetStateKey() const { return stateBlockHash; }

    MemLabelId label;
    mutable std::atomic<int32_t> m_RefCount;
    Shader* cachedShader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t passValuesHash = 0;
    uint32_t stateBlockHash = 0;
    uint8_t flags = 0;
    int32_t materialInstanceID = 0;
    dynamic_array<ShaderTagID> disabledPasses;
    vector_map<ShaderTagID, ShaderTagID> overrideTags;
};

class Material : public NamedObject
{
    VORLA_DECLARE_OBJECT(Material, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(Material)
public:
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    int64_t GetRuntimeMemorySize() const override;

    void ResetWithShader(Shader* shader);

    // The shader, or the default shader when none.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    void UpdateToNewShader(bool = false);
    bool ShaderHasErrors() const;
    int GetPassCount() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }

    // Both answer the vertex channel mask the pass needs (0xFFFFFFFF: draws nothing).
    uint32_t SetPassFast(Lumaq::Pass* pass, ShaderPassContext& context, Shader* shader, int passIndex, bool = false);
    uint32_t SetPassSlow(int passIndex, ShaderPassContext& context, int subShaderIndex, bool flag = false);
    // Applies a pass from a snapshot taken earlier; no build and no hash update.
    static uint32_t ApplyMaterialPassAndKeywordsWithCache(const SharedMaterialData& data, ShaderPassContext& context,
                                                          Shader* shader, Lumaq::Pass* pass, int passIndex, bool,
                                                          const Lumaq::GrabPasses* grabPasses,
                                                          Lumaq::SubPrograms* subPrograms,
                                                          const DeviceRenderStateBlock* block);

    void UnshareMaterialData();
    // Built, hashes current, one more reference for the caller to release.
    const SharedMaterialData* AcquireSharedMaterialData();
    // Off the main thread: null unless built with current hashes; never builds.
    const SharedMaterialData* AcquireSharedMaterialDataFromJob() const;
    // The record as it is, without building (null before reset or load).
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedMaterialData; }
    void BuildProperties();
    void UpdateHashes();
    void UpdateHashesOnPropertyChange(Lumaq::FastPropertyName name);
    void ClearProperties();
    void AddDefaultShaderPropertiesToSavedProperties();
    static void ResetAllCachedMaterialData(Shader* shader);

    void SetFloat(Lumaq::FastPropertyName name, float value);
    void SetColor(Lumaq::FastPropertyName name, const ColorRGBAf& value);
    void SetVector(Lumaq::FastPropertyName name, const Vector4f& value);
    void SetMatrix(Lumaq::FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(Lumaq::FastPropertyName name, const float* values, int count);
    void SetVectorArray(Lumaq::FastPropertyName name, const Vector4f* values, int count);
    void SetMatrixArray(Lumaq::FastPropertyName name, const Matrix4x4f* values, int count);
    void SetTexture(Lumaq::FastPropertyName name, const Texture* texture);
    void SetTextureScaleAndOffset(Lumaq::FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    float GetFloat(Lumaq::FastPropertyName name);
    ColorRGBAf GetColor(Lumaq::FastPropertyName name);
    const Texture* GetTexture(Lumaq::FastPropertyName name);
    bool HasProperty(Lumaq::FastPropertyName name);
    void ApplyMaterialPropertyDrawers() {}

    void EnableKeyword(const core::string& name);
    void DisableKeyword(const core::string& name);
    bool IsKeywordEnabled(const char* name);
    void SetShaderKeywords(const ShaderKeywordSet& set);
    const ShaderKeywordSet& GetShaderKeywordSet() const;
    void GetShaderKeywordNames(dynamic_array<core::string>& names) const;
    void SetShaderKeywordNames(const dynamic_array<core::string>& names);
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetOverrideTag(ShaderTagID tag, ShaderTagID value);
    // The override tag's value, 0 when none.
    ShaderTagID GetOverrideTag(ShaderTagID tag) const;
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable) { m_EnableInstancingVariants = enable; }
    // The GI emission bits: 1 realtime, 2 baked, 4 none (overrides the others).
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    int32_t GetOwner() const { return m_Owner; }

    static Material* CreateMaterial(Shader& shader, int hideFlags, bool = false);
    static Material* CreateMaterial(const Material& source, int hideFlags, bool = false);
    // The owner's copy of the material; a null material stands for the default.
    static Material* GetInstantiatedMaterial(Material* material, Object& owner, bool allowInEditMode);
    void CopySettingsFromOther(const Material& source);
    void CopyPropertiesFromMaterial(Material& source);

    static Material* GetDefault();
    static Material* GetDefaultDiffuseMaterial();
    static Material* GetStencilWriteMaterial();
    static Material* GetDefaultMaterial();

    // Changes whenever the shader, keywords or saved values change.
    uint32_t ComputeCRC() const;
    // Marks the shader and every saved texture for the unused-asset collector.
    template<class Mark>
    void MarkDependencies(Mark mark) const
    {
        mark(m_Shader.GetInstanceID());
        for (const auto& entry : m_SavedProperties.m_TexEnvs)
            mark(entry.second.m_Texture.instanceID);
    }

    VorlaPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const VorlaPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

private:
    Shader* ResolveShader() const;
    bool NeedsBuild() const;
    void BuildIfNeeded();
    void Prepare();
    void EnsureSharedData();
    void DidModifyShaderKeywordSet();
    void LogMissing(const char* format, Lumaq::FastPropertyName name) const;

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue;
    int32_t m_Owner;
    VorlaPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants;
    bool m_DoubleSidedGI;
    uint32_t m_LightmapFlags;
    SharedMaterialData* m_SharedMaterialData;
};

// Creates the default material; joins the engine-graphics-initialised callbacks.
void InitializeDefaultMaterial();
// Runs ClearProperties on every loaded material.
void ClearAllMaterialProperties();

void RegisterClass_Material();
