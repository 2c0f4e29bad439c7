// The stored mesh form read by the streamed reader, then uploaded to the
// recording device and read back as triangles: plain and compressed meshes,
// with whatever counts, layouts, packed vectors and indices the bytes hold,
// and cooked collision arrays that the physics module turns into kit meshes.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstring>

namespace
{
// Each input fills a fresh mesh from raw bytes, calls CreateMesh on it, reads triangles and
// positions back and destroys it, so the mesh does not carry over to the next input. Seeds go the
// other way: a mesh is built through its setters, and Store writes it with the streamed writer
// that mirrors the reader used on inputs. Both entry points call Prepare before they make a mesh,
// because class registration, the physics module and the graphics device are set up there.
void RegisterMeshClasses()
{
    RegisterAllClasses();
    RegisterClass_Mesh();
    RegisterClass_PhysicsManager();
}

void Prepare()
{
    // A function-local static runs the lambda on the first call only, so the setup happens once
    // per process however many inputs follow. The steps inside depend on their order: classes are
    // registered before the type passes run, and callbacks are resolved between the two passes.
    static const bool ready = [] {
        FloatToHalfConverter::InitializePrecomputeTables();
        InitializeFuzzObjectModel(&RegisterMeshClasses);
        // The physics manager's class initialisation starts the kit that cooks.
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        InitializeModule_Physics();
        // The hooks are held in a local variable, so the replaced one counts only after it is set
        // back, and that has to happen before InitializeGfxDevice. Starting from the current hooks
        // leaves the others as they were.
        GfxDeviceShellHooks shell = GetGfxDeviceShellHooks();
        shell.getSelectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(shell);
        InitializeGfxDevice();
        return true;
    }();
    (void)ready;
}

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}

std::string Store(Mesh& mesh)
{
    // The bytes gather in a temporary array and are copied out only after CompleteWriting. The
    // string is built from a range, so zero bytes in the stored form are kept.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    mesh.VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();
    return std::string(data.begin(), data.end());
}
void AppendArray(std::string& out, const dynamic_array<uint8_t>& bytes)
{
    // Writes a four-byte count, the bytes, then zeros up to a multiple of four. Five bytes added
    // to an empty string make 9, and (9 + 3) & ~3 gives 12, so three zeros follow. The rounding
    // uses the length of the whole string, not of this array alone.
    const uint32_t size = uint32_t(bytes.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    out.append(bytes.begin(), bytes.end());
    out.resize((out.size() + 3) & ~size_t(3), '\0');
}

// The stored form ends with the two cooked arrays, written empty: put in a
// cooked hull of a box and the mesh's own cooked triangles.
std::string WithCookedArrays(std::string stored, Mesh& mesh)
{
    Mesh* box = NewMesh();
    const Vector3f corners[8] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                                 Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)};
    box->SetVertices(corners, 8);
    // Four triangles do not close the box, but together they name all eight corners, and a convex
    // hull depends on the points alone.
    const uint32_t faces[12] = {0, 1, 6, 0, 6, 3, 2, 5, 7, 4, 1, 2};
    box->SetIndices(faces, 12, 0, kPrimitiveTriangles);
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    // The first flag separates the two cookings: true for the box's hull, false for the mesh's own
    // triangles.
    GetIPhysics()->BakeNxMeshStreamFromVorlaMesh(box, true, kMeshColliderCookingNone, false, convex);
    GetIPhysics()->BakeNxMeshStreamFromVorlaMesh(&mesh, false, kMeshColliderCookingNone, false, triangles);
    DestroySingleObject(box);
    // Two empty arrays are two four-byte counts, so the last 8 bytes go. The hull must be appended
    // first and the triangles second, to take the places of the counts in the same order.
    stored.resize(stored.size() - 8);
    AppendArray(stored, convex);
    AppendArray(stored, triangles);
    return stored;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    Mesh* mesh = NewMesh();
    {
        // The inner scope ends the reader and the transfer before the mesh is used, so later steps
        // work only on what the mesh itself holds.
        MemoryCacheReader reader(data, size, 64);
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(reader, 0, size);
        mesh->VirtualRedirectTransfer(transfer);
        cache.End();
    }
    mesh->CreateMesh();
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles);
    Vector3f first;
    // Both conditions matter: positions[0] needs at least one vertex, and the extraction needs a
    // position channel, which the input's layout may leave out.
    if (mesh->GetVertexCount() != 0 && mesh->GetVertexData().HasChannel(kShaderChannelPosition))
    {
        // The extraction gets a bare pointer with no length, so the array must have exactly one
        // element per vertex.
        dynamic_array<Vector3f> positions(mesh->GetVertexCount(), kMemTempAlloc);
        mesh->ExtractVertexArray(positions.data());
        first = positions[0];
    }
    (void)first;
    DestroySingleObject(mesh);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    for (int level = 0; level <= 3; ++level)
    {
        Mesh* mesh = NewMesh();
        mesh->SetName("seed");
        const Vector3f p[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
        mesh->SetVertices(p, 4);
        const Vector3f n[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0.6f, 0.8f), Vector3f(0, 0, -1) };
        mesh->SetNormals(n, 4);
        const float uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
        mesh->SetUv(0, uv, 2, 4);
        const ColorRGBA32 c[4] = { ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                   ColorRGBA32(0, 0, 255, 255), ColorRGBA32(9, 9, 9, 9) };
        mesh->SetColors(c, 4);
        // Only the level 3 seed carries skin weights, from one bone on the first vertex to four
        // equal ones on the third.
        if (level == 3)
        {
            const BoneWeights4 w[4] = { { { 1, 0, 0, 0 }, { 0, 0, 0, 0 } }, { { 0.5f, 0.5f, 0, 0 }, { 0, 1, 0, 0 } },
                                        { { 0.25f, 0.25f, 0.25f, 0.25f }, { 0, 1, 2, 3 } },
                                        { { 0.7f, 0.3f, 0, 0 }, { 3, 2, 0, 0 } } };
            mesh->SetSkin(w, 4);
        }
        mesh->SetSubMeshCount(2, false);
        const uint32_t tri[6] = { 0, 1, 2, 0, 2, 3 };
        const uint32_t strip[5] = { 0, 1, 3, 2, 2 };
        mesh->SetIndices(tri, 6, 0, kPrimitiveTriangles);
        // The second submesh is a strip, except at level 2, where the same indices are stored as
        // quads. The repeated last index gives the strip a triangle without area.
        mesh->SetIndices(strip, 5, 1, level == 2 ? kPrimitiveQuads : kPrimitiveTriangleStrip);
        mesh->SetMeshCompression(uint8_t(level));
        const std::string stored = Store(*mesh);
        // The save stands before "&& ok", so it still runs after an earlier failure; the other
        // order would skip the remaining seeds. Each level gives two seeds, eight in all.
        ok = SaveFuzzSeed(folder, "mesh-level-" + std::to_string(level), stored) && ok;
        ok = SaveFuzzSeed(folder, "mesh-level-" + std::to_string(level) + "-cooked", WithCookedArrays(stored, *mesh)) &&
             ok;
        DestroySingleObject(mesh);
    }
    return ok;
}
