#include "Classes/VorlaAppController.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Reports, on the third tick of the running player, the meshes the first
// scene preloaded and what their upload left on the device.
class MeshReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 3)
            return;
        dynamic_array<Object*> meshes(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Mesh>(), meshes, true);
        for (Object* object : meshes)
        {
            Mesh& mesh = static_cast<Mesh&>(*object);
            const SharedMeshRenderingData& gpu = mesh.GetRenderingData();
            MeshBuffers buffers;
            const bool drawable = mesh.GetMeshBuffers(buffers, 0x0D);
            const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(0, false);
            std::fprintf(stderr, "mesh %s compression=%d vertices=%u dirty=%u format=%d indices=%u stream0=%u drawable=%d range=%u\n",
                         mesh.GetName(), mesh.GetMeshCompression(), mesh.GetVertexCount(), mesh.GetStateBits() & 3u,
                         gpu.vertexFormat != nullptr ? 1 : 0, gpu.indexBuffer != nullptr ? gpu.indexBuffer->desc.size : 0,
                         gpu.vertexStreams[0].buffer != nullptr ? gpu.vertexStreams[0].buffer->desc.size : 0,
                         drawable ? 1 : 0, range.indexCount);
        }
    }
    int ticks = 0;
};

void BootAndReportTheMeshes()
{
    shellprocesstest::PrepareProcess();
    MeshReportingController* controller = new MeshReportingController();
    exit(shellprocesstest::RunApplication(*controller, 3));
}

// Both stored forms come back uploaded: 4 vertices of position, colour and
// UV0 (24 bytes each) and 6 16-bit indices.
TEST(MeshUploadStartupDeathTest, ThePreloadedMeshesAreUploadedAfterThreeFrames)
{
    EXPECT_EXIT(BootAndReportTheMeshes(), ::testing::ExitedWithCode(0),
                "mesh PlainQuad compression=0 vertices=4 dirty=0 format=1 indices=12 stream0=96 drawable=1 range=6\n"
                "mesh PackedQuad compression=2 vertices=4 dirty=0 format=1 indices=12 stream0=96 drawable=1 range=6\n");
}
} // namespace
