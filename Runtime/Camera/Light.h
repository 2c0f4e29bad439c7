#pragma once
// The light component: its settings live in one shared record (see
// SharedLightData) that render jobs may hold after the light changed or
// died. Every setter first gives the light a private copy of the record.
// The stored form is ours. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

class Flare;

class Light : public Behaviour
{
    VORLA_DECLARE_OBJECT(Light, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(Light)
public:
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void MainThreadCleanup() override;

    const SharedLightData& GetLightData() const { return *m_LightData; }
    SharedLightData* GetSharedLightData() const { return m_LightData; }

    void SetType(LightType type);
    void SetColor(const ColorRGBAf& color);
    void SetIntensity(float intensity);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetAreaSize(const Vector2f& size);
    void SetRenderMode(LightRenderMode mode);
    void SetCullingMask(uint32_t mask);
    void SetShadowType(ShadowType type);
    void SetShadowStrength(float strength);
    void SetDrawHalo(bool draw);
    void SetColorTemperature(float kelvin, bool use);
    void SetBakingOutput(int32_t probeOcclusionLightIndex, int32_t occlusionMaskChannel, int32_t bakeType,
                         int32_t mixedMode, bool isBaked);

    // Copy on write: a record others hold is replaced by a private copy.
    void UnshareLightData();
    void UpdateLightDataTransforms();
    void EnsureLightDataTransformsUpToDate() const;
    // Adds, refreshes or deletes the light's halo in the halo manager.
    void SetupHalo();
    uint32_t GetHaloHandle() const { return m_HaloHandle; }
    // Adds, refreshes or frees the light's entry in the flare manager.
    void SetupFlare();
    void SetFlare(Flare* flare);
    Flare* GetFlare() const;
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    ListNode<Light>& GetListNode() { return m_ListNode; }
    const ListNode<Light>& GetListNode() const { return m_ListNode; }

private:
    // The vertex-light colour in gamma space, as halos and flares are drawn.
    ColorRGBAf GammaVertexLightColor() const;
    // After a setting changed: the derived values and the halo follow.
    void SettingsChanged();

    SharedLightData* m_LightData;
    ListNode<Light> m_ListNode{this};
    uint32_t m_HaloHandle = 0;
    PPtr<Flare> m_Flare;
    int32_t m_FlareHandle = -1;
};

void RegisterClass_Light();
