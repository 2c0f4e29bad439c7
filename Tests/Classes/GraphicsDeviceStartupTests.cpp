/*
 * Boots the real player in a death-test child process and observes its graphics device from inside
 * the frame loop. Each controller overrides the per-tick callback, lets the player's own frame run
 * first, then prints what it finds to stderr. The parent test matches that text and the exit code,
 * so the printed formats and the expected patterns must change together. State that has to last
 * from one tick to the next lives in the controller's fields, and the boot functions end in exit
 * so that the child never returns into the test.
 */
#include "Classes/VorlaAppController.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/Bindings/ScriptingPlatformHooks.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Reports what the running player's graphics device looks like on one tick.
class DeviceReportingController : public VorlaAppController
{
public:
    // The base call comes first, so the values printed describe a finished frame and the count in
    // ticks includes it.
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        // Prints exactly once. The run lasts 40 ticks, so tick 30 is reached well before shutdown,
        // and the expected present count of 31 is tied to this tick number.
        if (++ticks != 30)
            return;
        GfxDevice& device = GetGfxDevice();
        // direct is 1 only when the unchecked real device and the device handed to callers are the
        // same object, that is, when nothing wraps it.
        std::fprintf(stderr, "renderer=%d mode=%d direct=%d backbuffer=%d lateStep=%d textureMap=%d presentMode=%d shellPresents=%d maxTextureSize=%d\n",
                     int(device.GetRenderer()), int(GetGfxThreadingMode()), GetUncheckedRealGfxDevice() == &device ? 1 : 0,
                     device.IsRenderingToBackBuffer() ? 1 : 0,
                     gPlayerLoopCallbacks.PreLateUpdate.EndGraphicsJobsLate != nullptr ? 1 : 0,
                     TextureIdMap::IsInitialized() ? 1 : 0, int(device.GetPresentMode()), presentCount(),
                     GetScriptingPlatformHooks().maxTextureSize());
    }
    int ticks = 0;
};

void BootRunAndReportTheDevice()
{
    shellprocesstest::PrepareProcess();
    DeviceReportingController* controller = new DeviceReportingController();
    const int status = shellprocesstest::RunApplication(*controller, 40);
    // Printed after RunApplication has returned, so device=0 shows that the shutdown itself
    // removed the device.
    std::fprintf(stderr, "after the run: device=%d\n", IsGfxDevice() ? 1 : 0);
    // Passing the run's status on makes a failed run miss ExitedWithCode(0) even if the text
    // matched.
    exit(status);
}

// The shell's OpenGL ES API gives renderer 8 or 11, direct, on the back
// buffer, presenting after drawing; every frame the device presents reaches
// the shell's present step, which lets the silent first frame go without
// presenting it. The script
// layer's SystemInfo.maxTextureSize reads the capability record, which llvmpipe
// fills (16384).
TEST(GraphicsDeviceStartupDeathTest, PlayerDrawsOnTheDeviceItCreatedAndDestroysItAtTheEnd)
{
    EXPECT_EXIT(BootRunAndReportTheDevice(), ::testing::ExitedWithCode(0),
                "renderer=(8|11) mode=0 direct=1 backbuffer=1 lateStep=1 textureMap=1 presentMode=1 shellPresents=31 maxTextureSize=16384\n"
                "(.|\n)*after the run: device=0");
}
} // namespace

