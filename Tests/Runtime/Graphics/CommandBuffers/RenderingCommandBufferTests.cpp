// Command buffers on the recording device: the stream the recorder writes
// against a Python struct packing of the records, the execution frame (what
// is saved, restored and logged), render-target lookups, temporaries and
// the state commands.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderingCommandBufferRecords.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace graphicstests;

namespace
{
// Sixteen consecutive values in memory order, so a swapped, shifted or transposed element shows
// up. The copy relies on Matrix4x4f being exactly sixteen floats.
Matrix4x4f CountingMatrix(float start)
{
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = start + float(i);
    Matrix4x4f m;
    std::memcpy(&m, values, sizeof(values));
    return m;
}

// Compares bits and not values: the matrices must come back exactly, and 0 and -0 count as
// different.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// Holds the buffer under test with the context and node queue it runs against. Tests record
// through a CommandBufferRecorder, call Run(), then look at the context, the device's state or the
// calls the recording device noted.
class CommandBufferTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        meshtests::RecordingDeviceTest::SetUp();
        // Messages that are logged once are remembered beyond a single buffer. Without this reset,
        // a test that expects a count of 1 would depend on which tests ran before it.
        ClearRepeatingLogMessageState();
        m_Buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Test buffer");
    }
    void TearDown() override
    {
        // Ends a run that a test left open before the fixture gives up its reference.
        m_Buffer->CleanupCommandBuffer();
        m_Buffer->Release();
        m_Queue.Cleanup();
        meshtests::RecordingDeviceTest::TearDown();
    }
    // Leaves the buffer set up for execution. A test that wants a fresh run, or wants to see what
    // happens after one, calls CleanupCommandBuffer itself.
    void Run(ComputeQueueType queueType = kComputeQueueTypeGraphics, uint32_t flags = 0)
    {
        m_Buffer->ExecuteCommandBuffer(m_Context, m_Queue, flags, nullptr, queueType, nullptr);
    }
    size_t Calls(const char* prefix) { return Device().RecordOf(prefix).size(); }
    // NaN when the global sheet has no such float.
    float GlobalFloat(const char* name) const
    {
        // NaN compares unequal to everything, so a missing float fails an EXPECT_EQ whatever value
        // the test expects.
        const int offset = m_Context.properties.FindFloatOffset(Lumaq::FastPropertyName(name));
        float value = std::nanf("");
        if (offset >= 0)
            std::memcpy(&value, m_Context.properties.GetValueData(offset), sizeof(value));
        return value;
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

// Packs the same commands as RecordedStream with Python's struct, from the
// record layouts: the id at a multiple of 4, the record at its alignment,
// fixed records rounded to their alignment, arrays and blobs not rounded.
const char* const kStreamReference = R"PY(
import struct, sys
na, nb = struct.unpack('<ii', sys.stdin.buffer.read(8))
out = bytearray()
def pad(n):
    while len(out) % n: out.append(0)
def cmd(i, fmt, *values, align=4, tail=b''):
    pad(4); out.extend(struct.pack('<I', i)); pad(align)
    rec = struct.pack('<' + fmt, *values)
    assert len(rec) % align == 0, (i, len(rec))
    out.extend(rec); out.extend(tail)
m0 = [float(v) for v in range(16)]
cmd(22, 'if', na, 0.5)
cmd(10, 'QQI4x', 0x1000, 0x2000, 12, align=8)
cmd(21, 'i', na)
cmd(14, 'iB3xQ', 3, 1, 0x3000, align=8)
cmd(19, '4fifI', 0.25, 0.5, 0.75, 1.0, 7, 1.0, 5)
cmd(30, 'iB3x', 7, 1)
cmd(35, 'Q', 0x1122334455667788, align=8)
cmd(6, 'iii', 99, nb, 6, tail=b'abcdef')
cmd(27, 'ii', na, 3, tail=struct.pack('<3f', 1.0, 2.0, 3.0))
cmd(31, '16f16fBB2x', *m0, *([0.0] * 16), 1, 0)
cmd(12, 'i8I8i8iIiiiii', 2, *range(8), *[0, 1, 2, 3, 4, 5, 6, 7], *([na] * 8), 9, 0, -1, 1, -1, 0)
cmd(20, 'i12iiB3x', nb, 64, 32, 1, 1, 0, 0, 0, 2, 2, 0, 0x82, 0, 1, 1)
cmd(40, 'Qi4xQ', 0x4000, 11, 0x5000, align=8)
cmd(9, 'iIiiiII', 99, 2, 4, 5, 6, 0, 0)
cmd(15, '')
cmd(23, 'i4f', nb, 1.0, 2.0, 3.0, 4.0)
cmd(37, 'Qi4x', 0, 2, align=8)
cmd(24, 'i16f', na, *m0)
cmd(3, '16fIiIIII', *m0, 0, -1, 3, 21, 8, 0xFFFFFFFF)
cmd(4, 'IhhII', 1, 2, 1, 0xFFFFFFFF, 0)
cmd(5, 'IhhIIII', 2, 0, -1, 21, 20, 0xFFFFFFFF, 1)
cmd(41, 'QI3i3iIII', 0x6000, 3, 2, na, 0, 0, -1, 77, 9, 4, 0, align=8)
sys.stdout.buffer.write(out)
)PY";

