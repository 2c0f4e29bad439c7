/*
 * Runs the graphics device from a stream of commands, normally on a thread of its own. Control
 * passes from Startup to Run, RunExt and RunCommand and ends in one large switch, which reads a
 * command's arguments and calls the device; a command that returns true stops the loop reading
 * that stream. Objects made by the sending side travel as pointers to wrappers, and the worker
 * fills in or looks up the real object behind them, so a create command has to come before its
 * uses. Senders that need a result wait on a semaphore, GPU programs arrive through a separate
 * atomic queue, and statistics leave through a copy guarded by a mutex.
 */
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ThreadedDeviceObjects.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/PreloadManager/AsyncUploadHooks.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// RunExt calls ReadReleaseData once per this many commands instead of after each one. Commands
// that carry bulk data, or that may take long, call it themselves as well.
const int kCommandsPerRelease = 64;

// Nanoseconds on the steady clock. Only differences between two readings mean anything, and a
// change of the wall clock cannot make one negative.
int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes the next T from the stream and returns a reference into the queue's own memory, not a
// copy. Commands that go on to read or release more data therefore copy their header into a local
// first. T must match the type the sender wrote, since nothing in the stream marks types.
template<class T>
const T& Read(ThreadedStreamBuffer& queue)
{
    return *queue.GetReadPointer<T>();
}

// A bool takes a whole 32-bit word in the stream and just the low byte counts: 0x00000001 reads as
// true and 0x00000100 as false.
bool ReadBool(ThreadedStreamBuffer& queue)
{
    return (Read<uint32_t>(queue) & 0xFF) != 0;
}

// Pointers travel by value, so the object has to outlive the command that names it. The type is
// taken on trust from the command id, and the value may be null where the sender allows it.
template<class T>
T* ReadPointer(ThreadedStreamBuffer& queue)
{
    return static_cast<T*>(Read<void*>(queue));
}

// Returns the name in place in the stream. Nothing here appends a terminator and the device
// receives the pointer without a length, so the bytes sent have to include the final zero.
const char* ReadName(ThreadedStreamBuffer& queue, uint32_t length)
{
    return static_cast<const char*>(queue.GetReadDataPointer(length, 4));
}

// A count, then per binding the buffer (or texture) id, its bind value and counter.
void ReadComputeBufferBindings(ThreadedStreamBuffer& queue, dynamic_array<ComputeBufferID>& ids,
                               dynamic_array<int>& binds, dynamic_array<ComputeBufferCounter>& counters)
{
    // The three arrays are appended to in step, so index i describes the same binding in each of
    // them. The caller hands them in empty and uses their size as the binding count; a count of 0
    // leaves them empty.
    const uint32_t count = Read<uint32_t>(queue);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GfxCmdComputeBufferBinding entry = Read<GfxCmdComputeBufferBinding>(queue);
        ids.push_back(ComputeBufferID(entry.id));
        binds.push_back(entry.bind);
        counters.push_back(ComputeBufferCounter(entry.counterBindIndex, entry.counterOffset));
    }
}

// Plain-function entry point for the thread. The argument is the worker that Startup passed to
// Thread::Run, and the return value carries nothing.
void* RunGfxDeviceWorker(void* worker)
{
    static_cast<GfxDeviceWorker*>(worker)->Run();
    return nullptr;
}

// Gives the real surface of a binding or, where there is none, the back buffer passed in. This is
// how a render-target setup can name the back buffer by leaving a surface null.
RenderSurfaceBase* RealOrBackBuffer(RenderSurfaceBase* client, RenderSurfaceBase* backBuffer)
{
    RenderSurfaceBase* real = RealSurfaceOf(client);
    return real != nullptr ? real : backBuffer;
}

// Creates the platform side of a surface whose real record was allocated by an earlier command.
// Colour and depth share the steps; the format word is read as a colour or a depth format
// according to the last argument.
void CreateSurfacePlatform(GfxThreadableDevice& device, ClientRenderSurface* surface, uint32_t format, bool color)
{
    RenderSurfaceBase* real = surface->realSurface;
    // Without a real record there is nothing to describe or create, and the client record is left
    // as it was.
    if (real == nullptr)
        return;
    // Copies just the common head, so the fields a back end keeps behind it in its own record are
    // untouched. It has to come before the create call, which takes size, samples and flags from
    // the real record.
    memcpy(real, static_cast<RenderSurfaceBase*>(surface), sizeof(RenderSurfaceBase));
    const bool created = color ? device.CreateColorRenderSurfacePlatform(real, static_cast<RenderTextureFormat>(format))
                               : device.CreateDepthRenderSurfacePlatform(real, static_cast<DepthBufferFormat>(format));
    // A failed creation is marked on both records, so the client side sees it as well as the
    // device. IsScalableSurface, for example, then answers false for either of them.
    if (!created)
    {
        real->flags |= kSurfaceCreateNeverUsed;
        surface->flags |= kSurfaceCreateNeverUsed;
    }
}
} // namespace

// The value -2 means that no wait is in progress. Both fields are static, so they are shared by
// all workers in the process.
int64_t GfxDeviceWorker::WaitProfiler::startTime = -2;
int64_t GfxDeviceWorker::WaitProfiler::accumulatedTime = 0;

// Called with true when the consumer starts to wait for commands and with false when it goes on. A
// wait from tick 1000 to tick 4000 adds 3000 to accumulatedTime. The calls must come in pairs: a
// false without a true before it would take the -2 marker for a start time.
void GfxDeviceWorker::WaitProfiler::Callback(bool waiting)
{
    if (waiting)
    {
        startTime = NowTicks();
        return;
    }
    accumulatedTime += NowTicks() - startTime;
    startTime = -2;
}

// The queue and its nodes come from kMemThread while the commands come from kMemTempJobAlloc. Each
// must be given back under the label it was made with.
GfxCreateGpuProgramQueue::GfxCreateGpuProgramQueue() : m_Queue(CreateAtomicQueue(kMemThread))
{
}

GfxCreateGpuProgramQueue::~GfxCreateGpuProgramQueue()
{
    DestroyAtomicQueue(m_Queue, kMemThread);
}

// Hands a program to the device thread. The source bytes are copied into the command, but output
// and result stay the caller's memory and must remain valid until the command's done signal.
// Queueing alone runs nothing: DequeueAll is what takes the commands out, and the worker calls it
// on kGfxCmd_CreateGpuProgram.
GfxCreateGpuProgramQueue::Command* GfxCreateGpuProgramQueue::Enqueue(ShaderGpuProgramType type,
                                                                     const dynamic_array<uint8_t>& source,
                                                                     CreateGpuProgramOutput* output, GpuProgram** result)
{
    Command* command = VORLA_NEW(Command, kMemTempJobAlloc)();
    command->type = type;
    command->source.assign(source.begin(), source.end());
    command->output = output;
    command->result = result;
    AtomicNode* node = VORLA_NEW(AtomicNode, kMemThread)();
    node->data[0] = command;
    // From here on another thread may take and finish the command, so its fields must be complete
    // by now. Returning the pointer afterwards still works, because DequeueAll does not delete the
    // command.
    m_Queue->Enqueue(node);
    return command;
}

// Frees a command returned by Enqueue. Call it after the done signal, since until then DequeueAll
// may still read the source or write through the pointers.
void GfxCreateGpuProgramQueue::Destroy(Command* command)
{
    VORLA_DELETE(command, kMemTempJobAlloc);
}

// Empties the queue instead of taking one entry. With two programs queued before the first create
// command is reached, that command builds both and the second finds nothing to do, which is
// harmless.
void GfxCreateGpuProgramQueue::DequeueAll(GfxThreadableDevice& device)
{
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        Command* command = static_cast<Command*>(node->data[0]);
        // The node was just the carrier and is no longer needed once the command pointer has been
        // taken from it. The command itself lives on for the thread that waits on it.
        VORLA_DELETE(node, kMemThread);
        *command->result = device.CreateGpuProgram(command->type, command->source, *command->output);
        // Comes last on purpose: the waiting thread may read the result and destroy the command as
        // soon as this is signalled, so the command must not be touched afterwards.
        command->done.Signal();
    }
}

GfxDeviceWorker* CreateGfxDeviceWorker(ThreadedStreamBuffer* mainQueue)
{
    return VORLA_NEW(GfxDeviceWorker, kMemGfxThread)(mainQueue);
}

// Leaves the worker without a device or a thread. m_Device has to be set before Startup, which
// uses it at once. The main queue is stored as a pointer and is not deleted here.
GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* mainQueue)
    : m_Scratch(kMemTempAlloc), m_LastCommand(0), m_Device(nullptr), m_Thread(nullptr), m_MainQueue(mainQueue),
      m_ActiveQueue(nullptr), m_PassedFence(0)
{
    m_Stats.ResetFrame();
}

// Joins the thread first and destroys the device second, so no command can still be using the
// device. Run ends when a command stops its loop, so a command such as kGfxCmd_Quit must be in the
// main queue before this runs.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(true);
        VORLA_DELETE(m_Thread, kMemGfxThread);
    }
    // The worker thread is gone, so the thread running the destructor takes over as the device
    // thread before the device is destroyed on it.
    SetRealGfxDeviceThreadID(pthread_self());
    if (m_Device != nullptr)
    {
        // If the global device is this one, it goes through DestroyRealGfxDevice and the global
        // pointer is cleared, so that nothing finds a dangling device. A device that is not the
        // global one is deleted directly.
        if (GetUncheckedRealGfxDevice() == m_Device)
        {
            DestroyRealGfxDevice();
            SetRealGfxDevice(nullptr);
        }
        else
        {
            VORLA_DELETE(m_Device, kMemGfxDevice);
        }
    }
}

// Starts the thread with its settings in place before Run. The caller gives up the device here and
// must not use it directly from now on unless ownership is handed back through the ownership
// commands.
void GfxDeviceWorker::Startup()
{
    m_Thread = VORLA_NEW(Thread, kMemGfxThread)();
    m_Thread->SetName("VorlaGfxDeviceWorker");
    m_Thread->SetTempAllocatorSize(262144);
    // Ownership must be released on the thread that holds it, and before the worker starts,
    // because Run begins by acquiring it. The other way round, the two threads could hold the
    // device at once.
    m_Device->ReleaseThreadOwnership();
    m_Thread->SetPriority(static_cast<ThreadPriority>(GetDeviceWorkerPriority()));
    m_Thread->Run(&RunGfxDeviceWorker, this, 0, GetDeviceWorkerProcessor());
}

// Body of the worker thread. Ownership and the device thread id come first, since OnDeviceCreated
// and the commands after it work on the device from this thread.
void GfxDeviceWorker::Run()
{
    m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadID(pthread_self());
    m_Device->OnDeviceCreated(true);
    // Installed just before the loop, so waits on the main queue are timed. The frame statistics
    // later subtract that time from the render time.
    m_MainQueue->SetConsumerWaitCallback(&WaitProfiler::Callback);
    RunExt(*m_MainQueue);
    // The device is destroyed on the thread that joins this one; a GL
    // context still current here could not be made current there.
    m_Device->ReleaseThreadOwnership();
}

