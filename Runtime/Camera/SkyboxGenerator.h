#pragma once
// The two unit meshes skies are drawn with, as device vertex buffers made on
// first use: six textured cube faces (36 vertices, one face per six) and a
// sphere whose texture coordinates are its view directions, subdivided more
// finely near the horizon. Render thread's recording side (the main thread).

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class DefaultMeshVertexFormat;
class MeshVertexFormat;
struct GfxBuffer;

class SkyboxGenerator
{
public:
    struct CubemapSkyboxVertex
    {
        Vector3f position; // a unit vector
        uint32_t color;    // always opaque white
        Vector3f texCoord; // the same unit vector
    };

    // Position, colour and a 2D texture coordinate (channel mask 13).
    static GfxBuffer* GetSixFaceSkyboxVB();
    static const DefaultMeshVertexFormat& GetSixFaceSkyboxVertexFormat();
    // 6 once the six-face buffer exists, else 0.
    static int GetSixFaceVertexCountPerFace();

    static GfxBuffer* GetCubemapSkyboxVB();
    static uint32_t GetCubemapSkyboxVertexCount();
    static MeshVertexFormat* GetCubemapSkyboxVertexFormat();

    // Forgets the sphere's format and, when a device exists, deletes both
    // buffers; they are made again on next use.
    static void ReleaseSkyboxVertexBuffers();

    // The sphere's triangles (three vertices each) after the uniform passes
    // and as many horizon passes as asked (0 to 2).
    static void BuildSphere(dynamic_array<CubemapSkyboxVertex>& out, int horizonPasses);
};
