/*
 * Turns engine meshes into PhysX collision data, either as a ready convex or triangle mesh object
 * or as a baked byte stream. Both routes take vertices and indices out of the mesh, optionally
 * weld and scale them, and hand descriptors that point at those temporary arrays to the shared
 * cooking object. Cooking parameters belong to that object, so the two outer entry points lock,
 * save, change and restore them around the call, while the inner helpers cook with whatever is
 * set. A separate cooker class owns its own cooking object with fixed parameters.
 */
#include "Runtime/Dynamics/CollisionMeshCooking.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Guards the shared cooking object's parameters across a whole cooking call.
Mutex s_CookingLock;

// Restores the cooking parameters it saved when it goes out of scope.
class ScopedCookingParams
{
public:
    // m_Saved is a copy by value, so later setParams calls on the cooking object cannot alter what
    // the destructor puts back. Declare this object after the lock: locals die in reverse order,
    // so the parameters are restored while the mutex is still held.
    explicit ScopedCookingParams(physx::PxCooking& cooking) : m_Cooking(cooking), m_Saved(cooking.getParams()) {}
    ~ScopedCookingParams() { m_Cooking.setParams(m_Saved); }
    const physx::PxCookingParams& Saved() const { return m_Saved; }

private:
    physx::PxCooking& m_Cooking;
    physx::PxCookingParams m_Saved;
};

// With kNoScaleTransform the matrix is never read, so callers may pass any placeholder. Otherwise
// the vertices are changed in place, which is why they must be the temporary copy and not the
// mesh's own data.
void TransformVertices(dynamic_array<Vector3f>& vertices, const Matrix4x4f& transform, TransformType transformType)
{
    if (transformType == kNoScaleTransform)
        return;
    for (Vector3f& v : vertices)
        v = transform.MultiplyVector3(v);
}

// The descriptor only borrows the two arrays: they must stay alive and must not be resized until
// cooking returns. Indices are 32-bit, three to a triangle, and the division drops an incomplete
// tail, so 10 indices describe 3 triangles.
physx::PxTriangleMeshDesc DescribeTriangles(const dynamic_array<Vector3f>& vertices,
                                            const dynamic_array<uint32_t>& indices, TransformType transformType)
{
    physx::PxTriangleMeshDesc desc;
    desc.points.stride = sizeof(Vector3f);
    desc.points.count = physx::PxU32(vertices.size());
    desc.points.data = vertices.data();
    desc.triangles.stride = 3 * sizeof(uint32_t);
    desc.triangles.count = physx::PxU32(indices.size() / 3);
    desc.triangles.data = indices.data();
    // A mirroring scale reverses the winding. Scale (-1, 1, 1) turns the triangle (0,0,0),
    // (1,0,0), (0,1,0), whose normal is +z, into one facing -z; the flag turns it back. The
    // caller's transformType decides this, as the matrix itself is not examined here.
    desc.flags = (transformType & kOddNegativeScaleTransform) != 0 ? physx::PxMeshFlag::eFLIPNORMALS : 0;
    desc.convexEdgeThreshold = 0.001f;
    return desc;
}
} // namespace

core::string GetMeshAssetPathDescriptive(const Mesh* mesh)
{
    if (mesh == nullptr)
        return core::string();
    return core::string("Mesh asset path \"\"");
}

// Returns false for a mesh with no vertices, silently, and for one whose vertex data is not in
// memory, with an error. The outputs are untouched in both cases. With noWeld set, remap is left
// as it was passed in.
bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices,
                         dynamic_array<uint32_t>& remap, bool noWeld)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        // Meshes here carry no owner object, so the hierarchy part stays empty.
        core::string detail = ConcatWithSeparator(GetSceneHierarchyPathDescriptive(nullptr), ", ",
                                                  GetMeshAssetPathDescriptive(&mesh));
        detail = ConcatWithSeparator(detail, " ", core::string("Mesh name \"") + mesh.GetName() + "\"");
        const core::string text =
            core::string("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. ") +
            detail;
        ErrorStringObject(text.c_str(), mesh.GetInstanceID());
        return false;
    }
    vertices.resize_uninitialized(mesh.GetVertexCount());
    mesh.ExtractVertexArray(vertices.data());
    mesh.GetTriangles(indices);
    // Welding works on vertices and indices together, so it has to follow both extractions.
    if (!noWeld)
        WeldVertexArray(vertices, indices, remap);
    return true;
}

