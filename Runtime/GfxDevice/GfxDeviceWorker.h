#pragma once
// The reading side of the threaded device. In the threaded mode it owns the
// render thread "VorlaGfxDeviceWorker", which takes the real device, reads
// the client's command ring and executes each command on the real device
// until the client sends Quit. In mode 1 it has no thread and only replays
// display lists on the calling thread. It also answers the client's
// synchronous requests through its semaphores, creates GPU programs that
// other threads ask for, and keeps the real device's last frame statistics.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <atomic>

class AtomicQueue;
class GfxThreadableDevice;
class GpuProgram;
class Thread;
class ThreadedDisplayList;
struct CreateGpuProgramOutput;
enum ShaderGpuProgramType : int;

// Programs asked for by threads other than the one that owns the device.
class GfxCreateGpuProgramQueue
{
public:
    struct Command
    {
        ShaderGpuProgramType type;
        dynamic_array<uint8_t> source;
        CreateGpuProgramOutput* output;
        GpuProgram** result;
        Semaphore done;
    };

    GfxCreateGpuProgramQueue();
    ~GfxCreateGpuProgramQueue();
    // Any thread. The caller waits on the request's semaphore, then frees it
    // with Destroy.
    Command* Enqueue(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source, CreateGpuProgramOutput* output,
                     GpuProgram** result);
    static void Destroy(Command* command);
    // The device's thread: serves every pending request.
    void DequeueAll(GfxThreadableDevice& device);

private:
    AtomicQueue* m_Queue;
};

class GfxDeviceWorker
{
public:
    explicit GfxDeviceWorker(ThreadedStreamBuffer* mainQueue);
    virtual ~GfxDeviceWorker();

    void SetRealDevice(GfxThreadableDevice* device) { m_Device = device; }
    GfxThreadableDevice* GetRealDevice() const { return m_Device; }
    // Main thread, threaded mode only, once the real device is set.
    void Startup();
    bool HasThread() const { return m_Thread != nullptr; }
    // The render thread's body.
    void Run();
    // Executes the queue's commands until one says stop.
    virtual void RunExt(ThreadedStreamBuffer& queue);
    // One command; true when it stops the loop reading the queue.
    bool RunCommand(ThreadedStreamBuffer& queue);
    virtual void RunCommandExt(int id, ThreadedStreamBuffer& queue);
    virtual int GetDeviceWorkerProcessor() const { return -1; }
    virtual int GetDeviceWorkerPriority() const { return 5; }

    // One data block: the caller's memory (by reference), its place in the
    // queue (inline) or the scratch array (streamed).
    const void* ReadBufferData(ThreadedStreamBuffer& queue, size_t size, bool byReference);
    void ReadBufferDataComplete(ThreadedStreamBuffer& queue);

    // Replays a display list on the calling thread.
    void CallImmediate(ThreadedDisplayList* list);
    void SetActiveCommandQueue(ThreadedStreamBuffer* queue) { m_ActiveQueue = queue; }
    ThreadedStreamBuffer* GetActiveCommandQueue() const { return m_ActiveQueue; }

    // Main thread: the real device's statistics as of the last SynchronizeStats.
    void GetLastFrameStats(GfxDeviceStats& out);

    Semaphore& GetPresentSemaphore() { return m_PresentSemaphore; }
    Semaphore& GetFenceSemaphore() { return m_FenceSemaphore; }
    Semaphore& GetCompletionSemaphore() { return m_CompletionSemaphore; }
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    GfxCreateGpuProgramQueue& GetProgramQueue() { return m_ProgramQueue; }
    int GetLastCommand() const { return m_LastCommand; }
    // Test hook: while the render thread is idle.
    void SetPassedFenceForTesting(uint32_t fence) { m_PassedFence.store(fence); }

    // Time the render thread spent waiting for commands, in clock ticks (ns).
    struct WaitProfiler
    {
        static int64_t startTime;
        static int64_t accumulatedTime;
        static void Callback(bool waiting);
    };

private:
    bool RunCommandInternal(int id, ThreadedStreamBuffer& queue);

    dynamic_array<uint8_t> m_Scratch;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_CompletionSemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_Stats;
    int m_LastCommand;
    GfxThreadableDevice* m_Device;
    Thread* m_Thread;
    ThreadedStreamBuffer* m_MainQueue;
    ThreadedStreamBuffer* m_ActiveQueue;
    std::atomic<uint32_t> m_PassedFence;
    GfxCreateGpuProgramQueue m_ProgramQueue;
};

GfxDeviceWorker* CreateGfxDeviceWorker(ThreadedStreamBuffer* mainQueue);
