// The whole player on llvmpipe runs a recorded command buffer every frame in
// place of the cameras: it sets a 64 x 32 render texture as the target,
// clears it and draws a mesh into its left half; a plug-in's custom blit is
// handed the texture, and a compute texture without a texture takes the
// built-in black one. With that texture active,
// ReadPixels into a Texture2D, glReadPixels and a numpy rendering agree, and
// the frame's screenshot of the back buffer shows none of it.

#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Classes/VorlaAppController.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// kReference repeats this size and the clear colour as literals, so a change here has to be made
// there too.
constexpr int kWidth = 64, kHeight = 32;
const float kClear[4] = {1.0f, 0.0f, 1.0f, 1.0f};

// Record fills the pointers once, on the first frame drawn, and later frames reuse them. A null
// buffer means that recording has not happened yet.
struct Offscreen
{
    RenderTexture* target = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    ComputeShader* compute = nullptr;
    RenderingCommandBuffer* buffer = nullptr;
    RenderNodeQueue* queue = nullptr;
    uint64_t frame = 0;
    std::string folder;
};
Offscreen s_Offscreen;

template<class T>
T* NewObject()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// What the custom blit callback saw, on the thread that runs the device.
struct SeenBlit
{
    // Record writes the two expected values before the buffer is first executed, and the callback
    // only reads them. The other two fields are atomic because the callback's thread writes them
    // while the drawing code reads them.
    uint32_t expectedSource = 0;
    void* expectedDestination = nullptr;
    std::atomic<int> calls{0};
    std::atomic<bool> matched{true};
};
SeenBlit s_Blit;

void SeeBlit(int eventID, void* data)
{
    const VorlaRenderingExtCustomBlitParams& params = *static_cast<const VorlaRenderingExtCustomBlitParams*>(data);
    // The values 7, 1 and 2 are those Record passes when it inserts the blit.
    const bool matches = eventID == 6 && params.source == s_Blit.expectedSource &&
                         params.destination == s_Blit.expectedDestination && params.command == 7 &&
                         params.commandParam == 1 && params.commandFlags == 2;
    // Never set back to true, so one wrong call on any frame is still reported on frame 3.
    if (!matches)
        s_Blit.matched = false;
    // Counted last, so a call that shows in the count has already left its verdict in matched.
    ++s_Blit.calls;
}

// Builds the objects and records the buffer that later frames replay. The only failure comes
// before anything is stored, so the caller can simply try again on the next frame.
bool Record()
{
    Shader* shader = GetScriptMapper().FindShader(core::string("Unlit/Color"));
    if (shader == nullptr)
        return false;
    Offscreen& o = s_Offscreen;
    o.target = NewObject<RenderTexture>();
    o.target->SetWidth(kWidth);
    o.target->SetHeight(kHeight);
    o.target->SetColorFormat(kRTFormatARGB32);
    o.material = Material::CreateMaterial(*shader, 61);
    o.material->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    // The left half of clip space.
    o.mesh = NewObject<Mesh>();
    const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(0, -1, 0), Vector3f(0, 1, 0), Vector3f(-1, 1, 0)};
    o.mesh->SetVertices(corners, 4);
    o.mesh->SetSubMeshCount(1, false);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    o.mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);

    // The plug-in sees the device's own surface, behind the threaded client's.
    o.target->Create();
    // Read after Create, because the texture ID and the colour surface belong to the created
    // target.
    s_Blit.expectedSource = o.target->GetTextureID().m_ID;
    s_Blit.expectedDestination = GetGfxDevice().GetNativeRenderSurfacePointer(o.target->GetColorSurfaceHandle().object);

    // One kernel reading one texture, for the device the player runs on; it
    // is never dispatched, so it needs no program.
    o.compute = NewObject<ComputeShader>();
    ComputeShaderVariant variant;
    variant.renderer = GetGfxDevice().GetRenderer();
    variant.deviceLevel = GetGraphicsCaps().gles.featureLevel;
    ComputeShaderKernel kernel;
    // The binding carries the same name, "_Source", that the recorded SetComputeTextureParam uses
    // below; the bound texture is later read back from slot 0 of this kernel.
    kernel.textures.push_back(ComputeShaderKernel::Binding{Lumaq::FastPropertyName("_Source").index, 0});
    kernel.builtinSamplers.resize_initialized(1);
    variant.kernels.push_back(kernel);
    o.compute->GetVariants().push_back(variant);
    const ComputeProgramHandle noProgram;
    o.compute->BindKernelStates(&noProgram, 1);

    o.buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Offscreen");
    o.queue = VORLA_NEW(RenderNodeQueue, kMemRenderer)(kMemRenderer);
    CommandBufferRecorder r(*o.buffer);
    r.SetRenderTarget(o.target);
    // Clears the whole target before the draw, so the right half, which the mesh does not touch,
    // keeps the clear colour.
    r.Clear(kGfxClearColor | kGfxClearDepth, kClear, 1.0f, 0);
    const Matrix4x4f identity = Matrix4x4f::identity;
    // With identity matrices the mesh's corners are already clip-space positions. Its right edge
    // at x = 0 lands at (0 + 1) / 2 * 64 = 32, so it covers columns 0 to 31.
    r.SetViewProjection(&identity, &identity);
    r.DrawMesh(o.mesh, identity, o.material, 0, 0);
    const RenderTextureParam target{0, -1, o.target->GetInstanceID()};
    // Source and destination are the same texture, so SeeBlit can check one against its texture ID
    // and the other against its native surface.
    r.InsertCustomBlitCallbackAndData(&SeeBlit, 7, target, target, 1, 2);
    r.SetComputeTextureParam(o.compute->GetInstanceID(), 0, "_Source", 0);
    return true;
}

void WriteBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

// With the target active: what ReadPixels copies into a texture and what GL reads.
void Capture()
{
    Offscreen& o = s_Offscreen;
    // The executed buffer leaves the back buffer active, so the target has to be made active again
    // before either read.
    RenderTexture::SetActive(o.target);
    Texture2D* capture = NewObject<Texture2D>();
    capture->InitTexture(kWidth, kHeight, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    capture->ReadPixels(0, 0, 0, kWidth, kHeight, 0, 0, false, false);
    std::vector<ColorRGBA32> pixels(kWidth * kHeight);
    const bool read = capture->GetPixels32(0, pixels.data(), kWidth * kHeight);
    std::vector<uint8_t> gl(size_t(kWidth) * kHeight * 4, 0);
    // Straight from the framebuffer the target is bound as; the device may
    // have left another one bound for reading.
    GLint readFBO = 0, drawFBO = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFBO);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFBO);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawFBO));
    // A row is 64 * 4 = 256 bytes, a multiple of every pack alignment GL allows, so no padding is
    // added and the rows fill the vector exactly.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    // Puts the earlier read binding back, so the device finds GL's state as it left it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFBO));
    RenderTexture::SetActive(nullptr);
    // If GetPixels32 fails, the file is left empty and the test stops at its size check instead of
    // comparing zeros.
    WriteBytes(o.folder + "/readpixels.bin", pixels.data(), read ? pixels.size() * 4 : 0);
    WriteBytes(o.folder + "/glreadpixels.bin", gl.data(), gl.size());
    DestroySingleObject(capture);
}

// In place of the cameras.
void RunOffscreenBuffer(int display)
{
    Offscreen& o = s_Offscreen;
    if (display != 0)
        return;
    // Recording waits for the first frame because it needs the running player's graphics device
    // and shaders.
    if (o.buffer == nullptr && !Record())
    {
        std::fprintf(stderr, "no colour shader\n");
        return;
    }
    // The same recording is executed on every frame, so the cleanup after it must leave the
    // recorded commands in place.
    o.buffer->ExecuteCommandBuffer(*g_SharedPassContext, *o.queue, 0, nullptr, kComputeQueueTypeGraphics, nullptr);
    o.buffer->CleanupCommandBuffer();
    o.queue->Cleanup();
    if (o.frame == 3)
    {
        // The run put the back buffer back.
        const bool restored = RenderTexture::GetActive(0) == nullptr;
        // Has to come after the check above: Capture itself ends by making the back buffer active,
        // which would hide a run that failed to restore it.
        Capture();
        std::fprintf(stderr, "captured on frame 3, back buffer active=%s\n", restored ? "yes" : "no");
        // Waits for the device to finish its queued work, the blit callback included. Without it
        // the count below could still be zero.
        GetGfxDevice().FinishRendering();
        std::fprintf(stderr, "custom blits run=%s, each given the target=%s\n", s_Blit.calls.load() > 0 ? "yes" : "no",
                     s_Blit.matched ? "yes" : "no");
        const TextureID bound = o.compute->GetKernelState(0).textureIDs[0];
        // The test for a nonzero ID matters because two unset textures would also compare equal.
        std::fprintf(stderr, "compute texture is the black texture=%s\n",
                     bound.m_ID != 0 && bound == builtintex::GetBlackTextureID() ? "yes" : "no");
    }
}

class OffscreenController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // Counted before the frame is drawn, so the first frame is 1 and both the capture and the
        // screenshot see 3 during the third.
        ++s_Offscreen.frame;
        VorlaAppController::repaintDisplayLink();
    }
    static uint64_t Frame() { return s_Offscreen.frame; }
};

