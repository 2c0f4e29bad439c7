#pragma once
// Render textures whose contents a material computes on the GPU: initialised
// once or every frame (from a material, a tinted texture or a clear colour),
// then updated by drawing one screen-aligned quad per update zone, on demand
// or in real time. Textures read by a texture's materials are updated first;
// a double-buffered texture reads its previous result while writing the
// next. The manager runs once per frame in the player's
// "UpdateCustomRenderTextures" step. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/sorted_vector.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Shaders/FastPropertyName.h"

class DeviceDepthState;
class Material;

class CustomRenderTexture : public RenderTexture
{
    VORLA_DECLARE_OBJECT(CustomRenderTexture, RenderTexture)
public:
    enum InitializationSource
    {
        kInitFromTextureAndColor = 0,
        kInitFromMaterial = 1,
    };
    enum UpdateMode
    {
        kUpdateOnLoad = 0,
        kUpdateRealtime = 1,
        kUpdateOnDemand = 2,
    };
    enum UpdateZoneSpace
    {
        kZoneSpaceNormalized = 0,
        kZoneSpacePixel = 1,
    };
    // Zones drawn in one call at most: the size of the shader's zone arrays.
    static const int kMaxZonesPerPass = 16;

    struct UpdateZoneInfo
    {
        Vector3f center;
        Vector3f size;
        float rotation = 0.0f;
        // -1: the texture's shader pass.
        int passIndex = -1;
        bool needSwap = false;
    };
    struct UpdatePassData
    {
        int passIndex;
        int zoneCount;
        bool needSwap;
    };

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    void SetUpdateMaterial(Material* material);
    Material* GetUpdateMaterial() const;
    void SetShaderPass(int pass) { m_ShaderPass = pass; }
    void SetInitializationSource(InitializationSource source) { m_InitSource = source; }
    void SetInitializationMaterial(Material* material);
    void SetInitializationColor(const ColorRGBAf& color) { m_InitColor = color; }
    void SetInitializationTexture(Texture* texture) { m_InitTexture = texture; }
    // Real-time initialisation repeats every frame; otherwise it runs once.
    void SetInitializationMode(UpdateMode mode);
    void SetUpdateMode(UpdateMode mode);
    void SetUpdatePeriod(float seconds) { m_UpdatePeriod = seconds; }
    void SetUpdateZoneSpace(UpdateZoneSpace space);
    void SetUpdateZones(const UpdateZoneInfo* zones, size_t count);
    void SetWrapUpdateZones(bool wrap);
    void SetCubemapFaceMask(uint32_t mask) { m_CubemapFaceMask = mask; }
    void SetDoubleBuffered(bool doubleBuffered) { m_DoubleBuffered = doubleBuffered; }
    bool IsDoubleBuffered() const { return m_DoubleBuffered; }

    // Asks for an initialisation or an update in the manager's next frame.
    void Initialize();
    void Update();

    // The draw batches and the per-zone arrays built from the zones.
    const dynamic_array<UpdatePassData>& GetUpdatePasses() const { return m_UpdatePasses; }
    const dynamic_array<Vector4f>& GetZoneCenters() const { return m_ZoneCenters; }
    const dynamic_array<Vector4f>& GetZoneSizesAndRotations() const { return m_ZoneSizesAndRotations; }
    const dynamic_array<float>& GetZonePrimitiveIDs() const { return m_ZonePrimitiveIDs; }
    RenderTexture* GetDoubleBuffer() const { return m_DoubleBuffer; }

    // Dependencies by instance ID: the textures this one reads (children) and
    // those that read it (parents).
    const sorted_vector<int32_t>& GetChildren() const { return m_Children; }
    const sorted_vector<int32_t>& GetParents() const { return m_Parents; }
    void AddChild(PPtr<CustomRenderTexture> child);
    void AddParent(PPtr<CustomRenderTexture> parent);
    void ClearChildDependencies();
    // Every texture reached through children, without this one.
    void GetDependenciesRecursive(sorted_vector<int32_t>& out) const;

    // What the manager runs each frame.
    void Tick(float deltaTime);
    bool NeedsDependencyUpdate();
    void ComputeTextureDependencies();
    void RebuildZonesIfDirty();
    void CheckDoubleBuffer();
    void InitializeSlices();
    // False in real time while the period has not passed.
    bool UpdateSlices();

