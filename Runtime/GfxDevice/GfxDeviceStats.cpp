/*
 * Counts a device's uploads and draws, measures frame times and copies the results between stats
 * objects. Client values form a group apart from the draw values, so each side can be copied
 * without disturbing the other. BeginFrameStats must come before either End call, which measures
 * from its start time.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/Misc/TimeManager.h"

void GfxDeviceStats::AddBufferUpload(uint32_t target, uint64_t bytes)
{
    // The bits are tested separately: 256 bytes sent with both set add one upload and 256 bytes to
    // each group.
    if (target & kGfxBufferTargetVertex)
    {
        ++m_Uploads.vertexBufferUploads;
        m_Uploads.vertexBufferBytes += bytes;
    }
    if (target & kGfxBufferTargetIndex)
    {
        ++m_Uploads.indexBufferUploads;
        m_Uploads.indexBufferBytes += bytes;
    }
}

// Leaves m_Timing alone, so frame times keep adding up across resets.
void GfxDeviceStats::ResetFrame()
{
    m_Uploads = Uploads();
    m_Draws = Draws();
    m_Client = Client();
    for (uint64_t& counter : m_More)
        counter = 0;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_Timing.insideFrame = true;
    m_Timing.frameStart = GetTimeSinceStartup();
}

void GfxDeviceStats::EndClientFrameStats()
{
    m_Timing.insideFrame = false;
    m_Timing.clientFrameTime += static_cast<float>(GetTimeSinceStartup() - m_Timing.frameStart);
}

void GfxDeviceStats::EndRenderFrameStats()
{
    m_Timing.insideFrame = false;
    m_Timing.renderFrameTime += static_cast<float>(GetTimeSinceStartup() - m_Timing.frameStart);
}

void GfxDeviceStats::ResetClientStats()
{
    m_Client = Client();
    m_Timing.clientFrameTime = 0.0f;
}

void GfxDeviceStats::CopyAllDrawStats(const GfxDeviceStats& other)
{
    m_Uploads = other.m_Uploads;
    m_Draws = other.m_Draws;
    for (int i = 0; i < 8; ++i)
        m_More[i] = other.m_More[i];
    m_Timing.renderFrameTime = other.m_Timing.renderFrameTime;
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& other)
{
    m_Client = other.m_Client;
    m_Timing.clientFrameTime = other.m_Timing.clientFrameTime;
}

void GfxDeviceStats::CopyCountersAndFrameTimes(const GfxDeviceStats& other)
{
    CopyAllDrawStats(other);
    CopyClientStats(other);
}
