/*
 * Builds both meshes on the CPU, uploads them as immutable vertex buffers and keeps the buffers,
 * counts and sphere format in statics that callers share. The cube is expanded from corner tables;
 * the sphere starts as an octahedron, goes through the uniform and then the horizon passes, and is
 * written out as plain triangles without an index buffer. The count getters build nothing, so
 * fetch the buffer before asking for its count. The statics have no lock, and buffer pointers
 * obtained before a release must not be used after it.
 */
#include "Runtime/Camera/SkyboxGenerator.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <cmath>
#include <cstring>

// 12 bytes of position, 4 of colour and 12 of direction. The upload takes its stride from sizeof,
// so padding or a new member would put the buffer out of step with the vertex format.
static_assert(sizeof(SkyboxGenerator::CubemapSkyboxVertex) == 28, "the sphere's vertex layout");

namespace
{
constexpr ShaderChannelMask kSkyboxChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                              (1u << kShaderChannelTexCoord0);
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kSixFaceVertexCount = 36;

DefaultMeshVertexFormat s_SixFaceFormat(kSkyboxChannels);
GfxBuffer* s_SixFaceBuffer = nullptr;
// Stays 0 until the buffer exists, so a draw sized by it covers nothing after a failed creation.
int s_SixFaceVerticesPerFace = 0;
GfxBuffer* s_SphereBuffer = nullptr;
uint32_t s_SphereVertexCount = 0;
MeshVertexFormat* s_SphereFormat = nullptr;

struct SixFaceVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SixFaceVertex) == 24, "the six-face vertex layout");

// Per face its corners top-left, top-right, bottom-right, bottom-left.
const float kFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// v is 1 along a face's top edge and 0 along its bottom edge.
const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Two triangles per face: (top-left, top-right, bottom-right), (top-left, bottom-right, bottom-left).
const int kFaceTriangleCorners[6] = {0, 1, 2, 0, 2, 3};

GfxBuffer* CreateVertexBuffer(const void* data, uint32_t vertexCount, uint32_t stride)
{
    GfxBufferDesc desc = {};
    desc.size = vertexCount * stride;
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = stride;
    return GetGfxDevice().CreateBuffer(desc, data, 0);
}

struct Triangle
{
    Vector3f a, b, c;
};

// Halfway point pushed out to the unit sphere: (1,0,0) and (0,1,0) give about (0.707, 0.707, 0).
// Opposite points would sum to zero and have no direction; the octahedron's edges join
// perpendicular axes, so the sphere never asks for that.
Vector3f Mid(const Vector3f& x, const Vector3f& y)
{
    return Normalize((x + y) * 0.5f);
}

// Splits a triangle into three corner pieces and a middle one, with the new points on the sphere.
// The four keep the parent's winding, so culling treats them alike.
void UniformPass(dynamic_array<Triangle>& triangles)
{
    dynamic_array<Triangle> out(kMemTempAlloc);
    out.reserve(triangles.size() * 4);
    for (const Triangle& t : triangles)
    {
        const Vector3f ab = Mid(t.a, t.b), bc = Mid(t.b, t.c), ac = Mid(t.a, t.c);
        out.push_back({t.a, ab, ac});
        out.push_back({ab, t.b, bc});
        out.push_back({bc, ac, ab});
        out.push_back({t.c, ac, bc});
    }
    triangles.swap(out);
}

// Triangles reaching above the threshold in height are left whole; the others
// get a new row of vertices along their flattest edge's opposite side.
void HorizonPass(dynamic_array<Triangle>& triangles, float threshold)
{
    dynamic_array<Triangle> out(kMemTempAlloc);
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        // One corner beyond the threshold is enough to keep the triangle. The absolute height
        // makes the band symmetric about the horizon: with 0.5 it covers y from -0.5 to 0.5.
        if (std::fabs(t.a.y) > threshold || std::fabs(t.b.y) > threshold || std::fabs(t.c.y) > threshold)
        {
            out.push_back(t);
            continue;
        }
        // Finds the corner s facing the flattest edge q-r. Heights a=0, b=0.1, c=0.4 give
        // differences 0.1, 0.3 and 0.4, so a-b is flattest and s is c. The three assignments are
        // rotations of a, b, c, which preserves the winding.
        const float dab = std::fabs(t.a.y - t.b.y), dbc = std::fabs(t.b.y - t.c.y), dca = std::fabs(t.c.y - t.a.y);
        Vector3f s, q, r;
        if (dab < dbc && dab < dca)
            s = t.c, q = t.a, r = t.b;
        else if (dbc < dab && dbc < dca)
            s = t.a, q = t.b, r = t.c;
        else
            s = t.b, q = t.c, r = t.a;
        const Vector3f m1 = Mid(s, q), m2 = Mid(s, r);
        out.push_back({s, m1, m2});
        // Below the new edge m1-m2 remains a four-sided piece; cutting it along the shorter
        // diagonal avoids long thin triangles.
        if (Magnitude(m2 - q) > Magnitude(m1 - r))
        {
            out.push_back({m1, q, r});
            out.push_back({m2, m1, r});
        }
        else
        {
            out.push_back({m2, m1, q});
            out.push_back({m2, q, r});
        }
    }
    triangles.swap(out);
}
} // namespace