// Runs commands from a queue until one of them asks to stop. The previously active queue is saved
// and put back, so a call made while another queue is being read leaves that one active again.
void GfxDeviceWorker::RunExt(ThreadedStreamBuffer& queue)
{
    ThreadedStreamBuffer* previous = m_ActiveQueue;
    SetActiveCommandQueue(&queue);
    int count = 0;
    // On Metal each command gets its own autorelease pool, so the objects
    // one command autoreleases never pile up over a frame.
    const GfxDeviceBackendHooks& backends = GetGfxDeviceBackendHooks();
    // Worked out once before the loop, since neither the renderer nor the hook is looked at again.
    // Without the hook, Metal commands run directly like those of other renderers.
    const bool pooled = m_Device != nullptr && m_Device->GetRenderer() == kGfxRendererMetal &&
                        backends.runWorkerCommandInPool != nullptr;
    for (;;)
    {
        // The hook is given the member function to call, and its return value is used as the stop
        // flag. It therefore has to pass on what RunCommand returned, or the loop would not end.
        const bool stop = pooled ? backends.runWorkerCommandInPool(this, &GfxDeviceWorker::RunCommand, queue)
                                 : RunCommand(queue);
        // The count is checked before the stop flag, so a stopping command that happens to be the
        // 64th still releases. After 130 commands two releases have been made here and the count
        // stands at 2.
        if (++count == kCommandsPerRelease)
        {
            queue.ReadReleaseData();
            count = 0;
        }
        if (stop)
            break;
    }
    SetActiveCommandQueue(previous);
}

// Plays a display list from its recorded bytes. A temporary stream is laid over the list's own
// memory, so the list must stay alive and unchanged until the call returns. The recording has to
// end with a command that returns true, such as kGfxCmd_EndOfList, because the loop has no other
// end.
void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* list)
{
    const dynamic_array<uint8_t>& bytes = list->GetData().bytes;
    ThreadedStreamBuffer stream(bytes.data(), bytes.size());
    ThreadedStreamBuffer* previous = m_ActiveQueue;
    SetActiveCommandQueue(&stream);
    while (!RunCommand(stream))
    {
    }
    SetActiveCommandQueue(previous);
}

// Copies the statistics last published by kGfxCmd_SynchronizeStats, under the same mutex, so a
// caller on another thread gets a whole record and not one half overwritten. Until the first such
// command it returns zero counters.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(m_StatsMutex);
    out.CopyAllDrawStats(m_Stats);
}

// Finds a command's bulk data in one of three ways and returns a pointer to it. The result may lie
// in the sender's memory, in the scratch buffer or in the stream, so it holds only until
// ReadBufferDataComplete. Size and byReference must agree with what the sender did, or the next
// command would be read from the wrong place.
const void* GfxDeviceWorker::ReadBufferData(ThreadedStreamBuffer& queue, size_t size, bool byReference)
{
    // The stream holds just the pointer, so the size plays no part here. The sender has to keep
    // the memory alive until the command has run.
    if (byReference)
        return Read<const void*>(queue);
    // Data over the queue's limit cannot lie in it in one piece. It arrives in chunks and is put
    // together in m_Scratch; a size exactly at the limit still takes the path below.
    if (size > queue.GetMaxNonStreamingSize())
    {
        m_Scratch.resize_uninitialized(size);
        queue.ReadStreamingData(m_Scratch.data(), uint32_t(size), 4, kGfxStreamChunkSize);
        return m_Scratch.data();
    }
    // Releases what was read before asking for the block. References into the stream obtained
    // earlier must not be used after this, which is why callers copy their header first.
    queue.ReadReleaseData();
    return queue.GetReadDataPointer(uint32_t(size), 4);
}

// Ends the use of a pointer from ReadBufferData. It must come after the device call that consumed
// the data. Calling it when no data was read, as commands with an empty payload do, is fine: it
// releases what was read so far and empties a scratch buffer that is already empty.
void GfxDeviceWorker::ReadBufferDataComplete(ThreadedStreamBuffer& queue)
{
    queue.ReadReleaseData();
    m_Scratch.clear();
}

// Reports an id that the switch does not know. It takes nothing from the stream, so the arguments
// of such a command would be read as the next id. A new command that carries arguments therefore
// needs a case that reads exactly what its sender writes.
void GfxDeviceWorker::RunCommandExt(int id, ThreadedStreamBuffer&)
{
    char message[96];
    snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", id, m_LastCommand);
    ErrorString(message);
}

// Runs one command: the id, then the arguments that belong to it. The return value is true when
// the loop reading this stream should stop.
bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& queue)
{
    const int id = Read<int32_t>(queue);
    const bool stop = RunCommandInternal(id, queue);
    // Stored after the command has run, so RunCommandExt still sees the one before it. After a
    // display list the value is that of the call command, not of the last command inside the list.
    m_LastCommand = id;
    return stop;
}

