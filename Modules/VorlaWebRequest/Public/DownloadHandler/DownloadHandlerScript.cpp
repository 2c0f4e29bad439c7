/*
 * Passes a response body from the transport's thread to a script object through a linked list of
 * chunks. OnReceiveData fills the tail and counts the bytes as waiting; InvokeScript empties from
 * the head, calls the script and signals the producer that there is room. The stopped flag ends
 * both sides, whether it comes from an abort, a refusal by the script or an exception in it.
 * Prepare registers the handler with the manager and takes a reference, which InvokeScript gives
 * back when the work is finished.
 */
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerScript.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestScriptingClasses.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kMinChunkCapacity = 16u << 10;
constexpr uint32_t kMaxChunkCapacity = 1u << 20;

// The script class's own override of a method of the script DownloadHandler.
ScriptingInvocation CallOn(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    ScriptingMethodPtr own = scripting_object_get_virtual_method(object, method);
    return ScriptingInvocation(object, own != nullptr ? own : method);
}

// Doubles from 16 KiB until the length fits or 1 MiB is reached: 40000 bytes get 65536, while 5
// MiB get 1 MiB and are spread over several chunks.
uint32_t ChunkCapacityFor(size_t length)
{
    uint32_t capacity = kMinChunkCapacity;
    while (capacity < length && capacity < kMaxChunkCapacity)
        capacity <<= 1;
    return capacity;
}
} // namespace

DownloadHandlerScript* DownloadHandlerScript::Create(ScriptingObjectPtr object, ScriptingArrayPtr preallocated)
{
    DownloadHandlerScript* handler = VORLA_NEW(DownloadHandlerScript, kMemWebRequest)();
    if (preallocated != nullptr)
    {
        // A strong handle keeps the array alive for as long as the handler may fill it, unlike the
        // weak one to the script object.
        handler->m_Preallocated.AcquireStrong(ToScriptingObject(preallocated));
        handler->m_PreallocatedLength = scripting_array_length(preallocated);
    }
    handler->SetScriptingPtr(object);
    return handler;
}

DownloadHandlerScript::~DownloadHandlerScript()
{
    m_Preallocated.ReleaseAndClear();
    // Chunks the script never took are still in the list and are freed here.
    for (Chunk* chunk = m_Head; chunk != nullptr;)
    {
        Chunk* next = chunk->next.load();
        VORLA_FREE(kMemWebRequest, chunk->bytes);
        VORLA_DELETE(chunk, kMemWebRequest);
        chunk = next;
    }
}

DownloadHandlerScript::Chunk* DownloadHandlerScript::NewChunk(uint32_t capacity)
{
    Chunk* chunk = VORLA_NEW(Chunk, kMemWebRequest)();
    chunk->bytes = static_cast<uint8_t*>(VORLA_MALLOC(kMemWebRequest, capacity));
    chunk->capacity = capacity;
    chunk->readPosition.store(0);
    chunk->writePosition.store(0);
    chunk->next.store(nullptr);
    return chunk;
}

WebError DownloadHandlerScript::Prepare()
{
    // The exchange lets a repeated Prepare pass without a second registration or reference. The
    // reference is taken before the manager learns of the handler.
    if (!m_Registered.exchange(true))
    {
        Retain();
        GetVorlaWebRequestManager().AddScriptHandler(this);
    }
    return DownloadHandler::Prepare();
}

