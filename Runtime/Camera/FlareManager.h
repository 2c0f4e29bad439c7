#pragma once
// Lens flares: one entry per flare source (a light with a flare asset fills
// its entry every frame) and, for every camera with an added flare layer,
// one visibility per entry. When such a camera renders its post layers the
// visibilities fade towards what the screen bounds and an occlusion ray say,
// and the visible flares are drawn as screen-space quads. Main thread; the
// visibility and geometry jobs touch only their own records.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <map>

class Camera;
class Flare;
class Material;
class Transform;
struct DynamicVBOGeometryJobData;

// One element's corner: view-space position, colour, texture coordinate.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24, "the flare geometry's stride");

class FlareManager
{
public:
    struct FlareEntry
    {
        ColorRGBAf color{1, 1, 1, 1}; // of the source, gamma space
        Vector3f position{0, 0, 0};   // Update: the world position, or the forward axis when directional
        PPtr<Flare> flare;
        Transform* transform = nullptr;
        uint32_t layers = 0xFFFFFFFFu;
        // Layers that do not block the flare.
        uint32_t ignoreLayers = 0xFFFFFFFFu;
        float brightness = 0.0f;
        // Visibility change per second; fading out goes at half the rate.
        float fadeSpeed = 3.0f;
        uint8_t directional = 0;
        uint8_t used = 0;
    };

    FlareManager();
    ~FlareManager();

    // An entry index: the first unused slot again (visibility 0 for every
    // camera), else a new entry. The caller fills the entry.
    int AddFlare();
    FlareEntry& GetEntry(int index) { return m_Flares[size_t(index)]; }
    const FlareEntry& GetEntry(int index) const { return m_Flares[size_t(index)]; }
    int GetEntryCount() const { return int(m_Flares.size()); }
    // A fresh visibility array of zeros (an existing one is discarded).
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // The camera's visibility of the entry; -1 without an array for it.
    float GetVisibility(const Camera& camera, int index) const;
    bool HasCamera(const Camera& camera) const { return m_Cameras.count(const_cast<Camera*>(&camera)) != 0; }

    // The current camera's visibilities, faded by one frame.
    void Update();
    // Updates the current camera's visibilities and draws the visible flares
    // with the camera's (or eye's) world-to-camera matrix.
    void RenderFlares(const Matrix4x4f& worldToCamera);

private:
    std::map<Camera*, dynamic_array<float>, std::less<Camera*>,
             stl_allocator<std::pair<Camera* const, dynamic_array<float>>, kMemRendererId>>
        m_Cameras;
    dynamic_array<FlareEntry> m_Flares;
    // Created on first use, kept for the run.
    Material* m_Material = nullptr;
};

// Created on first use; the pointer form is null until then.
FlareManager& GetFlareManager();
FlareManager* GetFlareManagerPtr();

// The UV rectangle of image `image` in texture layout `layout`, with the half
// texel size inset: left, top, right, bottom.
void GetFlareImageRect(int layout, int image, const Vector2f& halfTexel, float out[4]);
// Writes one element's four corners around centre p with extent e.
void SetupMonoFlareElement(FlareVertex* out, const Vector2f& extent, const Vector2f& uvTopLeft,
                           const Vector2f& uvBottomRight, const ColorRGBA32& color, const Vector3f& centre);
