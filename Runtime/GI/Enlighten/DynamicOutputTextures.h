#pragma once
// The realtime lightmaps the kit writes into: one record per atlas holding
// its irradiance, directionality and RGBX textures, shared by the atlas's
// systems; the kit's CPU systems that know their atlas; and the texture and
// updater the kit writes each output through, straight into the atlas's CPU
// pixels at the system's place. Records and textures belong to the main
// thread; the kit's workers write the pixels through the updaters.

#include "Runtime/BaseClasses/PPtr.h"

#include "Platform/Enlighten/Enlighten.h"

#include <atomic>
#include <cstdint>

class Texture2D;

struct DynamicOutputTextures
{
    DynamicOutputTextures() = default;
    ~DynamicOutputTextures() { ReleaseTextures(); }
    DynamicOutputTextures(const DynamicOutputTextures&) = delete;
    DynamicOutputTextures& operator=(const DynamicOutputTextures&) = delete;

    // Refused with an error while a kit output still points into the record.
    void ReleaseTextures();

    PPtr<Texture2D> textures[3];
    bool dirty[3] = {};
    bool ready[3] = {};
    // Kit outputs pointing into the record, plus one from its creation; kit
    // systems drop theirs while the kit destroys them.
    std::atomic<int32_t> userCount{1};
};

// Every system the kit creates for the engine.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    static AtlasedSystem* Create(const Enlighten::InputWorkspace* workspace,
                                 const Enlighten::PrecomputedVisibilityData* visibility);
    ~AtlasedSystem() override;
    // Main thread, during the kit's update: marks the atlas's textures that
    // the kit wrote.
    void UpdateGpuTexture() override;

    DynamicOutputTextures* GetAtlas() const { return m_Atlas; }
    void SetAtlas(DynamicOutputTextures* atlas) { m_Atlas = atlas; }

private:
    AtlasedSystem(const Enlighten::InputWorkspace* workspace, const Enlighten::PrecomputedVisibilityData* visibility)
        : CpuSystem(workspace, visibility)
    {
    }

    DynamicOutputTextures* m_Atlas = nullptr;
};

class VorlaGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    static VorlaGPUTextureUpdater* Create(Enlighten::TextureFormat format, int rowPitch, void* pixels, int width,
                                          int height, int colorSpace, Enlighten::OutputTextureType type);

    void Release() override;
    void* GetCpuAccessiblePointer(int) override { return m_Pixels; }
    int GetRowPitch() const override { return m_RowPitch; }
    int GetSlicePitch() const override { return 0; }
    int GetNumMipLevels() const override { return 1; }
    void Update() override {}
    void Update(const Enlighten::TextureSubSection&) override {}
    void UpdateOnWorkerThread() override {}
    void UpdateOnWorkerThread(const Enlighten::TextureSubSection&) override {}
    bool IsFormat(Enlighten::TextureFormat format) const override { return format == m_Format; }

private:
    VorlaGPUTextureUpdater() = default;

    Enlighten::TextureFormat m_Format = Enlighten::TextureFormat_RGBM;
    int32_t m_RowPitch = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    void* m_Pixels = nullptr;
    int32_t m_ColorSpace = 0;
    Enlighten::OutputTextureType m_Type = Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE;
};

class VorlaGPUTexture : public Enlighten::IGpuTexture
{
public:
    // Null for a null updater; the texture owns the updater.
    static VorlaGPUTexture* Create(VorlaGPUTextureUpdater* updater);

    void Release() override;
    ~VorlaGPUTexture() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    explicit VorlaGPUTexture(VorlaGPUTextureUpdater* updater) : m_Updater(updater) {}

    VorlaGPUTextureUpdater* m_Updater;
};
