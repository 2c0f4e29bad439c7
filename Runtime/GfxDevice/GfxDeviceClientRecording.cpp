// How the client writes commands into its queue and publishes them, and how it
// records display lists into the growable context.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"

#include <cstring>

DisplayListContext::~DisplayListContext()
{
    // The context owns its growable buffer, and a context that has none frees nothing.
    if (buffer != nullptr)
        VORLA_DELETE(buffer, kMemGfxThread);
}

void DisplayListContext::Reset()
{
    notReusable = false;
    shadersSet = false;
    for (bool& active : stageActive)
        active = false;
    stencilRef = 0;
    if (buffer != nullptr)
    {
        // Rewind comes first so that the submit data lands in the emptied buffer.
        buffer->ResetGrowable();
        buffer->WriteSubmitData();
    }
    for (int type = 0; type < GfxPatch::kTypeCount; ++type)
    {
        patchInfo.patches[type].clear_dealloc_none();
        patchInfo.counts[type] = 0;
    }
}

// ---------------------------------------------------------------------------
// Writing and publishing

void GfxDeviceClient::SubmitCommands()
{
    Queue().WriteSubmitData();
}

void GfxDeviceClient::WriteBufferData(const void* data, size_t size, bool byReference)
{
    ThreadedStreamBuffer& queue = Queue();
    if (byReference)
    {
        // Only the address enters the queue, so the caller's memory must stay valid and unchanged
        // until the command has been read.
        WritePointer(data);
        SubmitCommands();
        return;
    }
    if (size > queue.GetMaxNonStreamingSize())
    {
        queue.WriteStreamingData(data, uint32_t(size), 4, kGfxStreamChunkSize);
        return;
    }
    // Publishes the fields already written, so the reader can take them before the payload is
    // copied in.
    SubmitCommands();
    WriteArray(data, size, 4);
    SubmitCommands();
}

void GfxDeviceClient::WriteArray(const void* data, size_t bytes, uint32_t alignment)
{
    void* destination = Queue().GetWriteDataPointer(uint32_t(bytes), alignment);
    if (bytes != 0)
        memcpy(destination, data, bytes);
}

void GfxDeviceClient::WriteName(const char* name)
{
    const uint32_t length = uint32_t(strlen(name) + 1);
    uint8_t* destination = static_cast<uint8_t*>(Queue().GetWriteDataPointer(length, 4));
    memcpy(destination, name, length);
    // Zeroes the tail up to the next multiple of four: "Rock" gives length 5, so three zero bytes
    // follow it.
    memset(destination + length, 0, ((length + 3) & ~3u) - length);
}

void GfxDeviceClient::SubmitAndWaitForCompletion()
{
    SubmitCommands();
    // Without a worker nobody would signal the semaphore, so the wait is skipped.
    if (m_Worker != nullptr)
        m_Worker->GetCompletionSemaphore().WaitForSignal();
}

// ---------------------------------------------------------------------------
// Display-list recording

bool GfxDeviceClient::BeginRecording()
{
    DisplayListContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    m_Recording = true;
    m_CurrentContext = &m_Contexts[1];
    // The list starts with the stages that are active in the enclosing context, while shadersSet
    // and stencilRef start cleared.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_CurrentContext->stageActive[stage] = previous.stageActive[stage];
    m_CurrentContext->shadersSet = false;
    m_CurrentContext->stencilRef = 0;
    m_CurrentCommandBuffer = m_CurrentContext->buffer;
    // Sends calls into the buffer even on a device that is not threaded; EndRecording works the
    // value out again.
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** list, const ShaderPropertySheet& globals)
{
    WriteCommand(kGfxCmd_EndOfList);
    DisplayListContext& context = *m_CurrentContext;
    const void* bytes = context.buffer->GetBuffer();
    const size_t size = context.buffer->GetCurrentSize();
    // Saved now because Reset clears the flag. The list is also built before Reset, which rewinds
    // the buffer that bytes points into.
    const bool notReusable = context.notReusable;
    ThreadedDisplayList* recorded = VORLA_NEW(ThreadedDisplayList, kMemGfxDevice)(*this, bytes, size, context);
    context.Reset();
    --m_RecordingDepth;
    m_Recording = m_RecordingDepth > 0;
    // On an unthreaded device at depth 0 this becomes false, so calls go straight to the real
    // device again.
    m_Serialize = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipNesting == 0);
    m_CurrentContext = &m_Contexts[m_RecordingDepth > 0 ? 1 : 0];
    m_CurrentCommandBuffer = m_CurrentContext->buffer;
    // Called once the enclosing context is back in place. A list that is not reusable still takes
    // effect this one time before it is released.
    recorded->Call(globals);
    if (notReusable)
    {
        recorded->Release();
        *list = nullptr;
        return false;
    }
    *list = recorded;
    return true;
}