// Has to issue the same commands, with the same values and in the same order, as the Python
// reference. Alignment can be followed on the first four: the float command fills bytes 0 to 12,
// CopyCount puts its id at 12 and its 24-byte record at 16, ReleaseTempRT fills 40 to 48, and the
// next id at 48 is followed by four bytes of padding so that its 8-byte aligned record starts at
// 56.
void RecordStream(RenderingCommandBuffer& buffer)
{
    CommandBufferRecorder r(buffer);
    const Matrix4x4f m0 = CountingMatrix(0.0f);
    r.SetGlobalFloat("_A", 0.5f);
    // The addresses here and below are just recognisable numbers. The stream is compared and not
    // executed, so nothing follows them.
    r.CopyCount(reinterpret_cast<ComputeBuffer*>(0x1000), reinterpret_cast<ComputeBuffer*>(0x2000), 12);
    r.ReleaseTempRT("_A");
    r.SetRandomWriteTargetBuffer(3, reinterpret_cast<ComputeBuffer*>(0x3000), true);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    r.Clear(7, color, 1.0f, 5);
    r.SetKeyword(7, true);
    r.NoOp(kRenderCommandNoOp35, 0x1122334455667788ull);
    // Six bytes of data end the command two bytes past a multiple of 4. The next id therefore
    // needs two bytes of padding, which tests that blobs themselves are not rounded up.
    r.SetComputeValueParam(99, "_B", "abcdef", 6);
    const float values[3] = {1.0f, 2.0f, 3.0f};
    r.SetGlobalArray(kRenderCommandSetGlobalFloatArray, "_A", values, 3);
    // The null matrix is still given its space: the reference expects sixteen zero floats and a
    // flag of 0 for it, against a flag of 1 for the matrix that is present.
    r.SetViewProjection(&m0, nullptr);
    // Value initialisation matters because the record is compared byte by byte, and a field left
    // unset would hold arbitrary data.
    rendercommands::SetRenderTargetBuffers targets{};
    targets.colorCount = 2;
    for (int i = 0; i < 8; ++i)
    {
        targets.colorTextures[i] = uint32_t(i);
        targets.colorTypes[i] = i;
        targets.colorNames[i] = CommandBufferRecorder::Name("_A");
    }
    targets.depthTexture = 9;
    targets.depthType = 0;
    targets.depthName = -1;
    targets.mip = 1;
    targets.face = -1;
    targets.depthSlice = 0;
    r.SetRenderTargetBuffers(targets);
    // The reference packs the whole descriptor, so fields not assigned below must keep the values
    // its constructor gives them. A changed default shows up as a byte mismatch.
    RenderTextureDesc desc;
    desc.width = 64;
    desc.height = 32;
    desc.colorFormat = kRTFormatARGB32;
    desc.depthFormat = DepthBufferFormat(0);
    desc.shadowSamplingMode = ShadowSamplingMode(2);
    desc.dimension = kTexDim2D;
    desc.vrUsage = 0;
    desc.flags = 0x82;
    desc.memoryless = 0;
    r.GetTempRT("_B", desc, 1, true);
    r.InsertCustomMarkerCallbackAndData(reinterpret_cast<void (*)(int, void*)>(0x4000), 11, reinterpret_cast<void*>(0x5000));
    // The reference packs two further zeros after these five values, so the record is longer than
    // the argument list suggests.
    r.DispatchCompute(99, 2, 4, 5, 6);
    r.ClearRandomWriteTargets();
    r.SetGlobalVector(CommandBufferRecorder::Name("_B"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    r.GPUFence(kRenderCommandCreateGPUFence, nullptr, 2);
    r.SetGlobalMatrix(CommandBufferRecorder::Name("_A"), m0);
    r.DrawProceduralIndirect(m0, nullptr, -1, GfxPrimitiveType(3), ComputeBufferID(21), 8);
    // The reference starts this record with 1 and the next one with 2. Neither is an argument of
    // the call at that place, so the recorder supplies them, and moving or adding draws can change
    // the expected bytes.
    r.DrawMeshInstanced(nullptr, nullptr, 2, 1, nullptr);
    r.DrawMeshInstancedIndirect(nullptr, nullptr, 0, -1, ComputeBufferID(21), 20);
    // The two targets cover both ways to name a texture: the first by type and property name, the
    // second with name -1 and the explicit number 77.
    r.InsertCustomBlitCallbackAndData(reinterpret_cast<void (*)(int, void*)>(0x6000), 3,
                                      RenderTextureParam{2, CommandBufferRecorder::Name("_A"), 0}, RenderTextureParam{0, -1, 77},
                                      9, 4);
}
} // namespace

TEST_F(CommandBufferTest, TheRecordedStreamIsTheRecordLayoutsPackedInOrder)
{
    RecordStream(*m_Buffer);
    // Name ids are handed out at run time, so they are sent to the script as input and cannot be
    // constants in it.
    const int32_t names[2] = {CommandBufferRecorder::Name("_A"), CommandBufferRecorder::Name("_B")};
    const std::vector<uint8_t> expected = meshtests::RunPython(kStreamReference, meshtests::Bytes(names, 2));
    const GrowableBuffer& stream = m_Buffer->GetStream();
    const std::vector<uint8_t> actual(stream.GetData(), stream.GetData() + stream.GetUsedSize());
    // The sizes must agree first, because the loop below indexes both arrays by the length of one.
    // The loop stops at the first difference, since a misplaced record shifts everything after it.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "byte " << i;
}

TEST_F(CommandBufferTest, AnEmptyBufferTouchesNothing)
{
    // Drops whatever setup recorded, so that the empty record checked below speaks for the run
    // alone.
    Device().ClearRecord();
    // An arbitrary nonzero value: a run that reset or set the word would be noticed.
    m_Context.m_Word = 5;
    Run(kComputeQueueTypeBackground);
    EXPECT_TRUE(Device().GetRecord().empty());
    EXPECT_EQ(m_Context.m_Word, 5u);
    EXPECT_EQ(m_Queue.GetNodesCount(), 0);
    EXPECT_EQ(m_Context.properties.GetPropertyCount(), 0);
}

// An unknown id ends the run early, and the saved state must still be put back. The depth bias is
// the witness: the stream sets it to 5 and 6 before the unknown command, and 1 and 2 have to
// return.
TEST_F(CommandBufferTest, AnUnknownFirstCommandStopsTheRunAndTheStateIsRestored)
{
    GfxDevice& device = GetGfxDevice();
    device.SetGlobalDepthBias(1.0f, 2.0f);
    const Matrix4x4f view = CountingMatrix(3.0f);
    device.SetViewMatrix(view);
    CommandBufferRecorder r(*m_Buffer);
    r.SetGlobalDepthBias(5.0f, 6.0f);
    const uint32_t unknown = 43;
    // Writes an id with no record behind it. The float after it must not reach the global sheet,
    // and the second unknown id, 44, must not be reported.
    r.AppendRaw(unknown, nullptr, 0);
    r.SetGlobalFloat("_AfterUnknown", 1.0f);
    r.AppendRaw(44, nullptr, 0);

    LogCapture log;
    Run();
    // 32 is the id of the depth bias command recorded just before.
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command: 43 (previous command: 32) in Test buffer"), 1u) << log.Text();
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command"), 1u) << "the rest of the stream is skipped";
    EXPECT_LT(m_Context.properties.FindFloatPropertyIndex(Lumaq::FastPropertyName("_AfterUnknown")), 0);
    float bias = 0, slope = 0;
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.0f);
    EXPECT_EQ(slope, 2.0f);
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));

    // As the first command the previous one is 43.
    m_Buffer->ClearCommands();
    // With nothing executed before it, the message shows the starting value of the previous
    // command, which is 43 as well.
    CommandBufferRecorder(*m_Buffer).AppendRaw(unknown, nullptr, 0);
    Run();
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command: 43 (previous command: 43) in Test buffer"), 1u) << log.Text();
}