// Takes no lock and sets no parameters, so the caller must hold s_CookingLock with the wanted
// parameters in force. Vertices are always welded on this path. Only a convex cooking failure is
// logged here; a triangle failure is reported by the return value alone.
bool CreatePxStreamFromVorlaMesh(Mesh* mesh, bool convex, bool inflate, const Matrix4x4f& transform,
                                 TransformType transformType, MemoryStream& stream)
{
    if (mesh == nullptr || gCooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractDataFromMesh(*mesh, vertices, indices, remap, false))
        return false;
    TransformVertices(vertices, transform, transformType);
    if (convex)
    {
        // A convex descriptor gets points but no triangles, because eCOMPUTE_CONVEX makes the kit
        // build the hull itself. Winding therefore plays no part, and transformType matters only
        // for scaling the vertices.
        physx::PxConvexMeshDesc desc;
        desc.points.stride = sizeof(Vector3f);
        desc.points.count = physx::PxU32(vertices.size());
        desc.points.data = vertices.data();
        desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX | (inflate ? physx::PxConvexFlag::eINFLATE_CONVEX : 0);
        desc.vertexLimit = 256;
        const bool cooked = gCooking->cookConvexMesh(desc, stream);
        if (!cooked)
        {
            const core::string text = Format(
                "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth "
                "surface regions. Please reduce the surface smoothness of the source mesh. Alternatively turn on "
                "Inflate Mesh and increase the Skin Width sufficiently for this mesh.",
                mesh->GetName());
            ErrorStringObject(text.c_str(), mesh->GetInstanceID());
        }
        return cooked;
    }
    return gCooking->cookTriangleMesh(DescribeTriangles(vertices, indices, transformType), stream);
}

// Creates the mesh directly in the SDK through its insertion callback, with no stream in between.
// As with the stream variant, locking and parameters are the caller's job. The caller owns the
// returned mesh and must release it.
physx::PxTriangleMesh* CreatePxTriangleMeshFromVorlaMesh(Mesh* mesh, const Matrix4x4f& transform,
                                                         TransformType transformType, bool noWeld)
{
    if (mesh == nullptr || gCooking == nullptr || gPhysicsSDK == nullptr)
        return nullptr;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractDataFromMesh(*mesh, vertices, indices, remap, noWeld))
        return nullptr;
    TransformVertices(vertices, transform, transformType);
    return gCooking->createTriangleMesh(DescribeTriangles(vertices, indices, transformType),
                                        gPhysicsSDK->getPhysicsInsertionCallback());
}

// The result is a PxConvexMesh when convex is true and a PxTriangleMesh otherwise, so the caller
// must cast it back by the same flag. Null means that the kit is not running or that extraction or
// cooking failed.
void* CreatePxMeshFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                const Matrix4x4f& transform, TransformType transformType, float skinWidth)
{
    if (gCooking == nullptr || gPhysicsSDK == nullptr)
        return nullptr;
    // Locked before the parameters are saved; otherwise a second thread could save this call's
    // temporary values and later restore them as if they were the shared defaults.
    Mutex::AutoLock lock(s_CookingLock);
    MemoryStream stream(kMemTempAlloc);
    void* result = nullptr;
    {
        ScopedCookingParams saved(*gCooking);
        physx::PxCookingParams params = saved.Saved();
        params.skinWidth = skinWidth;
        params.meshCookingHint = (options & kMeshColliderCookingOptimizeForSimulation) != 0
                                     ? physx::PxMeshCookingHint::eSIM_PERFORMANCE
                                     : physx::PxMeshCookingHint::eCOOKING_PERFORMANCE;
        // The kit's bit is a disable bit, so the option works inverted: asking for a clean mesh
        // clears it, and not asking sets it. The other preprocessing bits keep their shared
        // values.
        if ((options & kMeshColliderCookingCleanMesh) != 0)
            params.meshPreprocessParams &= ~physx::PxU32(physx::PxMeshPreprocessingFlag::eDISABLE_CLEAN_MESH);
        else
            params.meshPreprocessParams |= physx::PxMeshPreprocessingFlag::eDISABLE_CLEAN_MESH;
        gCooking->setParams(params);
        if (convex)
        {
            const bool inflate = (options & kMeshColliderCookingInflateConvex) != 0;
            if (CreatePxStreamFromVorlaMesh(mesh, true, inflate, transform, transformType, stream))
                result = gPhysicsSDK->createConvexMesh(stream);
        }
        else
            result = CreatePxTriangleMeshFromVorlaMesh(mesh, transform, transformType,
                                                       (options & kMeshColliderCookingKeepVertices) != 0);
    }
    return result;
}

