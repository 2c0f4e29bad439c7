#pragma once
// The project's quality levels and the current one, chosen at load from the
// player preference "VorlaGraphicsQuality". A global manager in context slot
// 11, read each frame by rendering, shadows, frame pacing and texture upload.
// Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

extern const char* const kDefaultQualityLevelNames[6];

class QualitySettings : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(QualitySettings)
public:
    enum ShadowQuality
    {
        kShadowsDisable = 0,
        kShadowsHardOnly = 1,
        kShadowsAll = 2,
    };

    // One level; the constructor gives the "Very Low" values.
    struct QualitySetting
    {
        DECLARE_SERIALIZE(QualitySetting)
        QualitySetting();

        core::string name;
        int pixelLightCount;
        int shadows;
        int shadowResolution;
        int shadowProjection;
        int shadowCascades;
        float shadowDistance;
        float shadowNearPlaneOffset;
        float shadowCascade2Split;
        Vector3f shadowCascade4Split;
        int shadowmaskMode;
        int blendWeights;
        int textureQuality;
        int anisotropicTextures;
        int antiAliasing;
        int vSyncCount;
        bool softParticles;
        bool softVegetation;
        bool realtimeReflectionProbes;
        bool billboardsFaceCameraPosition;
        float lodBias;
        int maximumLODLevel;
        int particleRaycastBudget;
        int asyncUploadTimeSlice;
        int asyncUploadBufferSize;
        float resolutionScalingFixedDPIFactor;
    };
    typedef dynamic_array<QualitySetting> QualitySettingsArray;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // The six default levels, current level 5; the stripped LOD level stays.
    void Reset() override;
    // Brings every level's values into range; an empty list gets a copy of "High".
    void CheckConsistency() override;
    // Current level from the preference (clamped), then ApplySettings(-1, false).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void ApplySettings(int previousLevel, bool expensiveChanges);
    void ApplyExpensiveSettings();

    // Overwrites the current level's shadow distance (negative gives 0); not saved.
    void SetShadowDistanceTemporarily(float distance);
    float GetShadowDistanceForRendering() const { return GetCurrent().shadowDistance; }

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    QualitySetting& GetCurrent() { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndexForLoad(int index) { m_CurrentQuality = index; }
    QualitySettingsArray& GetQualitySettings() { return m_QualitySettings; }
    const QualitySettingsArray& GetQualitySettings() const { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    static void InitializeDefaultQualitySettings(QualitySettingsArray& levels);

private:
    QualitySettingsArray m_QualitySettings;
    int m_CurrentQuality;
    int m_StrippedMaximumLODLevel;
};

QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsPtr();

// What applying a level asks of textures, the LOD group manager and the
// screen, whose owners install themselves. Null members do nothing; a null
// LOD member means there is no LOD group manager.
struct QualitySettingsHooks
{
    void (*setAnisoLimit)(int mode);
    void (*setMasterTextureLimit)(int limit, bool reload);
    void (*setLODBias)(float bias);
    void (*setMaximumLODLevel)(int level);
    void (*reapplyRequestedResolution)();
};
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks);
// What is installed now, so that each installer replaces only its own members.
const QualitySettingsHooks& GetQualitySettingsHooks();

void RegisterClass_QualitySettings();