// The float command is reported as unsuitable and the dispatch is not, yet both take effect. The
// effects are checked separately from the messages: the float by its value in the sheet, the
// dispatch by the complaint it makes without compute support.
TEST_F(CommandBufferTest, OffTheGraphicsQueueUnsuitableCommandsAreLoggedOnceAndStillRun)
{
    // Without compute support a dispatch that runs says so.
    ComputeShader* shader = NewPlayerTestObject<ComputeShader>();
    const uint32_t savedCaps = GetGraphicsCaps().shaderCaps;
    // Clearing the compute bit is what makes the dispatch visible, as it then logs a message
    // whenever it is executed.
    GetGraphicsCaps().shaderCaps &= ~kShaderRequireCompute;
    CommandBufferRecorder r(*m_Buffer);
    r.SetGlobalFloat("_Async", 3.0f);
    r.DispatchCompute(shader->GetInstanceID(), 0, 1, 1, 1);
    const char* message =
        "Command buffer Test buffer contains at least one command (command type: 22) that is not suitable to be executed in "
        "async compute: (previous command: 43)";

    LogCapture log;
    for (int run = 0; run < 2; ++run)
    {
        // Empties the sheet so that the value found after the second pass of the loop was written
        // by the second run.
        m_Context.properties.Clear(false);
        Run(kComputeQueueTypeBackground);
        EXPECT_EQ(GlobalFloat("_Async"), 3.0f);
        m_Buffer->CleanupCommandBuffer();
    }
    // Two runs but one message: the warning is not repeated when the same buffer is set up and
    // executed again.
    EXPECT_EQ(log.Count(message), 1u) << log.Text();
    EXPECT_EQ(log.Count("not suitable to be executed in async compute"), 1u) << "the dispatch is suitable";
    EXPECT_EQ(log.Count("Platform does not support compute shaders"), 2u) << "the dispatch ran both times";

    // Without this reset the silence checked below could be mere suppression of a message already
    // logged, and would prove nothing about the graphics queue.
    ClearRepeatingLogMessageState();
    LogCapture graphics;
    Run(kComputeQueueTypeGraphics);
    EXPECT_EQ(graphics.Count("async compute"), 0u);
    GetGraphicsCaps().shaderCaps = savedCaps;
    DestroySingleObject(shader);
}

// Covers the lookups by type, by name and by explicit texture, during a run and after its cleanup.
TEST_F(CommandBufferTest, BuiltinAndTemporaryLookupsWithoutACamera)
{
    // Any command will do. The run is left without cleanup because the lookups below need a buffer
    // that is set up for execution.
    CommandBufferRecorder(*m_Buffer).SetGlobalFloat("_Running", 1.0f);
    Run();
    LogCapture log;
    // A marker address that is compared and not followed. It tells a lookup that leaves the
    // texture alone from one that writes null.
    RenderTexture* texture = reinterpret_cast<RenderTexture*>(0x10);
    EXPECT_TRUE(m_Buffer->GetAndCheckRT(0, Lumaq::FastPropertyName(), "SetRenderTarget", &texture));
    EXPECT_EQ(texture, reinterpret_cast<RenderTexture*>(0x10)) << "type 0 without a name keeps the explicit texture";
    EXPECT_TRUE(m_Buffer->GetAndCheckRT(2, Lumaq::FastPropertyName(), "SetRenderTarget", &texture));
    EXPECT_EQ(texture, nullptr) << "the camera target may be the back buffer";
    EXPECT_FALSE(m_Buffer->GetAndCheckRT(3, Lumaq::FastPropertyName(), "Blit source", &texture));
    // Asked twice on purpose: both calls fail, but the message is expected once.
    EXPECT_FALSE(m_Buffer->GetAndCheckRT(3, Lumaq::FastPropertyName(), "Blit source", &texture));
    EXPECT_EQ(log.Count("CommandBuffer: built-in render texture type 3 not found while executing Test buffer (Blit source)"), 1u)
        << log.Text();
    // The same type 0 as above, but a valid name turns it into a search among the temporaries.
    EXPECT_FALSE(m_Buffer->GetAndCheckRT(0, Lumaq::FastPropertyName("_Missing"), "Copy source", &texture));
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture _Missing not found while executing Test buffer (Copy source)"),
              1u);

    // Cleanup drops the list of active temporaries, after which a lookup returns null and
    // complains on both calls, unlike the message logged once above.
    m_Buffer->CleanupCommandBuffer();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m_Buffer->FindTempRTPair(Lumaq::FastPropertyName("_Missing")), nullptr);
    EXPECT_EQ(log.Count("CommandBuffer Test buffer FindTempRTPair _Missing called while command buffer is not setup for "
                        "execution (m_ActiveTempRTs is NULL)"),
              2u);
}