// Reads the arguments of one command and forwards them to the device. The reads must follow the
// order in which the sender wrote them. C++ does not fix the order in which function arguments are
// evaluated, so a device call has at most one read in its argument list and earlier values go into
// locals. Keep to this when adding a case.
bool GfxDeviceWorker::RunCommandInternal(int id, ThreadedStreamBuffer& queue)
{
    GfxThreadableDevice& device = *m_Device;
    switch (id)
    {
        case kGfxCmd_InvalidateState:
            device.InvalidateState();
            break;
        case kGfxCmd_SetMaxBufferedFrames:
            device.SetMaxBufferedFrames(Read<int32_t>(queue));
            break;
        case kGfxCmd_Clear:
        {
            const GfxCmdClear& clear = Read<GfxCmdClear>(queue);
            const ColorRGBAf color(clear.color[0], clear.color[1], clear.color[2], clear.color[3]);
            device.Clear(static_cast<GfxClearFlags>(clear.flags), color, clear.depth, clear.stencil);
            break;
        }
        case kGfxCmd_SetUserBackfaceMode:
            device.SetUserBackfaceMode(ReadBool(queue));
            break;
        case kGfxCmd_SetForceCullMode:
            device.SetForceCullMode(static_cast<CullMode>(Read<int32_t>(queue)));
            break;
        case kGfxCmd_SetInvertProjectionMatrix:
            device.SetInvertProjectionMatrix(ReadBool(queue));
            break;
        case kGfxCmd_RenderTargetBarrier:
            device.RenderTargetBarrier();
            break;
        // The four state-creating commands fill in the realState of a mirror made by the sender.
        // No signal is needed, because the set commands that use the mirror come later in the
        // stream and run on this same thread.
        case kGfxCmd_CreateBlendState:
        {
            ClientDeviceBlendState* mirror = ReadPointer<ClientDeviceBlendState>(queue);
            mirror->realState = device.CreateBlendState(mirror->sourceState);
            break;
        }
        case kGfxCmd_CreateDepthState:
        {
            ClientDeviceDepthState* mirror = ReadPointer<ClientDeviceDepthState>(queue);
            mirror->realState = device.CreateDepthState(mirror->sourceState);
            break;
        }
        case kGfxCmd_CreateStencilState:
        {
            ClientDeviceStencilState* mirror = ReadPointer<ClientDeviceStencilState>(queue);
            mirror->realState = device.CreateStencilState(mirror->sourceState);
            break;
        }
        case kGfxCmd_CreateRasterState:
        {
            ClientDeviceRasterState* mirror = ReadPointer<ClientDeviceRasterState>(queue);
            mirror->realState = device.CreateRasterState(mirror->sourceState);
            break;
        }
        // realState is looked up when the command runs, not when it was recorded. The sender can
        // thus record a set command before the worker has created the state, as long as the create
        // command was recorded first.
        case kGfxCmd_SetBlendState:
            device.SetBlendState(ReadPointer<ClientDeviceBlendState>(queue)->realState);
            break;
        case kGfxCmd_SetDepthState:
            device.SetDepthState(ReadPointer<ClientDeviceDepthState>(queue)->realState);
            break;
        // The mirror pointer comes first in the stream and the stencil reference second, so the
        // pointer is read into a local ahead of the call.
        case kGfxCmd_SetStencilState:
        {
            const ClientDeviceStencilState* mirror = ReadPointer<ClientDeviceStencilState>(queue);
            device.SetStencilState(mirror->realState, Read<int32_t>(queue));
            break;
        }
        case kGfxCmd_SetRasterState:
            device.SetRasterState(ReadPointer<ClientDeviceRasterState>(queue)->realState);
            break;
        case kGfxCmd_SetSRGBWrite:
            device.SetSRGBWrite(ReadBool(queue));
            break;
        case kGfxCmd_SetWorldMatrix:
            device.SetWorldMatrix(Read<Matrix4x4f>(queue));
            break;
        case kGfxCmd_SetViewMatrix:
            device.SetViewMatrix(Read<Matrix4x4f>(queue));
            break;
        case kGfxCmd_SetProjectionMatrix:
            device.SetProjectionMatrix(Read<Matrix4x4f>(queue));
            break;
        case kGfxCmd_UpdateViewProjectionMatrix:
            device.UpdateViewProjectionMatrix();
            break;
        // Eye and parameter precede the matrix. They are read into locals so that the matrix, read
        // inside the call, is the third value taken.
        case kGfxCmd_SetStereoMatrix:
        {
            const int eye = Read<int32_t>(queue);
            const int param = Read<int32_t>(queue);
            device.SetStereoMatrix(static_cast<MonoOrStereoscopicEye>(eye), param, Read<Matrix4x4f>(queue));
            break;
        }
        case kGfxCmd_UpdateStereoViewProjectionMatrix:
            device.UpdateStereoViewProjectionMatrix(static_cast<MonoOrStereoscopicEye>(Read<int32_t>(queue)));
            break;
        case kGfxCmd_SetSinglePassStereoEyeMask:
            device.SetSinglePassStereoEyeMask(Read<uint32_t>(queue));
            break;
        case kGfxCmd_SaveStereoConstants:
            device.SaveStereoConstants();
            break;
        case kGfxCmd_RestoreStereoConstants:
            device.RestoreStereoConstants();
            break;
        case kGfxCmd_SetBackfaceMode:
            device.SetBackfaceMode(ReadBool(queue));
            break;
        case kGfxCmd_SetViewport:
            device.SetViewport(Read<RectT<int>>(queue));
            break;
        case kGfxCmd_SetStereoViewport:
        {
            const int eye = Read<int32_t>(queue);
            device.SetStereoViewport(static_cast<StereoscopicEye>(eye), Read<RectT<int>>(queue));
            break;
        }
        // The two rectangles are read as one block of 2 * 16 = 32 bytes and passed on in place.
        // The device gets no count, so the block has to hold exactly two.
        case kGfxCmd_SetStereoScissorRects:
        {
            const RectT<int>* rects = static_cast<const RectT<int>*>(queue.GetReadDataPointer(2 * sizeof(RectT<int>), 4));
            device.SetStereoScissorRects(rects);
            break;
        }
        case kGfxCmd_SetScissorRect:
            device.SetScissorRect(Read<RectT<int>>(queue));
            break;
        case kGfxCmd_DisableScissor:
            device.DisableScissor();
            break;
        // The records lie in the stream as an array and are passed on without a copy: 3 textures
        // take 3 * 16 = 48 bytes. The 16-byte size asserted for GfxTextureParam is what makes this
        // layout hold.
        case kGfxCmd_SetTextures:
        {
            const ShaderType type = static_cast<ShaderType>(Read<uint32_t>(queue));
            const int count = Read<int32_t>(queue);
            const GfxTextureParam* textures =
                static_cast<const GfxTextureParam*>(queue.GetReadDataPointer(count * sizeof(GfxTextureParam), 4));
            device.SetTextures(type, count, textures);
            break;
        }
        // Same shape as the texture command with 8-byte records, so 3 samplers take 24 bytes.
        case kGfxCmd_SetSamplers:
        {
            const ShaderType type = static_cast<ShaderType>(Read<uint32_t>(queue));
            const int count = Read<int32_t>(queue);
            const GfxSamplerParam* samplers =
                static_cast<const GfxSamplerParam*>(queue.GetReadDataPointer(count * sizeof(GfxSamplerParam), 4));
            device.SetSamplers(type, count, samplers);
            break;
        }
        case kGfxCmd_SetTextureSamplingParams:
        {
            const TextureID id(Read<uint32_t>(queue));
            device.SetTextureSamplingParams(id, Read<GfxTextureSamplingParams>(queue));
            break;
        }
        // The property sheet arrives in serialized form. The hook turns the bytes into a sheet and
        // calls the lambda with it; the lambda captures nothing, so the device is handed along as
        // an argument.
        case kGfxCmd_SetShaderPropertiesCopied:
        {
            const uint64_t size = Read<uint64_t>(queue);
            // The bytes are taken from the stream before the hook is checked. Without a hook the
            // command then does nothing, but the next command is still read from the right place.
            uint8_t* bytes = static_cast<uint8_t*>(const_cast<void*>(queue.GetReadDataPointer(uint32_t(size), 4)));
            const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
            if (hooks.useSerializedSheet != nullptr)
                hooks.useSerializedSheet(bytes, size_t(size), [](GfxDevice& d, const ShaderPropertySheet& sheet) {
                    d.SetShaderPropertiesCopied(sheet);
                }, device);
            break;
        }
        // Here the sheet itself is shared by pointer instead of being sent as bytes.
        case kGfxCmd_SetShaderPropertiesShared:
        {
            const ShaderPropertySheet* sheet = ReadPointer<const ShaderPropertySheet>(queue);
            device.SetShaderPropertiesShared(*sheet);
            const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
            // The release must follow the device call, since it may end the life of the sheet. The
            // sender's hold on the sheet is what keeps it alive until this point.
            if (hooks.releaseSheet != nullptr)
                hooks.releaseSheet(sheet);
            break;
        }
        // Sets the programs of all stages at once. The fixed part has one program and one
        // parameter pointer per stage, and the value blocks of the stages in use follow it.
        case kGfxCmd_SetShadersMainThread:
        {
            struct Stages
            {
                GpuProgram* programs[kShaderTypeCount];
                const GpuProgramParameters* parameters[kShaderTypeCount];
            };
            // Six stages with two 8-byte pointers each give 6 * 2 * 8 = 96 bytes. A new shader
            // type changes this size, and the sender's layout has to change with it.
            static_assert(sizeof(Stages) == 96, "stream layout");
            // Copied out of the stream because the loop below reads further data while it still
            // needs the program pointers.
            const Stages stages = Read<Stages>(queue);
            const uint8_t* values[kShaderTypeCount] = {};
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                // A stage without a program has neither a size nor values in the stream, so
                // nothing may be read for it. With just a vertex and a fragment program, two size
                // and value pairs follow, for stages 1 and 2, and the other entries of values stay
                // null.
                if (stages.programs[stage] == nullptr)
                    continue;
                const uint32_t size = Read<uint32_t>(queue);
                values[stage] = static_cast<const uint8_t*>(queue.GetReadDataPointer(size, 4));
            }
            device.SetShadersThreadable(stages.programs, stages.parameters, values);
            // Done after the programs are set, not before, so the changed bits are still standing
            // while SetShadersThreadable runs.
            device.ClearMatrixChangedBits();
            break;
        }
        // The key names the buffer and its size in one 64-bit value. An empty update has no data
        // in the stream and passes null, so ReadBufferData must be skipped for it.
        case kGfxCmd_UpdateConstantBuffer:
        {
            const GfxCmdUpdateConstantBuffer header = Read<GfxCmdUpdateConstantBuffer>(queue);
            const void* data = header.size != 0 ? ReadBufferData(queue, size_t(header.size), false) : nullptr;
            device.UpdateConstantBuffer(header.key, data, header.size);
            ReadBufferDataComplete(queue);
            break;
        }
        // Two arrays of count keys follow each other, then one 32-bit value. With 3 keys that is
        // 24 + 24 + 4 bytes. The arrays are aligned to 8 because CbKey is a 64-bit integer.
        case kGfxCmd_AdjustInstancingConstantBufferBindings:
        {
            const uint64_t count = Read<uint64_t>(queue);
            const CbKey* first = static_cast<const CbKey*>(queue.GetReadDataPointer(uint32_t(count * sizeof(CbKey)), 8));
            const CbKey* second = static_cast<const CbKey*>(queue.GetReadDataPointer(uint32_t(count * sizeof(CbKey)), 8));
            device.AdjustInstancingConstantBufferBindings(first, second, count, Read<uint32_t>(queue));
            break;
        }
        // Applies constant data that was written into separate memory blocks. Three parallel
        // arrays give block, key and size, and entry i of each belongs to the same buffer.
        case kGfxCmd_UnmapConstantBuffers:
        {
            const GfxCmdUnmapConstantBuffers header = Read<GfxCmdUnmapConstantBuffers>(queue);
            const uint32_t count = uint32_t(header.count);
            void* const* blocks = static_cast<void* const*>(queue.GetReadDataPointer(count * sizeof(void*), 8));
            const CbKey* keys = static_cast<const CbKey*>(queue.GetReadDataPointer(count * sizeof(CbKey), 8));
            const uint64_t* sizes = static_cast<const uint64_t*>(queue.GetReadDataPointer(count * sizeof(uint64_t), 8));
            JobFence fence;
            static_assert(sizeof(JobFence) == sizeof(header.fence), "stream layout");
            // The fence crosses the stream as raw bytes and is rebuilt here by a byte copy; the
            // assertion above keeps the two sizes equal.
            memcpy(static_cast<void*>(&fence), header.fence, sizeof(fence));
            // The jobs behind the fence must be finished before the loop reads the blocks, or
            // half-written constants would be uploaded. An empty fence means there is nothing to
            // wait for.
            if (!fence.IsEmpty())
                CompleteFenceInternal(fence);
            for (uint32_t i = 0; i < count; ++i)
            {
                device.UpdateConstantBuffer(keys[i], blocks[i], sizes[i]);
                // The blocks belong to the worker once the command is sent. Each is freed right
                // after its upload, under the label kMemTempJobAlloc, so the sender has to
                // allocate them with that label and must not free them.
                VORLA_FREE(kMemTempJobAlloc, blocks[i]);
            }
            break;
        }
        case kGfxCmd_SetStereoConstantBuffers:
        {
            const GfxCmdStereoConstantBuffers values = Read<GfxCmdStereoConstantBuffers>(queue);
            device.SetStereoConstantBuffers(values.a, values.b, values.c, values.d);
            break;
        }
        case kGfxCmd_EndGeometryJobFrame:
            device.EndGeometryJobFrame();
            break;
        // GetGeometryJobTasks returns a const reference, while putting a fence changes the tasks,
        // hence the cast.
        case kGfxCmd_PutGeometryJobFence:
            const_cast<GeometryJobTasks&>(device.GetGeometryJobTasks()).PutGeometryJobFence(device, Read<uint32_t>(queue));
            break;
        // The instructions are edited in place in the stream: UseRealBuffers swaps the sender's
        // buffers for the device's own. That has to be done before scheduling, because the jobs
        // work from these records.
        case kGfxCmd_ScheduleGeometryJobsInternal:
        {
            GeometryJobFunc function = reinterpret_cast<GeometryJobFunc>(Read<void*>(queue));
            const uint32_t count = Read<uint32_t>(queue);
            GeometryJobInstruction* instructions = static_cast<GeometryJobInstruction*>(
                const_cast<void*>(queue.GetReadDataPointer(count * sizeof(GeometryJobInstruction), 8)));
            for (uint32_t i = 0; i < count; ++i)
                UseRealBuffers(instructions[i]);
            const_cast<GeometryJobTasks&>(device.GetGeometryJobTasks())
                .ScheduleGeometryJobs(device, function, instructions, count, true, JobFence());
            break;
        }
        // Three function pointers, the count, the job data and the primitive type come before the
        // chunk handle. The data array is passed by pointer, so it must outlive this command.
        case kGfxCmd_ScheduleDynamicVBOGeometryJobsInternal:
        {
            DynamicVBOGeometryJobFunc function = reinterpret_cast<DynamicVBOGeometryJobFunc>(Read<void*>(queue));
            DynamicVBOGeometryJobCleanupFunc cleanup = reinterpret_cast<DynamicVBOGeometryJobCleanupFunc>(Read<void*>(queue));
            DynamicVBOGeometryJobScheduledFunc scheduled =
                reinterpret_cast<DynamicVBOGeometryJobScheduledFunc>(Read<void*>(queue));
            const uint32_t count = Read<uint32_t>(queue);
            DynamicVBOGeometryJobData* data = ReadPointer<DynamicVBOGeometryJobData>(queue);
            const GfxPrimitiveType primitive = static_cast<GfxPrimitiveType>(Read<uint32_t>(queue));
            // Copied into a local because its address is passed on, and the stream's memory must
            // not be written through that pointer.
            DynamicVBOChunkHandle handle = Read<DynamicVBOChunkHandle>(queue);
            const_cast<GeometryJobTasks&>(device.GetGeometryJobTasks())
                .ScheduleDynamicVBOGeometryJobs(device, function, cleanup, scheduled, data, count, primitive, &handle);
            queue.ReadReleaseData();
            break;
        }
        // The vertex declaration in the arguments is the sender's; RealDeclarationOf exchanges it
        // for the one the device understands. The other values are passed on after casts.
        case kGfxCmd_BeginDynamicBatching:
        {
            const GfxCmdBeginDynamicBatching args = Read<GfxCmdBeginDynamicBatching>(queue);
            device.BeginDynamicBatching(args.channels, args.availableChannels, args.stride,
                                        RealDeclarationOf(static_cast<VertexDeclaration*>(args.declaration), device),
                                        size_t(args.maxVertices), size_t(args.maxIndices),
                                        static_cast<GfxPrimitiveType>(args.primitive));
            break;
        }
        // Matrix and vertex data description are copied from the stream, but the index data is a
        // pointer into memory outside it. That memory has to stay valid until the worker has run
        // this command.
        case kGfxCmd_DynamicBatchMesh:
        {
            const Matrix4x4f matrix = Read<Matrix4x4f>(queue);
            const VertexBufferData data = Read<VertexBufferData>(queue);
            const uint32_t firstVertex = Read<uint32_t>(queue);
            const uint32_t vertexCount = Read<uint32_t>(queue);
            const uint16_t* indices = ReadPointer<const uint16_t>(queue);
            const uint32_t indexCount = Read<uint32_t>(queue);
            const uint32_t flags = Read<uint32_t>(queue);
            const uint32_t extra = Read<uint32_t>(queue);
            device.DynamicBatchMesh(matrix, data, firstVertex, vertexCount, indices, indexCount,
                                    static_cast<GfxTransformVerticesFlags>(flags), extra);
            queue.ReadReleaseData();
            break;
        }
        case kGfxCmd_EndDynamicBatching:
            device.EndDynamicBatching(static_cast<TransformType>(Read<uint32_t>(queue)));
            break;
        case kGfxCmd_AddSetPassStat:
            device.AddSetPassStat();
            break;
        // Both commands have the same arguments, and the id alone decides whether a colour or a
        // depth surface is made. The surface must have gone through kGfxCmd_AllocRenderSurface
        // first, or the helper returns without creating anything.
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            ClientRenderSurface* surface = ReadPointer<ClientRenderSurface>(queue);
            CreateSurfacePlatform(device, surface, Read<uint32_t>(queue), id == kGfxCmd_CreateColorRenderSurfacePlatform);
            break;
        }
        // The horizontal scale is read into a local and the vertical one inside the call, so the
        // two cannot change places with the compiler's argument order.
        case kGfxCmd_ResizeRenderSurface:
        {
            RenderSurfaceBase* surface = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            const float scaleX = Read<float>(queue);
            device.ResizeRenderSurface(surface, scaleX, Read<float>(queue));
            queue.ReadReleaseData();
            break;
        }
        // Makes the surface use an existing texture. The client's description is copied to the
        // real record first, as it is for a new surface, so the device sees current values when it
        // aliases.
        case kGfxCmd_AliasRenderSurfacePlatform:
        {
            ClientRenderSurface* surface = ReadPointer<ClientRenderSurface>(queue);
            const TextureID textureID(Read<uint32_t>(queue));
            if (surface->realSurface != nullptr)
                memcpy(surface->realSurface, static_cast<RenderSurfaceBase*>(surface), sizeof(RenderSurfaceBase));
            device.AliasRenderSurfacePlatform(surface->realSurface, textureID);
            break;
        }
        // One body serves both kinds, since their arguments are the same. The commands that move a
        // surface in have separate cases because the depth one carries an extra flag.
        case kGfxCmd_SwitchColorRenderSurfaceOutOfFastMemoryPlatform:
        case kGfxCmd_SwitchDepthRenderSurfaceOutOfFastMemoryPlatform:
        {
            RenderSurfaceBase* surface = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            const bool copyContents = ReadBool(queue);
            if (id == kGfxCmd_SwitchColorRenderSurfaceOutOfFastMemoryPlatform)
                device.SwitchColorRenderSurfaceOutOfFastMemoryPlatform(surface, copyContents);
            else
                device.SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(surface, copyContents);
            queue.ReadReleaseData();
            break;
        }
        case kGfxCmd_SwitchColorRenderSurfaceIntoFastMemoryPlatform:
        {
            RenderSurfaceBase* surface = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            const SurfaceUsage usage = static_cast<SurfaceUsage>(Read<uint32_t>(queue));
            const FastMemoryFlags flags = static_cast<FastMemoryFlags>(Read<uint32_t>(queue));
            const bool copyContents = ReadBool(queue);
            device.SwitchColorRenderSurfaceIntoFastMemoryPlatform(surface, usage, flags, copyContents, Read<float>(queue));
            queue.ReadReleaseData();
            break;
        }
        case kGfxCmd_SwitchDepthRenderSurfaceIntoFastMemoryPlatform:
        {
            RenderSurfaceBase* surface = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            const bool first = ReadBool(queue);
            const SurfaceUsage usage = static_cast<SurfaceUsage>(Read<uint32_t>(queue));
            const FastMemoryFlags flags = static_cast<FastMemoryFlags>(Read<uint32_t>(queue));
            const bool copyContents = ReadBool(queue);
            device.SwitchDepthRenderSurfaceIntoFastMemoryPlatform(surface, first, usage, flags, copyContents,
                                                                  Read<float>(queue));
            queue.ReadReleaseData();
            break;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
            device.DestroyRenderSurfacePlatform(RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue)));
            break;
        // Only the pointer to the frame data is in the stream. The sender must leave that data
        // alone until the command has run.
        case kGfxCmd_SetScalableBufferFrameData:
            device.SetScalableBufferFrameData(ReadPointer<ScalableBufferManagerData::FrameData>(queue));
            queue.ReadReleaseData();
            break;
        case kGfxCmd_DiscardContents:
        {
            RenderSurfaceHandle handle(RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue)));
            device.DiscardContents(handle);
            break;
        }
        // The setup is copied because its surface pointers are rewritten from client records to
        // real ones before the device sees it.
        case kGfxCmd_SetRenderTargetsImpl:
        {
            GfxRenderTargetSetup setup = Read<GfxRenderTargetSetup>(queue);
            // Entries past the count are not translated, and the clamp keeps the loop inside the
            // eight-element array. With a count of 2 and a null second entry, entry 0 becomes its
            // real surface and entry 1 the back buffer's colour surface.
            const uint32_t count = std::min<uint32_t>(setup.colorCount, kMaxSupportedRenderTargets);
            for (uint32_t i = 0; i < count; ++i)
                setup.color[i] = RealOrBackBuffer(setup.color[i], device.GetBackBufferColorSurface());
            setup.depth = RealOrBackBuffer(setup.depth, device.GetBackBufferDepthSurface());
            device.SetRenderTargets(setup);
            break;
        }
        // The source comes first in the stream and the destination second. Both are client records
        // and are exchanged for their real surfaces before the call.
        case kGfxCmd_ResolveColorSurface:
        {
            RenderSurfaceHandle source(RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue)));
            RenderSurfaceHandle destination(RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue)));
            device.ResolveColorSurface(source, destination);
            break;
        }
        case kGfxCmd_ResolveDepthIntoTexture:
        {
            RenderSurfaceHandle source(RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue)));
            RenderSurfaceHandle destination(RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue)));
            device.ResolveDepthIntoTexture(source, destination);
            break;
        }
        // Unlike the render-target command this has no fallback: what RealSurfaceOf returns is
        // passed on as it is.
        case kGfxCmd_SetBackBufferColorDepthSurface:
        {
            RenderSurfaceBase* color = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            RenderSurfaceBase* depth = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            device.SetBackBufferColorDepthSurface(color, depth);
            break;
        }
        case kGfxCmd_SetSurfaceFlags:
        {
            const GfxCmdSurfaceAndValue args = Read<GfxCmdSurfaceAndValue>(queue);
            device.SetSurfaceFlags(RenderSurfaceHandle(RealSurfaceOf(static_cast<RenderSurfaceBase*>(args.surface))),
                                   args.value);
            break;
        }
        case kGfxCmd_GenerateRenderSurfaceMips:
            device.GenerateRenderSurfaceMips(RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue)));
            break;
        case kGfxCmd_RegisterNativeTexture:
        {
            const GfxCmdRegisterNativeTexture args = Read<GfxCmdRegisterNativeTexture>(queue);
            device.RegisterNativeTexture(TextureID(args.textureID), intptr_t(args.nativeTexture),
                                         static_cast<TextureDimension>(args.dimension));
            break;
        }
        case kGfxCmd_UnregisterNativeTexture:
            device.UnregisterNativeTexture(TextureID(Read<uint32_t>(queue)));
            break;
        // Bit 0 of uploadFlags tells how the pixels travel. When it is set the stream holds an
        // 8-byte pointer whatever dataSize is; when it is clear the dataSize bytes themselves
        // follow the header. The flags are passed on to the device unchanged.
        case kGfxCmd_UploadTexture2D:
        {
            const GfxCmdUploadTexture2D args = Read<GfxCmdUploadTexture2D>(queue);
            const void* data = ReadBufferData(queue, size_t(args.dataSize), (args.uploadFlags & 1) != 0);
            device.UploadTexture2D(TextureID(args.textureID), static_cast<TextureDimension>(args.dimension),
                                   static_cast<const uint8_t*>(data), args.dataSize, args.width, args.height,
                                   static_cast<GraphicsFormat>(args.format), args.mipCount, args.uploadFlags);
            ReadBufferDataComplete(queue);
            break;
        }
        // A partial update has no flag for data by reference, so the pixels are always taken from
        // the stream.
        case kGfxCmd_UploadTextureSubData2D:
        {
            const GfxCmdUploadTextureSubData2D args = Read<GfxCmdUploadTextureSubData2D>(queue);
            const void* data = ReadBufferData(queue, size_t(args.dataSize), false);
            device.UploadTextureSubData2D(TextureID(args.textureID), static_cast<const uint8_t*>(data), args.dataSize,
                                          args.mipLevel, args.x, args.y, args.width, args.height,
                                          static_cast<GraphicsFormat>(args.format));
            ReadBufferDataComplete(queue);
            break;
        }
        case kGfxCmd_UploadTextureCube:
        {
            const GfxCmdUploadTextureCube args = Read<GfxCmdUploadTextureCube>(queue);
            const void* data = ReadBufferData(queue, size_t(args.dataSize), (args.uploadFlags & 1) != 0);
            device.UploadTextureCube(TextureID(args.textureID), static_cast<const uint8_t*>(data), args.dataSize,
                                     args.faceDataSize, args.size, static_cast<GraphicsFormat>(args.format),
                                     args.mipCount, args.uploadFlags);
            ReadBufferDataComplete(queue);
            break;
        }
        case kGfxCmd_UploadTexture3D:
        {
            const GfxCmdUploadTexture3D args = Read<GfxCmdUploadTexture3D>(queue);
            const void* data = ReadBufferData(queue, size_t(args.dataSize), (args.uploadFlags & 1) != 0);
            device.UploadTexture3D(TextureID(args.textureID), static_cast<const uint8_t*>(data), args.dataSize,
                                   args.width, args.height, args.depth, static_cast<GraphicsFormat>(args.format),
                                   args.mipCount, args.uploadFlags);
            ReadBufferDataComplete(queue);
            break;
        }
        // The header has the size of one array element, so the bytes to read are elementSize times
        // depth: 4 layers of 1024 bytes make 4096. The device is given the size of one element and
        // the layer count, not the total.
        case kGfxCmd_UploadTexture2DArray:
        {
            const GfxCmdUploadTexture2DArray args = Read<GfxCmdUploadTexture2DArray>(queue);
            const void* data = ReadBufferData(queue, size_t(args.elementSize * args.depth), (args.uploadFlags & 1) != 0);
            device.UploadTexture2DArray(TextureID(args.textureID), static_cast<const uint8_t*>(data),
                                        size_t(args.elementSize), args.width, args.height, args.depth,
                                        static_cast<GraphicsFormat>(args.format), args.mipCount, args.uploadFlags);
            ReadBufferDataComplete(queue);
            break;
        }
        // The total is worked out from one face: 2 cubes with 1024 bytes per face need 1024 * 2 *
        // 6 = 12288 bytes. The factor 6 is the number of faces of a cube.
        case kGfxCmd_UploadTextureCubeArray:
        {
            const GfxCmdUploadTextureCubeArray args = Read<GfxCmdUploadTextureCubeArray>(queue);
            const void* data =
                ReadBufferData(queue, size_t(args.faceDataSize * args.count * 6), (args.uploadFlags & 1) != 0);
            device.UploadTextureCubeArray(TextureID(args.textureID), static_cast<const uint8_t*>(data),
                                          size_t(args.faceDataSize), args.size, args.count,
                                          static_cast<GraphicsFormat>(args.format), args.mipCount, args.uploadFlags);
            ReadBufferDataComplete(queue);
            break;
        }
        case kGfxCmd_DeleteTexture:
            device.DeleteTexture(TextureID(Read<uint32_t>(queue)));
            break;
        // Signals completion after the device call, so a sender waiting on the semaphore goes on
        // once the texture has been dealt with and the two result arguments have been used.
        case kGfxCmd_CreateSparseTexture:
        {
            const GfxCmdCreateSparseTexture args = Read<GfxCmdCreateSparseTexture>(queue);
            device.CreateSparseTexture(TextureID(args.textureID), args.width, args.height,
                                       static_cast<GraphicsFormat>(args.format), args.mipCount, args.result[0],
                                       args.result[1]);
            m_CompletionSemaphore.Signal();
            break;
        }
        // A tile with a size of 0 has no data in the stream and reaches the device with a null
        // pointer. The read is skipped for it, and the closing release is made either way.
        case kGfxCmd_UploadSparseTextureTile:
        {
            const GfxCmdUploadSparseTextureTile args = Read<GfxCmdUploadSparseTextureTile>(queue);
            const void* data = args.dataSize != 0 ? ReadBufferData(queue, size_t(args.dataSize), false) : nullptr;
            device.UploadSparseTextureTile(TextureID(args.textureID), args.tileX, args.tileY, args.mip,
                                           static_cast<const uint8_t*>(data), args.dataSize, args.rowPitch);
            ReadBufferDataComplete(queue);
            break;
        }
        // The source id comes first. The destination id is read inside the call, so the source has
        // to be in a local by then.
        case kGfxCmd_CopyTexture:
        {
            const TextureID source(Read<uint32_t>(queue));
            device.CopyTexture(source, TextureID(Read<uint32_t>(queue)));
            break;
        }
        case kGfxCmd_CopyTextureElement:
        {
            const GfxCmdCopyTextureElement a = Read<GfxCmdCopyTextureElement>(queue);
            device.CopyTexture(TextureID(a.source), a.sourceElement, a.sourceMip, a.sourceMipCount,
                               TextureID(a.destination), a.destinationElement, a.destinationMip, a.destinationMipCount);
            break;
        }
        case kGfxCmd_CopyTextureRegion:
        {
            const GfxCmdCopyTextureRegion a = Read<GfxCmdCopyTextureRegion>(queue);
            device.CopyTexture(TextureID(a.source), a.sourceElement, a.sourceMip, a.sourceMipCount, a.x, a.y, a.width,
                               a.height, TextureID(a.destination), a.destinationElement, a.destinationMip,
                               a.destinationMipCount, a.destinationX, a.destinationY);
            break;
        }
        // The callback arrives as a plain pointer and is cast back to its signature. The
        // parameters are copied out of the stream, so the device works on a local record.
        case kGfxCmd_InsertPluginTextureUpdateCallback:
        {
            void (*callback)(int, void*) = reinterpret_cast<void (*)(int, void*)>(Read<void*>(queue));
            VorlaRenderingExtTextureUpdateParams params = Read<VorlaRenderingExtTextureUpdateParams>(queue);
            device.InsertPluginTextureUpdateCallback(callback, params);
            break;
        }
        // The destination in the parameters is a client surface and is replaced by the real one.
        // That is done on the local copy, before the callback can be given it.
        case kGfxCmd_InsertCustomBlitCallbackAndData:
        {
            void (*callback)(int, void*) = reinterpret_cast<void (*)(int, void*)>(Read<void*>(queue));
            VorlaRenderingExtCustomBlitParams params = Read<VorlaRenderingExtCustomBlitParams>(queue);
            params.destination = RealSurfaceOf(static_cast<RenderSurfaceBase*>(params.destination));
            device.InsertCustomBlitCallbackAndData(callback, params);
            break;
        }
        // The program bytes go through the scratch buffer whatever their size. The new program is
        // stored in the cell, which the sender already holds as its handle, and later commands
        // find the real program through that cell.
        case kGfxCmd_CreateComputeProgram:
        {
            ComputeProgramCell* cell = ReadPointer<ComputeProgramCell>(queue);
            const uint64_t size = Read<uint64_t>(queue);
            m_Scratch.resize_uninitialized(size_t(size));
            queue.ReadStreamingData(m_Scratch.data(), uint32_t(size), 4, kGfxStreamChunkSize);
            cell->realProgram = device.CreateComputeProgram(m_Scratch.data(), size).object;
            m_Scratch.clear();
            break;
        }
        // The cell is deleted here and not by the sender, because commands recorded earlier may
        // still name it; when this one runs they have been carried out. The real program is
        // destroyed first, since its pointer is kept in the cell.
        case kGfxCmd_DestroyComputeProgram:
        {
            ComputeProgramCell* cell = ReadPointer<ComputeProgramCell>(queue);
            ComputeProgramHandle real(cell->realProgram);
            device.DestroyComputeProgram(real);
            VORLA_DELETE(cell, kMemGfxThread);
            break;
        }
        // The kernel and the two arrays are the sender's own objects, reached through pointers and
        // handed over as non-const references. The sender has to wait for the completion signal
        // before it reads, changes or destroys them.
        case kGfxCmd_ResolveComputeProgramResources:
        {
            const GfxCmdResolveComputeProgramResources a = Read<GfxCmdResolveComputeProgramResources>(queue);
            device.ResolveComputeProgramResources(
                RealProgramOf(ComputeProgramHandle(a.cell)), *static_cast<ComputeShaderKernel*>(a.kernel),
                *static_cast<dynamic_array<ComputeShaderCB>*>(a.constantBuffers),
                *static_cast<dynamic_array<ComputeShaderParam>*>(a.parameters), a.flag != 0);
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_SetComputeProgram:
            device.SetComputeProgram(RealProgramOf(ComputeProgramHandle(Read<void*>(queue))));
            break;
        // The cells are read first and the buffers made in one device call. The handles are then
        // written back by position, so cells[i] gets the buffer made with sizes[i].
        case kGfxCmd_CreateComputeConstantBuffers:
        {
            const uint32_t count = Read<uint32_t>(queue);
            dynamic_array<ComputeConstantBufferCell*> cells(count, kMemTempAlloc);
            dynamic_array<unsigned int> sizes(count, kMemTempAlloc);
            for (uint32_t i = 0; i < count; ++i)
            {
                cells[i] = ReadPointer<ComputeConstantBufferCell>(queue);
                sizes[i] = cells[i]->size;
            }
            dynamic_array<ConstantBufferHandle> handles(count, kMemTempAlloc);
            device.CreateComputeConstantBuffers(count, sizes.data(), handles.data());
            for (uint32_t i = 0; i < count; ++i)
                cells[i]->realBuffer = handles[i];
            break;
        }
        // Collects the real handles and deletes the cells before the device destroys the buffers
        // in one call. A null cell is skipped, but its slot still counts, so the count passed on
        // is the number sent.
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            const uint32_t count = Read<uint32_t>(queue);
            dynamic_array<ConstantBufferHandle> handles(count, kMemTempAlloc);
            for (uint32_t i = 0; i < count; ++i)
            {
                ComputeConstantBufferCell* cell = ReadPointer<ComputeConstantBufferCell>(queue);
                if (cell == nullptr)
                    continue;
                handles[i] = cell->realBuffer;
                VORLA_DELETE(cell, kMemGfxThread);
            }
            device.DestroyComputeConstantBuffers(count, handles.data());
            break;
        }
        // The per-buffer records come first, then one block with the data of the buffers. Offsets
        // and sizes travel beside the data and are passed on with it.
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            const uint32_t count = Read<uint32_t>(queue);
            const uint32_t dirtyMask = Read<uint32_t>(queue);
            dynamic_array<ConstantBufferHandle> handles(count, kMemTempAlloc);
            dynamic_array<unsigned int> sizes(count, kMemTempAlloc);
            dynamic_array<unsigned int> offsets(count, kMemTempAlloc);
            dynamic_array<int> bindPoints(count, kMemTempAlloc);
            for (uint32_t i = 0; i < count; ++i)
            {
                const GfxCmdComputeConstantBuffer entry = Read<GfxCmdComputeConstantBuffer>(queue);
                handles[i] = RealConstantBufferOf(ConstantBufferHandle(entry.cell));
                sizes[i] = entry.size;
                offsets[i] = entry.offset;
                bindPoints[i] = entry.bindPoint;
            }
            // The size is in the stream even when it is 0. In that case the device gets a null
            // pointer instead of the address of an empty scratch buffer.
            const uint64_t size = Read<uint64_t>(queue);
            m_Scratch.resize_uninitialized(size_t(size));
            queue.ReadStreamingData(m_Scratch.data(), uint32_t(size), 4, kGfxStreamChunkSize);
            device.UpdateComputeConstantBuffers(count, handles.data(), dirtyMask, size,
                                                size != 0 ? m_Scratch.data() : nullptr, sizes.data(), offsets.data(),
                                                bindPoints.data());
            m_Scratch.clear();
            break;
        }
        // Textures, samplers, buffers and random-write buffers follow each other, each group
        // headed by its count. The groups must be read in this order, since nothing else marks
        // where one ends.
        case kGfxCmd_UpdateComputeResources:
        {
            const uint32_t textureCount = Read<uint32_t>(queue);
            dynamic_array<TextureID> textures(textureCount, kMemTempAlloc);
            dynamic_array<TextureDimension> dimensions(textureCount, kMemTempAlloc);
            dynamic_array<int> textureBinds(textureCount, kMemTempAlloc);
            for (uint32_t i = 0; i < textureCount; ++i)
            {
                const GfxCmdComputeTexture entry = Read<GfxCmdComputeTexture>(queue);
                textures[i] = TextureID(entry.id);
                dimensions[i] = TextureDimension(entry.dimension);
                textureBinds[i] = entry.bind;
            }
            const uint32_t samplerCount = Read<uint32_t>(queue);
            // The device is not told how many samplers there are, so the array has at least one
            // entry per texture. With 4 textures and 2 samplers it has 4 entries, of which the
            // loop fills the first 2.
            dynamic_array<unsigned int> samplers(std::max(samplerCount, textureCount), kMemTempAlloc);
            for (uint32_t i = 0; i < samplerCount; ++i)
                samplers[i] = Read<uint32_t>(queue);
            dynamic_array<ComputeBufferID> buffers(kMemTempAlloc);
            dynamic_array<int> bufferBinds(kMemTempAlloc);
            dynamic_array<ComputeBufferCounter> bufferCounters(kMemTempAlloc);
            // The same helper is run twice on separate arrays: the first group is the plain
            // buffers, the second the random writes.
            ReadComputeBufferBindings(queue, buffers, bufferBinds, bufferCounters);
            dynamic_array<ComputeBufferID> randomWrites(kMemTempAlloc);
            dynamic_array<int> randomWriteBinds(kMemTempAlloc);
            dynamic_array<ComputeBufferCounter> randomWriteCounters(kMemTempAlloc);
            ReadComputeBufferBindings(queue, randomWrites, randomWriteBinds, randomWriteCounters);
            device.UpdateComputeResources(textureCount, textures.data(), dimensions.data(), textureBinds.data(),
                                          samplers.data(), uint32_t(buffers.size()), buffers.data(), bufferBinds.data(),
                                          bufferCounters.data(), uint32_t(randomWrites.size()), randomWrites.data(),
                                          randomWriteBinds.data(), randomWriteCounters.data());
            break;
        }
        case kGfxCmd_DispatchComputeProgram:
        {
            const ComputeProgramHandle program = RealProgramOf(ComputeProgramHandle(Read<void*>(queue)));
            const uint32_t x = Read<uint32_t>(queue);
            const uint32_t y = Read<uint32_t>(queue);
            device.DispatchComputeProgram(program, x, y, Read<uint32_t>(queue));
            break;
        }
        // The group counts are not in the command. The device gets the id of a buffer that holds
        // them and a 32-bit offset.
        case kGfxCmd_DispatchComputeProgramIndirect:
        {
            const ComputeProgramHandle program = RealProgramOf(ComputeProgramHandle(Read<void*>(queue)));
            const ComputeBufferID arguments(Read<uint32_t>(queue));
            device.DispatchComputeProgram(program, arguments, Read<uint32_t>(queue));
            break;
        }
        case kGfxCmd_SetTargetQueueType:
            device.SetTargetQueueType(static_cast<ComputeQueueType>(Read<uint32_t>(queue)));
            break;
        // The wrapper was made by the sender, and this fills in its real buffer. Later commands
        // name the wrapper and reach the buffer through it.
        case kGfxCmd_CreateGPUSkinPoseBuffer:
            ReadPointer<ThreadedGPUSkinPoseBuffer>(queue)->realBuffer = device.CreateGPUSkinPoseBuffer();
            break;
        // The wrapper is deleted even if it has no real buffer; just the device call is skipped
        // then.
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
        {
            ThreadedGPUSkinPoseBuffer* wrapper = ReadPointer<ThreadedGPUSkinPoseBuffer>(queue);
            if (wrapper->realBuffer != nullptr)
                device.DeleteGPUSkinPoseBuffer(wrapper->realBuffer);
            VORLA_DELETE(wrapper, kMemGfxThread);
            break;
        }
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            GPUSkinPoseBuffer* pose = RealPoseBufferOf(ReadPointer<GPUSkinPoseBuffer>(queue));
            device.UpdateSkinPoseBuffer(pose, ReadPointer<SkinMeshInfo>(queue));
            break;
        }
        // Four client objects are exchanged for real ones here: source, skin, destination and
        // pose. The source stride is not part of the buffer, so it is paired again with the real
        // source buffer.
        case kGfxCmd_SkinOnGPU:
        {
            const GfxCmdSkinOnGPU a = Read<GfxCmdSkinOnGPU>(queue);
            VertexStreamSource source = {RealBufferOf(static_cast<GfxBuffer*>(a.sourceBuffer)), a.sourceStride};
            device.SkinOnGPU(source, RealBufferOf(static_cast<GfxBuffer*>(a.skin)),
                             RealPoseBufferOf(static_cast<GPUSkinPoseBuffer*>(a.pose)),
                             RealBufferOf(static_cast<GfxBuffer*>(a.destination)), a.vertexCount, a.bonesPerVertex,
                             a.channels, a.flush != 0);
            break;
        }
        case kGfxCmd_BeginFrame:
            device.BeginFrame();
            break;
        case kGfxCmd_EndFrame:
            device.EndFrame();
            break;
        // A mask with all 32 bits set selects the overload without a mask; any other value, 0
        // included, is passed on.
        case kGfxCmd_PresentFrame:
        {
            const GfxCmdPresentFrame args = Read<GfxCmdPresentFrame>(queue);
            if (args.mask == 0xFFFFFFFFu)
                device.PresentFrame();
            else
                device.PresentFrame(args.mask);
            // Bit 0 asks for a signal once the present call has returned. This has its own
            // semaphore, so a thread waiting for a present is not woken by a completed query.
            if ((args.signal & 1) != 0)
                m_PresentSemaphore.Signal();
            queue.ReadReleaseData();
            break;
        }
        // The answer is written through the sender's pointer before the signal. The order matters:
        // the sender may be waiting with the variable on its stack and reads it as soon as it
        // wakes.
        case kGfxCmd_HandleInvalidState:
        {
            bool* result = ReadPointer<bool>(queue);
            *result = device.HandleInvalidState();
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_Flush:
            device.Flush();
            queue.ReadReleaseData();
            break;
        // Signals after the device call has returned, which lets the sender wait until the worker
        // has carried out everything recorded before this command. kGfxCmd_Flush does the same
        // steps without the signal.
        case kGfxCmd_FinishRendering:
            device.FinishRendering();
            queue.ReadReleaseData();
            m_CompletionSemaphore.Signal();
            break;
        // Counts the fences the worker has reached, so another thread can compare the number with
        // the one it is waiting for.
        case kGfxCmd_InsertCPUFence:
        {
            // A relaxed load is enough because the count is stored nowhere else in this code,
            // apart from its start value. After 0xFFFFFFFF the sum wraps to 0 and is raised to 1,
            // so 0 keeps the meaning of no fence passed yet.
            uint32_t passed = m_PassedFence.load(std::memory_order_relaxed) + 1;
            if (passed == 0)
                passed = 1;
            // The release store comes before the signal. A thread that wakes and loads the count
            // with acquire order then sees both the new number and what the worker wrote before
            // it.
            m_PassedFence.store(passed, std::memory_order_release);
            m_FenceSemaphore.Signal();
            break;
        }
        // These three commands carry the same three floats and differ only in the device call, so
        // they share one read.
        case kGfxCmd_ImmediateVertex:
        case kGfxCmd_ImmediateNormal:
        case kGfxCmd_ImmediateTexCoordAll:
        {
            const float* v = static_cast<const float*>(queue.GetReadDataPointer(3 * sizeof(float), 4));
            if (id == kGfxCmd_ImmediateVertex)
                device.ImmediateVertex(v[0], v[1], v[2]);
            else if (id == kGfxCmd_ImmediateNormal)
                device.ImmediateNormal(v[0], v[1], v[2]);
            else
                device.ImmediateTexCoordAll(v[0], v[1], v[2]);
            break;
        }
        case kGfxCmd_ImmediateColor:
        {
            const float* v = static_cast<const float*>(queue.GetReadDataPointer(4 * sizeof(float), 4));
            device.ImmediateColor(v[0], v[1], v[2], v[3]);
            break;
        }
        // The texture unit comes ahead of the three coordinates and is read as a separate integer.
        case kGfxCmd_ImmediateTexCoord:
        {
            const int unit = Read<int32_t>(queue);
            const float* v = static_cast<const float*>(queue.GetReadDataPointer(3 * sizeof(float), 4));
            device.ImmediateTexCoord(unit, v[0], v[1], v[2]);
            break;
        }
        case kGfxCmd_ImmediateBegin:
        {
            const GfxPrimitiveType primitive = static_cast<GfxPrimitiveType>(Read<uint32_t>(queue));
            device.ImmediateBegin(primitive, Read<uint32_t>(queue));
            break;
        }
        case kGfxCmd_ImmediateEnd:
            device.ImmediateEnd();
            break;
        // The pixels go to the destination given by the sender and the outcome through result.
        // Both belong to the sender, who must keep them alive until the signal below.
        case kGfxCmd_CaptureScreenshot:
        {
            const GfxCmdCaptureScreenshot args = Read<GfxCmdCaptureScreenshot>(queue);
            *args.result = device.CaptureScreenshot(args.left, args.bottom, args.width, args.height, args.destination);
            m_CompletionSemaphore.Signal();
            break;
        }
        // Reads into an image owned by the sender, who waits for the signal. The six values are
        // passed on in the order they were stored.
        case kGfxCmd_ReadbackImage:
        {
            const GfxCmdReadbackImage args = Read<GfxCmdReadbackImage>(queue);
            *args.result = device.ReadbackImage(*static_cast<ImageReference*>(args.image), args.values[0],
                                                args.values[1], args.values[2], args.values[3], args.values[4],
                                                args.values[5]);
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_GrabIntoRenderTexture:
        {
            const GfxCmdGrabIntoRenderTexture args = Read<GfxCmdGrabIntoRenderTexture>(queue);
            device.GrabIntoRenderTexture(RenderSurfaceHandle(RealSurfaceOf(static_cast<RenderSurfaceBase*>(args.color))),
                                         RenderSurfaceHandle(RealSurfaceOf(static_cast<RenderSurfaceBase*>(args.depth))),
                                         args.x, args.y, args.width, args.height);
            break;
        }
        // Switching the context can change the back buffer, so the sender's two back-buffer
        // records are pointed at the surfaces the device reports after the switch. Reading them
        // before SetActiveContext would keep the old ones. The signal tells the sender that both
        // are current.
        case kGfxCmd_SetActiveContext:
        {
            void* context = Read<void*>(queue);
            ClientRenderSurface* color = ReadPointer<ClientRenderSurface>(queue);
            ClientRenderSurface* depth = ReadPointer<ClientRenderSurface>(queue);
            device.SetActiveContext(context);
            color->realSurface = device.GetBackBufferColorSurface();
            depth->realSurface = device.GetBackBufferDepthSurface();
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_ResetFrameStats:
            device.ResetFrameStats();
            break;
        // The wait time is reset together with the start of the frame, so just the waits between
        // here and kGfxCmd_EndFrameStats are taken off this frame.
        case kGfxCmd_BeginFrameStats:
            device.GetFrameStats().BeginFrameStats();
            WaitProfiler::accumulatedTime = 0;
            break;
        // Takes the time spent waiting for commands out of the render time. The factor 1e-9 turns
        // nanoseconds into seconds: with a frame time of 0.016 and 4000000 ns of waiting, 0.012 is
        // left. EndRenderFrameStats has to run first, so that the subtraction applies to this
        // frame's value.
        case kGfxCmd_EndFrameStats:
        {
            GfxDeviceStats& stats = device.GetFrameStats();
            stats.EndRenderFrameStats();
            stats.m_Timing.renderFrameTime -= float(double(WaitProfiler::accumulatedTime) * 1e-9);
            break;
        }
        case kGfxCmd_SaveDrawStats:
            device.SaveDrawStats();
            break;
        case kGfxCmd_RestoreDrawStats:
            device.RestoreDrawStats();
            break;
        // Publishes the device's statistics for GetLastFrameStats. The device's own record is used
        // on this thread without a lock; other threads read the copy made here, and the mutex
        // keeps them out while it changes.
        case kGfxCmd_SynchronizeStats:
        {
            Mutex::AutoLock lock(m_StatsMutex);
            device.GetFrameStats().AccumulateUsedTextureUsage();
            m_Stats.CopyAllDrawStats(device.GetFrameStats());
            break;
        }
        case kGfxCmd_SetGlobalDepthBias:
        {
            const float factor = Read<float>(queue);
            device.SetGlobalDepthBias(factor, Read<float>(queue));
            break;
        }
        case kGfxCmd_SetWireframe:
            device.SetWireframe(ReadBool(queue));
            break;
        // Stops the loop that reads this queue. The signal is sent before the thread has left Run,
        // where it still gives up the device, so a sender woken by it must also join the thread
        // before it takes the device over.
        case kGfxCmd_Quit:
            m_CompletionSemaphore.Signal();
            return true;
        // The byte count is not in the stream: it is taken from the description in the wrapper,
        // which must therefore match what was sent. Bit 0 of the flags marks data sent by pointer,
        // as for textures, and without data the device gets null.
        case kGfxCmd_CreateBuffer:
        {
            ThreadedBuffer* buffer = ReadPointer<ThreadedBuffer>(queue);
            const bool hasData = ReadBool(queue);
            const GfxUpdateBufferFlags flags = Read<uint32_t>(queue);
            const void* data = hasData ? ReadBufferData(queue, buffer->desc.size, (flags & 1) != 0) : nullptr;
            buffer->realBuffer = device.CreateBuffer(buffer->desc, data, flags);
            ReadBufferDataComplete(queue);
            break;
        }
        // The real buffer may be missing, for instance when its creation failed, so it is checked
        // before the call. The wrapper is deleted in either case, and the sender must not use it
        // once this command is recorded.
        case kGfxCmd_DeleteBuffer:
        {
            ThreadedBuffer* buffer = ReadPointer<ThreadedBuffer>(queue);
            if (buffer->realBuffer != nullptr)
                device.DeleteBuffer(buffer->realBuffer);
            VORLA_DELETE(buffer, kMemGfxThread);
            break;
        }
        // The header is read as one struct, so the flag for data is masked to its low byte here,
        // in the same way as ReadBool does. The data again has the full size of the buffer.
        case kGfxCmd_UpdateBuffer:
        {
            const GfxCmdUpdateBuffer args = Read<GfxCmdUpdateBuffer>(queue);
            ThreadedBuffer* buffer = static_cast<ThreadedBuffer*>(args.buffer);
            const void* data = (args.hasData & 0xFF) != 0 ? ReadBufferData(queue, buffer->desc.size, (args.flags & 1) != 0)
                                                          : nullptr;
            device.UpdateBuffer(buffer->realBuffer, data, args.flags);
            ReadBufferDataComplete(queue);
            break;
        }
        // Carries out a write the sender prepared on its side. The bytes are taken from the stream
        // before anything is checked, so a refused write does not upset the commands that follow.
        case kGfxCmd_EndBufferWrite:
        {
            const GfxCmdEndBufferWrite args = Read<GfxCmdEndBufferWrite>(queue);
            ThreadedBuffer* buffer = static_cast<ThreadedBuffer*>(args.buffer);
            const void* data = ReadBufferData(queue, size_t(args.size), false);
            GfxBuffer* real = buffer->realBuffer;
            const uint64_t realSize = real != nullptr ? real->GetBufferSize() : 0;
            // Offset and size are compared one by one before their sum, because the sum of two
            // 64-bit values can wrap to a small number. For a 256-byte buffer, offset 192 with
            // size 64 just fits and size 65 is refused. A missing real buffer has size 0 and is
            // refused even for an empty write.
            if (real == nullptr || args.offset > realSize || args.size > realSize || args.offset + args.size > realSize)
            {
                ErrorString("Illegal offset/size in BeginBufferWrite()");
            }
            else if (void* target = device.BeginBufferWrite(real, size_t(args.offset), size_t(args.size)))
            {
                memcpy(target, data, size_t(args.size));
                device.EndBufferWrite(real, size_t(args.size));
            }
            ReadBufferDataComplete(queue);
            break;
        }
        // The header is followed by the streams and then the ranges. With 2 streams and 3 ranges
        // that is 2 * 16 + 3 * 32 = 128 bytes. Streams are aligned to 8 because they hold
        // pointers, ranges to 4.
        case kGfxCmd_DrawBuffers:
        {
            const GfxCmdDrawBuffers args = Read<GfxCmdDrawBuffers>(queue);
            const VertexStreamSource* streams = static_cast<const VertexStreamSource*>(
                queue.GetReadDataPointer(args.streamCount * sizeof(VertexStreamSource), 8));
            const DrawBuffersRange* ranges = static_cast<const DrawBuffersRange*>(
                queue.GetReadDataPointer(args.rangeCount * sizeof(DrawBuffersRange), 4));
            // The real buffers go into a local array of fixed size, so the records in the stream
            // stay as they were sent. The device is given the count RealStreamsOf returned, not
            // the one in the header.
            VertexStreamSource realStreams[kMaxDrawStreams];
            const int streamCount = RealStreamsOf(streams, args.streamCount, realStreams);
            device.DrawBuffers(RealBufferOf(static_cast<GfxBuffer*>(args.indexBuffer)), args.indexStride, realStreams,
                               streamCount, ranges, args.rangeCount,
                               RealDeclarationOf(static_cast<VertexDeclaration*>(args.declaration), device),
                               args.channels);
            break;
        }
        // Vertex and index counts are not known here. The device gets the id of a compute buffer
        // holding the draw arguments and an offset, and no ranges follow the streams.
        case kGfxCmd_DrawBuffersIndirect:
        {
            const GfxCmdDrawBuffersIndirect args = Read<GfxCmdDrawBuffersIndirect>(queue);
            const VertexStreamSource* streams = static_cast<const VertexStreamSource*>(
                queue.GetReadDataPointer(args.streamCount * sizeof(VertexStreamSource), 8));
            VertexStreamSource realStreams[kMaxDrawStreams];
            const int streamCount = RealStreamsOf(streams, args.streamCount, realStreams);
            device.DrawBuffersIndirect(RealBufferOf(static_cast<GfxBuffer*>(args.indexBuffer)), realStreams, streamCount,
                                       RealDeclarationOf(static_cast<VertexDeclaration*>(args.declaration), device),
                                       args.channels, static_cast<GfxPrimitiveType>(args.topology),
                                       ComputeBufferID(args.arguments), args.offset);
            break;
        }
        // Gets a chunk of the dynamic buffer, fills it straight from the stream and releases it.
        // The chunk and frame ids come from the sender and are put in the handle before GetChunk
        // sees it.
        case kGfxCmd_ReleaseChunk:
        {
            const GfxCmdReleaseChunk args = Read<GfxCmdReleaseChunk>(queue);
            DynamicVBOChunkHandle handle;
            handle.chunkId = args.chunkId;
            handle.frameId = args.frameId;
            bool obtained = false;
            if (device.IsValidState())
                obtained = device.GetDynamicVBO().GetChunk(args.vertexStride, args.vertexCount, args.indexStride,
                                                           args.indexCount, static_cast<GfxPrimitiveType>(args.primitive),
                                                           &handle);
            // The pointers are cleared because the handle holds no usable memory when the device
            // is in an invalid state or no chunk was given.
            if (!obtained)
            {
                handle.vbPtr = nullptr;
                handle.ibPtr = nullptr;
            }
            // The data is in the stream whether or not a chunk was obtained, so it is read either
            // way; skipping it would make the next command start in the middle of the vertices.
            // For 4 vertices of 32 bytes and 6 indices of 2 bytes, 128 and then 12 bytes are read.
            if (args.vertexCount != 0)
                queue.ReadStreamingData(handle.vbPtr, args.vertexCount * args.vertexStride, 4, kGfxStreamChunkSize);
            if (args.indexCount != 0)
                queue.ReadStreamingData(handle.ibPtr, args.indexCount * args.indexStride, 4, kGfxStreamChunkSize);
            // A chunk that was not obtained must not be released. For one that was, this comes
            // after both reads, when its contents are complete.
            if (obtained)
                device.GetDynamicVBO().ReleaseChunk(handle, args.vertexCount, args.indexCount);
            break;
        }
        // Draws from a chunk filled earlier. The handle is put together again from the four values
        // in the header.
        case kGfxCmd_DrawChunk:
        {
            const GfxCmdDrawChunk args = Read<GfxCmdDrawChunk>(queue);
            // The parameters are read ahead of the state check, so a draw that is skipped still
            // leaves the stream at the next command.
            const DynamicVBO::DrawParams* params =
                args.paramCount != 0 ? static_cast<const DynamicVBO::DrawParams*>(
                                           queue.GetReadDataPointer(args.paramCount * sizeof(DynamicVBO::DrawParams), 4))
                                     : nullptr;
            if (device.IsValidState())
            {
                DynamicVBOChunkHandle handle;
                handle.vbPtr = args.vbPtr;
                handle.ibPtr = static_cast<uint16_t*>(args.ibPtr);
                handle.chunkId = args.chunkId;
                handle.frameId = args.frameId;
                device.GetDynamicVBO().DrawChunk(handle, args.channels, args.availableChannels,
                                                 RealDeclarationOf(static_cast<VertexDeclaration*>(args.declaration), device),
                                                 params, int(args.paramCount));
            }
            break;
        }
        case kGfxCmd_SwapDynamicVBOBuffers:
            device.SwapDynamicVBOBuffers(Read<uint32_t>(queue));
            break;
        // Patch has to come before CallImmediate, which reads the list's bytes as they are then.
        // The release comes last because the temporary stream lies over the list's memory, and
        // this may be the last hold on it.
        case kGfxCmd_CallDisplayList:
        {
            ThreadedDisplayList* list = ReadPointer<ThreadedDisplayList>(queue);
            list->GetData().Patch(queue);
            CallImmediate(list);
            list->Release();
            break;
        }
        // Ends the loop in CallImmediate. The true returned here stops just the innermost loop, so
        // the commands after the list call go on as usual.
        case kGfxCmd_EndOfList:
            queue.ReadReleaseData();
            return true;
        // First step in the life of a surface: it gives the client record its real counterpart.
        // The commands that create, copy, alias or bind the surface rely on it having run.
        case kGfxCmd_AllocRenderSurface:
        {
            ClientRenderSurface* surface = ReadPointer<ClientRenderSurface>(queue);
            surface->realSurface = device.AllocRenderSurface(ReadBool(queue));
            break;
        }
        // Both records need a real surface. If either is missing the command does nothing, but
        // both pointers have been read by then.
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            RenderSurfaceBase* destination = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            RenderSurfaceBase* source = RealSurfaceOf(ReadPointer<RenderSurfaceBase>(queue));
            if (destination != nullptr && source != nullptr)
                device.CopyRenderSurfaceDesc(destination, source);
            break;
        }
        // Last step for a surface: the real record goes back to the device, if there is one, and
        // the client record is freed with VORLA_FREE. The sender must have allocated it under
        // kMemGfxThread and must not touch it after recording this.
        case kGfxCmd_DeallocRenderSurface:
        {
            ClientRenderSurface* surface = ReadPointer<ClientRenderSurface>(queue);
            if (surface->realSurface != nullptr)
                device.DeallocRenderSurface(surface->realSurface);
            VORLA_FREE(kMemGfxThread, surface);
            break;
        }
        // The command is named from the sender's side: the sender has let go of the device and the
        // worker takes it. The signal follows once the worker holds the device and is registered
        // as the device thread.
        case kGfxCmd_ReleaseThreadOwnership:
            device.AcquireThreadOwnership();
            SetRealGfxDeviceThreadID(pthread_self());
            m_CompletionSemaphore.Signal();
            break;
        // The reverse of the command above: the worker lets go so that the sender can take the
        // device. The sender must wait for the signal before acquiring, or both would hold it.
        case kGfxCmd_AcquireThreadOwnership:
            device.ReleaseThreadOwnership();
            m_CompletionSemaphore.Signal();
            break;
        case kGfxCmd_InsertCustomMarker:
            device.InsertCustomMarker(Read<int32_t>(queue));
            break;
        // A size other than 0 means that the callback's data was copied into the stream. A size of
        // 0 means that a pointer follows instead, which may point anywhere the sender chose.
        case kGfxCmd_InsertCustomMarkerCallbackAndData:
        {
            void (*callback)(int, void*) = reinterpret_cast<void (*)(int, void*)>(Read<void*>(queue));
            const int eventID = Read<int32_t>(queue);
            const uint64_t size = Read<uint64_t>(queue);
            void* data = size != 0 ? const_cast<void*>(queue.GetReadDataPointer(uint32_t(size), 4)) : Read<void*>(queue);
            device.InsertCustomMarkerCallbackAndData(callback, eventID, data, 0);
            // Released after the callback has been passed on, since data may point into the
            // stream.
            queue.ReadReleaseData();
            break;
        }
        case kGfxCmd_InsertCustomMarkerCallback:
        {
            void (*callback)(int) = reinterpret_cast<void (*)(int)>(Read<void*>(queue));
            device.InsertCustomMarkerCallback(callback, Read<int32_t>(queue));
            break;
        }
        // Size and offset are 64-bit values ahead of the data. The data is always read from the
        // stream here, in chunks when it is too large to lie there in one piece.
        case kGfxCmd_SetComputeBufferData:
        {
            ThreadedBuffer* buffer = ReadPointer<ThreadedBuffer>(queue);
            const uint64_t size = Read<uint64_t>(queue);
            const uint64_t offset = Read<uint64_t>(queue);
            const void* data = ReadBufferData(queue, size_t(size), false);
            device.SetComputeBufferData(buffer->realBuffer, data, size, offset);
            ReadBufferDataComplete(queue);
            break;
        }
        // The device writes straight into memory named by the sender, so the sender has to wait
        // for the signal before it reads or frees that memory.
        case kGfxCmd_GetComputeBufferData:
        {
            ThreadedBuffer* buffer = ReadPointer<ThreadedBuffer>(queue);
            const uint64_t size = Read<uint64_t>(queue);
            const uint64_t offset = Read<uint64_t>(queue);
            device.GetComputeBufferData(buffer->realBuffer, Read<void*>(queue), size, offset);
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_SetComputeBufferCounterValue:
        {
            ThreadedBuffer* buffer = ReadPointer<ThreadedBuffer>(queue);
            device.SetComputeBufferCounterValue(buffer->realBuffer, Read<uint32_t>(queue));
            break;
        }
        // Both buffers are read into locals, source first, and the 32-bit offset is read inside
        // the call.
        case kGfxCmd_CopyComputeBufferCount:
        {
            GfxBuffer* source = RealBufferOf(ReadPointer<GfxBuffer>(queue));
            GfxBuffer* destination = RealBufferOf(ReadPointer<GfxBuffer>(queue));
            device.CopyComputeBufferCount(source, destination, Read<uint32_t>(queue));
            break;
        }
        case kGfxCmd_SetRandomWriteTargetTexture:
        {
            const int index = Read<int32_t>(queue);
            device.SetRandomWriteTargetTexture(index, TextureID(Read<uint32_t>(queue)));
            break;
        }
        case kGfxCmd_SetRandomWriteTargetBuffer:
        {
            const int index = Read<int32_t>(queue);
            device.SetRandomWriteTargetBuffer(index, ComputeBufferID(Read<uint32_t>(queue)));
            break;
        }
        case kGfxCmd_ClearRandomWriteTargets:
            device.ClearRandomWriteTargets();
            break;
        case kGfxCmd_DrawNullGeometry:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(queue));
            const int vertexCount = Read<int32_t>(queue);
            device.DrawNullGeometry(topology, vertexCount, Read<int32_t>(queue));
            break;
        }
        // The index buffer is the sender's wrapper and is exchanged for the real one. The three
        // integers after it are passed on in stream order.
        case kGfxCmd_DrawIndexedNullGeometry:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(queue));
            GfxBuffer* indexBuffer = RealBufferOf(ReadPointer<GfxBuffer>(queue));
            const int a = Read<int32_t>(queue);
            const int b = Read<int32_t>(queue);
            device.DrawIndexedNullGeometry(topology, indexBuffer, a, b, Read<int32_t>(queue));
            break;
        }
        case kGfxCmd_DrawNullGeometryIndirect:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(queue));
            const ComputeBufferID arguments(Read<uint32_t>(queue));
            device.DrawNullGeometryIndirect(topology, arguments, Read<uint32_t>(queue));
            break;
        }
        case kGfxCmd_DrawIndexedNullGeometryIndirect:
        {
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(Read<uint32_t>(queue));
            GfxBuffer* indexBuffer = RealBufferOf(ReadPointer<GfxBuffer>(queue));
            const ComputeBufferID arguments(Read<uint32_t>(queue));
            device.DrawIndexedNullGeometryIndirect(topology, indexBuffer, arguments, Read<uint32_t>(queue));
            break;
        }
        // The program pointer is passed on without a lookup, since the real programs are made by
        // DequeueAll and handed to the sender as they are.
        case kGfxCmd_DestroyGpuProgram:
            device.DestroyGpuProgram(ReadPointer<const GpuProgram>(queue));
            break;
        case kGfxCmd_DestroySubProgram:
            device.DestroySubProgram(ReadPointer<Lumaq::SubProgram>(queue));
            break;
        // This and the next two commands give shared data back on the device thread. Because they
        // run in stream order, commands recorded earlier that use the data are done with it by
        // then.
        case kGfxCmd_ReleaseSharedMeshData:
            device.ReleaseSharedMeshData(ReadPointer<SharedMeshData>(queue));
            break;
        case kGfxCmd_ReleaseSharedTextureData:
            device.ReleaseSharedTextureData(ReadPointer<SharedTextureData>(queue));
            break;
        case kGfxCmd_ReleaseAsyncCommandHeader:
            device.ReleaseAsyncCommandHeader(ReadPointer<GfxDeviceAsyncCommand::Arg>(queue));
            break;
        // As with a change of context, the back-buffer records are refreshed after the switch. No
        // signal is sent, so the sender cannot tell from this command when the new values are in
        // place, while later commands in the stream do see them.
        case kGfxCmd_SetDisplayTarget:
        {
            const uint32_t display = Read<uint32_t>(queue);
            ClientRenderSurface* color = ReadPointer<ClientRenderSurface>(queue);
            ClientRenderSurface* depth = ReadPointer<ClientRenderSurface>(queue);
            device.SetDisplayTarget(display);
            color->realSurface = device.GetBackBufferColorSurface();
            depth->realSurface = device.GetBackBufferDepthSurface();
            break;
        }
        case kGfxCmd_SetStereoTarget:
            device.SetStereoTarget(static_cast<StereoscopicEye>(Read<uint32_t>(queue)));
            break;
        case kGfxCmd_EndStereoEye:
            device.EndStereoEye(static_cast<StereoscopicEye>(Read<uint32_t>(queue)));
            break;
        case kGfxCmd_SetSinglePassStereo:
            device.SetSinglePassStereo(static_cast<SinglePassStereo>(Read<uint32_t>(queue)));
            break;
        // Rebuilds a render pass from a stream of variable length. The subpasses come first, each
        // with two counted lists and a flag, then the attachments, then the depth index.
        case kGfxCmd_BeginRenderPassImpl:
        {
            RenderPassSetup setup;
            const uint64_t subPassCount = Read<uint64_t>(queue);
            setup.subPasses.resize(size_t(subPassCount));
            for (RenderPassSetup::SubPass& subPass : setup.subPasses)
            {
                // Each list is a 64-bit count and that many 32-bit integers. A subpass with 2
                // inputs and 1 colour attachment has 8 + 8 bytes for the inputs, 8 + 4 for the
                // colours and 4 for the flag.
                const uint64_t inputs = Read<uint64_t>(queue);
                const int* inputData = static_cast<const int*>(queue.GetReadDataPointer(uint32_t(inputs * 4), 4));
                subPass.inputs.assign(inputData, inputData + inputs);
                const uint64_t colors = Read<uint64_t>(queue);
                const int* colorData = static_cast<const int*>(queue.GetReadDataPointer(uint32_t(colors * 4), 4));
                subPass.colorAttachments.assign(colorData, colorData + colors);
                subPass.readOnlyDepth = ReadBool(queue);
            }
            const uint64_t attachmentCount = Read<uint64_t>(queue);
            const RenderPassSetup::Attachment* attachments = static_cast<const RenderPassSetup::Attachment*>(
                queue.GetReadDataPointer(uint32_t(attachmentCount * sizeof(RenderPassSetup::Attachment)), 8));
            // The attachments are copied out of the stream before their surfaces are exchanged for
            // real ones, so the records sent are not changed.
            setup.attachments.assign(attachments, attachments + attachmentCount);
            for (RenderPassSetup::Attachment& attachment : setup.attachments)
                attachment.surface = RealSurfaceOf(attachment.surface);
            setup.depthAttachmentIndex = Read<int32_t>(queue);
            device.BeginRenderPass(setup);
            queue.ReadReleaseData();
            break;
        }
        case kGfxCmd_NextSubPassImpl:
            device.NextSubPass();
            queue.ReadReleaseData();
            break;
        case kGfxCmd_EndRenderPassImpl:
            device.EndRenderPass();
            queue.ReadReleaseData();
            break;
        // Runs another stream to its end before this one goes on. A null pointer is skipped. The
        // loop ends at the first command that returns true, so the nested queue has to finish with
        // one, such as kGfxCmd_EndOfCommandQueue.
        case kGfxCmd_ExecuteCommandQueue:
        {
            ThreadedStreamBuffer* nested = ReadPointer<ThreadedStreamBuffer>(queue);
            if (nested != nullptr)
            {
                ThreadedStreamBuffer* previous = m_ActiveQueue;
                SetActiveCommandQueue(nested);
                while (!RunCommand(*nested))
                {
                }
                // The outer queue becomes the active one again, as the commands that follow are
                // read from it.
                SetActiveCommandQueue(previous);
            }
            break;
        }
        case kGfxCmd_EndOfCommandQueue:
            return true;
        // The command has no arguments: it merely tells the worker that the program queue has
        // entries. Since the queue is emptied in one go, the work may already have been done for
        // an earlier command.
        case kGfxCmd_CreateGpuProgram:
            m_ProgramQueue.DequeueAll(device);
            break;
        case kGfxCmd_AsyncResourceUpload:
        {
            const GfxCmdAsyncResourceUpload args = Read<GfxCmdAsyncResourceUpload>(queue);
            device.AsyncResourceUpload(args.timeSliceMs, args.bufferSizeMB, TextureID(args.textureID));
            break;
        }
        // Shares its argument record with the command above but uses the fence fields in place of
        // the time slice. The sender waits for the signal, which follows the device call.
        case kGfxCmd_SyncAsyncResourceUpload:
        {
            const GfxCmdAsyncResourceUpload args = Read<GfxCmdAsyncResourceUpload>(queue);
            AsyncFence fence;
            fence.instruction = args.fenceInstruction;
            fence.fence = args.fenceValue;
            device.SyncAsyncResourceUpload(TextureID(args.textureID), fence, args.bufferSizeMB);
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_SetTextureName:
        {
            const TextureID textureID(Read<uint32_t>(queue));
            const uint32_t length = Read<uint32_t>(queue);
            device.SetTextureName(textureID, ReadName(queue, length));
            break;
        }
        // Four naming commands share one record: a pointer in surface and the length of the name
        // in value. The pointer's true type depends on the id, so it must be cast by id before its
        // real object is looked up. GPU programs need no lookup.
        case kGfxCmd_SetRenderSurfaceName:
        case kGfxCmd_SetBufferName:
        case kGfxCmd_SetGpuProgramName:
        case kGfxCmd_SetComputeProgramName:
        {
            const GfxCmdSurfaceAndValue args = Read<GfxCmdSurfaceAndValue>(queue);
            const char* name = ReadName(queue, args.value);
            if (id == kGfxCmd_SetRenderSurfaceName)
                device.SetRenderSurfaceName(RealSurfaceOf(static_cast<RenderSurfaceBase*>(args.surface)), name);
            else if (id == kGfxCmd_SetBufferName)
                device.SetBufferName(RealBufferOf(static_cast<GfxBuffer*>(args.surface)), name);
            else if (id == kGfxCmd_SetGpuProgramName)
                device.SetGpuProgramName(static_cast<GpuProgram*>(args.surface), name);
            else
                device.SetComputeProgramName(RealProgramOf(ComputeProgramHandle(args.surface)), name);
            break;
        }
        // Creating and waiting have the same arguments, and both give the fence record back
        // through the hook afterwards. The release must come after the device call, which still
        // uses the record.
        case kGfxCmd_CreateGPUFence:
        case kGfxCmd_WaitOnGPUFence:
        {
            GPUFenceInternals* fence = ReadPointer<GPUFenceInternals>(queue);
            const int stage = Read<int32_t>(queue);
            if (id == kGfxCmd_CreateGPUFence)
                device.CreateGPUFence(fence, stage);
            else
                device.WaitOnGPUFence(fence, stage);
            const GPUFencePoolHooks& fences = GetGPUFencePoolHooks();
            if (fences.releaseFence != nullptr)
                fences.releaseFence(fence);
            queue.ReadReleaseData();
            break;
        }
        // Ids without a case end up here. The loop goes on afterwards, since the code below
        // returns false.
        default:
            RunCommandExt(id, queue);
            break;
    }
    return false;
}
