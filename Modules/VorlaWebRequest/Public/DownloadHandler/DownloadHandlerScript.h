#pragma once
// A download handler whose bound script object receives the body on the main
// thread (its ReceiveData, ReceiveContentLength, CompleteContent and
// GetProgress methods). The transport's thread queues the bytes in chunks and
// waits for room once kDefaultWaitThreshold bytes are waiting; the manager's
// EarlyUpdate step hands them to the script. One producer, one consumer.

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Runtime/Threads/Semaphore.h"

#include <atomic>

class DownloadHandlerScript : public DownloadHandler
{
public:
    static constexpr uint32_t kDefaultWaitThreshold = 1u << 20;

    // Reference count 1, bound to the script object. With a preallocated
    // array, each ReceiveData call gets that array and at most its length.
    static DownloadHandlerScript* Create(ScriptingObjectPtr object, ScriptingArrayPtr preallocated = nullptr);

    // Transport's thread: 0 once the handler is stopped.
    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(size_t length) override;
    // Joins the manager's script handlers for this request.
    WebError Prepare() override;
    // Main thread: the script's CompleteContent.
    void OnCompleteContent() override;
    bool OnCompleteContentRequiresMain() override { return true; }
    void OnAbort() override;
    bool HasPendingData() const override;
    const uint8_t* GetBytes() const override { return nullptr; }
    size_t GetMemorySize() const override { return m_HeldBytes.load(); }
    size_t GetLength() const override { return size_t(m_Received); }
    // The script's GetProgress on the main thread when it has one; otherwise
    // the bytes handed over out of the announced length.
    float GetProgress() const override;

    // Main thread, from the manager: true once finished (the manager then drops it).
    bool InvokeScript();
    void SetWaitThreshold(uint32_t bytes) { m_WaitThreshold = bytes; }

protected:
    DownloadHandlerScript() = default;
    ~DownloadHandlerScript() override;

private:
    struct Chunk
    {
        uint8_t* bytes;
        uint32_t capacity;
        std::atomic<uint32_t> readPosition;
        std::atomic<uint32_t> writePosition;
        std::atomic<Chunk*> next;
    };
    static Chunk* NewChunk(uint32_t capacity);
    bool InvokeScriptStep();
    ScriptingArrayPtr GetBufferForScript(uint32_t wanted);

    ScriptingGCHandle m_Preallocated;
    uint32_t m_PreallocatedLength = 0;
    std::atomic<uint32_t> m_PendingContentLength{0};
    uint64_t m_ContentLength = 0;
    Chunk* m_Head = nullptr;
    Chunk* m_Tail = nullptr;
    std::atomic<uint32_t> m_WaitingBytes{0};
    std::atomic<uint32_t> m_HeldBytes{0};
    uint32_t m_WaitThreshold = kDefaultWaitThreshold;
    Semaphore m_RoomSemaphore;
    std::atomic<uint32_t> m_Completed{0};
    std::atomic<uint32_t> m_Stopped{0};
    // Whether the manager holds a reference (from Prepare until finished).
    std::atomic<bool> m_Registered{false};
};