// Keyword changes stay in the context after the run, unlike the matrices and depth bias. Indices 0
// to 255 are usable: 200 is applied, while 256, -1 and 1000 must leave the set as it was.
TEST_F(CommandBufferTest, KeywordsPersistAndIndicesOutsideTheSetDoNothing)
{
    CommandBufferRecorder r(*m_Buffer);
    r.SetKeyword(3, true);
    r.SetKeyword(200, true);
    r.SetKeyword(64, false);
    // Raw records: what a recorder's check would refuse.
    for (int32_t index : {256, -1, 1000})
    {
        // The three zero bytes fill the record up to its alignment, so that the raw copy has no
        // undefined bytes.
        const rendercommands::SetKeyword record{index, 1, {0, 0, 0}};
        r.AppendRaw(kRenderCommandSetKeyword, &record, sizeof(record));
    }
    // Enabled before the run so that the recorded disable of 64 has something to turn off.
    m_Context.keywords.Enable(64);
    // Built by hand with the expected result. Comparing whole sets also catches a stray bit
    // written by one of the bad indices.
    ShaderPassContext reference(kMemTempAlloc);
    reference.keywords.Enable(3);
    reference.keywords.Enable(200);
    Run();
    EXPECT_TRUE(m_Context.keywords == reference.keywords);
}

// The record has room for eight colours, so a count of 9 would read past its arrays. The command
// is dropped whole, not cut down to eight.
TEST_F(CommandBufferTest, ATargetSetOfMoreThanEightColoursBindsNothing)
{
    rendercommands::SetRenderTargetBuffers record{};
    record.colorCount = 9;
    record.depthType = 0;
    record.depthName = -1;
    for (int i = 0; i < 8; ++i)
        record.colorNames[i] = -1;
    CommandBufferRecorder(*m_Buffer).SetRenderTargetBuffers(record);
    Device().ClearRecord();
    Run();
    EXPECT_EQ(Calls("SetRenderTargets"), 0u) << "neither set nor restored";

    // Back-buffer targets are a set that binds and is restored.
    m_Buffer->ClearCommands();
    record.colorCount = 1;
    CommandBufferRecorder(*m_Buffer).SetRenderTargetBuffers(record);
    Device().ClearRecord();
    Run();
    // One call binds the set and one restores the previous targets. The count of 0 above thus
    // shows that the restore depends on a set having been bound.
    EXPECT_EQ(Calls("SetRenderTargets"), 2u);
}

// Sets known values on the device, runs commands that change them and compares afterwards. The
// second run keeps its state and shows that the commands really do change these values, so the
// first comparison is not empty.
TEST_F(CommandBufferTest, MatricesDepthBiasAndThePassFlagComeBackAfterTheRun)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = CountingMatrix(1.0f), world = CountingMatrix(2.0f);
    Matrix4x4f projection;
    projection.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetGlobalDepthBias(0.5f, 0.25f);
    m_Context.m_Word = 0;

    CommandBufferRecorder r(*m_Buffer);
    const Matrix4x4f other = CountingMatrix(50.0f);
    Matrix4x4f otherProjection;
    otherProjection.SetIdentity();
    // Makes the recorded matrix differ from the identity set on the device, so a missing restore
    // would be seen.
    otherProjection.Get(0, 0) = 2.0f;
    r.SetViewProjection(&otherProjection, &other);
    r.SetGlobalDepthBias(4.0f, 8.0f);
    r.SetViewport(1, 2, 30, 40);
    // The marker bit in the name id sends the value to the device's built-in parameters, here
    // vector 3, and not to the property sheet.
    const int32_t builtinVector = kBuiltinVectorNameBit | 3;
    r.SetGlobalVector(builtinVector, Vector4f(9.0f, 8.0f, 7.0f, 6.0f));
    Device().ClearRecord();
    Run();
    EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(device.GetProjectionMatrix(), projection));
    float bias = 0, slope = 0;
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 0.5f);
    EXPECT_EQ(slope, 0.25f);
    EXPECT_EQ(m_Context.m_Word, 0u);
    // The one call is the command's own; a restore would add a second.
    EXPECT_EQ(Device().RecordOf("SetViewport").size(), 1u) << "the viewport is not restored";
    EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(3)).x, 9.0f);
    EXPECT_EQ(m_Context.properties.GetPropertyCount(), 0) << "a built-in vector never reaches the global sheet";

    // Keeping the state leaves what the commands set.
    m_Buffer->CleanupCommandBuffer();
    // Same stream, other flag: the bias stays at 4 and the word at 1, the value it must have been
    // reset from in the first run.
    Run(kComputeQueueTypeGraphics, RenderingCommandBuffer::kExecuteKeepState);
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 4.0f);
    EXPECT_EQ(m_Context.m_Word, 1u);
}

namespace
{
// The marker callback is a plain function pointer without user data, so what it sees has to be
// kept at file level.
std::vector<int> s_Markers;
void RecordMarker(int eventID)
{
    s_Markers.push_back(eventID);
}

// The caller owns the one reference of the new buffer and has to release it.
RenderingCommandBuffer* MarkerBuffer(int eventID)
{
    RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Marker");
    CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordMarker, eventID);
    return buffer;
}
} // namespace