    UpdateMode GetUpdateMode() const { return m_UpdateMode; }
    UpdateMode GetInitializationMode() const { return m_InitMode; }

private:
    void AddZoneToPasses(const Vector4f& center, const Vector4f& sizeAndRotation, float primitiveID, int pass,
                         bool needSwap);
    void AddWrappedCopies(const UpdateZoneInfo& zone, float primitiveID);
    bool IsDefaultPass(int pass) const { return pass == -1 || pass == m_ShaderPass; }
    void InitializeSlice(int slice);
    void UpdateSlice(int slice);
    void ActivateSlice(RenderTexture* target, int slice);
    void CreateDoubleBuffer();
    void DropDoubleBuffer();

    PPtr<Material> m_UpdateMaterial;
    int m_ShaderPass;
    uint32_t m_UpdateMaterialCRC;
    InitializationSource m_InitSource;
    PPtr<Material> m_InitMaterial;
    uint32_t m_InitMaterialCRC;
    UpdateMode m_InitMode;
    ColorRGBAf m_InitColor;
    PPtr<Texture> m_InitTexture;
    UpdateMode m_UpdateMode;
    float m_UpdatePeriod;
    float m_TimeSinceUpdate;
    UpdateZoneSpace m_ZoneSpace;
    dynamic_array<UpdatePassData> m_UpdatePasses;
    dynamic_array<UpdateZoneInfo> m_UpdateZones;
    dynamic_array<Vector4f> m_ZoneCenters;
    dynamic_array<Vector4f> m_ZoneSizesAndRotations;
    dynamic_array<float> m_ZonePrimitiveIDs;
    bool m_ZonesDirty;
    uint32_t m_CubemapFaceMask;
    bool m_DoubleBuffered;
    RenderTexture* m_DoubleBuffer;
    bool m_WrapUpdateZones;
    sorted_vector<int32_t> m_Children;
    sorted_vector<int32_t> m_Parents;
};

class CustomRenderTextureManager
{
public:
    typedef dynamic_array<CustomRenderTexture*> TextureList;

    static void InitializeClass();
    static void CleanupClass();
    CustomRenderTextureManager();
    ~CustomRenderTextureManager();
    CustomRenderTextureManager(const CustomRenderTextureManager&) = delete;
    CustomRenderTextureManager& operator=(const CustomRenderTextureManager&) = delete;

    // Once per frame (again within a frame only when forced).
    void Update(bool force);
    void OnGfxDeviceInit();
    void RecreateResources();
    void TriggerInitialization(CustomRenderTexture& texture);
    void TriggerUpdate(CustomRenderTexture& texture);
    void TriggerDependencyUpdate(CustomRenderTexture& texture);
    // Entering and leaving the lists; the modes decide the real-time lists.
    void AddTexture(CustomRenderTexture& texture);
    void RemoveTexture(CustomRenderTexture& texture);
    void OnModesChanged(CustomRenderTexture& texture);

    // Every texture after all those it depends on.
    static void SortByDependencies(TextureList& list);
    // Gives the update material's zone arrays their largest size, so that
    // no later pass has to grow them.
    void PreAllocateMaterial(CustomRenderTexture& texture);

    Material* GetBlitMaterial() const;
    const DeviceDepthState* GetDepthState() const { return m_DepthState; }
    const TextureList& GetTextures() const { return m_Textures; }

    struct PropertyNames
    {
        Lumaq::FastPropertyName centers, sizesAndRotations, primitiveIDs, parameters, info, self2D, self3D, selfCube;
    };
    const PropertyNames& GetNames() const { return m_Names; }

private:
    static void InitializeList(TextureList& list);
    static void UpdateList(TextureList& list, bool sort);

    TextureList m_Textures;
    TextureList m_PendingInitializations;
    TextureList m_RealtimeInitializations;
    TextureList m_RealtimeUpdates;
    TextureList m_PendingUpdates;
    TextureList m_PendingDependencyUpdates;
    PPtr<Material> m_BlitMaterial;
    DeviceDepthState* m_DepthState;
    bool m_ResourcesCreated;
    bool m_SortNeeded;
    PropertyNames m_Names;
    int m_LastFrame;
};

// Null outside class initialisation and clean-up.
CustomRenderTextureManager* GetCustomRenderTextureManagerPtr();
CustomRenderTextureManager& GetCustomRenderTextureManager();

void RegisterClass_CustomRenderTexture();