size_t DownloadHandlerScript::OnReceiveData(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t queued = 0;
    while (queued < length)
    {
        // The condition is tested again after each wake-up, because a signal may be left over from
        // an earlier read. It is tested before a piece is added, not after, so the waiting bytes
        // can pass the threshold by up to one chunk.
        while (m_WaitingBytes.load() >= m_WaitThreshold && m_Stopped.load() == 0)
            m_RoomSemaphore.WaitForSignal();
        // Returns what was queued before the stop; a count short of the given length tells the
        // transport to fail the transfer.
        if (m_Stopped.load() != 0)
            return queued;
        if (m_Tail == nullptr || m_Tail->writePosition.load() == m_Tail->capacity)
        {
            Chunk* chunk = NewChunk(ChunkCapacityFor(length - queued));
            m_HeldBytes.fetch_add(chunk->capacity);
            if (m_Tail == nullptr)
            {
                m_Tail = chunk;
                // The consumer reads the head only after the first bytes are counted.
                m_Head = chunk;
            }
            else
            {
                // A chunk is linked only once the old tail is full. From this store on the
                // consumer may free the old tail, so the producer must not touch it again.
                m_Tail->next.store(chunk);
                m_Tail = chunk;
            }
        }
        const uint32_t write = m_Tail->writePosition.load();
        const uint32_t piece = uint32_t(std::min<size_t>(m_Tail->capacity - write, length - queued));
        std::memcpy(m_Tail->bytes + write, bytes + queued, piece);
        // The order matters: bytes first, then the write position, then the waiting count. A
        // consumer that sees the bytes counted therefore finds them already copied.
        m_Tail->writePosition.store(write + piece);
        m_WaitingBytes.fetch_add(piece);
        queued += piece;
    }
    return queued;
}

void DownloadHandlerScript::OnReceiveContentLength(size_t length)
{
    m_ContentLength = length;
    // Handed to the main thread as 32 bits, where 0 means nothing to report; a larger length is
    // clamped, while m_ContentLength keeps it whole for the progress.
    m_PendingContentLength.store(uint32_t(std::min<size_t>(length, UINT32_MAX)));
}

bool DownloadHandlerScript::HasPendingData() const
{
    // After a stop the queued bytes will not be delivered, so they no longer count as pending.
    return m_Stopped.load() == 0 && m_WaitingBytes.load() != 0;
}

void DownloadHandlerScript::OnAbort()
{
    // The flag is set before the signal, so a producer woken by it sees the stop and returns
    // instead of waiting again.
    m_Stopped.store(1);
    m_RoomSemaphore.Signal();
}