// A buffer runs when its own mask and the mask of the call share a bit. 0x40 is bit 6, so the call
// with 1 << 6 runs buffers 1 and 2 in the order they were added, while 1 << 7 runs none. The
// buffer added with mask 0 shares no bit even with 0xFFFFFFFF.
TEST_F(CommandBufferTest, EventsRunTheBuffersWhosePassMaskMeetsTheMaskInOrder)
{
    RenderEventsContext light(6);
    RenderingCommandBuffer* never = MarkerBuffer(0);
    RenderingCommandBuffer* cascadeZero = MarkerBuffer(1);
    RenderingCommandBuffer* second = MarkerBuffer(2);
    light.AddCommandBuffer(4, never, 0);
    light.AddCommandBuffer(4, cascadeZero, 0x40);
    light.AddCommandBuffer(4, second, 0x40);
    // The context took its own references in AddCommandBuffer, so the test gives up its own here.
    for (RenderingCommandBuffer* b : {never, cascadeZero, second})
        b->Release();
    EXPECT_EQ(light.GetCommandBufferCount(), 3);

    struct Case
    {
        uint32_t mask;
        std::vector<int> markers;
    };
    const Case cases[] = {{1u << 6, {1, 2}},
                          {1u << 7, {}},
                          {1u << 9, {}},
                          {RenderEventsContext::kDirectionalLightPasses, {1, 2}},
                          {0xFFFFFFFFu, {1, 2}}};
    for (const Case& c : cases)
    {
        s_Markers.clear();
        light.ExecuteCommandBuffers(4, c.mask, m_Context, m_Queue, nullptr, 0);
        // Closes the run, so that the next case sets the buffers up afresh.
        light.CleanupCommandBuffers();
        EXPECT_EQ(s_Markers, c.markers) << std::hex << c.mask;
    }
    s_Markers.clear();
    light.ExecuteCommandBuffers(5, 0xFFFFFFFFu, m_Context, m_Queue, nullptr, 0);
    EXPECT_TRUE(s_Markers.empty()) << "an event without buffers";
}

// Copying a context changes its source: the copy gets the original buffers, and the source is left
// with new ones of the same content. Reference counts and addresses are followed to show who holds
// what.
TEST_F(CommandBufferTest, ACopiedContextTakesTheBuffersAndLeavesCopiesBehind)
{
    RenderingCommandBuffer* shared = MarkerBuffer(7);
    RenderEventsContext source(RenderEventsContext::kCameraEventCount);
    source.AddCommandBuffer(10, shared, 1);
    // One reference for the test and one for the source context.
    EXPECT_EQ(shared->GetRefCount(), 2);
    {
        RenderEventsContext copy(source);
        ASSERT_EQ(copy.GetCommandBuffers(10).size(), 1u);
        EXPECT_EQ(copy.GetCommandBuffers(10)[0], shared);
        ASSERT_EQ(source.GetCommandBuffers(10).size(), 1u);
        RenderingCommandBuffer* fresh = source.GetCommandBuffers(10)[0];
        EXPECT_NE(fresh, shared);
        // Held by the source alone, so it is independent of the copy's lifetime.
        EXPECT_EQ(fresh->GetRefCount(), 1);
        EXPECT_EQ(fresh->GetStream().GetUsedSize(), shared->GetStream().GetUsedSize());
        // Removing the buffers from the copy gives back the reference that moved there from the
        // source, and leaves the test's own.
        copy.RemoveCommandBuffers(10);
        EXPECT_EQ(shared->GetRefCount(), 1) << "still held here";
        s_Markers.clear();
        source.ExecuteCommandBuffers(10, 0xFFFFFFFFu, m_Context, m_Queue, nullptr, 0);
        source.CleanupCommandBuffers();
        EXPECT_EQ(s_Markers, std::vector<int>{7}) << "the source's copy is unaffected";
    }
    shared->Release();
}

namespace
{
// Sub-mesh s of the mesh is s + 1 triangles, so a draw's index count names
// the sub-mesh it drew.
class CommandBufferDrawTest : public CommandBufferTest
{
protected:
    // Builds a two-pass shader and a mesh whose draws can be told apart, on top of the base
    // fixture.
    void SetUp() override
    {
        CommandBufferTest::SetUp();
        // Programs are usable without compiling when the real device is the
        // null renderer; the draws still reach the recording main device.
        m_SavedReal = GetUncheckedRealGfxDevice();
        SetRealGfxDevice(&m_NullDevice);
        m_Shader = NewBuiltShader("Test/CommandDraws", 2);
        m_Material = NewPlayerTestObject<Material>();
        m_Material->Reset();
        m_Material->SetShader(m_Shader);
        m_Mesh = NewMesh("commands");
        std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        m_Mesh->SetVertices(points.data(), points.size());
        m_Mesh->SetSubMeshCount(8, false);
        // Sub-mesh s gets 3 x (s + 1) indices, from 3 for sub-mesh 0 up to 24 for sub-mesh 7. The
        // tests turn a drawn index count back into a sub-mesh this way.
        for (uint32_t s = 0; s < 8; ++s)
        {
            std::vector<uint32_t> indices;
            for (uint32_t t = 0; t <= s; ++t)
                indices.insert(indices.end(), {0u, 1u, 2u});
            m_Mesh->SetIndices(indices.data(), uint32_t(indices.size()), s, kPrimitiveTriangles);
        }
        m_Mesh->CreateMesh();
        m_Object = NewActiveGameObject("drawn");
        AddNew<MeshFilter>(*m_Object)->SetSharedMesh(m_Mesh);
        m_Renderer = AddNew<MeshRenderer>(*m_Object);
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(m_Material, 0);
    }
    // The buffer and the queue are emptied before the objects their entries refer to are
    // destroyed. The previous real device goes back before the fixture ends, because m_NullDevice
    // is a member and ends with it.
    void TearDown() override
    {
        m_Buffer->CleanupCommandBuffer();
        m_Queue.Cleanup();
        DestroyGameObject(m_Object);
        DestroySingleObject(m_Mesh);
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        SetRealGfxDevice(m_SavedReal);
        CommandBufferTest::TearDown();
    }
    // The index counts of the draws since the last call.
    std::vector<int> DrawnIndexCounts()
    {
        // The opening bracket in the prefix keeps indirect draws out. Since the whole record is
        // cleared at the end, other calls a test wants to see must be read before this one.
        std::vector<int> counts;
        for (const core::string& call : Device().RecordOf("DrawBuffers("))
        {
            int stride, topology;
            unsigned first, count;
            // A call counts when the four leading numbers can be parsed; whatever follows them is
            // ignored.
            if (std::sscanf(call.c_str(), "DrawBuffers(%d,%d,%u,%u", &stride, &topology, &first, &count) == 4)
                counts.push_back(int(count));
        }
        Device().ClearRecord();
        return counts;
    }
    // The record is cleared before the run and left in place after it, so the device shows the
    // last run alone even when this is called twice in a row.
    void RunAndClean()
    {
        Device().ClearRecord();
        Run();
        m_Buffer->CleanupCommandBuffer();
        m_Queue.Cleanup();
    }

