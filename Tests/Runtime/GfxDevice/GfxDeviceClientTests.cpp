/*
 * Checks the client device from three sides: the exact bytes its calls leave in the command ring,
 * what the real device sees once those commands run, and how the same calls behave in mode 1,
 * where they go straight through. Tests without a worker read the ring directly, play the reader
 * themselves or call Drain. Tests with a render thread must call Sync, or a client call that
 * itself waits, before they look at results. TrackingDevice reports through a TrackingState owned
 * by the test, and HookCapture through g_HookCalls. Both are declared before the harness, so that
 * they outlive the device it tears down.
 */
#include "GfxDeviceClientTestSupport.h"

#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ThreadedDeviceObjects.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/Semaphore.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A recording device that notes which thread ran what, can hold a present
// back, and reports what it saw when it is destroyed.
struct TrackingState
{
    // The counters are atomic because the render thread raises them while the test thread reads
    // them.
    std::atomic<int> acquires{0};
    std::atomic<int> releases{0};
    // The two thread ids are plain values written on whichever thread runs the call. Read them
    // only after Sync or after a client call that waits for the render thread.
    pthread_t clearThread{};
    pthread_t programThread{};
    std::atomic<bool> destroyed{false};
    // This and the next two fields start with the opposite of what the destruction test expects,
    // so a destructor that never ran cannot pass for a correct one.
    bool destroyedOnMain = false;
    int liveBuffersAtDestruction = -1;
    bool declarationCacheAtDestruction = true;
    // A plain bool, so set it before the harness starts the render thread, or change it while no
    // present can be running.
    bool blockPresent = false;
    Semaphore presentGate;
    std::atomic<int> presents{0};
};

// The state is held by reference and still written in the destructor, so it has to outlive the
// device. The thread passed in is the one destruction is later compared against.
class TrackingDevice : public GfxDeviceRecording
{
public:
    explicit TrackingDevice(TrackingState& state, pthread_t mainThread)
        : GfxDeviceRecording(kGfxRendererMetal, 64, 32), m_State(state), m_Main(mainThread)
    {
    }
    ~TrackingDevice() override
    {
        // This body runs before the base destructor, so the recording device can still count its
        // live buffers here. The flag destroyed is set last, after the other results are in place.
        m_State.destroyedOnMain = pthread_equal(pthread_self(), m_Main) != 0;
        m_State.liveBuffersAtDestruction = GetLiveBufferCount();
        m_State.declarationCacheAtDestruction = ThreadedVertexDeclarationCache::Get() != nullptr;
        m_State.destroyed = true;
    }
    void AcquireThreadOwnership() override { ++m_State.acquires; }
    void ReleaseThreadOwnership() override { ++m_State.releases; }
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) override
    {
        m_State.clearThread = pthread_self();
        GfxDeviceRecording::Clear(flags, color, depth, stencil);
    }
    void PresentFrame() override
    {
        // One signal lets one present through. The count rises only after the gate, so a held
        // present still reads as 0. With blockPresent left on and no signal given, the thread
        // running the present would stay here.
        if (m_State.blockPresent)
            m_State.presentGate.WaitForSignal();
        ++m_State.presents;
        GfxDeviceRecording::PresentFrame();
    }
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>& source,
                                 CreateGpuProgramOutput& output) override
    {
        m_State.programThread = pthread_self();
        // The source size comes back as the result, so a caller that passes 7 bytes and reads 7
        // knows that both the source and the output made the trip.
        output.backendResult = int(source.size());
        return VORLA_NEW(GpuProgram, kMemGfxDevice)();
    }

private:
    TrackingState& m_State;
    pthread_t m_Main;
};

// Copies the first count words out of the ring, so later writes to the ring cannot change what is
// compared. The ring must hold at least count * 4 bytes.
std::vector<uint32_t> Words(const ClientHarness& harness, size_t count)
{
    std::vector<uint32_t> words(count);
    memcpy(words.data(), harness.Ring(), count * 4);
    return words;
}

// Copies the bit pattern instead of converting the value: 0.5f becomes 0x3F000000, which is how a
// float lies in the ring. A cast would give 0.
uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}
} // namespace