void DownloadHandlerScript::OnCompleteContent()
{
    m_Done = true;
    ScriptingObjectPtr object = m_ScriptingObject.Resolve();
    ScriptingMethodPtr method = GetVorlaWebRequestScriptingClasses().downloadHandlerCompleteContent;
    if (object != nullptr && method != nullptr)
    {
        ScriptingInvocation invocation = CallOn(object, method);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    // Set only after the script's CompleteContent has returned, also when it threw; the next
    // InvokeScriptStep then reports the handler finished.
    m_Completed.store(1);
}

float DownloadHandlerScript::GetProgress() const
{
    ScriptingMethodPtr method = Thread::CurrentThreadIsMainThread() ? GetVorlaWebRequestScriptingClasses().downloadHandlerGetProgress : nullptr;
    ScriptingObjectPtr object = m_ScriptingObject.Resolve();
    if (method != nullptr && object != nullptr)
    {
        ScriptingInvocation invocation = CallOn(object, method);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr boxed = invocation.Invoke(&exception);
        // The script returns a boxed float, whose value lies directly behind the object header. A
        // null result or an exception falls through to the computed progress.
        if (exception == nullptr && boxed != nullptr)
            return *reinterpret_cast<const float*>(reinterpret_cast<const char*>(boxed) + kScriptingObjectHeaderSize);
    }
    if (m_Done)
        return 1.0f;
    return m_ContentLength != 0 ? std::min(1.0f, float(double(m_Received) / double(m_ContentLength))) : 0.0f;
}

ScriptingArrayPtr DownloadHandlerScript::GetBufferForScript(uint32_t wanted)
{
    // The same array is handed out each time, so the next piece overwrites the previous one.
    if (m_Preallocated.GetHandle() != ScriptingGCHandle::kEmpty)
        return reinterpret_cast<ScriptingArrayPtr>(m_Preallocated.Resolve());
    return scripting_array_new(GetCommonScriptingClasses().byte, 1, wanted);
}

bool DownloadHandlerScript::InvokeScript()
{
    const bool finished = InvokeScriptStep();
    // The exchange gives the manager's reference back once, even if this is called again. Release
    // may destroy the handler, so the result sits in a local and no member is used afterwards.
    if (finished && m_Registered.exchange(false))
        Release();
    return finished;
}

bool DownloadHandlerScript::InvokeScriptStep()
{
    if (m_Stopped.load() != 0 || m_Completed.load() != 0)
        return true;
    ScriptingObjectPtr object = m_ScriptingObject.Resolve();
    const VorlaWebRequestScriptingClasses& classes = GetVorlaWebRequestScriptingClasses();

    // Taking and clearing the length in one step reports it to the script at most once per
    // announcement, and before any body bytes of this pass.
    const uint32_t length = m_PendingContentLength.exchange(0);
    if (length != 0 && object != nullptr && classes.downloadHandlerReceiveContentLength != nullptr)
    {
        ScriptingInvocation invocation = CallOn(object, classes.downloadHandlerReceiveContentLength);
        // The script's parameter is a signed int, so lengths above 2147483647 are passed as that
        // value.
        invocation.AddInt(int(std::min<uint32_t>(length, INT32_MAX)));
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
        {
            m_Stopped.store(1);
            m_RoomSemaphore.Signal();
            return true;
        }
    }
    if (!HasPendingData())
        return false;
    if (object == nullptr || classes.downloadHandlerReceiveData == nullptr)
    {
        // With nobody to receive the bytes the handler stops, which also releases a producer
        // waiting for room.
        OnAbort();
        return true;
    }

    while (m_WaitingBytes.load() != 0)
    {
        Chunk* chunk = m_Head;
        const uint32_t read = chunk->readPosition.load();
        const uint32_t available = chunk->writePosition.load() - read;
        if (available == 0)
        {
            Chunk* next = chunk->next.load();
            // An empty chunk can go only when it was filled to its capacity and has a successor.
            // Otherwise the producer may still write to it or link from it, and the pass ends
            // here.
            if (read != chunk->capacity || next == nullptr)
                break;
            m_HeldBytes.fetch_sub(chunk->capacity);
            m_Head = next;
            VORLA_FREE(kMemWebRequest, chunk->bytes);
            VORLA_DELETE(chunk, kMemWebRequest);
            continue;
        }
        ScriptingArrayPtr buffer = GetBufferForScript(available);
        const uint32_t room = buffer != nullptr ? scripting_array_length(buffer) : 0;
        // With a preallocated array of 4096 bytes and 10000 available, the script is called with
        // 4096, 4096 and 1808 bytes.
        const uint32_t n = std::min(available, room);
        // No array, or one of length 0, could never make progress, so the handler stops rather
        // than loop forever.
        if (n == 0)
        {
            OnAbort();
            return true;
        }
        std::memcpy(scripting_array_element_ptr(buffer, 0, 1), chunk->bytes + (read % chunk->capacity), n);
        chunk->readPosition.store(read + n);
        const uint32_t waitingBefore = m_WaitingBytes.fetch_sub(n);
        // fetch_sub gives the count before the subtraction, so this signals whenever the producer
        // could have been waiting, even if the count is still above the threshold; the producer
        // checks for itself.
        if (waitingBefore >= m_WaitThreshold)
            m_RoomSemaphore.Signal();

        ScriptingInvocation invocation = CallOn(object, classes.downloadHandlerReceiveData);
        invocation.AddArray(buffer);
        invocation.AddInt(int(n));
        ScriptingExceptionPtr exception = nullptr;
        // Returning false and throwing both refuse the data. The piece still counts as received,
        // because it was handed over.
        const bool accepted = invocation.Invoke<bool>(&exception) && exception == nullptr;
        m_Received += n;
        if (!accepted)
        {
            OnAbort();
            return true;
        }
    }
    // A surplus signal only makes OnReceiveData test its condition once more.
    m_RoomSemaphore.Signal();
    // An empty queue does not mean the end: the handler stays registered until it is completed or
    // stopped.
    return false;
}
