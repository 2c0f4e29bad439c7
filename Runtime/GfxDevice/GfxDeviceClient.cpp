// The client device's construction, binding to the real device and destruction,
// and the vertex-declaration cache that its wrappers share.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <chrono>

namespace
{
// The steady clock never runs backwards, so the difference between two readings cannot be negative
// even if the system time is changed during a wait.
int64_t NowTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// The value -2 means that no wait is being timed; Callback restores it after each finished wait.
int64_t GfxDeviceClient::WaitProfiler::startTime = -2;
int64_t GfxDeviceClient::WaitProfiler::accumulatedTime = 0;

// Calls come in pairs, true when a wait begins and false when it ends. A wait from 1000 to 1600
// adds 600 to the total. A false call without its true would add the whole clock reading plus 2.
void GfxDeviceClient::WaitProfiler::Callback(bool waiting)
{
    if (waiting)
    {
        startTime = NowTicks();
        return;
    }
    accumulatedTime += NowTicks() - startTime;
    startTime = -2;
}

// ---------------------------------------------------------------------------
// Construction, binding, destruction

GfxDeviceClient::GfxDeviceClient(MemLabelId label, GfxCreateDeviceFlags flags, size_t commandBufferSize)
    : GfxDevice(label), m_RealDevice(nullptr), m_RecordingDepth(0), m_Recording(false),
      m_CurrentCommandBuffer(nullptr), m_CurrentContext(&m_Contexts[0]), m_Worker(nullptr), m_ScissorState(-1),
      m_Wireframe(false), m_SRGBWrite(false), m_ActiveColorSurfaces(), m_ActiveDepthSurface(nullptr),
      m_ActiveColorCount(1), m_RandomWriteTargetSet(false), m_OwnershipNesting(0), m_LastCPUFence(0),
      m_PresentPending(false), m_PresentCount(0), m_CurrentGPU(0), m_PreparedValues(kMemTempAlloc)
{
    // Any mode other than the non-threaded client counts as threaded.
    m_Threaded = GetGfxThreadingMode() != kGfxThreadingModeNonThreadedClient;
    m_Serialize = m_Threaded;
    m_NoWorker = (flags & kGfxCreateDeviceNoWorker) != 0;

    // Without threading the main buffer stays null, so nothing may be written to it. The growable
    // buffer below is made in both modes.
    if (m_Threaded)
        m_Contexts[0].buffer =
            VORLA_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeThreaded, commandBufferSize,
                                                           kMemGfxThread);
    m_Contexts[1].buffer =
        VORLA_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    m_CurrentCommandBuffer = m_Contexts[0].buffer;
    if (!m_NoWorker && m_Contexts[0].buffer != nullptr)
        m_Contexts[0].buffer->SetProducerWaitCallback(&WaitProfiler::Callback);

    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    for (Matrix4x4f& matrix : m_BuiltinParamValues.matrices)
        matrix.SetIdentity();

    // The worker is made once the buffer and its wait callback are in place; a client that is not
    // threaded passes null here.
    if (!m_NoWorker)
        m_Worker = CreateGfxDeviceWorker(m_CurrentCommandBuffer);

    InitClientSurface(m_BackBufferColorWrapper, true);
    InitClientSurface(m_BackBufferDepthWrapper, false);
    m_BackBufferColorWrapper.backBuffer = true;
    m_BackBufferDepthWrapper.backBuffer = true;
    m_BackBufferColor = &m_BackBufferColorWrapper;
    m_BackBufferDepth = &m_BackBufferDepthWrapper;
    // Paired with RemoveUser in the destructor, which keeps the shared cache alive as long as this
    // client.
    ThreadedVertexDeclarationCache::AddUser();
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Runs before RemoveUser, since the last user to leave deletes the shared cache.
    CommitVertexDecls();
    ThreadedVertexDeclarationCache::RemoveUser();
    DestroyDefaultVertexBuffersThreaded();
    CleanupSharedBuffers();
    DeleteDynamicVBO();
    // After SetRealDevice(nullptr) no quit is sent and nothing is waited for.
    if (m_Threaded && m_Worker != nullptr && m_RealDevice != nullptr)
    {
        WriteCommand(kGfxCmd_Quit);
        // The quit has to be published before the wait, or the worker could not read it and the
        // signal would not come. The wait in turn keeps the buffers alive until the worker is done
        // with them.
        SubmitCommands();
        m_Worker->GetCompletionSemaphore().WaitForSignal();
    }
    m_CurrentCommandBuffer = nullptr;
    for (DisplayListContext& context : m_Contexts)
    {
        if (context.buffer != nullptr)
            VORLA_DELETE(context.buffer, kMemGfxThread);
    }
    if (m_Worker != nullptr)
        VORLA_DELETE(m_Worker, kMemGfxThread);
    // The base's pointers aim at wrapper members of this object, which are gone by the time the
    // base destructor runs.
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
}

