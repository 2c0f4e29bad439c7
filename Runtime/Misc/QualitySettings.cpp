#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Serialize/TransferFunctions.h"

const char* const kDefaultQualityLevelNames[6] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};

namespace
{
QualitySettingsHooks s_Hooks = {};

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}
} // namespace

void SetQualitySettingsHooks(const QualitySettingsHooks& hooks)
{
    s_Hooks = hooks;
}

const QualitySettingsHooks& GetQualitySettingsHooks()
{
    return s_Hooks;
}

QualitySettings::QualitySetting::QualitySetting()
    : name("Very Low"),
      pixelLightCount(0),
      shadows(kShadowsDisable),
      shadowResolution(0),
      shadowProjection(1),
      shadowCascades(1),
      shadowDistance(15.0f),
      shadowNearPlaneOffset(3.0f),
      shadowCascade2Split(1.0f / 3.0f),
      shadowCascade4Split(2.0f / 30.0f, 6.0f / 30.0f, 14.0f / 30.0f),
      shadowmaskMode(0),
      blendWeights(1),
      textureQuality(1),
      anisotropicTextures(0),
      antiAliasing(0),
      vSyncCount(0),
      softParticles(false),
      softVegetation(false),
      realtimeReflectionProbes(false),
      billboardsFaceCameraPosition(false),
      lodBias(0.3f),
      maximumLODLevel(0),
      particleRaycastBudget(4),
      asyncUploadTimeSlice(2),
      asyncUploadBufferSize(4),
      resolutionScalingFixedDPIFactor(1.0f)
{
}

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_QualitySettings(label), m_CurrentQuality(0), m_StrippedMaximumLODLevel(0)
{
}

QualitySettings::~QualitySettings()
{
}

void QualitySettings::InitializeDefaultQualitySettings(QualitySettingsArray& levels)
{
    struct Row
    {
        int pixelLightCount, shadows, shadowResolution, shadowCascades;
        float shadowDistance;
        int shadowmaskMode, blendWeights, textureQuality, anisotropicTextures, antiAliasing;
        bool soft;       // soft particles
        bool highDetail; // soft vegetation, realtime probes, billboards facing the camera position
        int vSyncCount;
        float lodBias;
        int particleRaycastBudget;
    };
    static const Row kRows[6] = {
        {0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, false, false, 0, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, false, false, 0, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, false, false, 1, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, false, true, 1, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, true, true, 1, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, true, true, 1, 2.0f, 4096},
    };
    levels.clear();
    for (int i = 0; i < 6; ++i)
    {
        const Row& row = kRows[i];
        QualitySetting level;
        level.name = kDefaultQualityLevelNames[i];
        level.pixelLightCount = row.pixelLightCount;
        level.shadows = row.shadows;
        level.shadowResolution = row.shadowResolution;
        level.shadowCascades = row.shadowCascades;
        level.shadowDistance = row.shadowDistance;
        level.shadowmaskMode = row.shadowmaskMode;
        level.blendWeights = row.blendWeights;
        level.textureQuality = row.textureQuality;
        level.anisotropicTextures = row.anisotropicTextures;
        level.antiAliasing = row.antiAliasing;
        level.softParticles = row.soft;
        level.softVegetation = row.highDetail;
        level.realtimeReflectionProbes = row.highDetail;
        level.billboardsFaceCameraPosition = row.highDetail;
        level.vSyncCount = row.vSyncCount;
        level.lodBias = row.lodBias;
        level.particleRaycastBudget = row.particleRaycastBudget;
        levels.push_back(level);
    }
}