TEST(GfxDeviceClientStream, CommandsOfFixedValuesLieWordByWordInTheRing)
{
    // One recorded call, or a short run of them, with the words it must leave from ring offset 0.
    // Word 0 is the command id and the arguments follow in the order they are written.
    struct Case
    {
        const char* name;
        std::function<void(GfxDeviceClient&)> record;
        std::vector<uint32_t> words;
    };
    const std::vector<Case> cases = {
        {"Clear", [](GfxDeviceClient& c) { c.Clear(GfxClearFlags(7), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0.5f, 3); },
         {10003, 7, Bits(0.25f), Bits(0.5f), Bits(0.75f), Bits(1.0f), Bits(0.5f), 3}},
        {"SetViewport", [](GfxDeviceClient& c) { c.SetViewport(RectT<int>(1, 2, 3, 4)); }, {10027, 1, 2, 3, 4}},
        {"SetWireframe", [](GfxDeviceClient& c) { c.SetWireframe(true); }, {10116, 1}},
        {"SetTextures with no textures reads only its header",
         [](GfxDeviceClient& c) { c.SetTextures(kShaderFragment, 0, nullptr); }, {10032, 2, 0}},
        {"PresentFrame without argument",
         [](GfxDeviceClient& c) { c.PresentFrame(); }, {10093, 1, 0xFFFFFFFFu, 1}},
        {"two presents ask for one signal",
         [](GfxDeviceClient& c) { c.PresentFrame(5); c.PresentFrame(6); }, {10093, 1, 5, 1, 10093, 0, 6, 2}},
        {"an empty name is length 1 and one unit",
         [](GfxDeviceClient& c) { c.SetTextureName(TextureID(12), ""); }, {10190, 12, 1, 0}},
        {"ImmediateTexCoord", [](GfxDeviceClient& c) { c.ImmediateTexCoord(2, 1.0f, 2.0f, 3.0f); },
         {10102, 2, Bits(1.0f), Bits(2.0f), Bits(3.0f)}},
        {"stereo scissor rectangles", [](GfxDeviceClient& c) {
             // Both rectangles are written out value by value after the id, eight ints in all, so
             // the command holds no pointer to this local array.
             const RectT<int> rects[2] = {RectT<int>(1, 2, 3, 4), RectT<int>(5, 6, 7, 8)};
             c.SetStereoScissorRects(rects);
         }, {10029, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"CPU fence", [](GfxDeviceClient& c) { c.InsertCPUFence(); }, {10097}},
        {"SetTextureSamplingParams", [](GfxDeviceClient& c) {
             // The bool is the eighth of the ten values. With the id and the texture in front of
             // it, it lands in word 9, the one masked below.
             const GfxTextureSamplingParams params = {2, 1, 0, 1, 2, 4, 0.5f, true, 1, 3};
             c.SetTextureSamplingParams(TextureID(12), params);
         }, {10034, 12, 2, 1, 0, 1, 2, 4, Bits(0.5f), 1, 1, 3}},
        {"UpdateComputeResources: textures, samplers, buffers, random-write targets", [](GfxDeviceClient& c) {
             // Each of the four groups starts with its own count, here 1, followed by its entries:
             // 12, 3, 5 for the texture, 0x60000 for the sampler, 7, 4, 2, 16 for the buffer. The
             // default-built counter travels as two words of 0xFFFFFFFF.
             const TextureID texture(12);
             const TextureDimension dimension = kTexDim3D;
             const int textureBind = 5;
             const unsigned int sampler = 0x60000;
             const ComputeBufferID buffer(7), target(9);
             const int bufferBind = 4, targetBind = int(0x80000001u);
             const ComputeBufferCounter counter(2, 16), none;
             c.UpdateComputeResources(1, &texture, &dimension, &textureBind, &sampler, 1, &buffer, &bufferBind, &counter,
                                      1, &target, &targetBind, &none);
         }, {10171, 1, 12, 3, 5, 1, 0x60000, 1, 7, 4, 2, 16, 1, 9, 0x80000001u, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& test : cases)
    {
        // A fresh harness for each case puts the first command at offset 0, so the expected words
        // need no base offset.
        ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
        // A known non-zero fill makes bytes the client did not write visible. It covers 64 words;
        // the longest case uses 17.
        memset(const_cast<uint8_t*>(harness.Ring()), 0xCD, 256);
        test.record(harness.Client());
        std::vector<uint32_t> words = Words(harness, test.words.size());
        // Padding the reader skips is left as it was; compare value bytes only.
        if (test.words[0] == 10093)
            for (size_t i = 1; i < words.size(); i += 4)
                words[i] &= 0xFF;
        // Only the low byte of word 9 belongs to the bool. The other three still hold the 0xCD
        // fill and would spoil the comparison.
        if (test.words[0] == 10034)
            words[9] &= 0xFF;
        EXPECT_EQ(test.words, words) << test.name;
        // Without a worker nothing reads the ring, so any entry here would mean that a call went
        // past the ring to the real device.
        EXPECT_TRUE(harness.Real().GetRecord().empty()) << test.name;
    }
}

// A 4-byte id at offset 0 is followed by 4 skipped bytes, so that the pointer starts at 8. The
// next id then lies at 16 and its pointer at 24. A reader has to skip the same gaps, or it takes
// padding for data.
TEST(GfxDeviceClientStream, PointersAndRecordsHoldingOneStartAtMultiplesOfEight)
{
    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    GfxBlendState blend = {};
    blend.renderTargets[0].writeMask = 15;
    DeviceBlendState* mirror = client.CreateBlendState(blend);
    EXPECT_EQ(mirror, client.CreateBlendState(blend)) << "the same description gives the same mirror";
    client.SetBlendState(mirror);
    // The size passed is 16 but the data is null. The key lands at 40 and the size at 48 reads 0,
    // so a reader is not told to expect 16 bytes that were never written.
    client.UpdateConstantBuffer(CbKey(0x1234), nullptr, 16);
    EXPECT_EQ(10008, harness.RingAt<int32_t>(0));
    EXPECT_EQ(static_cast<void*>(mirror), harness.RingAt<void*>(8));
    EXPECT_EQ(10012, harness.RingAt<int32_t>(16)) << "the second create wrote nothing";
    EXPECT_EQ(static_cast<void*>(mirror), harness.RingAt<void*>(24));
    EXPECT_EQ(10039, harness.RingAt<int32_t>(32));
    EXPECT_EQ(0x1234u, harness.RingAt<uint64_t>(40));
    EXPECT_EQ(0u, harness.RingAt<uint64_t>(48)) << "null data travels as size 0";
}

TEST(GfxDeviceClientStream, DataBlocksTravelByReferenceInlineOrStreamedByTheirSize)
{
    // A 4096-byte ring: half of it (2048) is the largest inline block.
    struct Case
    {
        uint32_t size;
        bool streamed;
    };
    // The two sizes sit on either side of the limit: 2048 bytes still go inline, while 2049 are
    // streamed.
    for (const Case test : {Case{2048, false}, Case{2049, true}})
    {
        // There is no reader to free space, so the whole command has to fit in one lap of the
        // ring. The streamed case ends at 28 + 2049 = 2077 of 4096 bytes.
        ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice(), 4096);
        std::vector<uint8_t> data(test.size);
        // Neighbouring bytes differ by 7, so data shifted by even one byte fails the comparison.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + 1);
        harness.Client().UpdateConstantBuffer(CbKey(9), data.data(), test.size);
        EXPECT_EQ(uint64_t(test.size), harness.RingAt<uint64_t>(16));
        // The id is at 0, the key at 8 and the size at 16. Inline data follows at 24. Streamed
        // data has the length of its first piece there, so its bytes start at 28.
        const size_t at = test.streamed ? 28 : 24;
        if (test.streamed)
        {
            EXPECT_EQ(test.size, harness.RingAt<uint32_t>(24));
        }
        EXPECT_EQ(0, memcmp(data.data(), harness.Ring(at), test.size)) << test.size;
    }

    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
    // The call below names 1 MiB, but the array holds 64 bytes. That works because only the
    // pointer is recorded and this test never drains the ring, so nothing follows the pointer.
    static uint8_t pixels[64];
    harness.Client().UploadTexture2D(TextureID(11), kTexDim2D, pixels, 1 << 20, 256, 1024, GraphicsFormat(4), 1, 1);
    EXPECT_EQ(10079, harness.RingAt<int32_t>(0));
    EXPECT_EQ(1u << 20, harness.RingAt<uint32_t>(12));
    EXPECT_EQ(static_cast<void*>(pixels), harness.RingAt<void*>(40)) << "by reference only the pointer travels";
}

TEST(GfxDeviceClientStream, ValuesAtTheRingsEndFitOrMoveToTheStart)
{
    // The test plays the render thread: a worker without a thread over the ring.
    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice(), 4096);
    GfxDeviceClient& client = harness.Client();
    // Built on the same ring as the client, and run by hand through RunCommand, so the test
    // decides exactly when commands are read and when their space is given back.
    GfxDeviceWorker reader(client.GetMainCommandQueue());
    reader.SetRealDevice(&harness.Real());
    GfxBlendState blend = {};
    DeviceBlendState* mirror = client.CreateBlendState(blend);
    // The create command takes 16 bytes and each of these 4, so the next id lies at 16 + 1018 * 4
    // = 4088. Changing any command before this point moves the boundary the test is about.
    for (int i = 0; i < 1018; ++i)
        client.DisableScissor();
    client.SetMaxBufferedFrames(3);
    // Makes the recorded commands visible to the reader, which must not run before this.
    client.SubmitCommands();
    EXPECT_EQ(10002, harness.RingAt<int32_t>(4088));
    EXPECT_EQ(3, harness.RingAt<int32_t>(4092)) << "a 4-byte value 4 bytes before the end lies there";
    ThreadedStreamBuffer& queue = *client.GetMainCommandQueue();
    // One create, 1018 scissor commands and one SetMaxBufferedFrames make 1020. Another RunCommand
    // would look for a command that has not been written.
    for (int i = 0; i < 1020; ++i)
        reader.RunCommand(queue);
    // Gives the space back to the writer. The first lap filled all 4096 bytes, so without this the
    // next write would have no room, and no other thread could free any.
    queue.ReadReleaseData();

    // The second lap starts at offset 0 again, and 1022 * 4 = 4088 puts the next id 8 bytes before
    // the end.
    for (int i = 0; i < 1022; ++i)
        client.DisableScissor();
    client.SubmitCommands();
    for (int i = 0; i < 1022; ++i)
        reader.RunCommand(queue);
    queue.ReadReleaseData();
    // After the id at 4088 only 4 bytes are left, too few for the pointer. It moves to offset 0,
    // which is free because the reader released the lap before.
    client.SetBlendState(mirror);
    client.SubmitCommands();
    EXPECT_EQ(10012, harness.RingAt<int32_t>(4088));
    EXPECT_EQ(static_cast<void*>(mirror), harness.RingAt<void*>(0)) << "an 8-byte value moves to offset 0";
    // Reads the command that lies on both sides of the wrap. One recorded SetBlendState shows that
    // the reader jumps at the same place as the writer.
    reader.RunCommand(queue);
    EXPECT_EQ(1u, harness.Real().RecordOf("SetBlendState").size());
    // 1018 from the first lap and 1022 from the second, so no command was lost or run twice.
    EXPECT_EQ(2040u, harness.Real().RecordOf("DisableScissor").size());
    // A worker destroys the real device it holds. Here the harness deletes that device itself, so
    // the reader has to let go of it before it leaves scope.
    reader.SetRealDevice(nullptr);
}

TEST(GfxDeviceClientStream, UnknownIdsAreLoggedWithTheCommandBefore)
{
    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice(), 4096);
    GfxDeviceClient& client = harness.Client();
    GfxDeviceWorker reader(client.GetMainCommandQueue());
    reader.SetRealDevice(&harness.Real());
    client.DisableScissor();
    // Writes a bare id that no command handles. It has no arguments, so the reader is at the next
    // command once it has read these 4 bytes.
    client.GetMainCommandQueue()->WriteValueType<int32_t>(10047);
    client.SetWireframe(true);
    client.SubmitCommands();
    LogCapture log;
    // The unknown id returns false like the two known commands around it, and the SetWireframe
    // behind it still runs.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(reader.RunCommand(*client.GetMainCommandQueue()));
    EXPECT_EQ(1u, log.Count("Gfx command not handled: 10047 (Last command: 10031)"));
    EXPECT_EQ(1u, harness.Real().RecordOf("SetWireframe(1)").size());
    reader.SetRealDevice(nullptr);
}

