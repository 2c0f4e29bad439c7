#pragma once
// The device's per-frame counters and timers. The device holds the current
// record and a saved copy; the back ends and render loops add to the
// counters. Used from the thread that drives the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDeviceStats
{
public:
    struct Uploads
    {
        uint64_t vertexBufferBytes;
        uint64_t indexBufferBytes;
        uint32_t vertexBufferUploads;
        uint32_t indexBufferUploads;
        uint32_t textureUploads;
    };
    struct Draws
    {
        uint32_t calls;
        uint32_t ranges;
        uint64_t triangles;
        uint64_t primitives;
        uint64_t vertices;
        uint32_t dynamicBatches;
        uint32_t dynamicBatchedMeshes;
        uint64_t dynamicBatchedPrimitives;
        uint64_t dynamicBatchedVertices;
        uint64_t staticBatchedCalls;
        uint64_t instancedCalls;
        uint64_t setPassCalls;
        uint64_t dynamicBatchingTicks;
    };
    struct Client
    {
        uint32_t shadowCasters;
        uint64_t renderTextureChanges;
        uint32_t grabs;
        uint64_t clearTicks;
    };
    struct Timing
    {
        double frameStart;
        float clientFrameTime;
        float renderFrameTime;
        bool insideFrame;
    };

    GfxDeviceStats() : m_Uploads(), m_Draws(), m_Client(), m_More(), m_Timing() {}

    // Bit 0 of the target counts vertex bytes, bit 1 index bytes (both when both).
    void AddBufferUpload(uint32_t target, uint64_t bytes);
    void AddSetPass() { ++m_Draws.setPassCalls; }

    // Zeroes every counter; the timing stays.
    void ResetFrame();
    void BeginFrameStats();
    void EndClientFrameStats();
    void EndRenderFrameStats();
    void ResetClientStats();
    void CopyAllDrawStats(const GfxDeviceStats& other);
    void CopyClientStats(const GfxDeviceStats& other);
    // Counters and both frame times, not the frame start or the inside flag.
    void CopyCountersAndFrameTimes(const GfxDeviceStats& other);
    void AccumulateUsedTextureUsage() {}

    Uploads m_Uploads;
    Draws m_Draws;
    Client m_Client;
    uint64_t m_More[8];
    Timing m_Timing;
};
