// The stored mesh form read by the streamed reader, then uploaded to the
// recording device and read back as triangles: plain and compressed meshes,
// with whatever counts, layouts, packed vectors and indices the bytes hold.
#include "Runtime/BaseClasses/BaseObject.h"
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
void RegisterMeshClasses()
{
    RegisterAllClasses();
    RegisterClass_Mesh();
}

void Prepare()
{
    static const bool ready = [] {
        FloatToHalfConverter::InitializePrecomputeTables();
        InitializeFuzzObjectModel(&RegisterMeshClasses);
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
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    mesh.VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();
    return std::string(data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    Mesh* mesh = NewMesh();
    {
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
    if (mesh->GetVertexCount() != 0 && mesh->GetVertexData().HasChannel(kShaderChannelPosition))
    {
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
        mesh->SetIndices(strip, 5, 1, level == 2 ? kPrimitiveQuads : kPrimitiveTriangleStrip);
        mesh->SetMeshCompression(uint8_t(level));
        ok = SaveFuzzSeed(folder, "mesh-level-" + std::to_string(level), Store(*mesh)) && ok;
        DestroySingleObject(mesh);
    }
    return ok;
}
