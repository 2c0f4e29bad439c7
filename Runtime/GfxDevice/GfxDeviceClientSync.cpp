// How the client keeps step with the render thread: frame pacing, CPU fences,
// ownership hand-over, round-trip read-backs and statistics.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/Logging/LogAssert.h"

// ---------------------------------------------------------------------------
// Frames, fences, ownership, read-backs

GfxDevice::PresentMode GfxDeviceClient::GetPresentMode()
{
    if (m_Threaded)
        return kPresentAfterDraw;
    return Real().GetPresentMode();
}

void GfxDeviceClient::CommitVertexDecls()
{
    if (ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get())
        cache->Commit();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        // Blocks until the present queued since the last BeginFrame is signalled, which keeps the
        // client from running further ahead of the render thread. One wait pairs with one signal,
        // because PresentFrame asks for a signal only while none is pending.
        if (m_PresentPending && m_Worker != nullptr)
            m_Worker->GetPresentSemaphore().WaitForSignal();
        m_PresentPending = false;
        WriteCommand(kGfxCmd_BeginFrame);
    }
    else
    {
        Real().BeginFrame();
    }
    m_CurrentGPU = Real().GetCurrentGPU();
}

void GfxDeviceClient::EndFrame()
{
    // A second EndFrame, or one without BeginFrame, does nothing, so no end command goes out
    // without its begin.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_RenderStateDirty = true;
    if (m_Serialize)
        WriteCommand(kGfxCmd_EndFrame);
    else
        Real().EndFrame();
    CommitVertexDecls();
}

void GfxDeviceClient::PresentFrame(ShaderChannelMask mask)
{
    if (!m_Serialize)
    {
        if (mask == 0xFFFFFFFFu)
            Real().PresentFrame();
        else
            Real().PresentFrame(mask);
        return;
    }
    GfxCmdPresentFrame args = {};
    // Two presents between BeginFrames send signal 1, then 0: the second finds m_PresentPending
    // set. Were both to signal, the one wait in BeginFrame would leave a count on the semaphore
    // and a later frame would not wait.
    args.signal = m_PresentPending ? 0 : 1;
    m_PresentPending = true;
    ++m_PresentCount;
    args.mask = mask;
    args.presentCount = m_PresentCount;
    WriteCommand(kGfxCmd_PresentFrame);
    Write(args);
    SubmitCommands();
}