    meshtests::DeclaringRecordingDevice m_NullDevice{kGfxRendererNull};
    GfxDevice* m_SavedReal = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    GameObject* m_Object = nullptr;
    MeshRenderer* m_Renderer = nullptr;
};
} // namespace

// The recorded sub-mesh is relative to the renderer's range and is limited to its last entry. For
// first 5 and count 3, index 7 becomes 2, which is subset 7 with 24 indices; index 1 is subset 6
// with 21. Without a range, index 2 stays 2 and draws 9.
TEST_F(CommandBufferDrawTest, DrawRendererClampsTheSubMeshToTheRenderersRangeThroughItsNode)
{
    struct Case
    {
        uint16_t first, count;
        int16_t subMesh;
        int indices;
    };
    // Sub-mesh 7 of a node of 3 from 5 is subset 5 + 2; a node without a range takes the index as given.
    const Case cases[] = {{5, 3, 7, 24}, {5, 3, 1, 21}, {0, 0, 2, 9}};
    for (const Case& c : cases)
    {
        m_Buffer->ClearCommands();
        m_Renderer->SetStaticBatchInfo(c.first, c.count);
        CommandBufferRecorder(*m_Buffer).DrawRenderer(m_Renderer, m_Material, c.subMesh, 0);
        RunAndClean();
        EXPECT_EQ(DrawnIndexCounts(), std::vector<int>{c.indices}) << c.first << "+" << c.count << " " << c.subMesh;
    }
}

// The shader has passes 0 and 1, so 2 is the first index out of range.
TEST_F(CommandBufferDrawTest, APassPastTheCountLogsOnceAndMinusOneDrawsEveryPass)
{
    CommandBufferRecorder r(*m_Buffer);
    r.DrawMesh(m_Mesh, Matrix4x4f::identity, m_Material, 1, 2);
    LogCapture log;
    RunAndClean();
    // The second run checks two things at once: the message is not repeated, and the draw is still
    // skipped.
    RunAndClean();
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 2 in DrawMesh"), 1u) << log.Text();
    EXPECT_TRUE(DrawnIndexCounts().empty());

    m_Buffer->ClearCommands();
    CommandBufferRecorder(*m_Buffer).DrawMesh(m_Mesh, Matrix4x4f::identity, m_Material, 1, -1);
    RunAndClean();
    // Sub-mesh 1 has 6 indices and is drawn once for each of the two passes.
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{6, 6}));

    // A missing mesh leaves the entry without a node: nothing, silently.
    m_Buffer->ClearCommands();
    CommandBufferRecorder(*m_Buffer).DrawMesh(nullptr, Matrix4x4f::identity, m_Material, 1, 0);
    RunAndClean();
    EXPECT_TRUE(DrawnIndexCounts().empty());
    // Still the one message from the start of the test, so the missing mesh added none.
    EXPECT_EQ(log.Count("RenderingCommandBuffer"), 1u);
}

TEST_F(CommandBufferDrawTest, TheMaterialsKeywordsHoldOnlyForItsDraw)
{
    m_Material->EnableKeyword(core::string("COMMAND_DRAW_KEYWORD"));
    CommandBufferRecorder(*m_Buffer).DrawMesh(m_Mesh, Matrix4x4f::identity, m_Material, 0, 0);
    // A copy taken before the run. The material's keyword is switched on for the draw, and the
    // context has to come back to exactly this set.
    const ShaderKeywordSet before = m_Context.keywords;
    RunAndClean();
    // Makes sure the draw took place, as a skipped one would leave the keywords untouched as well.
    EXPECT_EQ(DrawnIndexCounts(), std::vector<int>{3});
    EXPECT_TRUE(m_Context.keywords == before);
}

TEST_F(CommandBufferDrawTest, ABlitWithAPassPastTheMaterialsCountLogsTheBlitMessage)
{
    // Source and destination have neither texture nor name. The bad pass is what stops the blit,
    // with a message of its own that differs from the one for mesh draws.
    CommandBufferRecorder(*m_Buffer).Blit(nullptr, 0, -1, nullptr, 0, -1, m_Material, 5);
    LogCapture log;
    RunAndClean();
    EXPECT_EQ(log.Count("Invalid pass number (5) for Graphics.Blit (Material \"(Unknown material)\" with 2 passes)"), 1u)
        << log.Text();
    EXPECT_TRUE(DrawnIndexCounts().empty());
}

