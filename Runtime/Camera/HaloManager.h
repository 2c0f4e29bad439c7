#pragma once
// Soft glow sprites at lights. Lights add, update and delete their records;
// after a camera's opaque geometry the render loop draws every halo in front
// of it, 64 halos per geometry job, in one draw. Records are changed and
// drawn on the main thread; the jobs read copies.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class Object;
class Transform;
struct CullResults;
struct DynamicVBOGeometryJobData;
struct ShaderPassContext;

class HaloManager
{
public:
    struct Halo
    {
        Transform* transform = nullptr;
        Vector3f position = Vector3f(0, 0, 0);
        Vector3f viewPosition = Vector3f(0, 0, 0);
        ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
        float size = 1.0f;
        int32_t handle = 0;
        uint32_t layers = 1;
    };

    enum
    {
        kHalosPerJob = 64,
        kVerticesPerHalo = 21,
        kVertexStride = 24,
    };

    // The new halo's handle: the last record's plus one.
    int AddHalo();
    void DeleteHalo(int handle, Object* caller);
    Halo* FindHalo(int handle);
    bool HasAnyHalos(const CullResults* results) const;
    // Draws the halos in front of the current camera, seen through the view matrix.
    void RenderHalos(const CullResults* results, ShaderPassContext& pass, const Matrix4x4f& worldToCamera);

    // Updates every halo's position and gathers those in front of the camera
    // (nearer than their size is behind it) into one job per 64. The records
    // and their blocks are one allocation, freed by ReleaseGeometryJobMem.
    // Returns the job count; 0 allocates nothing.
    unsigned PrepareGeometryJobs(const Matrix4x4f& worldToCamera, uint32_t cullingMask, const Vector3f& cameraPosition,
                                 bool stereo, DynamicVBOGeometryJobData** records, uint32_t* totalVertices);
    static void RenderGeometryJob(DynamicVBOGeometryJobData* data, unsigned index);
    static void ReleaseGeometryJobMem(DynamicVBOGeometryJobData* data);

    const dynamic_array<Halo>& GetHalos() const { return m_Halos; }

private:
    dynamic_array<Halo> m_Halos{kMemRenderer};
};

void InitializeHaloManager();
void CleanupHaloManager();
HaloManager& GetHaloManager();
HaloManager* GetHaloManagerPtr();

// 21 view-space positions of a halo at the view-space centre.
void GetHaloVertexPositionsMono(Vector3f* out, const Vector3f& centre, float size, float depth);
// 21 world-space positions facing the camera.
void GetHaloVertexPositionsStereo(Vector3f* out, const Vector3f& position, const Vector3f& cameraPosition, float size);
// The colour a halo at view depth z is drawn with (before the colour-space conversion).
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float size);
