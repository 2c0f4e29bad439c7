#pragma once
// Jobs that write vertices and indices straight into device buffers or into
// a dynamic-vertex-buffer chunk. The device maps the buffers before the jobs
// run and waits for their fences before it unmaps, releases or draws, so a
// job only ever writes through the pointers it is given. Scheduling and
// putting fences happen on the thread that drives the device.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

class GfxDevice;

// What a geometry job receives; the caller's own data may follow.
struct GeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexByteCount;
    uint32_t indexByteCount;
};

struct GeometryJobInstruction
{
    // The low 24 bits of the job's fence id.
    uint32_t taskIndex;
    GeometryJobData* data;
    GfxBuffer* vertexBuffer;
    uint32_t vertexOffset;
    uint32_t vertexSize;
    GfxBuffer* indexBuffer;
    uint32_t indexOffset;
    uint32_t indexSize;
};

typedef void (*GeometryJobFunc)(GeometryJobData* data);

// One job of a dynamic-buffer batch: the scheduler fills the two pointers
// (null when the job writes none, or when no chunk was granted).
struct DynamicVBOGeometryJobData
{
    void* vertexData;
    void* indexData;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    uint32_t indexStride;
    // The caller's record for this job.
    void* jobRecord;
};

// Runs for entries 0 .. count - 1 of the data; the clean-up runs once after all.
typedef void (*DynamicVBOGeometryJobFunc)(DynamicVBOGeometryJobData* data, unsigned index);
typedef void (*DynamicVBOGeometryJobCleanupFunc)(DynamicVBOGeometryJobData* data);
typedef void (*DynamicVBOGeometryJobScheduledFunc)(const JobFence& fence);

class GeometryJobTasks
{
public:
    struct GeometryJobTask
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        uint32_t vertexBytes;
        uint32_t indexBytes;
        JobFence fence;
    };

    explicit GeometryJobTasks(MemLabelId label);
    ~GeometryJobTasks();

    // With useRealBuffers the instructions carry client buffers whose real
    // buffers are mapped; this device has none, so the buffers are used as given.
    // The jobs start once dependsOn is done (at once when it is empty).
    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc function, const GeometryJobInstruction* instructions,
                              unsigned count, bool useRealBuffers, const JobFence& dependsOn);
    // The same buffer writes begun, but each job runs on the calling thread
    // before this returns: its fence stays empty, so putting it only ends the writes.
    void RunGeometryJobsHere(GfxDevice& device, GeometryJobFunc function, const GeometryJobInstruction* instructions,
                             unsigned count);
    // Waits for the task's job, then ends the writes of its buffers.
    void PutGeometryJobFence(GfxDevice& device, uint32_t taskIndex);
    void EndGeometryJobFrame(GfxDevice& device);

    void ScheduleDynamicVBOGeometryJobs(GfxDevice& device, DynamicVBOGeometryJobFunc function,
                                        DynamicVBOGeometryJobCleanupFunc cleanup,
                                        DynamicVBOGeometryJobScheduledFunc onScheduled, DynamicVBOGeometryJobData* data,
                                        unsigned count, GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle);
    // Waits for the outstanding batch and releases its chunk with the full counts.
    void PutDynamicVBOGeometryJobFence(GfxDevice& device);
    // When the device is already gone: waits for every job and forgets the
    // buffers and the chunk without touching the device.
    void CompleteWithoutDevice();

    uint32_t GetBatchesScheduled() const { return m_BatchesScheduled; }
    uint32_t GetBatchesCompleted() const { return m_BatchesCompleted; }
    size_t GetTaskCount() const { return m_Tasks.size(); }
    // Whether the task has a job whose fence is not put yet.
    bool HasJobInFlight(uint32_t taskIndex) const;

private:
    // Ends an earlier task of the index, begins the instruction's writes and
    // hands their pointers to its data.
    GeometryJobTask& BeginTask(GfxDevice& device, const GeometryJobInstruction& instruction);

    dynamic_array<GeometryJobTask> m_Tasks;
    mutable Mutex m_Mutex;
    DynamicVBOChunkHandle m_BatchHandle;
    uint32_t m_BatchVertexCount;
    uint32_t m_BatchIndexCount;
    JobFence m_BatchFence;
    uint32_t m_BatchesScheduled;
    uint32_t m_BatchesCompleted;
};