TEST(GfxDeviceClientThreaded, DataAboveHalfTheRingArrivesCompleteThroughStreaming)
{
    ClientHarness harness(kGfxThreadingModeThreaded, 0, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    // 5 MiB and 12 bytes, so the size is not a round number of megabytes and the last streamed
    // piece is a short one to get right.
    const uint32_t size = 5 * 1024 * 1024 + 12;
    std::vector<uint8_t> data(size);
    // Takes bits 24 to 31 of a product, which do not repeat every 256 bytes as a plain counter
    // would. A streamed piece that lands in the wrong place is therefore noticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t((i * 2654435761u) >> 24);
    GfxBufferDesc desc = {size, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 4};
    GfxBuffer* buffer = client.CreateBuffer(desc, nullptr, 0);
    client.UpdateBuffer(buffer, data.data(), 0);
    // The render thread fills in realBuffer and copies the data, so neither may be looked at
    // before this returns.
    harness.Sync();
    const GfxBuffer* real = static_cast<ThreadedBuffer*>(buffer)->realBuffer;
    ASSERT_NE(nullptr, real);
    EXPECT_EQ(0, memcmp(data.data(), GfxDeviceRecording::BufferBytes(real), size));
    client.DeleteBuffer(buffer);
    harness.Sync();
    EXPECT_EQ(0, harness.Real().GetLiveBufferCount());
}

TEST(GfxDeviceClientThreaded, CpuFencesSkipZeroAndRefuseFencesNotHandedOut)
{
    ClientHarness harness(kGfxThreadingModeThreaded, 0, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    // Asking for the next fence does not use it up: the insert below returns the same 1.
    EXPECT_EQ(1u, client.GetNextCPUFence());
    const uint32_t fence = client.InsertCPUFence();
    EXPECT_EQ(1u, fence);
    client.WaitOnCPUFence(fence);
    EXPECT_EQ(1u, client.GetWorker()->GetPassedFence());
    {
        LogCapture log;
        // Fence 2 was never handed out. A wait for it would have nothing to end it, so the client
        // logs and returns.
        client.WaitOnCPUFence(fence + 1);
        EXPECT_EQ(1u, log.Count("CPU fence is invalid or very old!"));
    }
    // Leaves the render thread with nothing to do before the test overwrites the counters both
    // sides use.
    harness.Sync();
    client.SetLastCPUFenceForTesting(0xFFFFFFFFu);
    // Both counters move together, so that the client and the worker agree that every fence up to
    // 4294967295 has passed.
    client.GetWorker()->SetPassedFenceForTesting(0xFFFFFFFFu);
    EXPECT_EQ(1u, client.GetNextCPUFence());
    EXPECT_EQ(1u, client.InsertCPUFence()) << "after 4294967295 comes 1, never 0";
    // The passed value is still 4294967295 when fence 1 is inserted. A plain greater-than test
    // would count 1 as long passed and return at once, so reading exactly 1 afterwards shows that
    // the wait saw past the wrap.
    client.WaitOnCPUFence(1);
    EXPECT_EQ(1u, client.GetWorker()->GetPassedFence());
}

TEST(GfxDeviceClientThreaded, TheClientRunsAtMostOneFrameAhead)
{
    TrackingState state;
    // Set before the harness starts the render thread, so the first present is sure to meet the
    // closed gate.
    state.blockPresent = true;
    ClientHarness harness(kGfxThreadingModeThreaded, 0, VORLA_NEW(TrackingDevice, kMemGfxDevice)(state, pthread_self()));
    GfxDeviceClient& client = harness.Client();
    client.BeginFrame();
    client.EndFrame();
    client.PresentFrame();
    EXPECT_TRUE(client.IsPresentPending());
    std::atomic<bool> began{false};
    // BeginFrame is expected to block, so it runs on a thread of its own and leaves this one free
    // to open the gate. Until the join, this thread must not call the client.
    std::thread second([&] {
        client.BeginFrame();
        began = true;
    });
    // Gives BeginFrame time to return wrongly. A correct client passes however long this takes; a
    // shorter sleep only makes a missing wait easier to overlook.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(began) << "the next frame waits for the present";
    EXPECT_EQ(0, state.presents.load());
    state.presentGate.Signal();
    second.join();
    EXPECT_TRUE(began);
    EXPECT_FALSE(client.IsPresentPending());
    EXPECT_EQ(1, state.presents.load());
    // The one signal has been used up, so any later present must not stop at the gate.
    state.blockPresent = false;
    client.EndFrame();
    harness.Sync();
}

TEST(GfxDeviceClientThreaded, ReadBacksAndProgramCreationWaitForTheRenderThread)
{
    TrackingState state;
    ClientHarness harness(kGfxThreadingModeThreaded, 0, VORLA_NEW(TrackingDevice, kMemGfxDevice)(state, pthread_self()));
    GfxDeviceClient& client = harness.Client();
    // 4 by 2 pixels of 4 bytes each make 32 bytes. The fill of 0x55 is neither 0 nor 255, so the
    // values checked below must have been written by the capture.
    uint8_t pixels[4 * 4 * 2];
    memset(pixels, 0x55, sizeof(pixels));
    EXPECT_TRUE(client.CaptureScreenshot(0, 0, 4, 2, pixels));
    EXPECT_EQ(0, pixels[0]);
    EXPECT_EQ(255, pixels[3]);
    EXPECT_EQ(255, pixels[31]);
    int tileWidth = 0, tileHeight = 0;
    // The tile size comes back through references, so the call can return only after the device
    // has answered.
    client.CreateSparseTexture(TextureID(30), 64, 64, GraphicsFormat(4), 1, tileWidth, tileHeight);
    EXPECT_EQ(1, tileWidth);
    EXPECT_EQ(1, tileHeight);

    dynamic_array<uint8_t> source(kMemTempAlloc);
    source.resize_initialized(7, uint8_t(1));
    CreateGpuProgramOutput output;
    GpuProgram* program = client.CreateGpuProgram(ShaderGpuProgramType(4), source, output);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(7, output.backendResult);
    // The thread id can be read without a Sync, because CreateGpuProgram has already waited for
    // the render thread to write it.
    EXPECT_EQ(0, pthread_equal(state.programThread, pthread_self())) << "made on the render thread";
    client.DestroyGpuProgram(program);

    // One command serves every request queued before it.
    GpuProgram* first = nullptr;
    GpuProgram* second = nullptr;
    CreateGpuProgramOutput outputs[2];
    GfxCreateGpuProgramQueue& queue = client.GetWorker()->GetProgramQueue();
    // Both requests are queued before either command is submitted. The first command therefore
    // finds the two of them, and the second finds the queue already empty.
    GfxCreateGpuProgramQueue::Command* a = queue.Enqueue(ShaderGpuProgramType(4), source, &outputs[0], &first);
    GfxCreateGpuProgramQueue::Command* b = queue.Enqueue(ShaderGpuProgramType(4), source, &outputs[1], &second);
    client.GetMainCommandQueue()->WriteValueType<int32_t>(kGfxCmd_CreateGpuProgram);
    client.GetMainCommandQueue()->WriteValueType<int32_t>(kGfxCmd_CreateGpuProgram);
    client.SubmitCommands();
    // The outputs and program pointers are locals that the render thread writes to. Both signals
    // must have arrived before they are read and before the requests are destroyed.
    a->done.WaitForSignal();
    b->done.WaitForSignal();
    GfxCreateGpuProgramQueue::Destroy(a);
    GfxCreateGpuProgramQueue::Destroy(b);
    EXPECT_NE(nullptr, first);
    EXPECT_NE(nullptr, second);
    client.DestroyGpuProgram(first);
    client.DestroyGpuProgram(second);
    harness.Sync();
}

TEST(GfxDeviceClientThreaded, OwnershipNestsAndMovesTheDeviceToTheCaller)
{
    TrackingState state;
    ClientHarness harness(kGfxThreadingModeThreaded, 0, VORLA_NEW(TrackingDevice, kMemGfxDevice)(state, pthread_self()));
    GfxDeviceClient& client = harness.Client();
    // Lets the render thread finish its start-up first, so that its own acquire is part of the
    // baseline and not counted against the bracket.
    harness.Sync();
    const int acquiresAtStart = state.acquires.load();
    const int releasesAtStart = state.releases.load();
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    // The render thread gives the device up once and this thread takes it once. The inner acquire
    // only deepens the nesting.
    EXPECT_EQ(acquiresAtStart + 1, state.acquires.load());
    EXPECT_EQ(releasesAtStart + 1, state.releases.load()) << "one hand-over for the nested pair";
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_FALSE(client.IsSerializing());
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_NE(0, pthread_equal(state.clearThread, pthread_self())) << "S operations run here inside the bracket";
    client.ReleaseThreadOwnership();
    // The inner release hands nothing back; calls still go directly to the device until the outer
    // one.
    EXPECT_FALSE(client.IsSerializing());
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsSerializing());
    // The second acquire is the render thread taking the device back. It is counted as soon as the
    // release returns, so the release waits for it.
    EXPECT_EQ(acquiresAtStart + 2, state.acquires.load());
    EXPECT_FALSE(IsRealGfxDeviceThread());
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    harness.Sync();
    EXPECT_EQ(0, pthread_equal(state.clearThread, pthread_self()));
}

TEST(GfxDeviceClientThreaded, ThreadedGatesRecordEvenInsideAnOwnershipBracket)
{
    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    client.AcquireThreadOwnership();
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 3, 0, 0, 3, 0, 0};
    client.DrawBuffers(nullptr, 2, nullptr, 0, &range, 1, nullptr, 1);
    // The upload is recorded by reference, so the pixels have to stay in place until Drain has run
    // the command.
    static uint8_t pixels[4];
    client.UploadTexture2D(TextureID(11), kTexDim2D, pixels, 4, 1, 1, GraphicsFormat(4), 1, 1);
    client.ReleaseThreadOwnership();
    EXPECT_EQ(1u, harness.Real().RecordOf("Clear").size()) << "S: straight to the real device";
    EXPECT_TRUE(harness.Real().RecordOf("DrawBuffers").empty());
    EXPECT_TRUE(harness.Real().RecordOf("UploadTexture2D").empty());
    // The bracket itself is recorded, as 10142 at the start and 10141 at the end. The draw follows
    // at 4, so Clear left no bytes between them.
    EXPECT_EQ(10142, harness.RingAt<int32_t>(0));
    EXPECT_EQ(10123, harness.RingAt<int32_t>(4)) << "T: recorded";
    EXPECT_EQ(10079, harness.RingAt<int32_t>(80)) << "TS: recorded";
    // The upload takes 48 bytes, from 80 to 127. Ids at exactly these offsets show that nothing
    // else was recorded inside the bracket.
    EXPECT_EQ(10141, harness.RingAt<int32_t>(128));
    harness.Drain();
}