TEST_F(CommandBufferDrawTest, IndirectProceduralDrawsTakeTheirBufferAndOffsetForEachPass)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global and two of them are changed, so the whole structure is saved and
    // put back at the end.
    const GraphicsCaps saved = caps;
    caps.hasInstancing = true;
    caps.shaderCaps |= kShaderRequireCompute;
    // Pass -1 stands for every pass, which gives two draws with this shader. Both must use buffer
    // 9 at offset 12.
    CommandBufferRecorder(*m_Buffer).DrawProceduralIndirect(Matrix4x4f::identity, m_Material, -1, kPrimitiveTriangles,
                                                            ComputeBufferID(9), 12);
    RunAndClean();
    const std::string drawn = "DrawNullGeometryIndirect(" + std::to_string(int(kPrimitiveTriangles)) + ",9,12)";
    const dynamic_array<core::string> draws = Device().RecordOf("DrawNullGeometryIndirect");
    // An assertion and not an expectation, because the next check reads the second element.
    ASSERT_EQ(draws.size(), 2u) << "one per pass";
    EXPECT_EQ(std::string(draws[1].c_str()), drawn);

    m_Buffer->ClearCommands();
    // Pass 2 is again one past the last. It is reported once over two runs, and the last run draws
    // nothing.
    CommandBufferRecorder(*m_Buffer).DrawProceduralIndirect(Matrix4x4f::identity, m_Material, 2, kPrimitiveTriangles,
                                                            ComputeBufferID(9), 12);
    LogCapture log;
    RunAndClean();
    RunAndClean();
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 2 in DrawProceduralIndirect"), 1u) << log.Text();
    EXPECT_TRUE(Device().RecordOf("DrawNullGeometryIndirect").empty());
    caps = saved;
}

// An instanced draw's node needs a material that enables instancing; the
// indirect form then draws each pass from the arguments buffer.
TEST_F(CommandBufferDrawTest, InstancedMeshDrawsNeedAMaterialThatEnablesInstancing)
{
    // The name appears in the message checked below, where it identifies the material.
    m_Material->SetName("Plain");
    // Left empty on purpose: without per-instance parameters the direct draw has nothing to
    // instance, so the draws seen later come from the indirect command.
    ShaderPropertySheet* instances = VORLA_NEW(ShaderPropertySheet, kMemRenderer)(kMemRenderer);
    {
        CommandBufferRecorder r(*m_Buffer);
        r.DrawMeshInstanced(m_Mesh, m_Material, 0, 0, instances);
        r.DrawMeshInstancedIndirect(m_Mesh, m_Material, 1, -1, ComputeBufferID(4), 20);
    }
    // The test's reference is gone before the buffer runs, so the sheet has to be kept alive by
    // the recorded command.
    instances->Release();
    const ShaderKeywordSet before = m_Context.keywords;
    LogCapture log;
    RunAndClean();
    EXPECT_EQ(log.Count("CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable "
                        "instancing."),
              1u)
        << log.Text();
    // Without the bracket the prefix also matches the indirect calls, so this rules out both kinds
    // of draw.
    EXPECT_TRUE(Device().RecordOf("DrawBuffers").empty());

    // The stream is not recorded again. The same two commands now pass, which shows that the
    // material is examined when they run and not when they are recorded.
    m_Material->SetEnableInstancingVariants(true);
    RunAndClean();
    const dynamic_array<core::string> indirect = Device().RecordOf("DrawBuffersIndirect");
    ASSERT_EQ(indirect.size(), 2u) << "one per pass";
    // The middle of the call is left out of the comparison: the first 24 characters cover its two
    // leading numbers, the last 6 the arguments buffer 4 and the offset 20.
    EXPECT_EQ(std::string(indirect[0].c_str()).substr(0, 24), "DrawBuffersIndirect(1,1,");
    EXPECT_EQ(std::string(indirect[0].c_str()).substr(std::string(indirect[0].c_str()).size() - 6), ",4,20)");
    EXPECT_TRUE(Device().RecordOf("DrawBuffers(").empty()) << "without per-instance parameters nothing is instanced";
    EXPECT_TRUE(m_Context.keywords == before) << "the instancing keywords hold for the draws only";
}

namespace
{
// One pass whose "INSTANCING_ON" vertex program holds a run-time sized
// instancing buffer of one 64-byte matrix per instance.
Shader* NewInstancedShader()
{
    // Fills the parsed form by hand in place of loading a built shader. Both awake calls at the
    // end are needed to turn that data into a usable shader, the threaded one first.
    Shader* shader = NewPlayerTestObject<Shader>();
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/CommandInstanced";
    Lumaq::SerializedPass pass;
    pass.m_Name = pass.m_State.m_Name = "P";
    SetStencilAlways(pass.m_State);
    // Bits 1 and 2 announce programs for the two stages that the loop below fills.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.m_HasInstancingVariant = true;
    for (int stage = 1; stage <= 2; ++stage)
    {
        Lumaq::SerializedSubProgram plain;
        plain.m_GpuProgramType = kShaderGpuProgramGLES3;
        Lumaq::SerializedSubProgram instanced = plain;
        instanced.m_KeywordSet.Enable(keywords::Create("INSTANCING_ON"));
        // The vertex stage alone carries the instancing buffer. The other stage still needs a
        // variant with the keyword, so that both can be chosen by the same set.
        if (stage == 1)
        {
            Lumaq::SerializedSubProgram::MatrixParameter matrix;
            matrix.m_Name = "vorla_ObjectToWorldArray";
            matrix.m_RowCount = 4;
            Lumaq::SerializedSubProgram::StructParameter perInstance;
            perInstance.m_Name = "PerDraw";
            // Two instances of 64 bytes make the 128 bytes given as the buffer's size. This is the
            // stored size only; the draw test expects 100 instances in a batch, as the count is
            // worked out from the device's limit.
            perInstance.m_ArraySize = 2;
            perInstance.m_StructSize = 64;
            perInstance.m_MatrixMembers.push_back(matrix);
            Lumaq::SerializedSubProgram::ConstantBuffer buffer;
            buffer.m_Name = "VorlaInstancing_PerDraw0";
            buffer.m_Size = 128;
            buffer.m_StructParams.push_back(perInstance);
            instanced.m_ConstantBuffers.push_back(buffer);
        }
        pass.m_Programs[stage].m_SubPrograms.push_back(plain);
        pass.m_Programs[stage].m_SubPrograms.push_back(instanced);
    }
    Lumaq::SerializedSubShader subShader;
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader;
}
} // namespace

