#pragma once
// The render surfaces that follow dynamic resolution, and the per-frame
// scale record handed to the device. Used from the thread that drives the
// device; lives from first use to process end.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <set>

namespace ScalableBufferManagerData
{
struct FrameData
{
    float widthScaleFactor;
    float heightScaleFactor;
    int32_t vSyncCount;
};
}

class ScalableBufferManager
{
public:
    typedef ScalableBufferManagerData::FrameData FrameData;
    enum { kFrameDataRingSize = 5 };

    static ScalableBufferManager& GetInstance();

    // Resized at once when the scale is not (1, 1).
    void RegisterRenderSurface(RenderSurfaceBase* surface);
    // With resetSize and a scale other than (1, 1) the surface goes back to full size first.
    void UnregisterRenderSurface(RenderSurfaceBase* surface, bool resetSize);
    bool IsRegistered(RenderSurfaceBase* surface) const { return m_Surfaces.count(surface) != 0; }
    float GetWidthScaleFactor() const { return m_WidthScaleFactor; }
    float GetHeightScaleFactor() const { return m_HeightScaleFactor; }
    void SetScaleFactors(float width, float height);
    // Fills and returns the next entry of a ring of five.
    FrameData* GetCurrentFrameData();

private:
    ScalableBufferManager();

    float m_WidthScaleFactor;
    float m_HeightScaleFactor;
    std::set<RenderSurfaceBase*> m_Surfaces;
    FrameData m_FrameData[kFrameDataRingSize];
    int m_FrameDataIndex;
};

void InitScalableBufferManager();
