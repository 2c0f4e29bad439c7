#pragma once
// Cooking meshes into the kit's convex and triangle meshes. The cooking
// object's parameters are shared: each cooking call holds one lock over
// saving, changing, cooking and restoring them, so any thread may cook.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Core/String.h"

#include <cstdint>

class Mesh;
class MemoryStream;
namespace physx
{
class PxCooking;
class PxFoundation;
class PxPhysics;
class PxTriangleMesh;
}

// The mesh's positions and its triangles of all sub-meshes as one list;
// welded unless noWeld. False without vertices (quietly) or when the mesh
// keeps no vertex data (logged, naming the mesh).
bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices,
                         dynamic_array<uint32_t>& remap, bool noWeld);

// Cooks the mesh into the stream with the cooking object's current
// parameters; vertices go through the matrix's 3 x 3 part unless the
// transform type is 0. False when nothing was cooked.
bool CreatePxStreamFromVorlaMesh(Mesh* mesh, bool convex, bool inflate, const Matrix4x4f& transform,
                                 TransformType transformType, MemoryStream& stream);

physx::PxTriangleMesh* CreatePxTriangleMeshFromVorlaMesh(Mesh* mesh, const Matrix4x4f& transform,
                                                         TransformType transformType, bool noWeld);

// A kit convex mesh (convex) or triangle mesh, null when the mesh cannot be cooked.
void* CreatePxMeshFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                const Matrix4x4f& transform, TransformType transformType, float skinWidth);

// out = the cooked stream's bytes; on failure empty with its storage freed.
void BakePxMeshStreamFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                   bool alternatePlatform, dynamic_array<uint8_t>& out);

physx::PxPhysics* GetDynamicsSDK();

// "Mesh asset path \"\"" for a mesh (this player knows no asset paths), empty for none.
core::string GetMeshAssetPathDescriptive(const Mesh* mesh);

namespace Vorla
{
// The physics manager's second cooking object, with fixed parameters; the
// cooking functions above do not use it. Without a foundation it warns and
// holds none.
class FastCooker
{
public:
    explicit FastCooker(physx::PxFoundation* foundation);
    ~FastCooker();
    FastCooker(const FastCooker&) = delete;
    FastCooker& operator=(const FastCooker&) = delete;

    physx::PxCooking* GetCooking() const { return m_Cooking; }

private:
    physx::PxCooking* m_Cooking;
};
} // namespace Vorla