void QualitySettings::Reset()
{
    Super::Reset();
    InitializeDefaultQualitySettings(m_QualitySettings);
    m_CurrentQuality = 5;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
    {
        QualitySettingsArray defaults(kMemTempAlloc);
        InitializeDefaultQualitySettings(defaults);
        m_QualitySettings.push_back(defaults[3]);
    }
    for (QualitySetting& level : m_QualitySettings)
    {
        if (level.pixelLightCount < 0)
            level.pixelLightCount = 0;
        level.shadows = Clamp(level.shadows, 0, 2);
        level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = Clamp(level.shadowCascades, 1, 4);
        if (level.shadowCascades == 3)
            level.shadowCascades = 2;
        if (level.antiAliasing <= 1)
            level.antiAliasing = 0;
        else if (level.antiAliasing <= 3)
            level.antiAliasing = 2;
        else if (level.antiAliasing <= 7)
            level.antiAliasing = 4;
        else
            level.antiAliasing = 8;
        if (level.shadowDistance < 0.0f)
            level.shadowDistance = 0.0f;
        if (level.shadowNearPlaneOffset < 0.0f)
            level.shadowNearPlaneOffset = 0.0f;
        level.blendWeights = Clamp(level.blendWeights, 1, 4);
        if (level.blendWeights == 3)
            level.blendWeights = 2;
        level.textureQuality = Clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
        level.vSyncCount = Clamp(level.vSyncCount, 0, 4);
        if (!(level.lodBias > 0.01f))
            level.lodBias = 0.01f;
        level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
    }
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, static_cast<int>(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const int chosen = PlayerPrefsGetInt("VorlaGraphicsQuality", m_CurrentQuality);
    m_CurrentQuality = Clamp(chosen, 0, static_cast<int>(m_QualitySettings.size()) - 1);
    ApplySettings(-1, false);
}

void QualitySettings::ApplySettings(int previousLevel, bool expensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    if (s_Hooks.setAnisoLimit != nullptr)
        s_Hooks.setAnisoLimit(level.anisotropicTextures);
    if (s_Hooks.setMasterTextureLimit != nullptr)
        s_Hooks.setMasterTextureLimit(level.textureQuality, true);
    if (s_Hooks.setLODBias != nullptr)
        s_Hooks.setLODBias(level.lodBias);
    int maximumLOD = level.maximumLODLevel;
    if (IsWorldPlaying() && m_StrippedMaximumLODLevel > maximumLOD)
        maximumLOD = m_StrippedMaximumLODLevel;
    if (s_Hooks.setMaximumLODLevel != nullptr)
        s_Hooks.setMaximumLODLevel(maximumLOD);

    if (expensiveChanges && previousLevel >= 0 && previousLevel < static_cast<int>(m_QualitySettings.size()))
    {
        const QualitySetting& previous = m_QualitySettings[previousLevel];
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ApplyExpensiveSettings();
    }
}

void QualitySettings::ApplyExpensiveSettings()
{
    if (s_Hooks.reapplyRequestedResolution != nullptr)
        s_Hooks.reapplyRequestedResolution();
}

void QualitySettings::SetShadowDistanceTemporarily(float distance)
{
    GetCurrent().shadowDistance = distance < 0.0f ? 0.0f : distance;
}

template<class TransferFunction>
void QualitySettings::QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kAlignAfterField);
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kInternalMemberField);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kAlignAfterField);
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor", kAlignAfterField);
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool syncToVBL = vSyncCount != 0;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (transfer.DidReadLastProperty())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            int standaloneQuality = 0;
            int mobileQuality = 2;
            int editorQuality = 0;
            transfer.Transfer(standaloneQuality, "m_DefaultStandaloneQuality");
            transfer.Transfer(mobileQuality, "m_DefaultMobileQuality");
            transfer.Transfer(editorQuality, "m_EditorQuality");
            m_CurrentQuality = mobileQuality;
            if (m_QualitySettings.size() == 6)
            {
                for (int i = 0; i < 6; ++i)
                    m_QualitySettings[i].name = kDefaultQualityLevelNames[i];
            }
        }
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            static const char* const kOldLevelNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            QualitySettingsArray levels(GetMemoryLabel());
            InitializeDefaultQualitySettings(levels);
            for (int i = 0; i < 6; ++i)
                transfer.Transfer(levels[i], kOldLevelNames[i]);
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                for (QualitySetting& level : levels)
                    level.shadowProjection = 0;
            }
            m_QualitySettings = levels;
        }
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

QualitySettings& GetQualitySettings()
{
    return static_cast<QualitySettings&>(GetManagerFromContext(kQualitySettings));
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(kQualitySettings));
}

VORLA_IMPLEMENT_REGISTER_CLASS(QualitySettings, 47, "", kHasInitializeAndCleanupClass)