void GfxDeviceClient::SwapDynamicVBOBuffers(uint32_t frame)
{
    if (!m_Threaded)
    {
        Real().SwapDynamicVBOBuffers(frame);
        return;
    }
    WriteCommand(kGfxCmd_SwapDynamicVBOBuffers);
    Write<uint32_t>(frame);
    SubmitCommands();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // Jobs and frame are closed while calls still go into the command stream.
    // AcquireThreadOwnership then waits until those commands have run, so the device is recovered
    // with no frame open.
    EndGeometryJobFrame();
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool recovered = Real().HandleInvalidState();
    ReleaseThreadOwnership();
    if (wasInsideFrame && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_Serialize)
    {
        Real().FinishRendering();
        return;
    }
    WriteCommand(kGfxCmd_FinishRendering);
    SubmitAndWaitForCompletion();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(kGfxCmd_InsertCPUFence);
    SubmitCommands();
    ++m_LastCPUFence;
    // Zero is what the unthreaded device returns, so the count skips it when it wraps: 0xFFFFFFFF
    // is followed by 1.
    if (m_LastCPUFence == 0)
        m_LastCPUFence = 1;
    return m_LastCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    const uint32_t next = m_LastCPUFence + 1;
    return next == 0 ? 1 : next;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    // The signed difference orders fences across the wrap. With m_LastCPUFence at 5, fence 7 gives
    // 2 and is refused, since waiting for a fence not yet inserted could block for good. With it
    // at 1, fence 0xFFFFFFFF gives -2 and counts as older. A fence more than half the range behind
    // also comes out positive.
    if (int32_t(fence - m_LastCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // A signal may belong to an earlier fence, so the passed number is read again after each
    // wake-up.
    while (int32_t(fence - m_Worker->GetPassedFence()) > 0)
        m_Worker->GetFenceSemaphore().WaitForSignal();
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipNesting++ > 0)
        return;
    // The render thread has to run the hand-over command before this thread takes the real device,
    // hence the wait comes first. Afterwards m_Serialize goes false and calls run directly on the
    // real device, unless m_RecordingDepth is above zero.
    WriteCommand(kGfxCmd_AcquireThreadOwnership);
    SubmitAndWaitForCompletion();
    Real().AcquireThreadOwnership();
    SetRealGfxDeviceThreadID(pthread_self());
    m_Serialize = m_RecordingDepth > 0;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    // The test sees the count before the decrement: from 2 it returns with 1 left, from 1 it goes
    // on to the real release.
    if (m_OwnershipNesting-- > 1)
        return;
    Real().ReleaseThreadOwnership();
    m_Serialize = true;
    WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWaitForCompletion();
}

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!m_Serialize)
        return Real().CaptureScreenshot(x, y, width, height, rgba32);
    // The command carries the addresses of rgba32 and of this local, so the call must wait for
    // completion before it returns; otherwise the render thread could write into a dead stack
    // frame.
    bool success = false;
    WriteCommand(kGfxCmd_CaptureScreenshot);
    GfxCmdCaptureScreenshot args = {x, y, width, height, rgba32, &success};
    Write(args);
    SubmitAndWaitForCompletion();
    return success;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!m_Serialize)
        return Real().ReadbackImage(image, x, y, width, height, destX, destY);
    bool success = false;
    WriteCommand(kGfxCmd_ReadbackImage);
    GfxCmdReadbackImage args = {&image, {x, y, width, height, destX, destY}, &success};
    Write(args);
    SubmitAndWaitForCompletion();
    return success;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
    {
        Real().GrabIntoRenderTexture(RenderSurfaceHandle(RealSurfaceOf(color.object)),
                                     RenderSurfaceHandle(RealSurfaceOf(depth.object)), x, y, width, height);
        return;
    }
    WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    GfxCmdGrabIntoRenderTexture args = {color.object, depth.object, x, y, width, height};
    Write(args);
    SubmitCommands();
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (!m_Serialize)
    {
        Real().SetActiveContext(context);
        // A new context may bring other back-buffer surfaces, so the client's wrappers are pointed
        // at them again. The queued path hands over the wrappers' addresses together with the
        // context.
        WrapSurface(m_BackBufferColorWrapper, Real().GetBackBufferColorSurface());
        WrapSurface(m_BackBufferDepthWrapper, Real().GetBackBufferDepthSurface());
        return;
    }
    WriteCommand(kGfxCmd_SetActiveContext);
    WritePointer(context);
    WritePointer(&m_BackBufferColorWrapper);
    WritePointer(&m_BackBufferDepthWrapper);
    SubmitAndWaitForCompletion();
}

// ---------------------------------------------------------------------------
// Statistics

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetClientStats();
    if (m_Serialize)
        WriteCommand(kGfxCmd_ResetFrameStats);
    else
        Real().ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
    if (m_Serialize)
    {
        WaitProfiler::accumulatedTime = 0;
        WriteCommand(kGfxCmd_BeginFrameStats);
    }
    else
    {
        Real().BeginFrameStats();
    }
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
    if (m_Serialize)
    {
        // Time spent in waits since BeginFrameStats is taken out, so clientFrameTime shows the
        // client's own work. The factor 1e-9 turns 2500000 into 0.0025.
        m_Stats.m_Timing.clientFrameTime -= float(double(WaitProfiler::accumulatedTime) * 1e-9);
        WriteCommand(kGfxCmd_EndFrameStats);
    }
    else
    {
        Real().EndFrameStats();
    }
}

void GfxDeviceClient::SaveDrawStats()
{
    m_SavedStats.CopyClientStats(m_Stats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_SaveDrawStats);
    else
        Real().SaveDrawStats();
}

void GfxDeviceClient::RestoreDrawStats()
{
    m_Stats.CopyClientStats(m_SavedStats);
    if (m_Serialize)
        WriteCommand(kGfxCmd_RestoreDrawStats);
    else
        Real().RestoreDrawStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (m_Threaded)
    {
        // Reads the worker's figures before queueing the command, so what this call copies cannot
        // include what that command brings.
        if (m_Worker != nullptr)
            m_Worker->GetLastFrameStats(m_Stats);
        WriteCommand(kGfxCmd_SynchronizeStats);
    }
    else
    {
        m_Stats.CopyAllDrawStats(Real().GetFrameStats());
    }
}