void BootAndRunTheBuffer(std::string folder)
{
    shellprocesstest::PrepareProcess();
    s_Offscreen.folder = folder;
    // Starts from the current hooks and replaces just one, so the others keep working.
    PlayerEngineHooks hooks = GetPlayerEngineHooks();
    hooks.renderDisplayCameras = &RunOffscreenBuffer;
    SetPlayerEngineHooks(hooks);
    std::string error;
    if (!ConfigureScreenshotOptions(folder.c_str(), "3", &OffscreenController::Frame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        exit(2);
    }
    exit(shellprocesstest::RunApplication(*new OffscreenController(), 4));
}

// A file that is missing gives an empty vector, which the size checks in the test catch.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The expected target: the mesh's colour over the left 32 columns, the
// clear colour over the rest; RGBA8, any row order.
const char* const kReference = R"PY(
import numpy as np, sys
w, h = 64, 32
image = np.zeros((h, w, 4), dtype=np.uint8)
image[:, :, :] = np.round(np.array([1.0, 0.0, 1.0, 1.0]) * 255)
image[:, : w // 2, :] = np.round(np.array([0.5, 0.25, 1.0, 1.0]) * 255)
sys.stdout.buffer.write(image.tobytes())
)PY";

// Counts pixels, not channels: the first channel out of tolerance ends the pixel. It stops at the
// shorter image, so the sizes have to be checked beforehand.
size_t CountDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
{
    size_t different = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance)
            {
                ++different;
                break;
            }
    return different;
}

// The player's screenshot through the independent reader.
std::vector<uint8_t> DecodePNG(const std::string& path, int& width, int& height)
{
    std::vector<uint8_t> rgba;
    const std::string command = "python3 '" VORLA_SOURCE_DIR "/Tests/Classes/UI/read_png.py' '" + path + "'";
    std::istringstream lines(RunCommand(command));
    int depth = 0, colour = 0;
    lines >> width >> height >> depth >> colour;
    std::string row;
    // Two hex digits make one byte: "8040ffff" becomes 128, 64, 255, 255.
    while (lines >> row)
        for (size_t i = 0; i + 1 < row.size(); i += 2)
            rgba.push_back(uint8_t(std::stoi(row.substr(i, 2), nullptr, 16)));
    return rgba;
}
} // namespace

TEST(CommandBufferStartupDeathTest, ARecordedBufferRendersIntoItsTargetAndNotOntoTheScreen)
{
    const std::string folder = MakeTestFolder("command-buffer");
    // The player runs and exits in a child process, so its pixels come back through files in the
    // folder.
    EXPECT_EXIT(BootAndRunTheBuffer(folder), ::testing::ExitedWithCode(0),
                "captured on frame 3, back buffer active=yes\ncustom blits run=yes, each given the target=yes\n"
                "compute texture is the black texture=yes\n");

    const std::vector<uint8_t> readPixels = ReadBytes(folder + "/readpixels.bin");
    const std::vector<uint8_t> gl = ReadBytes(folder + "/glreadpixels.bin");
    const std::vector<uint8_t> reference = imagetests::RunPython(kReference, {});
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    ASSERT_EQ(readPixels.size(), bytes);
    ASSERT_EQ(gl.size(), bytes);
    ASSERT_EQ(reference.size(), bytes);
    EXPECT_EQ(readPixels, gl) << "ReadPixels copies what GL reads";
    // A tolerance of 2 allows for rounding: 0.5 * 255 is 127.5, which may be stored as 127 or 128.
    // Pixel 63, at byte 63 * 4 = 252, ends the first row and so should show the clear colour.
    EXPECT_EQ(CountDifferent(gl, reference, 2), 0u) << "pixel 0: " << int(gl[0]) << "," << int(gl[1]) << "," << int(gl[2])
                                                    << " pixel 63: " << int(gl[252]) << "," << int(gl[253]) << ","
                                                    << int(gl[254]);

    int width = 0, height = 0;
    const std::vector<uint8_t> shot = DecodePNG(folder + "/frame-00003.png", width, height);
    ASSERT_EQ(shot.size(), size_t(width) * height * 4) << "frame-00003.png unreadable";
    size_t drawn = 0;
    for (size_t i = 0; i + 3 < shot.size(); i += 4)
    {
        // The mesh's colour is about 128, 64, 255 in bytes and the clear colour 255, 0, 255. A
        // single pixel near either one fails the test.
        const bool mesh = std::abs(shot[i] - 128) <= 3 && std::abs(shot[i + 1] - 64) <= 3 && shot[i + 2] >= 250;
        const bool clear = shot[i] >= 250 && shot[i + 1] <= 3 && shot[i + 2] >= 250;
        drawn += (mesh || clear) ? 1 : 0;
    }
    EXPECT_EQ(drawn, 0u) << "the back buffer shows the target's pixels";
}