TEST(GfxDeviceClientThreaded, TextureSamplingParametersReachTheRealDeviceInEveryMode)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        ClientHarness harness(mode, 0, NewRecordingDevice());
        // The first value and the last two do not show up in the recorded text below. Their trip
        // through the ring is checked by the word-by-word test instead.
        const GfxTextureSamplingParams params = {2, 1, 0, 1, 2, 4, 0.5f, true, 1, 3};
        harness.Client().SetTextureSamplingParams(TextureID(12), params);
        harness.Sync();
        const dynamic_array<core::string> record = harness.Real().RecordOf("SetTextureSamplingParams");
        ASSERT_EQ(1u, record.size()) << "mode " << mode;
        EXPECT_STREQ("SetTextureSamplingParams(12,1,0,1,2,4,0.5,1)", record[0].c_str());
    }
}

TEST(GfxDeviceClientModes, ModeOneCallsTheRealDeviceAndFencesAnswerZero)
{
    ClientHarness harness(kGfxThreadingModeNonThreadedClient, 0, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    EXPECT_FALSE(client.IsThreaded());
    EXPECT_FALSE(client.IsSerializing());
    EXPECT_EQ(nullptr, client.GetMainCommandQueue());
    ASSERT_NE(nullptr, client.GetWorker());
    // The worker object exists, but the harness starts its thread only in threaded mode.
    EXPECT_FALSE(client.GetWorker()->HasThread());
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(1u, harness.Real().RecordOf("Clear").size());
    EXPECT_EQ(0u, client.InsertCPUFence());
    EXPECT_EQ(0u, client.GetNextCPUFence());
    // No fence is ever handed out in this mode, so the wait has to return at once; otherwise the
    // test would hang here.
    client.WaitOnCPUFence(5);
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());

    // Nine floats are three vertices of 12 bytes, matching the stream's stride and the range's
    // count of 3.
    const float vertices[9] = {};
    GfxBufferDesc desc = {sizeof(vertices), kGfxBufferTargetVertex, kGfxBufferModeImmutable, 12};
    GfxBuffer* buffer = client.CreateBuffer(desc, vertices, 0);
    VertexStreamSource stream = {buffer, 12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0, 0};
    client.DrawBuffers(nullptr, 2, &stream, 1, &range, 1, nullptr, 1);
    ASSERT_EQ(1u, harness.Real().GetLastDrawStreams().size());
    // The draw was given the client's wrapper, but the real device must receive the buffer behind
    // it. In this mode realBuffer is already set when CreateBuffer returns.
    EXPECT_EQ(static_cast<ThreadedBuffer*>(buffer)->realBuffer, harness.Real().GetLastDrawStreams()[0].buffer);
    EXPECT_EQ(harness.Real().GetPresentMode(), client.GetPresentMode());
    client.DeleteBuffer(buffer);
    EXPECT_EQ(0, harness.Real().GetLiveBufferCount());
}

