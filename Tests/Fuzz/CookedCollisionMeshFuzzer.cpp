// A cooked collision mesh stream as a mesh's stored arrays hand it to the
// physics module: the first byte picks a convex (odd) or a triangle mesh, the
// rest is the stream. A mesh the kit makes is read whole and released.
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <string>

namespace
{
void RegisterCookingClasses()
{
    RegisterAllClasses();
    RegisterClass_PhysicsManager();
    RegisterClass_Mesh();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterCookingClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        // The physics manager's class initialisation starts the kit.
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        InitializeModule_Physics();
        return true;
    }();
    (void)ready;
}

float Sum(const physx::PxVec3* vertices, physx::PxU32 count)
{
    float sum = 0;
    for (physx::PxU32 i = 0; i < count; ++i)
        sum += vertices[i].x + vertices[i].y + vertices[i].z;
    return sum;
}

Mesh* NewMesh(const Vector3f* vertices, size_t vertexCount, const uint32_t* indices, uint32_t indexCount)
{
    Mesh* mesh =
        static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetVertices(vertices, vertexCount);
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices, indexCount, 0, kPrimitiveTriangles);
    return mesh;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    if (size == 0)
        return 0;
    const bool convex = (data[0] & 1) != 0;
    void* made = GetIPhysics()->CreateNxMeshFromNxStream(convex, data + 1, size - 1);
    if (made == nullptr)
        return 0;
    volatile float sink = 0;
    if (convex)
    {
        auto* mesh = static_cast<physx::PxConvexMesh*>(made);
        sink = Sum(mesh->getVertices(), mesh->getNbVertices()) + mesh->getLocalBounds().maximum.x;
        for (physx::PxU32 i = 0; i < 3 * mesh->getNbTriangles(); ++i)
            sink = sink + mesh->getVertices()[mesh->getTriangles()[i]].x;
        GetIPhysics()->ReleaseNxConvexMesh(reinterpret_cast<PhysicsModuleMesh*>(mesh));
    }
    else
    {
        auto* mesh = static_cast<physx::PxTriangleMesh*>(made);
        sink = Sum(mesh->getVertices(), mesh->getNbVertices()) + mesh->getLocalBounds().maximum.x;
        for (physx::PxU32 i = 0; i < mesh->getNbTriangles(); ++i)
            sink = sink + mesh->getVertices()[mesh->getTriangles()[3 * i + 2]].y + float(mesh->getTrianglesRemap()[i]);
        GetIPhysics()->ReleaseNxTriangleMesh(reinterpret_cast<PhysicsModuleMesh*>(mesh));
    }
    (void)sink;
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    const Vector3f box[8] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                             Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)};
    const uint32_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    Mesh* mesh = NewMesh(box, 8, faces, 36);
    bool ok = true;
    for (int kind = 0; kind < 2; ++kind)
        for (int options = 0; options < 2; ++options)
        {
            dynamic_array<uint8_t> baked(kMemTempAlloc);
            GetIPhysics()->BakeNxMeshStreamFromVorlaMesh(mesh, kind == 1, MeshColliderCookingOptions(options), false,
                                                         baked);
            std::string seed(1, char(kind));
            seed.append(baked.begin(), baked.end());
            ok = !baked.empty() && SaveFuzzSeed(folder, "cube-" + std::to_string(kind) + std::to_string(options), seed) &&
                 ok;
        }
    DestroySingleObject(mesh);
    return ok;
}
