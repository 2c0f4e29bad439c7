// The whole player on llvmpipe with one canvas batch added to the first
// scene's camera every frame: two sub-batches over one vertex and index
// buffer pair, each with its own property sheet colour over a white
// material. The screenshot must show both rectangles in their sheets'
// colours where numpy puts them from the camera's matrices.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
int s_BatchesAdded = 0;

struct CanvasBatch
{
    UI::CanvasBuffers* buffers = nullptr;
    VertexDeclaration* declaration = nullptr;
    Material* material = nullptr;
    ShaderPropertySheet* sheets[2] = {};
};
CanvasBatch s_Batch;

// Two rectangles at z 2 below the scene's quad: x -0.5..-0.3 and 0.3..0.5,
// y -0.8..-0.3. Each is drawn with both windings so that
// neither face culling nor the camera's flip can drop it.
bool MakeBatch()
{
    Shader* shader = GetScriptMapper().FindShader(core::string("Unlit/Color"));
    if (shader == nullptr)
        return false;
    CanvasBatch& b = s_Batch;
    b.material = Material::CreateMaterial(*shader, 61);
    b.material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    const Vector4f colours[2] = {Vector4f(0, 1, 0, 1), Vector4f(1, 0, 1, 1)};
    for (int i = 0; i < 2; ++i)
    {
        b.sheets[i] = VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        b.sheets[i]->SetVector(Lumaq::FastPropertyName("_Color"), colours[i]);
    }
    const float vertices[8][3] = {{-0.5f, -0.8f, 2}, {-0.3f, -0.8f, 2}, {-0.3f, -0.3f, 2}, {-0.5f, -0.3f, 2},
                                  {0.3f, -0.8f, 2},  {0.5f, -0.8f, 2},  {0.5f, -0.3f, 2},  {0.3f, -0.3f, 2}};
    uint16_t indices[24];
    const uint16_t quad[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 12; ++i)
    {
        indices[i] = quad[i];
        indices[12 + i] = uint16_t(quad[i] + 4);
    }
    GfxDevice& device = GetGfxDevice();
    b.buffers = VORLA_NEW(UI::CanvasBuffers, kMemRenderer)(kMemRenderer);
    b.buffers->vertexBuffer = device.CreateBuffer({sizeof(vertices), kGfxBufferTargetVertex, kGfxBufferModeImmutable, 12},
                                                  vertices, GfxUpdateBufferFlags(0));
    b.buffers->indexBuffer = device.CreateBuffer({sizeof(indices), kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2},
                                                 indices, GfxUpdateBufferFlags(0));
    VertexChannelsInfo channels = {};
    channels.channels[0] = ChannelInfo{0, 0, uint8_t(kVertexFormatFloat), 3};
    b.declaration = device.GetVertexDeclaration(channels);
    return true;
}

// The batch for this frame; the render manager clears it after the camera.
void AddBatch(Camera& camera)
{
    CanvasBatch& b = s_Batch;
    CanvasBatchIntermediateRenderer* batch = AddCanvasIntermediateRenderer(
        nullptr, b.buffers, b.declaration, 12, Matrix4x4f::identity, 0,
        AABB(Vector3f(0, -0.55f, 2), Vector3f(0.5f, 0.25f, 0.01f)), PPtr<Material>(b.material), 0, kShadowCastingOff,
        false, &camera, false);
    for (int i = 0; i < 2; ++i)
    {
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = uint32_t(i * 12 * sizeof(uint16_t));
        range.indexCount = 12;
        range.vertexCount = 8;
        batch->AddSubBatch(range, b.sheets[i]);
    }
    ++s_BatchesAdded;
}

class CanvasBatchController : public CountingController
{
    void BeforeFrame(uint64_t) override
    {
        dynamic_array<Camera*>& cameras = Camera::GetAllCameras();
        if (!cameras.empty() && (s_Batch.buffers != nullptr || MakeBatch()))
            AddBatch(*cameras[0]);
    }
};

void RunWithCanvasBatch(std::string folder)
{
    shellprocesstest::PrepareProcess();
    CaptureEvery(folder, 5);
    const int status = shellprocesstest::RunApplication(*new CanvasBatchController(), 6);
    std::fprintf(stderr, "batches %d\n", s_BatchesAdded);
    std::exit(status == 0 && s_BatchesAdded >= 5 ? 0 : 1);
}

TEST(CanvasBatchFrameDeathTest, TwoSubBatchesThroughOneCameraDrawTheirRectanglesInTheirSheetsColours)
{
    const std::string folder = MakeTestFolder("canvas-batch-frames");
    EXPECT_EXIT(RunWithCanvasBatch(folder), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string output = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                          "/Tests/Classes/camera_frame_reference.py' '" + folder +
                                          "/frame-00005.png' --canvas 2>&1",
                                          &status);
    EXPECT_EQ(0, status) << output;
    // The reference drew the rectangles too.
    EXPECT_NE(output.find(" left "), std::string::npos) << output;
}
} // namespace
