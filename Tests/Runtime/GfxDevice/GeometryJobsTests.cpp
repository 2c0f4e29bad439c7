/*
 * Drives geometry jobs against a recording device and checks which buffer writes are begun and
 * ended, which bytes land in the buffers, and when the jobs run. A test asks the device for a
 * fence id, names its task by the id's index bits, schedules a job, and then puts the fence, which
 * waits for the job and ends its writes. The same tasks are also run inline and behind another
 * fence, and the last two tests share one dynamic buffer chunk between jobs or have it refused.
 * Results come back from the job threads in file-level atomics, so a test resets those it reads
 * before scheduling.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Copies the entries recorded for a prefix into std::string, so that one EXPECT_EQ on the list
// checks text, count and order together.
std::vector<std::string> Entries(const GfxDeviceRecording& device, const char* prefix)
{
    std::vector<std::string> out;
    for (const core::string& e : device.RecordOf(prefix))
        out.push_back(e.c_str());
    return out;
}

// gtest destroys the fixture object, and the device in it, after TearDown has returned, when the
// job queue is already gone. A test therefore has to settle its jobs in its own body, by putting
// fences, ending the frame or drawing.
class GeometryJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are global state reached through a reference. They are reset before and after a
        // test so that no setting passes from one test to the next.
        GetGraphicsCaps() = GraphicsCaps();
        CreateJobQueue("Test Jobs", "Test Worker", 2);
    }
    void TearDown() override
    {
        // The dynamic buffer test installs the fixture's device as the real one. The global is
        // cleared here, before that device is destroyed with the fixture.
        SetRealGfxDevice(nullptr);
        DestroyJobQueue();
        GetGraphicsCaps() = GraphicsCaps();
    }

    // Creates a buffer without initial data, which the caller deletes. The tests count on bytes
    // that no job wrote reading as 0.
    GfxBuffer* Buffer(GfxBufferTarget target, uint32_t size)
    {
        GfxBufferDesc desc = {};
        desc.size = size;
        desc.target = target;
        return device.CreateBuffer(desc, nullptr, 0);
    }

    // A new fixture object is built for each test, so ids, record and batch counters start afresh.
    // The checks for a batch count of exactly 1 or 0 depend on that.
    GfxDeviceRecording device{ kGfxRendererOpenGLES3x };
};

// Slow enough that a device which did not wait would see the bytes missing.
void FillWithSevens(GeometryJobData* data)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A task may have just one of the two areas, so each pointer is tested by itself.
    if (data->vertexData != nullptr)
        memset(data->vertexData, 7, data->vertexByteCount);
    if (data->indexData != nullptr)
        memset(data->indexData, 7, data->indexByteCount);
}

TEST_F(GeometryJobsTest, BuffersAreMappedForTheJobAndUnmappedOnlyAfterItsFenceIsPut)
{
    GfxBuffer* vertices = Buffer(kGfxBufferTargetVertex, 64);
    GfxBuffer* indices = Buffer(kGfxBufferTargetIndex, 32);
    // The instructions point into this array and the jobs read it when they run, so it has to stay
    // alive until the last fence is put or the frame is ended.
    GeometryJobData data[3] = {};
    const UniqueSmallID first = device.CreateGeometryJobFence();
    // An instruction takes the id's index bits alone, while PutGeometryJobFence and
    // GeometryJobFenceExists take the whole id.
    const GeometryJobInstruction instruction = { first & kUniqueSmallIDIndexMask, &data[0], vertices, 16, 32,
                                                 indices, 0, 12 };
    // Limits the record to what scheduling and putting add. It is not cleared again in this test,
    // so the later lists of ends are cumulative.
    device.ClearRecord();
    device.ScheduleGeometryJobsInternal(FillWithSevens, &instruction, 1);
    // Both writes are begun before the schedule call returns, vertices before indices, each
    // recorded as offset and size.
    EXPECT_EQ((std::vector<std::string>{ "BeginBufferWrite(16,32)", "BeginBufferWrite(0,12)" }),
              Entries(device, "BeginBufferWrite"));
    // Holds even if the job has already finished: the unmapping belongs to the put, not to the end
    // of the job.
    EXPECT_TRUE(Entries(device, "EndBufferWrite").empty());

    device.PutGeometryJobFence(first);
    EXPECT_EQ((std::vector<std::string>{ "EndBufferWrite(32)", "EndBufferWrite(12)" }), Entries(device, "EndBufferWrite"));
    const uint8_t* bytes = GfxDeviceRecording::BufferBytes(vertices);
    // The vertex write starts at 16 and is 32 bytes long, so it covers bytes 16 to 47, and its
    // neighbours 15 and 48 must still be 0. The index write covers bytes 0 to 11 in the same way.
    EXPECT_EQ(0, bytes[15]);
    EXPECT_EQ(7, bytes[16]);
    EXPECT_EQ(7, bytes[47]);
    EXPECT_EQ(0, bytes[48]);
    EXPECT_EQ(7, GfxDeviceRecording::BufferBytes(indices)[11]);
    EXPECT_EQ(0, GfxDeviceRecording::BufferBytes(indices)[12]);

    // A retired id, or one the device never handed out, puts nothing.
    device.PutGeometryJobFence(first);
    device.PutGeometryJobFence(0x12345);
    EXPECT_EQ(2u, Entries(device, "EndBufferWrite").size());

    // The frame's end puts every outstanding task and retires every id.
    const UniqueSmallID second = device.CreateGeometryJobFence();
    const UniqueSmallID third = device.CreateGeometryJobFence();
    // One task has vertices alone and the other indices alone. A null buffer begins no write, so
    // each task adds a single end below.
    const GeometryJobInstruction more[2] = {
        { second & kUniqueSmallIDIndexMask, &data[1], vertices, 0, 8, nullptr, 0, 0 },
        { third & kUniqueSmallIDIndexMask, &data[2], nullptr, 0, 0, indices, 16, 4 },
    };
    device.ScheduleGeometryJobsInternal(FillWithSevens, more, 2);
    device.EndGeometryJobFrame();
    // The first two ends are left from the first fence. The end of the frame adds 8 for the second
    // task and 4 for the third.
    EXPECT_EQ((std::vector<std::string>{ "EndBufferWrite(32)", "EndBufferWrite(12)", "EndBufferWrite(8)",
                                         "EndBufferWrite(4)" }),
              Entries(device, "EndBufferWrite"));
    // The last byte of each new area: 0 + 8 - 1 = 7 for the vertices and 16 + 4 - 1 = 19 for the
    // indices.
    EXPECT_EQ(7, GfxDeviceRecording::BufferBytes(vertices)[7]);
    EXPECT_EQ(7, GfxDeviceRecording::BufferBytes(indices)[19]);
    EXPECT_FALSE(device.GeometryJobFenceExists(second));
    EXPECT_FALSE(device.GeometryJobFenceExists(third));
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
}

std::atomic<int> s_JobsRun{ 0 };
std::atomic<int> s_JobsOffThread{ 0 };
// Not atomic, so it must not change while jobs that read it are running. The inline test sets it
// once, before its first job.
std::thread::id s_Caller;

// Fills each area with a byte of its size, so that two tasks' bytes differ.
void FillWithSize(GeometryJobData* data)
{
    ++s_JobsRun;
    if (std::this_thread::get_id() != s_Caller)
        ++s_JobsOffThread;
    // The value lies between 1 and 251, so a filled area cannot be mistaken for untouched zeros.
    // Sizes 24 and 40 give 25 and 41, while equal sizes give equal bytes.
    if (data->vertexData != nullptr)
        memset(data->vertexData, int(1 + data->vertexByteCount % 251), data->vertexByteCount);
    if (data->indexData != nullptr)
        memset(data->indexData, int(1 + data->indexByteCount % 251), data->indexByteCount);
}

// Jobs run where they are scheduled see what scheduled ones see: the same
// writes begun in the same order, the same pointers, the same ends when
// their fences are put, a task index used again ending its earlier writes
// first, and a refused write leaving the job a null pointer. They run before
// the call returns, on the caller's thread, with no job left in flight.
TEST_F(GeometryJobsTest, JobsRunHereBeginAndEndTheWritesScheduledJobsDo)
{
    struct Task
    {
        uint32_t vertexOffset, vertexSize, indexOffset, indexSize;
        // False passes a null buffer for that side, whatever offset and size say.
        bool vertices, indices;
        // Uses the previous task's index.
        bool sameIndex;
    };
    struct Case
    {
        const char* name;
        std::vector<Task> tasks;
    };
    // The buffers below hold 64 and 32 bytes. The refused write wants 64 bytes from offset 32 and
    // would end at 96, while its index write of 12 bytes fits and goes through. Tasks within a
    // case write separate ranges, so the bytes of an earlier task survive to be compared: with the
    // index used again, vertices go to 0-23 and then to 24-63.
    const Case cases[] = {
        { "one task, both buffers", { { 0, 64, 0, 32, true, true, false } } },
        { "vertices only, then indices only", { { 8, 16, 0, 0, true, false, false }, { 0, 0, 4, 8, false, true, false } } },
        { "a write past the buffer refused", { { 32, 64, 0, 12, true, true, false } } },
        { "an index used again", { { 0, 24, 0, 6, true, true, false }, { 24, 40, 6, 10, true, true, true } } },
        { "three tasks", { { 0, 8, 0, 2, true, true, false }, { 8, 8, 2, 2, true, true, false },
                           { 16, 48, 4, 28, true, true, false } } },
    };
    s_Caller = std::this_thread::get_id();
    for (const Case& c : cases)
    {
        // What one pass leaves behind, copied out because the pass's device and buffers are gone
        // before the two runs are compared.
        struct Run
        {
            std::vector<std::string> scheduled, put;
            std::vector<uint8_t> vertexBytes, indexBytes;
            std::vector<bool> inFlight, hasVertices, hasIndices;
            int offThread = 0, ranBeforeReturn = 0;
        } runs[2];
        // Pass 0 schedules the jobs and pass 1 runs them inline. Each has its own device and fresh
        // buffers, so neither sees the other's ids or bytes.
        for (int here = 0; here < 2; ++here)
        {
            GfxDeviceRecording recording{ kGfxRendererOpenGLES3x };
            GfxBufferDesc desc = {};
            desc.size = 64;
            desc.target = kGfxBufferTargetVertex;
            GfxBuffer* vertices = recording.CreateBuffer(desc, nullptr, 0);
            desc.size = 32;
            desc.target = kGfxBufferTargetIndex;
            GfxBuffer* indices = recording.CreateBuffer(desc, nullptr, 0);
            // Sized once here, because the instructions keep pointers to its elements and growing
            // it would move them.
            std::vector<GeometryJobData> data(c.tasks.size());
            std::vector<UniqueSmallID> ids;
            std::vector<GeometryJobInstruction> instructions;
            for (size_t t = 0; t < c.tasks.size(); ++t)
            {
                const Task& task = c.tasks[t];
                // The first task of a case must not set sameIndex, since ids.back() needs an id to
                // exist. A task that does set it adds no id, so ids can be shorter than the task
                // list.
                if (!task.sameIndex)
                    ids.push_back(recording.CreateGeometryJobFence());
                instructions.push_back({ ids.back() & kUniqueSmallIDIndexMask, &data[t],
                                         task.vertices ? vertices : nullptr, task.vertexOffset, task.vertexSize,
                                         task.indices ? indices : nullptr, task.indexOffset, task.indexSize });
            }
            Run& run = runs[here];
            recording.ClearRecord();
            s_JobsRun = 0;
            s_JobsOffThread = 0;
            if (here)
                recording.RunGeometryJobsInternal(FillWithSize, instructions.data(), unsigned(instructions.size()));
            else
                recording.ScheduleGeometryJobsInternal(FillWithSize, instructions.data(), unsigned(instructions.size()));
            // Read before any fence is put, so an inline pass must already have counted every
            // task. In the scheduled pass the number depends on timing and is not compared.
            run.ranBeforeReturn = s_JobsRun.load();
            // Holds the begins and, where an index is used again, also the ends of its earlier
            // writes.
            for (const core::string& e : recording.GetRecord())
                run.scheduled.push_back(e.c_str());
            // Asked before the puts below, since those wait for the jobs and would hide the
            // difference between the two passes.
            for (UniqueSmallID id : ids)
                run.inFlight.push_back(recording.GetGeometryJobTasks().HasJobInFlight(id & kUniqueSmallIDIndexMask));
            recording.ClearRecord();
            for (UniqueSmallID id : ids)
                recording.PutGeometryJobFence(id);
            for (const core::string& e : recording.GetRecord())
                run.put.push_back(e.c_str());
            run.offThread = s_JobsOffThread.load();
            for (const GeometryJobData& d : data)
            {
                // Just null or not is kept, because the two passes write to different buffers
                // whose addresses cannot be compared.
                run.hasVertices.push_back(d.vertexData != nullptr);
                run.hasIndices.push_back(d.indexData != nullptr);
            }
            // Copied after the puts, when the jobs are done, and before the buffers are deleted.
            // The lengths 64 and 32 must match the sizes given to the descriptions above.
            run.vertexBytes.assign(GfxDeviceRecording::BufferBytes(vertices), GfxDeviceRecording::BufferBytes(vertices) + 64);
            run.indexBytes.assign(GfxDeviceRecording::BufferBytes(indices), GfxDeviceRecording::BufferBytes(indices) + 32);
            recording.DeleteBuffer(vertices);
            recording.DeleteBuffer(indices);
        }
        const Run& scheduled = runs[0];
        const Run& here = runs[1];
        EXPECT_EQ(scheduled.scheduled, here.scheduled) << c.name;
        EXPECT_EQ(scheduled.put, here.put) << c.name;
        EXPECT_EQ(scheduled.vertexBytes, here.vertexBytes) << c.name;
        EXPECT_EQ(scheduled.indexBytes, here.indexBytes) << c.name;
        EXPECT_EQ(scheduled.hasVertices, here.hasVertices) << c.name;
        EXPECT_EQ(scheduled.hasIndices, here.hasIndices) << c.name;
        EXPECT_EQ(here.ranBeforeReturn, int(c.tasks.size())) << c.name;
        EXPECT_EQ(here.offThread, 0) << c.name;
        EXPECT_EQ(here.inFlight, std::vector<bool>(here.inFlight.size(), false)) << c.name;
        // The last task of each index still holds its job when scheduled.
        EXPECT_EQ(scheduled.inFlight, std::vector<bool>(scheduled.inFlight.size(), true)) << c.name;
        // Two empty records would also compare equal, so this shows that the comparisons above had
        // something to compare.
        EXPECT_FALSE(here.scheduled.empty()) << c.name;
    }
}

std::atomic<bool> s_StepsDone{ false };
// Counted in the job and checked in the test body, once putting the fence has made sure that the
// job has run.
std::atomic<int> s_StartedEarly{ 0 };

// Slow enough that a job not held back by its fence starts before it ends.
void SlowSteps(void*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    s_StepsDone = true;
}

void FillAfterSteps(GeometryJobData* data)
{
    if (!s_StepsDone)
        ++s_StartedEarly;
    // The usual size-based fill, so 40 bytes of vertices become 41 and 20 bytes of indices become
    // 21.
    FillWithSize(data);
}

// A job scheduled after a fence begins its writes at once, as any scheduled
// job does, but starts only once the fence is done.
TEST_F(GeometryJobsTest, JobsScheduledAfterAFenceBeginTheirWritesAtOnceAndStartOnceItIsDone)
{
    GfxBuffer* vertices = Buffer(kGfxBufferTargetVertex, 64);
    GfxBuffer* indices = Buffer(kGfxBufferTargetIndex, 32);
    s_StepsDone = false;
    s_StartedEarly = 0;
    JobFence steps;
    ScheduleJobInternal(steps, SlowSteps, nullptr);
    GeometryJobData data = {};
    const UniqueSmallID id = device.CreateGeometryJobFence();
    const GeometryJobInstruction instruction = { id & kUniqueSmallIDIndexMask, &data, vertices, 0, 40, indices, 4, 20 };
    device.ClearRecord();
    device.ScheduleGeometryJobsDependsInternal(FillAfterSteps, &instruction, 1, steps);
    // Beginning the writes does not wait for the steps: the begins are on record as soon as the
    // call returns.
    EXPECT_EQ((std::vector<std::string>{ "BeginBufferWrite(0,40)", "BeginBufferWrite(4,20)" }),
              Entries(device, "BeginBufferWrite"));
    EXPECT_TRUE(device.GetGeometryJobTasks().HasJobInFlight(id & kUniqueSmallIDIndexMask));
    // Waits for the fill job and, through its dependency, for SlowSteps. That is why the steps
    // must be done here although their own fence is completed further down.
    device.PutGeometryJobFence(id);
    EXPECT_TRUE(s_StepsDone.load());
    EXPECT_EQ(0, s_StartedEarly.load());
    EXPECT_EQ((std::vector<std::string>{ "EndBufferWrite(40)", "EndBufferWrite(20)" }), Entries(device, "EndBufferWrite"));
    // The last vertex byte is 39. The index area runs from 4 to 23, so byte 3 just before it stays
    // 0.
    EXPECT_EQ(41, GfxDeviceRecording::BufferBytes(vertices)[39]);
    EXPECT_EQ(21, GfxDeviceRecording::BufferBytes(indices)[23]);
    EXPECT_EQ(0, GfxDeviceRecording::BufferBytes(indices)[3]);
    // The fill job merely depended on this fence, which still belongs to the test and is completed
    // before it goes out of scope.
    CompleteFenceInternal(steps);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
}

std::atomic<int> s_Cleanups{ 0 };
std::atomic<int> s_FencesSeen{ 0 };

// Each job writes its own number over its whole area.
void WriteJobNumber(DynamicVBOGeometryJobData* data, unsigned index)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Each job is handed the whole array and picks its own entry by index, so it must not touch
    // the others, which may be in use at the same time.
    DynamicVBOGeometryJobData& job = data[index];
    if (job.vertexData != nullptr)
        memset(job.vertexData, int(index + 1), job.vertexCount * job.vertexStride);
    if (job.indexData != nullptr)
        memset(job.indexData, int(index + 1), job.indexCount * job.indexStride);
}

// Runs once for a batch, not once for each job: the tests expect 1 after three jobs as well as
// after two.
void CountCleanup(DynamicVBOGeometryJobData*)
{
    ++s_Cleanups;
}

void CountFence(const JobFence& fence)
{
    // An empty fence is not counted, so a count of 1 means a call with something to wait for.
    if (!fence.IsEmpty())
        ++s_FencesSeen;
}

TEST_F(GeometryJobsTest, DynamicBufferJobsShareOneChunkAtStrideAlignedOffsetsAndFinishBeforeItIsDrawn)
{
    SetRealGfxDevice(&device);
    s_Cleanups = 0;
    s_FencesSeen = 0;
    // Vertex strides 12 and 8 share a chunk of stride 24: job 1 at byte 0
    // (60 bytes), job 2 at 64 (24 bytes), 88 bytes in all -> 4 vertices.
    // Indices: 3 + 4 of stride 2 -> 7; job 2 writes none, job 3 nothing at all.
    DynamicVBOGeometryJobData jobs[3] = {
        { nullptr, nullptr, 5, 3, 12, 2, nullptr },
        { nullptr, nullptr, 3, 0, 8, 2, nullptr },
        { nullptr, nullptr, 0, 4, 12, 2, nullptr },
    };
    DynamicVBOChunkHandle handle;
    device.ScheduleDynamicVBOGeometryJobsInternal(WriteJobNumber, CountCleanup, CountFence, jobs, 3, kPrimitiveTriangles,
                                                  &handle);
    // Stops the test when there is no chunk, since the checks below add offsets to its pointers.
    ASSERT_NE(nullptr, handle.vbPtr);
    EXPECT_EQ(handle.vbPtr, jobs[0].vertexData);
    // Job 1 ends at byte 60, which is not a multiple of job 2's stride of 8, so job 2 moves up to
    // 64.
    EXPECT_EQ(static_cast<uint8_t*>(handle.vbPtr) + 64, jobs[1].vertexData);
    // A count of 0 gives a null pointer instead of an empty area. The same holds for job 2's
    // indices.
    EXPECT_EQ(nullptr, jobs[2].vertexData);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(handle.ibPtr), jobs[0].indexData);
    EXPECT_EQ(nullptr, jobs[1].indexData);
    // Three indices of 2 bytes come first, which puts job 3 at byte 6.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(handle.ibPtr) + 6, jobs[2].indexData);
    // The three jobs share one fence and count as one batch.
    EXPECT_EQ(1, s_FencesSeen.load());
    EXPECT_EQ(1u, device.GetGeometryJobTasks().GetBatchesScheduled());

    // Drawing the chunk first waits for the jobs and releases it with the full counts.
    const uint8_t* vertexBytes = static_cast<const uint8_t*>(handle.vbPtr);
    const uint8_t* indexBytes = reinterpret_cast<const uint8_t*>(handle.ibPtr);
    device.ClearRecord();
    device.GetDynamicVBO().DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    // Among the recorded values are the 7 indices, the 4 vertices and the stride of 24. The 4 is
    // 88 bytes divided by 24, rounded up.
    EXPECT_EQ((std::vector<std::string>{ "DrawBuffers(2,0,0,7,0,0,4,1,24,1)" }), Entries(device, "DrawBuffers"));
    EXPECT_EQ(1, s_Cleanups.load());
    EXPECT_EQ(1u, device.GetGeometryJobTasks().GetBatchesCompleted());
    // Checks both sides of each border: job 1's vertices end at 59, job 2's fill 64 to 87, job 1's
    // indices end at 5 and job 3's fill 6 to 13.
    EXPECT_EQ(1, vertexBytes[59]);
    EXPECT_EQ(2, vertexBytes[64]);
    EXPECT_EQ(2, vertexBytes[87]);
    EXPECT_EQ(1, indexBytes[5]);
    EXPECT_EQ(3, indexBytes[6]);
    EXPECT_EQ(3, indexBytes[13]);
}

TEST_F(GeometryJobsTest, JobsWithoutAChunkRunOnNullPointersAndLeaveNothingOutstanding)
{
    s_Cleanups = 0;
    // Emulated quads need 2-byte indices: the chunk is refused.
    DynamicVBOGeometryJobData jobs[2] = {
        { nullptr, nullptr, 4, 6, 12, 4, nullptr },
        { nullptr, nullptr, 4, 6, 12, 4, nullptr },
    };
    DynamicVBOChunkHandle handle;
    device.ScheduleDynamicVBOGeometryJobsInternal(WriteJobNumber, CountCleanup, nullptr, jobs, 2, kPrimitiveQuads,
                                                  &handle);
    for (const DynamicVBOGeometryJobData& job : jobs)
    {
        EXPECT_EQ(nullptr, job.vertexData);
        EXPECT_EQ(nullptr, job.indexData);
    }
    // Without a chunk there is nothing for a draw to wait for, so the jobs do not count as a
    // scheduled batch.
    EXPECT_EQ(0u, device.GetGeometryJobTasks().GetBatchesScheduled());
    device.EndGeometryJobFrame();
    // The clean-up runs with the jobs even though nothing waits for them.
    for (int i = 0; i < 200 && s_Cleanups.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(1, s_Cleanups.load());
}
} // namespace
