/*
 * Holds the current resolution scale, applies it to surfaces as they register and copies it into a
 * small ring of per-frame records. SetScaleFactors just stores the numbers; they take effect at
 * the next registration and the next GetCurrentFrameData call. Without a graphics device, surfaces
 * are tracked but not resized.
 */
#include "Runtime/GfxDevice/ScalableBufferManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/QualitySettings.h"

ScalableBufferManager::ScalableBufferManager()
    : m_WidthScaleFactor(1.0f), m_HeightScaleFactor(1.0f), m_FrameData(), m_FrameDataIndex(0)
{
    if (IsGfxDevice())
        GetGfxDevice().SetScalableBufferFrameData(&m_FrameData[0]);
}

ScalableBufferManager& ScalableBufferManager::GetInstance()
{
    static ScalableBufferManager* s_Instance = VORLA_NEW(ScalableBufferManager, kMemGfxDevice)();
    return *s_Instance;
}

void InitScalableBufferManager()
{
    ScalableBufferManager::GetInstance();
}

void ScalableBufferManager::RegisterRenderSurface(RenderSurfaceBase* surface)
{
    // The container is a set, so registering the same surface twice keeps one entry.
    m_Surfaces.insert(surface);
    if ((m_WidthScaleFactor != 1.0f || m_HeightScaleFactor != 1.0f) && IsGfxDevice())
        GetGfxDevice().ResizeRenderSurface(surface, m_WidthScaleFactor, m_HeightScaleFactor);
}

void ScalableBufferManager::UnregisterRenderSurface(RenderSurfaceBase* surface, bool resetSize)
{
    if (resetSize && (m_WidthScaleFactor != 1.0f || m_HeightScaleFactor != 1.0f) && IsGfxDevice())
        GetGfxDevice().ResizeRenderSurface(surface, 1.0f, 1.0f);
    m_Surfaces.erase(surface);
}

void ScalableBufferManager::SetScaleFactors(float width, float height)
{
    m_WidthScaleFactor = width;
    m_HeightScaleFactor = height;
}

ScalableBufferManager::FrameData* ScalableBufferManager::GetCurrentFrameData()
{
    FrameData& data = m_FrameData[m_FrameDataIndex];
    data.widthScaleFactor = m_WidthScaleFactor;
    data.heightScaleFactor = m_HeightScaleFactor;
    const QualitySettings* quality = GetQualitySettingsPtr();
    data.vSyncCount = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    // The index runs 0, 1, 2, 3, 4 and back to 0, so a returned record keeps its values until the
    // fifth call after it.
    m_FrameDataIndex = (m_FrameDataIndex + 1) % kFrameDataRingSize;
    return &data;
}
