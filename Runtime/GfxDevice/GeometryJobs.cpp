/*
 * Runs geometry callbacks as jobs that write straight into device buffer memory, and keeps the
 * fences that must complete before that memory is handed back. Per-task work goes from BeginTask,
 * which opens the buffer writes, through a job to PutGeometryJobFence, which waits and closes
 * them. Dynamic batches share a single chunk of the device's DynamicVBO, with at most one chunk
 * outstanding. EndGeometryJobFrame settles both kinds, and a task index or chunk still outstanding
 * is settled before its slot is reused.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"

#include <numeric>

namespace
{
const unsigned kKickBatchSize = 64;
// Reserved before tasks begin, so growing the array up to this many slots does not move the
// existing ones.
const size_t kReservedTasks = 128;

// Allocated for a single job, which deletes it after its callback returns.
struct GeometryJobContext
{
    GeometryJobFunc function;
    GeometryJobData* data;
};

void RunGeometryJob(void* userData)
{
    GeometryJobContext* context = static_cast<GeometryJobContext*>(userData);
    context->function(context->data);
    VORLA_DELETE(context, kMemTempJobAlloc);
}

// Shared by all indices of one batch, so no single job may delete it; the cleanup step does, after
// the caller's own cleanup has run.
struct DynamicVBOJobContext
{
    DynamicVBOGeometryJobFunc function;
    DynamicVBOGeometryJobCleanupFunc cleanup;
    DynamicVBOGeometryJobData* data;
};

void RunDynamicVBOJob(void* userData, unsigned index)
{
    DynamicVBOJobContext* context = static_cast<DynamicVBOJobContext*>(userData);
    context->function(context->data, index);
}

void CleanupDynamicVBOJobs(void* userData)
{
    DynamicVBOJobContext* context = static_cast<DynamicVBOJobContext*>(userData);
    if (context->cleanup != nullptr)
        context->cleanup(context->data);
    VORLA_DELETE(context, kMemTempJobAlloc);
}

// Divides instead of masking because strides need not be powers of two: 25 with stride 12 becomes
// 36. Stride 0, an entry without that stream, leaves the value unchanged.
uint32_t AlignUp(uint32_t value, uint32_t stride)
{
    return stride == 0 ? value : (value + stride - 1) / stride * stride;
}

// Zero means no stride yet, so entries lacking a stream do not affect the result.
uint32_t LeastCommonMultiple(uint32_t a, uint32_t b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return std::lcm(a, b);
}
} // namespace

GeometryJobTasks::GeometryJobTasks(MemLabelId label)
    : m_Tasks(label), m_BatchVertexCount(0), m_BatchIndexCount(0), m_BatchesScheduled(0), m_BatchesCompleted(0)
{
}

GeometryJobTasks::~GeometryJobTasks()
{
    CompleteWithoutDevice();
}

// Opens the writes for one instruction and fills its data with the pointers. The slot is the low
// 24 bits of taskIndex, and the array grows to reach it. The returned reference points into that
// array, so it must be used before another call can grow it.
GeometryJobTasks::GeometryJobTask& GeometryJobTasks::BeginTask(GfxDevice& device,
                                                                const GeometryJobInstruction& instruction)
{
    const uint32_t index = instruction.taskIndex & 0x00FFFFFFu;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Tasks.size() <= index)
            m_Tasks.resize_initialized(index + 1, GeometryJobTask());
    }
    // A task index scheduled again before its fence was put: finish the earlier writes first.
    if (m_Tasks[index].vertexBuffer != nullptr || m_Tasks[index].indexBuffer != nullptr ||
        !m_Tasks[index].fence.IsEmpty())
        PutGeometryJobFence(device, index);

    GeometryJobTask& task = m_Tasks[index];
    GeometryJobData* data = instruction.data;
    // A buffer's write begun; the task remembers it only when the device gave room.
    auto begin = [&device](GfxBuffer* buffer, uint32_t offset, uint32_t size, GfxBuffer*& taskBuffer, uint32_t& taskBytes) -> void* {
        if (buffer == nullptr)
            return nullptr;
        void* room = device.BeginBufferWrite(buffer, offset, size);
        if (room != nullptr)
        {
            taskBuffer = buffer;
            taskBytes = size;
        }
        return room;
    };
    data->vertexData = begin(instruction.vertexBuffer, instruction.vertexOffset, instruction.vertexSize, task.vertexBuffer, task.vertexBytes);
    // The byte counts are set even when there is no buffer or the device gave no room, so a
    // callback has to test the pointer and not the count.
    data->vertexByteCount = instruction.vertexSize;
    data->indexData = begin(instruction.indexBuffer, instruction.indexOffset, instruction.indexSize, task.indexBuffer, task.indexBytes);
    data->indexByteCount = instruction.indexSize;
    return task;
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc function,
                                            const GeometryJobInstruction* instructions, unsigned count, bool,
                                            const JobFence& dependsOn)
{
    JobBatchDispatcher dispatcher(kNormalJobPriority, int(kKickBatchSize));
    m_Tasks.reserve(kReservedTasks);
    for (unsigned i = 0; i < count; ++i)
    {
        GeometryJobTask& task = BeginTask(device, instructions[i]);
        GeometryJobContext* context = VORLA_NEW(GeometryJobContext, kMemTempJobAlloc)();
        context->function = function;
        // Only the pointer is kept, so the caller's data must stay alive until the job has
        // finished.
        context->data = instructions[i].data;
        dispatcher.ScheduleJobDependsInternal(task.fence, RunGeometryJob, context, dependsOn);
    }
}

void GeometryJobTasks::RunGeometryJobsHere(GfxDevice& device, GeometryJobFunc function,
                                           const GeometryJobInstruction* instructions, unsigned count)
{
    m_Tasks.reserve(kReservedTasks);
    for (unsigned i = 0; i < count; ++i)
    {
        BeginTask(device, instructions[i]);
        function(instructions[i].data);
    }
}

// Tasks run through RunGeometryJobsHere get no fence and so report false, even while their buffer
// writes are still open.
bool GeometryJobTasks::HasJobInFlight(uint32_t taskIndex) const
{
    Mutex::AutoLock lock(m_Mutex);
    return taskIndex < m_Tasks.size() && !m_Tasks[taskIndex].fence.IsEmpty();
}

void GeometryJobTasks::PutGeometryJobFence(GfxDevice& device, uint32_t taskIndex)
{
    GeometryJobTask task;
    {
        // The slot is copied and cleared under the lock, but the wait happens outside it, so other
        // users of the lock are not held up by a running job. A second put of the same index finds
        // an empty slot and does nothing.
        Mutex::AutoLock lock(m_Mutex);
        if (taskIndex >= m_Tasks.size())
            return;
        task = m_Tasks[taskIndex];
        m_Tasks[taskIndex] = GeometryJobTask();
    }
    // The job must finish before the writes are ended, as it may still be writing through those
    // pointers.
    if (!task.fence.IsEmpty())
        CompleteFenceInternal(task.fence);
    if (task.vertexBuffer != nullptr)
        device.EndBufferWrite(task.vertexBuffer, task.vertexBytes);
    if (task.indexBuffer != nullptr)
        device.EndBufferWrite(task.indexBuffer, task.indexBytes);
}

void GeometryJobTasks::EndGeometryJobFrame(GfxDevice& device)
{
    for (size_t i = 0; i < m_Tasks.size(); ++i)
        PutGeometryJobFence(device, uint32_t(i));
    PutDynamicVBOGeometryJobFence(device);
}

void GeometryJobTasks::ScheduleDynamicVBOGeometryJobs(GfxDevice& device, DynamicVBOGeometryJobFunc function,
                                                      DynamicVBOGeometryJobCleanupFunc cleanup,
                                                      DynamicVBOGeometryJobScheduledFunc onScheduled,
                                                      DynamicVBOGeometryJobData* data, unsigned count,
                                                      GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    PutDynamicVBOGeometryJobFence(device);

    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        // One chunk serves entries of different strides, so its stride is their common multiple.
        // Three vertices of 12 bytes and two of 16 give stride 48: the first entry ends at 36, the
        // second starts at 48 and ends at 80, which rounds up to 96, or 2 chunk vertices.
        vertexStride = LeastCommonMultiple(vertexStride, data[i].vertexStride);
        indexStride = LeastCommonMultiple(indexStride, data[i].indexStride);
    }
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        vertexBytes = AlignUp(vertexBytes, data[i].vertexStride) + data[i].vertexCount * data[i].vertexStride;
        indexBytes = AlignUp(indexBytes, data[i].indexStride) + data[i].indexCount * data[i].indexStride;
    }
    const uint32_t vertexCount = vertexStride == 0 ? 0 : AlignUp(vertexBytes, vertexStride) / vertexStride;
    const uint32_t indexCount = indexStride == 0 ? 0 : AlignUp(indexBytes, indexStride) / indexStride;

    bool granted = false;
    if (vertexBytes != 0 || indexBytes != 0)
        granted = device.GetDynamicVBO().GetChunk(vertexStride, vertexCount, indexStride == 0 ? 2 : indexStride,
                                                  indexCount, primitive, handle);
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJobData& entry = data[i];
        // Repeats the alignment of the sizing loop exactly; if the two differed, entries could run
        // past the space requested. Each offset is a multiple of its entry's own stride.
        vertexOffset = AlignUp(vertexOffset, entry.vertexStride);
        indexOffset = AlignUp(indexOffset, entry.indexStride);
        const bool hasVertices = granted && entry.vertexCount * entry.vertexStride != 0 && handle->vbPtr != nullptr;
        const bool hasIndices = granted && entry.indexCount * entry.indexStride != 0 && handle->ibPtr != nullptr;
        entry.vertexData = hasVertices ? static_cast<uint8_t*>(handle->vbPtr) + vertexOffset : nullptr;
        entry.indexData = hasIndices ? reinterpret_cast<uint8_t*>(handle->ibPtr) + indexOffset : nullptr;
        vertexOffset += entry.vertexCount * entry.vertexStride;
        indexOffset += entry.indexCount * entry.indexStride;
    }

    JobFence fence;
    // With no entries there is no job to run the cleanup, so it is called here directly and
    // onScheduled receives an empty fence.
    if (count == 0)
    {
        if (cleanup != nullptr)
            cleanup(data);
    }
    else
    {
        // Scheduled even when no chunk was granted: the callbacks then see null pointers, and the
        // cleanup still runs.
        DynamicVBOJobContext* context = VORLA_NEW(DynamicVBOJobContext, kMemTempJobAlloc)();
        context->function = function;
        context->cleanup = cleanup;
        context->data = data;
        ScheduleJobForEachInternal(fence, RunDynamicVBOJob, context, int(count), CleanupDynamicVBOJobs);
    }
    // Only a granted chunk needs a later release, so only then is the batch recorded. Otherwise
    // the fence is passed on through onScheduled alone.
    if (granted)
    {
        m_BatchHandle = *handle;
        m_BatchVertexCount = vertexCount;
        m_BatchIndexCount = indexCount;
        m_BatchFence = fence;
        ++m_BatchesScheduled;
    }
    if (onScheduled != nullptr)
        onScheduled(fence);
    ClearFenceWithoutSync(fence);
}

void GeometryJobTasks::PutDynamicVBOGeometryJobFence(GfxDevice& device)
{
    // The counters differ by one while a chunk is outstanding and are equal otherwise, which makes
    // repeated puts harmless.
    if (m_BatchesCompleted == m_BatchesScheduled)
        return;
    if (!m_BatchFence.IsEmpty())
        CompleteFenceInternal(m_BatchFence);
    DynamicVBO& vbo = device.GetDynamicVBO();
    // A chunk expires with its frame, so a stale handle is dropped without a release. A valid one
    // is released with the full counts requested, whatever the jobs wrote.
    if (vbo.IsHandleValid(m_BatchHandle))
        vbo.ReleaseChunk(m_BatchHandle, m_BatchVertexCount, m_BatchIndexCount);
    m_BatchHandle = DynamicVBOChunkHandle();
    m_BatchVertexCount = m_BatchIndexCount = 0;
    ++m_BatchesCompleted;
}

// Used by the destructor, which has no device: it waits for the jobs so that none outlives this
// object, but only forgets open buffer writes and the chunk. Ending them properly takes
// EndGeometryJobFrame beforehand.
void GeometryJobTasks::CompleteWithoutDevice()
{
    for (GeometryJobTask& task : m_Tasks)
    {
        if (!task.fence.IsEmpty())
            CompleteFenceInternal(task.fence);
        task = GeometryJobTask();
    }
    if (!m_BatchFence.IsEmpty())
        CompleteFenceInternal(m_BatchFence);
    m_BatchHandle = DynamicVBOChunkHandle();
    m_BatchesCompleted = m_BatchesScheduled;
}
