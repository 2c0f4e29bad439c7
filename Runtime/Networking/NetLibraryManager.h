#pragma once
// The low-level transport's library manager: the reactor thread, the worker
// pool, the hosts with their connections and channels, and the buses and
// pools that carry buffers and events between their threads. Nothing in this
// player creates one; what is written down here is its tear-down, so that a
// transport added later is shut down in the same order.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Networking/MessageQueue.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>

// Milliseconds since start-up (the clock of every transport time stamp).
uint32_t GetCurrentTimeStamp();

struct MemoryBufferPool;

// A reference-counted payload; it goes back to its pool's free queue when
// the last reference is released.
struct MemoryBuffer
{
    std::atomic<int> refCount{0};
    MemoryBufferPool* pool = nullptr;
};

struct MemoryBufferPool
{
    MemoryBufferPool();
    ~MemoryBufferPool();
    // A buffer with one reference; null when none can be made.
    MemoryBuffer* Acquire();

    std::atomic<int> queuedCount{0};
    std::atomic<int> inUse{0};
    MessageQueue<MemoryBuffer*> freeQueue;
};

// Drops one reference; at 0 or below the buffer returns to its pool.
void ReleaseMemoryBuffer(MemoryBuffer* buffer);

struct CommunicationBus;

// An event between the transport's threads, carrying at most one buffer.
struct UserMessageEvent
{
    std::atomic<int> refCount{0};
    MemoryBuffer* buffer = nullptr;
    CommunicationBus* owner = nullptr;
};

// Hands out events and takes them back.
struct CommunicationBus
{
    CommunicationBus();
    ~CommunicationBus();
    UserMessageEvent* Acquire();
    // The event's buffer (if any) is released and the event goes back to its bus.
    static void Return(UserMessageEvent* event);

    std::atomic<int> queuedCount{0};
    std::atomic<int> inUse{0};
    MessageQueue<UserMessageEvent*> freeQueue;
};

struct NetChannel
{
    explicit NetChannel(std::atomic<int>* count) : pending(count) {}
    MessageQueue<MemoryBuffer*> pending;
};

struct NetConnection
{
    NetConnection();
    ~NetConnection();
    // Unlinks, releases what it holds and goes back to its initial values.
    void Reset();

    bool inUse = false;
    bool linked = false;
    std::atomic<int> queuedCount{0};
    dynamic_array<UserMessageEvent*> internalEvents;
    dynamic_array<uint32_t> ackWindow;
    MessageQueue<UserMessageEvent*> interThreadEvents;
    dynamic_array<NetChannel*> channels;
};

enum NetHostKind : int
{
    kNetHostKindNone = 0,
    kNetHostKindVirtualUser = 1,
    kNetHostKindSocket = 2,
};

struct NetHost
{
    explicit NetHost(NetHostKind kind);
    ~NetHost();
    // Every pending incoming event goes back to its bus.
    void DrainIncoming();

    NetHostKind kind;
    std::atomic<int> queuedCount{0};
    MessageQueue<UserMessageEvent*> incoming;
    MessageQueue<MemoryBuffer*> sendQueue;
    dynamic_array<NetConnection*> connections;
    CommunicationBus* bus;
};

struct NetWorker
{
    NetWorker();
    ~NetWorker();

    std::atomic<int> queuedCount{0};
    MessageQueue<UserMessageEvent*> events;
    MessageQueue<MemoryBuffer*> buffers;
    dynamic_array<uint32_t> timingWheels;
    void* memoryPool;
};

struct Reactor
{
    // Wakes the thread: running again, timers restarted from now.
    void Resume();

    Thread thread;
    PlatformSemaphore wakeUp;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<uint32_t> lastUpdate{0};
    std::atomic<uint32_t> lastTimeout{0};
};

class NetLibraryManager
{
public:
    enum { kModeNoReactorThread = 2 };

    // Starts the reactor thread unless the mode is kModeNoReactorThread.
    NetLibraryManager(int mode, int workerCount);
    // Stops and joins the reactor thread before it frees anything the thread uses.
    ~NetLibraryManager();

    NetLibraryManager(const NetLibraryManager&) = delete;
    NetLibraryManager& operator=(const NetLibraryManager&) = delete;

    NetHost* AddHost(NetHostKind kind);
    void EnableBroadcastDiscovery();

    int GetMode() const { return m_Mode; }
    MemoryBufferPool& GetBufferPool() { return *m_BufferPool; }
    CommunicationBus& GetBus() { return *m_Bus; }
    NetWorker& GetWorker(size_t index) { return *m_Workers[index]; }
    bool IsReactorRunning() const { return m_Reactor != nullptr && m_Reactor->running.load(); }
    uint32_t GetState() const { return m_State; }

private:
    static void* ReactorLoop(void* self);

    int m_Mode;
    Reactor* m_Reactor;
    dynamic_array<NetWorker*> m_Workers;
    dynamic_array<NetHost*> m_Hosts;
    void* m_ScratchBuffers[2];
    NetHost* m_BroadcastDiscovery;
    uint32_t m_State;
    CommunicationBus* m_Bus;
    MemoryBufferPool* m_BufferPool;
};
