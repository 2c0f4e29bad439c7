#pragma once
// The command buffers of a camera's or a light's numbered rendering events,
// each with the pass mask that selects the passes it runs in. Every listed
// buffer holds one reference. Main thread.

#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

class RenderNodeQueue;
class RenderingCommandBuffer;
struct ShaderPassContext;
namespace profiling { class Marker; }

class RenderEventsContext
{
public:
    // A camera's events 0 to 24; lights use 0 to 5.
    // Light events wait for lighting: its shadow passes will run them; nothing does yet.
    static constexpr int kCameraEventCount = 25;
    // Before and after the camera's depth and depth-normals textures are drawn.
    static constexpr int kCameraEventBeforeDepthTexture = 0;
    static constexpr int kCameraEventAfterDepthTexture = 1;
    static constexpr int kCameraEventBeforeDepthNormalsTexture = 2;
    static constexpr int kCameraEventAfterDepthNormalsTexture = 3;
    // Around the skybox.
    static constexpr int kCameraEventBeforeSkybox = 14;
    static constexpr int kCameraEventAfterSkybox = 15;
    // The camera event after everything it renders, its GUI layer included.
    static constexpr int kCameraEventAfterEverything = 20;
    // Around the post layers: lens flares and the post-render callback.
    static constexpr int kCameraEventBeforePostLayers = 23;
    static constexpr int kCameraEventAfterPostLayers = 24;
    // The mask of a light's whole shadow map by light type.
    static constexpr uint32_t kPointLightPasses = 0x3F;
    static constexpr uint32_t kDirectionalLightPasses = 0x3C0;
    static constexpr uint32_t kSpotLightPasses = 0x400;

    explicit RenderEventsContext(int eventCount);
    // This context takes the other's buffers; the other gets fresh copies.
    RenderEventsContext(RenderEventsContext& other);
    ~RenderEventsContext();
    RenderEventsContext& operator=(const RenderEventsContext&) = delete;

    // Appends with one more reference.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    int GetCommandBufferCount() const;
    int GetEventCount() const { return m_EventCount; }
    const dynamic_array<RenderingCommandBuffer*>& GetCommandBuffers(int event) const { return m_Buffers[event]; }

    // Runs every buffer of the event whose pass mask shares a bit with the mask.
    void ExecuteCommandBuffers(int event, uint32_t mask, ShaderPassContext& context, RenderNodeQueue& queue,
                               profiling::Marker* marker, int instanceID) const;
    // After the rendering in which the events ran.
    void CleanupCommandBuffers() const;

private:
    dynamic_array<RenderingCommandBuffer*>* m_Buffers;
    dynamic_array<uint32_t>* m_Masks;
    int m_EventCount;
};