namespace
{
// Writes 0x5A, decimal 90, which is the value tick 11 reads back as written=90,90.
void FillGeometry(GeometryJobData* data)
{
    if (data->vertexData != nullptr)
        memset(data->vertexData, 0x5A, data->vertexByteCount);
}

// Jobs get the whole array and pick their own element by index. The 0x3C bytes are not read back;
// the test follows this job only through the device's drawing calls.
void FillBatch(DynamicVBOGeometryJobData* data, unsigned index)
{
    if (data[index].vertexData != nullptr)
        memset(data[index].vertexData, 0x3C, data[index].vertexCount * data[index].vertexStride);
}

// Hands the running player's device geometry jobs and an immediate-mode quad
// after frame 10; the player's own frame 11 must finish the jobs and end the
// buffer writes. Its single-pass stereo is off, mono, for both eyes.
class GeometryReportingController : public VorlaAppController
{
public:
    // Work is handed over after frame 10 and examined after the base call of tick 11, so exactly
    // one complete player frame lies between the two. Moving the base call below the checks would
    // examine the jobs before that frame had run.
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
        if (ticks == 10)
        {
            // A vertex program must be active for immediate drawing.
            const char* const text = "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                                     "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                                     "precision mediump float;\nout vec4 o_Color;\nvoid main() { o_Color = vec4(1.0); }\n#endif\n";
            dynamic_array<uint8_t> blob(kMemTempAlloc);
            // strlen leaves the terminating zero out of the blob.
            blob.assign(text, text + std::strlen(text));
            // The program and the parameters it leaves in output are fields because they are
            // needed until the cleanup on tick 11.
            program = VORLA_NEW(GlslGpuProgramGLES, kMemGfxDevice)(blob, output);
            // Slot 1 of the three parallel arrays carries the program; the slots not listed are
            // zero-initialised, meaning no program there.
            GpuProgram* programs[kShaderTypeCount] = { nullptr, program };
            const GpuProgramParameters* parameters[kShaderTypeCount] = { nullptr, output.parameters };
            const uint8_t* values[kShaderTypeCount] = {};
            device.SetShadersThreadable(programs, parameters, values);
            // Drawing first: a chunk request would finish the batch's jobs at once.
            const uint32_t rangesBefore = device.GetFrameStats().m_Draws.ranges;
            device.ImmediateBegin(kPrimitiveQuads, 1);
            // The bits of i give the corners (0,0), (1,0), (0,1) and (1,1). The test checks only
            // that the quad adds one draw range.
            for (int i = 0; i < 4; ++i)
                device.ImmediateVertex(float(i & 1), float(i >> 1), 0.0f);
            device.ImmediateEnd();
            GfxBufferDesc desc = {};
            desc.size = 256;
            desc.target = kGfxBufferTargetVertex;
            desc.mode = kGfxBufferModeDynamic;
            buffer = device.CreateBuffer(desc, nullptr, 0);
            const UniqueSmallID id = device.CreateGeometryJobFence();
            // Bytes 64 to 159 of the 256-byte buffer belong to the job. jobData is a field, not a
            // local, because the job is still outstanding when this function returns.
            const GeometryJobInstruction instruction = { id & kUniqueSmallIDIndexMask, &jobData, buffer, 64, 96,
                                                         nullptr, 0, 0 };
            device.ScheduleGeometryJobsInternal(FillGeometry, &instruction, 1);
            batch = DynamicVBOGeometryJobData{ nullptr, nullptr, 4, 0, 16, 2, nullptr };
            device.ScheduleDynamicVBOGeometryJobsInternal(FillBatch, nullptr, nullptr, &batch, 1, kPrimitiveTriangles,
                                                          &handle);
            // The draw count is a difference from rangesBefore, so ranges already counted do not
            // disturb the expected 1.
            std::fprintf(stderr, "tick 10: draws=%u outstanding=%u\n", device.GetFrameStats().m_Draws.ranges - rangesBefore,
                         device.GetGeometryJobTasks().GetBatchesScheduled() -
                             device.GetGeometryJobTasks().GetBatchesCompleted());
        }
        if (ticks == 11)
        {
            // What GL holds: the job's 96 bytes from offset 64 (the mapped
            // write invalidated the rest).
            ApiGLES& api = device.GetApi();
            const GLuint name = static_cast<BufferGLES*>(buffer)->GetGLName();
            // The whole buffer is mapped from offset 0, so the indices used below are plain buffer
            // offsets: 64 is the job's first byte and 64 + 96 - 1 = 159 its last.
            const uint8_t* bytes =
                static_cast<const uint8_t*>(api.MapBuffer(name, gl::kCopyWriteBuffer, 0, 256, GL_MAP_READ_BIT));
            SinglePassStereoSupportExt& stereo = device.GetSinglePassStereoSupport();
            std::fprintf(stderr, "stereo: mode=%d eye=%d mask=%u rightOffset=%g\n", device.GetSinglePassStereoMode(),
                         int(stereo.GetActiveMonoOrStereoscopicEye()), device.GetSinglePassStereoEyeMask(),
                         stereo.GetStereoGlobalsCache(1)->scaleOffset[1].z);
            // A failed mapping prints -1,-1, which fails the pattern instead of reading through a
            // null pointer.
            std::fprintf(stderr, "tick 11: outstanding=%u written=%d,%d\n",
                         device.GetGeometryJobTasks().GetBatchesScheduled() -
                             device.GetGeometryJobTasks().GetBatchesCompleted(),
                         bytes != nullptr ? bytes[64] : -1, bytes != nullptr ? bytes[159] : -1);
            if (bytes != nullptr)
                api.UnmapBuffer(name, gl::kCopyWriteBuffer);
            // Released while the player is still running, since the device no longer exists once
            // RunApplication returns. The parameters are freed separately, after the program.
            device.DeleteBuffer(buffer);
            device.DestroyGpuProgram(program);
            VORLA_DELETE(output.parameters, kMemGfxDevice);
        }
    }
    int ticks = 0;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = nullptr;
    GfxBuffer* buffer = nullptr;
    GeometryJobData jobData = {};
    DynamicVBOGeometryJobData batch = {};
    DynamicVBOChunkHandle handle;
};

void BootRunAndReportGeometry()
{
    shellprocesstest::PrepareProcess();
    GeometryReportingController* controller = new GeometryReportingController();
    // Fifteen ticks leave room for the check and cleanup on tick 11.
    exit(shellprocesstest::RunApplication(*controller, 15));
}

TEST(GraphicsDeviceStartupDeathTest, PlayerFrameFinishesTheGeometryJobsHandedToItsDevice)
{
    // Other log lines may come between tick 10 and the stereo line, but the stereo and tick 11
    // lines must follow each other directly.
    EXPECT_EXIT(BootRunAndReportGeometry(), ::testing::ExitedWithCode(0),
                "tick 10: draws=1 outstanding=1\n"
                "(.|\n)*stereo: mode=0 eye=2 mask=3 rightOffset=0.5\n"
                "tick 11: outstanding=0 written=90,90");
}
} // namespace
