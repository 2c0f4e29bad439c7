/*
 * Checks that stored meshes reach the GPU intact, first by their buffer sizes and then by their
 * pixels. The first test prints each preloaded mesh's upload state from inside the running player.
 * The second replaces the camera rendering with a function that draws the meshes from their own
 * buffers, saves frame 3 as a PNG, and compares it in the parent process with a picture made by a
 * Python rasteriser. The drawing code and the reference share the clear colour and projection
 * defined here, so a change to either reaches both sides.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Support/GLESDeviceHarness.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace playerscene;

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
        // The process runs for only three ticks, so the report comes on the last one.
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
            // Asks for sub-mesh 0 without a check, so each mesh found must have at least one.
            const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(0, false);
            // indices and stream0 are sizes in bytes, 6 * 2 = 12 and 4 * 24 = 96, while range is a
            // count of indices. A missing buffer prints as 0.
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
    // The two lines must be adjacent and in this order, so the test also relies on the order in
    // which FindObjectsOfType returns the meshes.
    EXPECT_EXIT(BootAndReportTheMeshes(), ::testing::ExitedWithCode(0),
                "mesh PlainQuad compression=0 vertices=4 dirty=0 format=1 indices=12 stream0=96 drawable=1 range=6\n"
                "mesh PackedQuad compression=2 vertices=4 dirty=0 format=1 indices=12 stream0=96 drawable=1 range=6\n");
}

// The scene of the draw below: a dark blue clear, then the two stored quads
// through the colour test program with this projection (x and y halved).
const float kClear[4] = { 0.0f, 0.0f, 0.25f, 1.0f };

// Elements 0 and 5 are the x and y scales on the diagonal. A quad from x = -1.5 to -0.5 lands on
// -0.75 to -0.25, and one from 0.5 to 1.5 on 0.25 to 0.75, so both fit on screen side by side.
Matrix4x4f HalvingProjection()
{
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[0] = 0.5f;
    projection.m_Data[5] = 0.5f;
    return projection;
}

// Set at the end of DrawPreloadedMeshes and read by MeshDrawingController. It stays 0 if no draw
// ever completes, and the expected "drawn on frame 3" is then not printed.
uint64_t s_DrawnFrame = 0;

// In place of the cameras: every preloaded mesh drawn from its own buffers
// (GetMeshBuffers, one DrawBuffers per sub-mesh) into the back buffer.
void DrawPreloadedMeshes(int display)
{
    GfxDeviceGLES* device = dynamic_cast<GfxDeviceGLES*>(&GetGfxDevice());
    // Only the main display is drawn, and only on an OpenGL ES device; otherwise the cast gives
    // null and the frame is left alone.
    if (display != 0 || device == nullptr)
        return;
    // Both statics outlive the call: the program is built on the first frame and reused, and its
    // parameters are needed again on each later draw.
    static CreateGpuProgramOutput s_Output;
    static GlslGpuProgramGLES* s_Program = nullptr;
    if (s_Program == nullptr)
    {
        const std::string text = GLESDeviceHarness::ColorProgramText();
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        blob.assign(text.begin(), text.end());
        s_Program = new GlslGpuProgramGLES(blob, s_Output);
        if (!s_Program->IsSupported())
        {
            std::fprintf(stderr, "the colour program was refused\n");
            return;
        }
    }
    device->Clear(GfxClearFlags(kGfxClearColor | kGfxClearDepth), ColorRGBAf(kClear[0], kClear[1], kClear[2], kClear[3]),
                  1.0f, 0);
    GfxRasterState raster = {};
    // Without culling, neither the winding of the triangles nor a flipped projection can make a
    // quad disappear.
    raster.cullMode = kCullOff;
    raster.depthClip = 1;
    device->SetRasterState(device->CreateRasterState(raster));
    GfxDepthState depth = {};
    depth.depthFunc = 0; // no depth test
    device->SetDepthState(device->CreateDepthState(depth));
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity);
    device->SetProjectionMatrix(HalvingProjection());
    // Has to follow both matrix setters above, as it combines what they stored.
    device->UpdateViewProjectionMatrix();
    device->SetWorldMatrix(identity);
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* values[kShaderTypeCount] = {};
    programs[kShaderVertex] = s_Program;
    params[kShaderVertex] = s_Output.parameters;
    device->SetShadersThreadable(programs, params, values);

    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Mesh>(), meshes, true);
    for (Object* object : meshes)
    {
        Mesh& mesh = static_cast<Mesh&>(*object);
        // The shared assets' two quads; the scene's own quad is its renderers' to draw.
        if (std::strcmp(mesh.GetName(), "PlainQuad") != 0 && std::strcmp(mesh.GetName(), "PackedQuad") != 0)
            continue;
        MeshBuffers buffers;
        // The program's own channel mask selects the vertex layout, so the buffers supply the
        // inputs this shader reads. A mesh that cannot provide them is skipped and would show up
        // as wrong pixels.
        if (!mesh.GetMeshBuffers(buffers, s_Program->GetChannelMask()))
            continue;
        for (uint32_t sub = 0; sub < mesh.GetSubMeshCount(); ++sub)
        {
            const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(sub, false);
            // The second argument is the size of one index in bytes: 4 for 32-bit indices,
            // otherwise 2.
            device->DrawBuffers(buffers.indexBuffer, mesh.GetIndexFormat() == kIndexFormatUInt32 ? 4 : 2,
                                buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl,
                                s_Program->GetChannelMask());
        }
    }
    s_DrawnFrame = CountingController::Frame();
}

class MeshDrawingController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        // Both the frame number passed in and the recorded one must be 3 for the expected line,
        // which proves that the replacement drew in the very frame that is captured.
        if (frame == 3)
            std::fprintf(stderr, "drawn on frame %llu\n", static_cast<unsigned long long>(s_DrawnFrame));
    }
};

void BootDrawAndCapture(std::string folder)
{
    shellprocesstest::PrepareProcess();
    // The hooks are copied, changed in one place and set again, so the others keep their values.
    // This has to happen before RunApplication starts drawing frames.
    PlayerEngineHooks hooks = GetPlayerEngineHooks();
    hooks.renderDisplayCameras = &DrawPreloadedMeshes;
    SetPlayerEngineHooks(hooks);
    // An interval of 3 in a run of 3 frames leaves frame-00003.png, the name the parent opens.
    CaptureEvery(folder, 3);
    exit(shellprocesstest::RunApplication(*new MeshDrawingController(), 3));
}

// Copies the value's raw memory in the machine's byte order. T must be a plain type without
// pointers, as the bytes are read by another process.
template<class T>
void Append(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The PNG through the independent reader: RGBA8 rows, bottom row first.
std::vector<uint8_t> DecodePNG(const std::string& path, int& width, int& height)
{
    std::vector<uint8_t> rgba;
    const std::string command = "python3 '" VORLA_SOURCE_DIR "/Tests/Classes/UI/read_png.py' '" + path + "'";
    std::istringstream lines(RunCommand(command));
    int depth = 0, colour = 0;
    // Four numbers come before the pixel rows; depth and colour are read so that the stream stands
    // at the first row.
    lines >> width >> height >> depth >> colour;
    std::vector<std::string> rows;
    std::string row;
    while (lines >> row)
        rows.push_back(row);
    // A row count that differs from the header's height gives an empty result, not a partial
    // picture.
    if (int(rows.size()) != height)
        return rgba;
    // Walks the rows backwards to put the bottom row first. Every two hexadecimal digits become
    // one byte, so "ff8000ff" yields 255, 128, 0, 255.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        for (size_t i = 0; i + 1 < it->size(); i += 2)
            rgba.push_back(uint8_t(std::stoi(it->substr(i, 2), nullptr, 16)));
    return rgba;
}

// The two quads the data builder stores: x from -1.5 (plain) and 0.5
// (level 2), corners red, green, blue, white, triangles (0, 1, 2), (0, 2, 3).
std::vector<GLESDeviceHarness::Vertex> StoredQuadTriangles()
{
    std::vector<GLESDeviceHarness::Vertex> triangles;
    const float colours[4][4] = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 1, 1 } };
    // Gives 2 quads * 6 indices = 12 vertices. Corners 0 and 2 are repeated because the rasteriser
    // input carries no index list.
    for (float x : { -1.5f, 0.5f })
    {
        const float corners[4][2] = { { x, 0 }, { x + 1, 0 }, { x + 1, 1 }, { x, 1 } };
        for (int index : { 0, 1, 2, 0, 2, 3 })
            triangles.push_back({ corners[index][0], corners[index][1], 0, colours[index][0], colours[index][1],
                                  colours[index][2], colours[index][3] });
    }
    return triangles;
}

// The player's frame-3 screenshot of both stored meshes drawn through their
// GPU buffers, against an independent rasterisation of the source quads.
TEST(MeshUploadStartupDeathTest, TheStoredMeshesDrawnFromTheirBuffersMatchTheScreenshot)
{
    // The child process shares no memory with the test, so the picture comes back as a file in
    // this folder.
    const std::string folder = MakeTestFolder("mesh-screenshot");
    EXPECT_EXIT(BootDrawAndCapture(folder), ::testing::ExitedWithCode(0), "drawn on frame 3\n");
    int width = 0, height = 0;
    const std::vector<uint8_t> shot = DecodePNG(folder + "/frame-00003.png", width, height);
    ASSERT_EQ(shot.size(), size_t(width) * height * 4) << "frame-00003.png unreadable";

    // The order of these values is the script's input format: width, height, four clear floats,
    // two matrices of 16 floats, the vertex count, then the vertices. That makes 4 + 4 + 16 + 64 +
    // 64 + 4 = 156 bytes before the first vertex, and both sides must agree on it.
    std::vector<uint8_t> input;
    Append(input, int32_t(width));
    Append(input, int32_t(height));
    for (float c : kClear)
        Append(input, c);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (float value : identity.m_Data)
        Append(input, value);
    // Flat quads at z = 0: the device's depth-range change of the projection
    // leaves their x and y as they are.
    Matrix4x4f viewProjection = HalvingProjection();
    for (float value : viewProjection.m_Data)
        Append(input, value);
    const std::vector<GLESDeviceHarness::Vertex> triangles = StoredQuadTriangles();
    Append(input, int32_t(triangles.size()));
    for (const GLESDeviceHarness::Vertex& v : triangles)
        Append(input, v);
    std::ifstream script(VORLA_SOURCE_DIR "/Tests/Scripts/GfxDevice/rasterise_triangles.py");
    std::stringstream program;
    program << script.rdbuf();
    const std::vector<uint8_t> reference = imagetests::RunPython(program.str(), input);
    const size_t pixels = size_t(width) * height;
    // Five bytes per pixel: first the RGBA values of the whole picture, then one mark per pixel.
    // With 100 pixels the marks start at byte 400.
    ASSERT_EQ(reference.size(), pixels * 5);

    size_t compared = 0, coloured = 0, wrong = 0;
    for (size_t i = 0; i < pixels; ++i)
    {
        // A non-zero mark takes the pixel out of the comparison.
        if (reference[pixels * 4 + i] != 0)
            continue;
        ++compared;
        bool same = true;
        // Each channel may differ by up to 3 steps, which allows for rounding differences between
        // the two rasterisers.
        for (int c = 0; c < 4; ++c)
            same &= std::abs(int(shot[i * 4 + c]) - int(reference[i * 4 + c])) <= 3;
        // The clear colour's blue is 0.25 * 255 = 63.75, rounded to 64, so a reference pixel with
        // another blue value belongs to a quad.
        coloured += reference[i * 4 + 2] != 64 ? 1 : 0;
        // wrong counts every mismatch, because the increment runs whenever same is false, but only
        // the first five are described.
        if (!same && ++wrong <= 5)
            ADD_FAILURE() << "pixel " << i % width << "," << i / width << " is " << int(shot[i * 4]) << ","
                          << int(shot[i * 4 + 1]) << "," << int(shot[i * 4 + 2]) << " instead of " << int(reference[i * 4])
                          << "," << int(reference[i * 4 + 1]) << "," << int(reference[i * 4 + 2]);
    }
    EXPECT_EQ(wrong, 0u);
    // Keeps the marks from hollowing out the test: more than nine tenths of the picture must
    // really be compared. The comparison is strict, so an empty picture fails here as well.
    EXPECT_GT(compared, pixels * 9 / 10);
    // Each quad covers a quarter of the width and of the height.
    EXPECT_GT(coloured, pixels / 10);
}
} // namespace