// Bakes the mesh unscaled, so one stream does not depend on any collider's transform. Of the
// options only the inflate bit is read; skin width and the other parameters stay at the shared
// values.
void BakePxMeshStreamFromVorlaMesh(Mesh* mesh, bool convex, MeshColliderCookingOptions options,
                                   bool alternatePlatform, dynamic_array<uint8_t>& out)
{
    bool baked = false;
    if (gCooking != nullptr)
    {
        Mutex::AutoLock lock(s_CookingLock);
        ScopedCookingParams saved(*gCooking);
        physx::PxCookingParams params = saved.Saved();
        params.targetPlatform = alternatePlatform ? physx::PxPlatform::ePLAYSTATION3 : physx::PxPlatform::ePC;
        gCooking->setParams(params);
        MemoryStream stream(kMemTempAlloc);
        const bool inflate = (options & kMeshColliderCookingInflateConvex) != 0;
        if (CreatePxStreamFromVorlaMesh(mesh, convex, inflate, Matrix4x4f::identity, kNoScaleTransform, stream))
        {
            // The bytes are copied out because the stream's buffer ends with this block.
            out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetWrittenLength());
            baked = true;
        }
    }
    // An empty output is the only sign of failure. Old contents are dropped and their memory given
    // back, so a stale bake cannot pass for a new one.
    if (!baked)
    {
        out.clear();
        out.shrink_to_fit();
    }
}

physx::PxPhysics* GetDynamicsSDK()
{
    return gPhysicsSDK;
}

namespace Vorla
{
// With a null foundation m_Cooking stays null, a state the destructor accepts.
FastCooker::FastCooker(physx::PxFoundation* foundation) : m_Cooking(nullptr)
{
    if (foundation == nullptr)
    {
        WarningString("Could not initialize FastCooker because PxFoundation is null.");
        return;
    }
    physx::PxTolerancesScale scale;
    scale.length = 1.0f;
    scale.mass = 1000.0f;
    scale.speed = 10.0f;
    physx::PxCookingParams params(scale);
    params.targetPlatform = physx::PxPlatform::eARM;
    params.skinWidth = 0.025f;
    params.areaTestEpsilon = 0.06f;
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    // No preprocessing bit is set, which leaves mesh cleaning on and vertex welding off in the
    // kit.
    params.meshPreprocessParams = 0;
    params.meshCookingHint = physx::PxMeshCookingHint::eCOOKING_PERFORMANCE;
    params.meshWeldTolerance = 0.0f;
    params.meshSizePerformanceTradeOff = 0.55f;
    m_Cooking = physx::PxCreateCooking(kPhysicsKitVersion, *foundation, params);
}

FastCooker::~FastCooker()
{
    // The kit frees its objects through its foundation: a cooker that
    // outlives the kit (a manager destroyed after the kit stopped) has
    // nothing left to free them with.
    if (m_Cooking != nullptr && physx::PxGetFoundation() != nullptr)
        m_Cooking->release();
}
} // namespace Vorla