// Three uniform passes turn 8 triangles into 8 * 4 * 4 * 4 = 512, or 1536 vertices when no horizon
// pass follows. Earlier contents of out are discarded.
void SkyboxGenerator::BuildSphere(dynamic_array<CubemapSkyboxVertex>& out, int horizonPasses)
{
    const Vector3f top(0, 1, 0), bottom(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    dynamic_array<Triangle> triangles(kMemTempAlloc);
    // All eight faces wind the same way as seen from the centre, and the later passes rely on that
    // to keep the whole sphere consistent.
    triangles.push_back({top, nz, px});
    triangles.push_back({top, px, pz});
    triangles.push_back({top, pz, nx});
    triangles.push_back({top, nx, nz});
    triangles.push_back({bottom, px, nz});
    triangles.push_back({bottom, pz, px});
    triangles.push_back({bottom, nx, pz});
    triangles.push_back({bottom, nz, nx});
    for (int i = 0; i < 3; ++i)
        UniformPass(triangles);
    // The second band lies inside the first, so triangles close to the horizon are split twice and
    // those further up once or not at all.
    const float thresholds[2] = {0.5f, 0.25f};
    for (int i = 0; i < horizonPasses && i < 2; ++i)
        HorizonPass(triangles, thresholds[i]);

    out.clear();
    out.reserve(triangles.size() * 3);
    // Shared corners are repeated per triangle. On a unit sphere around the viewer the position is
    // also the view direction, so it doubles as the cubemap coordinate.
    for (const Triangle& t : triangles)
        for (const Vector3f& p : {t.a, t.b, t.c})
            out.push_back(CubemapSkyboxVertex{p, kWhite, p});
}

GfxBuffer* SkyboxGenerator::GetSixFaceSkyboxVB()
{
    if (s_SixFaceBuffer != nullptr)
        return s_SixFaceBuffer;
    SixFaceVertex vertices[kSixFaceVertexCount];
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 6; ++k)
        {
            const int corner = kFaceTriangleCorners[k];
            const float* p = kFaceCorners[face][corner];
            // Faces occupy consecutive runs of six: face 1 with k = 3 fills vertex 9 from corner
            // 0, the start of that face's second triangle.
            vertices[face * 6 + k] = {Vector3f(p[0], p[1], p[2]), kWhite, kCornerUV[corner][0], kCornerUV[corner][1]};
        }
    s_SixFaceBuffer = CreateVertexBuffer(vertices, kSixFaceVertexCount, sizeof(SixFaceVertex));
    s_SixFaceVerticesPerFace = s_SixFaceBuffer != nullptr ? 6 : 0;
    return s_SixFaceBuffer;
}

const DefaultMeshVertexFormat& SkyboxGenerator::GetSixFaceSkyboxVertexFormat()
{
    return s_SixFaceFormat;
}

int SkyboxGenerator::GetSixFaceVertexCountPerFace()
{
    return s_SixFaceVerticesPerFace;
}

GfxBuffer* SkyboxGenerator::GetCubemapSkyboxVB()
{
    // A failed creation leaves the pointer null, so the next call subdivides the sphere and tries
    // again.
    if (s_SphereBuffer != nullptr)
        return s_SphereBuffer;
    dynamic_array<CubemapSkyboxVertex> vertices(kMemTempAlloc);
    BuildSphere(vertices, 2);
    s_SphereBuffer = CreateVertexBuffer(vertices.data(), uint32_t(vertices.size()), sizeof(CubemapSkyboxVertex));
    s_SphereVertexCount = s_SphereBuffer != nullptr ? uint32_t(vertices.size()) : 0;
    return s_SphereBuffer;
}

uint32_t SkyboxGenerator::GetCubemapSkyboxVertexCount()
{
    return s_SphereVertexCount;
}

MeshVertexFormat* SkyboxGenerator::GetCubemapSkyboxVertexFormat()
{
    if (s_SphereFormat != nullptr)
        return s_SphereFormat;
    // Works on a copy, so the shared default layout keeps its own texture coordinate size; the
    // sphere needs three components to match its Vector3f direction.
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[kShaderChannelTexCoord0].dimension = 3;
    VertexChannelsInfo info;
    // Gives a defined value to whatever the channel builder does not fill in before the record is
    // used to look up the format.
    std::memset(&info, 0, sizeof(info));
    BuildSingleStreamChannelInfo(kSkyboxChannels, layout, info.channels);
    s_SphereFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    return s_SphereFormat;
}

void SkyboxGenerator::ReleaseSkyboxVertexBuffers()
{
    // Only the pointer is dropped, as the format came from the format manager. The six-face format
    // is a static object and stays valid.
    s_SphereFormat = nullptr;
    // The player may stop with no main device (only its own).
    if (GfxDevice* device = IsGfxDevice() ? GetUncheckedGfxDevice() : nullptr)
    {
        if (s_SixFaceBuffer != nullptr)
            device->DeleteBuffer(s_SixFaceBuffer);
        if (s_SphereBuffer != nullptr)
            device->DeleteBuffer(s_SphereBuffer);
    }
    // Cleared even without a device, so the next getter call creates new buffers instead of
    // returning stale pointers.
    s_SixFaceBuffer = nullptr;
    s_SixFaceVerticesPerFace = 0;
    s_SphereBuffer = nullptr;
    s_SphereVertexCount = 0;
}