void GfxDeviceClient::SetRealDevice(GfxThreadableDevice* real)
{
    m_RealDevice = real;
    if (real == nullptr)
    {
        m_Renderer = kGfxRendererNull;
        m_MaxBufferedFrames = 1;
        m_CurrentGPU = 0;
        return;
    }
    m_Renderer = real->GetRenderer();
    m_CurrentGPU = real->GetCurrentGPU();
    WrapSurface(m_BackBufferColorWrapper, real->GetBackBufferColorSurface());
    WrapSurface(m_BackBufferDepthWrapper, real->GetBackBufferDepthSurface());
    // Set after WrapSurface, so these values stand whatever it wrote to the wrappers.
    m_BackBufferColorWrapper.backBuffer = true;
    m_BackBufferDepthWrapper.backBuffer = true;
    m_BackBufferColorWrapper.colorSurface = true;
    m_BackBufferDepthWrapper.colorSurface = false;
    // Comes last because it asks m_RealDevice for the buffers.
    CreateDefaultVertexBuffersThreaded();
}

void GfxDeviceClient::CreateDefaultVertexBuffersThreaded()
{
    if (!GetGraphicsCaps().hasZeroStrideDefaultStreams)
        return;
    // Frees the wrappers of an earlier binding, so that binding a second device does not leak
    // them.
    DestroyDefaultVertexBuffersThreaded();
    for (int type = 0; type < kGfxDefaultVertexBufferCount; ++type)
    {
        uint32_t stride = 0;
        GfxBuffer* real = m_RealDevice->GetDefaultVertexBuffer(GfxDefaultVertexBufferType(type), 1, stride);
        // A type the real device has no buffer for leaves its slot null.
        if (real == nullptr)
            continue;
        ThreadedBuffer* wrapper = VORLA_NEW(ThreadedBuffer, kMemGfxThread)();
        wrapper->desc = real->desc;
        wrapper->realBuffer = real;
        m_DefaultVertexBuffers[type] = wrapper;
    }
}

void GfxDeviceClient::DestroyDefaultVertexBuffersThreaded()
{
    if (!GetGraphicsCaps().hasZeroStrideDefaultStreams)
        return;
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
        {
            ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
            VORLA_DELETE(wrapper, kMemGfxThread);
            buffer = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// Threaded vertex declarations

VertexDeclaration* ThreadedVertexDeclaration::GetRealDeclaration(GfxDevice& realDevice)
{
    // Resolved on first use and then kept: later calls return the same declaration and ignore the
    // device they are given.
    if (m_Real == nullptr)
        m_Real = realDevice.GetVertexDeclaration(m_Channels);
    return m_Real;
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::s_VertDeclCache = nullptr;
std::atomic<int> ThreadedVertexDeclarationCache::s_Users{0};

namespace
{
// Guards the user count and the cache pointer together, so a second user cannot see a count of 1
// before the cache exists.
Mutex s_VertDeclCacheMutex;
}

ThreadedVertexDeclarationCache& ThreadedVertexDeclarationCache::AddUser()
{
    Mutex::AutoLock lock(s_VertDeclCacheMutex);
    // fetch_add returns the old count, so 0 marks the first user, who creates the cache.
    if (s_Users.fetch_add(1) == 0)
        s_VertDeclCache = VORLA_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)();
    return *s_VertDeclCache;
}

void ThreadedVertexDeclarationCache::RemoveUser()
{
    Mutex::AutoLock lock(s_VertDeclCacheMutex);
    // The old count is 1 only for the last user: with two users the first removal sees 2 and keeps
    // the cache, the second sees 1 and deletes it.
    if (s_Users.fetch_sub(1) == 1)
        VORLA_DELETE(s_VertDeclCache, kMemGfxDevice);
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo& info)
{
    // Uses the same label as DestroyVertexDeclaration; the two must change together.
    return VORLA_NEW(ThreadedVertexDeclaration, kMemGfxThread)(info);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VORLA_DELETE(declaration, kMemGfxThread);
}