TEST(GfxDeviceClientModes, TheClientAnswersFromItsOwnState)
{
    ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    // The real device is given the other answer on purpose, so that a client which asked it would
    // be caught.
    harness.Real().SetPresentMode(GfxDevice::kPresentBeforeUpdate);
    EXPECT_EQ(GfxDevice::kPresentAfterDraw, client.GetPresentMode()) << "threaded: 1 without asking";
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetScissorRect(RectT<int>(1, 2, 3, 4));
    // Setting a rectangle also turns the scissor on; no separate enable call is made.
    EXPECT_TRUE(client.IsScissorEnabled());
    EXPECT_TRUE(client.GetScissorRect() == RectT<int>(1, 2, 3, 4));
    client.SetViewport(RectT<int>(5, 6, 7, 8));
    EXPECT_TRUE(client.GetViewport() == RectT<int>(5, 6, 7, 8));
    EXPECT_EQ(48u, client.RenderSurfaceStructMemorySize(true));
    EXPECT_EQ(client.GetVertexDeclaration(VertexChannelsInfo()), client.GetVertexDeclaration(VertexChannelsInfo()));

    // The declaration fetched above is waiting to be committed, which makes a commit by this
    // EndFrame visible in the count.
    client.EndFrame();
    EXPECT_EQ(0u, ThreadedVertexDeclarationCache::Get()->GetCommittedCount()) << "outside a frame EndFrame does nothing";
    client.BeginFrame();
    client.EndFrame();
    EXPECT_EQ(1u, ThreadedVertexDeclarationCache::Get()->GetCommittedCount());

    // These three calls pass values the client already has. They are checked further down by the
    // offset of the next command.
    client.SetInvertProjectionMatrix(false);
    client.SetSinglePassStereoEyeMask(client.GetSinglePassStereoEyeMask());
    client.SetSinglePassStereo(SinglePassStereo(client.GetSinglePassStereoMode()));
    // The scissor rectangle and the viewport take 20 bytes each, an id and four ints, so the frame
    // starts at 40. The declaration lookups and the EndFrame outside a frame wrote nothing.
    EXPECT_EQ(10091, harness.RingAt<int32_t>(40));

    RenderSurfaceHandle color = client.CreateRenderColorSurface(TextureID(11), 16, 16, 1, 1, kTexDim2D,
                                                                kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = client.CreateRenderDepthSurface(TextureID(12), 8, 8, 1, 1, kTexDim2D,
                                                                DepthBufferFormat(2), 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    setup.depth = depth.object;
    {
        LogCapture log;
        // A 16 by 16 color surface with an 8 by 8 depth surface is reported, but the targets are
        // set all the same, and the active width comes from the color surface.
        client.SetRenderTargets(setup);
        EXPECT_EQ(1u, log.Count("Dimensions of color surface does not match dimensions of depth surface"));
    }
    EXPECT_EQ(color.object, client.GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(depth.object, client.GetActiveRenderDepthSurface().object);
    EXPECT_EQ(16, client.GetActiveRenderSurfaceWidth());
    EXPECT_FALSE(client.IsRenderingToBackBuffer());
    // The frame's begin and end fill bytes 40 to 47, so a command at 48 leaves no room for the
    // three unchanged values.
    EXPECT_EQ(10138, harness.RingAt<int32_t>(48)) << "unchanged stereo and projection values recorded nothing";
    client.DestroyRenderSurface(color);
    client.DestroyRenderSurface(depth);
    harness.Drain();
}

TEST(GfxDeviceClientThreaded, DestructionQuitsTheRenderThreadThenDestroysTheRealDeviceHere)
{
    // Lives outside the inner scope, so what the device writes while it is being destroyed can
    // still be read afterwards.
    TrackingState state;
    {
        ClientHarness harness(kGfxThreadingModeThreaded, 0,
                              VORLA_NEW(TrackingDevice, kMemGfxDevice)(state, pthread_self()));
        GfxDeviceClient& client = harness.Client();
        GfxBufferDesc desc = {64, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 16};
        GfxBuffer* buffer = client.CreateBuffer(desc, nullptr, 0);
        client.GetVertexDeclaration(VertexChannelsInfo());
        // No Sync follows on purpose. The create and delete may still be in the ring when the
        // client is destroyed, and a count of 0 live buffers shows that they are run first.
        client.DeleteBuffer(buffer);
        EXPECT_FALSE(state.destroyed);
    }
    EXPECT_TRUE(state.destroyed);
    EXPECT_TRUE(state.destroyedOnMain) << "the worker joins, then destroys the real device on this thread";
    EXPECT_EQ(0, state.liveBuffersAtDestruction) << "buffer commands ran before the render thread left its loop";
    EXPECT_FALSE(state.declarationCacheAtDestruction) << "the declaration cache went first";
}

namespace
{
// What the device's release and destroy hooks were handed, in order.
std::vector<const void*> g_HookCalls;

// Replaces three hooks for as long as it lives and puts the saved sets back at the end. The
// lambdas capture nothing, so they report through a global list that is cleared for each new
// capture. Two captures alive at once would share that list.
class HookCapture
{
public:
    HookCapture() : m_Shader(GetGfxDeviceShaderHooks()), m_Shared(GetGfxDeviceSharedDataHooks())
    {
        g_HookCalls.clear();
        // Starts from a copy of the saved set, so hooks other than the replaced one keep working.
        GfxDeviceShaderHooks shader = m_Shader;
        shader.destroySubProgram = [](Lumaq::SubProgram* p) { g_HookCalls.push_back(p); };
        SetGfxDeviceShaderHooks(shader);
        GfxDeviceSharedDataHooks shared = m_Shared;
        shared.releaseSharedMeshData = [](SharedMeshData* p) { g_HookCalls.push_back(p); };
        shared.releaseSharedTextureData = [](SharedTextureData* p) { g_HookCalls.push_back(p); };
        SetGfxDeviceSharedDataHooks(shared);
    }
    ~HookCapture()
    {
        SetGfxDeviceShaderHooks(m_Shader);
        SetGfxDeviceSharedDataHooks(m_Shared);
    }

private:
    GfxDeviceShaderHooks m_Shader;
    GfxDeviceSharedDataHooks m_Shared;
};
} // namespace

// The same calls in mode 1 (straight to the real device) and threaded (the
// render thread runs them); the threaded client hands nothing over before
// the render thread reaches the command.
TEST(GfxDeviceClientModes, ReleasesDestroysAndSurfaceSwitchesReachTheRealDevice)
{
    for (const GfxThreadingMode mode : {kGfxThreadingModeNonThreadedClient, kGfxThreadingModeThreaded})
    {
        // Declared before the harness, so the device is destroyed while the capturing hooks are
        // still in place.
        HookCapture hooks;
        ClientHarness harness(mode, kGfxCreateDeviceNoWorker, NewRecordingDevice());
        GfxDeviceClient& client = harness.Client();
        const bool threaded = mode == kGfxThreadingModeThreaded;
        // Only the addresses of these ints matter: they stand for objects that are handed over and
        // compared, and the capturing hooks do not look inside them.
        int sub = 0, mesh = 0, texture = 0, program = 0;
        ComputeProgramCell cell;
        cell.realProgram = &program;
        RenderSurfaceHandle color = client.CreateRenderColorSurface(TextureID(21), 16, 8, 1, 1, kTexDim2D,
                                                                    kRTFormatARGB32, 0);
        client.DestroySubProgram(reinterpret_cast<Lumaq::SubProgram*>(&sub));
        client.ReleaseSharedMeshData(reinterpret_cast<SharedMeshData*>(&mesh));
        client.ReleaseSharedTextureData(reinterpret_cast<SharedTextureData*>(&texture));
        client.SwitchColorRenderSurfaceIntoFastMemoryPlatform(color.object, SurfaceUsage(2), FastMemoryFlags(5), true,
                                                              0.75f);
        client.SwitchDepthRenderSurfaceIntoFastMemoryPlatform(color.object, true, SurfaceUsage(1), FastMemoryFlags(3),
                                                              false, 0.5f);
        client.SwitchColorRenderSurfaceOutOfFastMemoryPlatform(color.object, true);
        client.SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(color.object, false);
        client.SetComputeProgramName(ComputeProgramHandle(&cell), "skin");
        // In mode 1 the three hooks have run by now. The threaded client has only recorded the
        // calls, so a count above 0 would mean that an object was released too early.
        EXPECT_EQ(threaded ? 0u : 3u, g_HookCalls.size()) << "mode " << mode;
        if (threaded)
            harness.Drain();
        // This comparison keeps the order: the objects must arrive in the order of the calls, not
        // just be the same set.
        const std::vector<const void*> handed = {&sub, &mesh, &texture};
        EXPECT_EQ(handed, g_HookCalls) << "mode " << mode;
        const std::vector<std::string> expected = {
            "DestroySubProgram",
            "ReleaseSharedMeshData",
            "ReleaseSharedTextureData",
            "SwitchColorIntoFastMemory(16x8,2,5,1,0.75)",
            "SwitchDepthIntoFastMemory(16x8,1,1,3,0,0.5)",
            "SwitchColorOutOfFastMemory(16x8,1)",
            "SwitchDepthOutOfFastMemory(16x8,0)",
            "SetComputeProgramName(program,skin)",
        };
        std::vector<std::string> seen;
        // Entries are gathered by the start of their name, which groups them by prefix instead of
        // by call order. Both lists are sorted before the comparison for that reason.
        for (const char* prefix : {"Destroy", "Release", "Switch", "SetComputeProgramName"})
            for (const core::string& entry : harness.Real().RecordOf(prefix))
                seen.push_back(entry.c_str());
        std::vector<std::string> sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(sortedExpected, seen) << "mode " << mode;
        // Comes after the comparison, because an entry for this call could also match the prefix
        // Destroy.
        client.DestroyRenderSurface(color);
        if (threaded)
            harness.Drain();
    }
}

TEST(GfxDeviceClientModes, SetDisplayTargetAnswersTrueAndTheBackBufferFollowsTheRealOne)
{
    for (const GfxThreadingMode mode : {kGfxThreadingModeNonThreadedClient, kGfxThreadingModeThreaded})
    {
        ClientHarness harness(mode, kGfxCreateDeviceNoWorker, NewRecordingDevice());
        GfxDeviceClient& client = harness.Client();
        ClientRenderSurface* color = static_cast<ClientRenderSurface*>(client.GetBackBufferColorSurface());
        ClientRenderSurface* depth = static_cast<ClientRenderSurface*>(client.GetBackBufferDepthSurface());
        // Clears the links to the real back buffer, so the values checked at the end can only have
        // been set by SetDisplayTarget.
        color->realSurface = depth->realSurface = nullptr;
        // The threaded client answers true before the command has run; the switch itself happens
        // in Drain.
        EXPECT_TRUE(client.SetDisplayTarget(1)) << "mode " << mode;
        if (mode == kGfxThreadingModeThreaded)
        {
            EXPECT_EQ(10195, harness.RingAt<int32_t>(0));
            EXPECT_EQ(1u, harness.RingAt<uint32_t>(4));
            // The client's surfaces travel in the command, so that the side running it can fill in
            // their realSurface. The id and the index take 8 bytes, so both pointers follow
            // without a gap.
            EXPECT_EQ(static_cast<void*>(color), harness.RingAt<void*>(8));
            EXPECT_EQ(static_cast<void*>(depth), harness.RingAt<void*>(16));
            harness.Drain();
        }
        const dynamic_array<core::string> switches = harness.Real().RecordOf("SetDisplayTarget");
        ASSERT_EQ(1u, switches.size()) << "mode " << mode;
        EXPECT_STREQ("SetDisplayTarget(1)", switches[0].c_str());
        EXPECT_EQ(harness.Real().GetBackBufferColorSurface(), color->realSurface) << "mode " << mode;
        EXPECT_EQ(harness.Real().GetBackBufferDepthSurface(), depth->realSurface) << "mode " << mode;
    }
}

namespace
{
// Fills the range it is given and nothing beyond it, so the first and last 9 in the buffer show
// which bytes were mapped. An instruction without vertex data leaves the pointer null, and the job
// then does nothing.
void FillWithNines(GeometryJobData* data)
{
    if (data->vertexData != nullptr)
        memset(data->vertexData, 9, data->vertexByteCount);
}
} // namespace

// A geometry job's instruction names the buffer the caller got from the
// client; the job must write into the real buffer behind it.
TEST(GfxDeviceClientModes, GeometryJobsWriteIntoTheRealBuffersOfTheClientsWrappers)
{
    // Made before the first harness and destroyed after the last one, so jobs have a queue for as
    // long as any client exists.
    CreateJobQueue("Test Jobs", "Test Worker", 2);
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        ClientHarness harness(mode, 0, NewRecordingDevice());
        GfxBufferDesc desc = {};
        desc.size = 64;
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* vertices = harness.Client().CreateBuffer(desc, nullptr, 0);
        // The instruction points to this local, so the job must be done before the loop body ends.
        // Sync comes before that.
        GeometryJobData data = {};
        const UniqueSmallID id = harness.Client().CreateGeometryJobFence();
        // The fence id is cut down to its index bits for the instruction, while
        // PutGeometryJobFence takes the whole id. Offset 16 and size 32 select bytes 16 to 47 of
        // the 64.
        const GeometryJobInstruction instruction = {id & kUniqueSmallIDIndexMask, &data, vertices, 16, 32, nullptr, 0, 0};
        harness.Client().ScheduleGeometryJobsInternal(FillWithNines, &instruction, 1);
        harness.Client().PutGeometryJobFence(id);
        harness.Sync();
        EXPECT_EQ(1u, harness.Real().RecordOf("BeginBufferWrite(16,32)").size()) << "mode " << mode;
        EXPECT_EQ(1u, harness.Real().RecordOf("EndBufferWrite(32)").size()) << "mode " << mode;
        const uint8_t* bytes = GfxDeviceRecording::BufferBytes(RealBufferOf(vertices));
        // Bytes 15 and 48 lie just outside the range and must stay 0; 16 and 47 are its first and
        // last bytes.
        EXPECT_EQ(0, bytes[15]) << "mode " << mode;
        EXPECT_EQ(9, bytes[16]) << "mode " << mode;
        EXPECT_EQ(9, bytes[47]) << "mode " << mode;
        EXPECT_EQ(0, bytes[48]) << "mode " << mode;
        harness.Client().DeleteBuffer(vertices);
        harness.Sync();
    }
    DestroyJobQueue();
}

// A job to run where it is scheduled runs there without a render thread;
// with one, it goes where the buffer is mapped. Either way it writes into
// the real buffer between the same begin and end.
TEST(GfxDeviceClientModes, GeometryJobsRunHereWriteIntoTheRealBuffersOfTheClientsWrappers)
{
    CreateJobQueue("Test Jobs", "Test Worker", 2);
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        ClientHarness harness(mode, 0, NewRecordingDevice());
        GfxBufferDesc desc = {};
        desc.size = 64;
        desc.target = kGfxBufferTargetVertex;
        GfxBuffer* vertices = harness.Client().CreateBuffer(desc, nullptr, 0);
        GeometryJobData data = {};
        const UniqueSmallID id = harness.Client().CreateGeometryJobFence();
        // Offset 8 and size 40 select bytes 8 to 47, so the checks below look at 7 and 48 for the
        // untouched neighbours.
        const GeometryJobInstruction instruction = {id & kUniqueSmallIDIndexMask, &data, vertices, 8, 40, nullptr, 0, 0};
        harness.Client().RunGeometryJobsInternal(FillWithNines, &instruction, 1);
        if (mode == kGfxThreadingModeNonThreadedClient)
        {
            // Checked before the fence is put and before any Sync, so the job must already have
            // finished inside the call. With a render thread that is not promised, hence the test
            // for the mode.
            EXPECT_FALSE(harness.Real().GetGeometryJobTasks().HasJobInFlight(id & kUniqueSmallIDIndexMask));
        }
        harness.Client().PutGeometryJobFence(id);
        harness.Sync();
        EXPECT_EQ(1u, harness.Real().RecordOf("BeginBufferWrite(8,40)").size()) << "mode " << mode;
        EXPECT_EQ(1u, harness.Real().RecordOf("EndBufferWrite(40)").size()) << "mode " << mode;
        const uint8_t* bytes = GfxDeviceRecording::BufferBytes(RealBufferOf(vertices));
        EXPECT_EQ(0, bytes[7]) << "mode " << mode;
        EXPECT_EQ(9, bytes[8]) << "mode " << mode;
        EXPECT_EQ(9, bytes[47]) << "mode " << mode;
        EXPECT_EQ(0, bytes[48]) << "mode " << mode;
        harness.Client().DeleteBuffer(vertices);
        harness.Sync();
    }
    DestroyJobQueue();
}