// On a GL ES 3 device whose programs carry their stored parameters: 100
// instances fit a 6400-byte buffer, so 130 matrices draw 100, then 30.
TEST_F(CommandBufferDrawTest, InstancedMeshDrawsSplitTheInstancesByWhatTheBufferHolds)
{
    // Capabilities and backend hooks are global, so both are saved before anything is changed.
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps savedCaps = caps;
    const GfxDeviceBackendHooks savedBackend = GetGfxDeviceBackendHooks();
    GfxDeviceBackendHooks backend = savedBackend;
    // Hands out an empty program in place of compiling one. The instancing layout then comes from
    // the parameters stored in the shader.
    backend.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) -> GpuProgram* {
        return VORLA_NEW(GpuProgram, kMemGfxDevice)();
    };
    SetGfxDeviceBackendHooks(backend);
    // Replaces the null device the fixture installed, so that the shader's GL ES 3 programs are
    // the ones in use.
    SetRealGfxDevice(&Device());
    caps.supportedGLProgramTypes[0] = kShaderGpuProgramGLES3;
    caps.supportedGLProgramTypeCount = 1;
    caps.hasInstancing = true;
    // The limit that sets the batch size: 6400 / 64 bytes per matrix = 100 instances.
    caps.maxConstantBufferSize = 6400;
    // Instancing works from values derived from the capabilities, so it has to be told after they
    // change and before the shader is used.
    Instancing::OnGraphicsCapsChanged();

    Shader* shader = NewInstancedShader();
    Material* material = NewPlayerTestObject<Material>();
    material->Reset();
    material->SetShader(shader);
    material->SetEnableInstancingVariants(true);
    ShaderPropertySheet* instances = VORLA_NEW(ShaderPropertySheet, kMemRenderer)(kMemRenderer);
    std::vector<float> matrices;
    // 130 matrices of 16 floats each, a count that does not divide evenly into batches of 100 and
    // so leaves a rest of 30.
    for (int i = 0; i < 130; ++i)
        matrices.insert(matrices.end(), Matrix4x4f::identity.GetPtr(), Matrix4x4f::identity.GetPtr() + 16);
    instances->SetArrayProperty(Lumaq::FastPropertyName("vorla_ObjectToWorldArray"), ShaderPropertySheet::kMatrix,
                                matrices.data(), 130);
    CommandBufferRecorder(*m_Buffer).DrawMeshInstanced(m_Mesh, material, 2, 0, instances);
    instances->Release();
    // The instances' data is written by a job.
    CreateJobQueue("Instancing Jobs", "Instancing Worker", 1);
    RunAndClean();
    DestroyJobQueue();
    std::vector<uint32_t> counts;
    for (const DrawBuffersRange& range : Device().GetDrawnRanges())
        counts.push_back(range.instanceCount);
    EXPECT_EQ(counts, (std::vector<uint32_t>{100, 30}));
    // Splitting the instances must not change the geometry: both batches draw the 9 indices of
    // sub-mesh 2.
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{9, 9})) << "sub-mesh 2 each time";

    m_Buffer->CleanupCommandBuffer();
    m_Queue.Cleanup();
    // The material and shader go while the device and hooks they were made with are still
    // installed. The capabilities follow, and instancing is told again so that later tests do not
    // inherit the 6400-byte limit.
    DestroySingleObject(material);
    DestroySingleObject(shader);
    SetRealGfxDevice(&m_NullDevice);
    SetGfxDeviceBackendHooks(savedBackend);
    caps = savedCaps;
    Instancing::OnGraphicsCapsChanged();
}

namespace
{
VorlaRenderingExtCustomBlitParams s_Blit;
int s_BlitEvent = -1;
// Copies the structure, so that the checks after the run do not depend on how long the device
// keeps the data.
void RecordBlit(int eventID, void* data)
{
    s_BlitEvent = eventID;
    std::memcpy(&s_Blit, data, sizeof(s_Blit));
}
} // namespace

// The device gets event 6 with the recorded values; missing textures give
// texture 0 and no surface (the whole-player test passes real ones).
TEST_F(CommandBufferTest, ACustomBlitHandsThePluginEventSixAndTheRecordedValues)
{
    CommandBufferRecorder(*m_Buffer).InsertCustomBlitCallbackAndData(&RecordBlit, 5, RenderTextureParam{0, -1, 0},
                                                                    RenderTextureParam{0, -1, 0}, 1, 2);
    // Values the run must overwrite. Zero and null are the expected results, so starting from them
    // would hide a callback that was not called.
    s_Blit.source = 99;
    s_Blit.destination = &s_Blit;
    s_BlitEvent = -1;
    Run();
    // The callback's event number is fixed at 6. The recorded 5 arrives inside the data as the
    // command, followed by parameter 1 and flags 2.
    EXPECT_EQ(s_BlitEvent, 6);
    EXPECT_EQ(s_Blit.source, 0u);
    EXPECT_EQ(s_Blit.destination, nullptr);
    EXPECT_EQ(s_Blit.command, 5u);
    EXPECT_EQ(s_Blit.commandParam, 1u);
    EXPECT_EQ(s_Blit.commandFlags, 2u);
}
