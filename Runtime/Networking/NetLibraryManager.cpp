/*
 * Owns the transport's hosts, workers and reactor thread, and recycles message buffers and events
 * through free queues. A buffer or event carries a pointer to its pool or bus, so whoever drains a
 * queue can give it back without knowing its origin. Those pools must therefore outlive whatever
 * still holds their objects, and this decides the teardown order throughout. The reactor thread
 * sleeps until Resume signals it.
 */
#include "Runtime/Networking/NetLibraryManager.h"

#include "Runtime/Misc/TimeManager.h"

uint32_t GetCurrentTimeStamp()
{
    return static_cast<uint32_t>(GetTimeSinceStartup() * 1000.0);
}

MemoryBufferPool::MemoryBufferPool() : freeQueue(&queuedCount) {}

MemoryBufferPool::~MemoryBufferPool()
{
    // Only buffers already given back are found here; the ones in use must be released before the
    // pool is destroyed.
    MemoryBuffer* buffer = nullptr;
    while (freeQueue.Pop(buffer))
        VORLA_DELETE(buffer, kMemWexa);
}

MemoryBuffer* MemoryBufferPool::Acquire()
{
    MemoryBuffer* buffer = nullptr;
    // This is the consumer end of the free queue and ReleaseMemoryBuffer the producer end. The
    // queue allows one thread at each end, so callers must keep to that.
    if (!freeQueue.Pop(buffer))
        buffer = VORLA_NEW(MemoryBuffer, kMemWexa)();
    buffer->pool = this;
    // A recycled buffer comes back with a count of 0, so the caller's reference is set afresh.
    buffer->refCount.store(1);
    inUse.fetch_add(1);
    return buffer;
}

void ReleaseMemoryBuffer(MemoryBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // fetch_sub gives the old count: from 2 the result is 1 and the buffer stays alive, from 1 it
    // is 0 and the buffer goes back.
    if (buffer->refCount.fetch_sub(1) - 1 > 0)
        return;
    MemoryBufferPool* pool = buffer->pool;
    pool->inUse.fetch_sub(1);
    // Push fails when no queue node can be allocated; deleting the buffer then keeps it from
    // leaking.
    if (!pool->freeQueue.Push(buffer))
        VORLA_DELETE(buffer, kMemWexa);
}

CommunicationBus::CommunicationBus() : freeQueue(&queuedCount) {}

CommunicationBus::~CommunicationBus()
{
    UserMessageEvent* event = nullptr;
    while (freeQueue.Pop(event))
        VORLA_DELETE(event, kMemWexa);
}

UserMessageEvent* CommunicationBus::Acquire()
{
    UserMessageEvent* event = nullptr;
    if (!freeQueue.Pop(event))
        event = VORLA_NEW(UserMessageEvent, kMemWexa)();
    event->owner = this;
    event->buffer = nullptr;
    event->refCount.store(1);
    inUse.fetch_add(1);
    return event;
}

void CommunicationBus::Return(UserMessageEvent* event)
{
    if (event == nullptr)
        return;
    // Accepts null, so an event without a buffer needs no special case. Clearing the pointer
    // afterwards means an event in the free queue never refers to a buffer.
    ReleaseMemoryBuffer(event->buffer);
    event->buffer = nullptr;
    event->refCount.store(0);
    CommunicationBus* bus = event->owner;
    bus->inUse.fetch_sub(1);
    if (!bus->freeQueue.Push(event))
        VORLA_DELETE(event, kMemWexa);
}

namespace
{
void DrainEvents(MessageQueue<UserMessageEvent*>& queue)
{
    UserMessageEvent* event = nullptr;
    while (queue.Pop(event))
        CommunicationBus::Return(event);
}

void DrainBuffers(MessageQueue<MemoryBuffer*>& queue)
{
    MemoryBuffer* buffer = nullptr;
    while (queue.Pop(buffer))
        ReleaseMemoryBuffer(buffer);
}
} // namespace

NetConnection::NetConnection() : internalEvents(kMemWexa), ackWindow(kMemWexa), interThreadEvents(&queuedCount), channels(kMemWexa) {}

NetConnection::~NetConnection()
{
    // Repeating Reset after NetHost's destructor has already called it does no harm, as the lists
    // and queues are then empty.
    Reset();
}

void NetConnection::Reset()
{
    linked = false;
    for (UserMessageEvent* event : internalEvents)
        CommunicationBus::Return(event);
    internalEvents.clear();
    ackWindow.clear();
    DrainEvents(interThreadEvents);
    for (NetChannel* channel : channels)
    {
        // The queue holds plain pointers and its destructor frees only its nodes, so the buffers
        // must be released before the channel is deleted.
        DrainBuffers(channel->pending);
        VORLA_DELETE(channel, kMemWexa);
    }
    channels.clear();
    inUse = false;
}

NetHost::NetHost(NetHostKind k)
    : kind(k), incoming(&queuedCount), sendQueue(&queuedCount), connections(kMemWexa), bus(VORLA_NEW(CommunicationBus, kMemWexa)())
{
}

NetHost::~NetHost()
{
    for (NetConnection* connection : connections)
    {
        if (connection->inUse)
            connection->Reset();
        VORLA_DELETE(connection, kMemWexa);
    }
    connections.clear();
    DrainIncoming();
    DrainBuffers(sendQueue);
    // Goes last because the draining above may push events into this bus, whose destructor then
    // deletes them.
    VORLA_DELETE(bus, kMemWexa);
}

void NetHost::DrainIncoming()
{
    DrainEvents(incoming);
}

NetWorker::NetWorker()
    : events(&queuedCount), buffers(&queuedCount), timingWheels(kMemWexa), memoryPool(VORLA_MALLOC(kMemWexa, 4096))
{
}

NetWorker::~NetWorker()
{
    DrainEvents(events);
    DrainBuffers(buffers);
    timingWheels.clear();
    VORLA_FREE(kMemWexa, memoryPool);
}

void Reactor::Resume()
{
    running.store(true);
    const uint32_t now = GetCurrentTimeStamp();
    // The flag and both stamps are written before the signal, so the woken thread does not find
    // the values from before its sleep.
    lastUpdate.store(now);
    lastTimeout.store(now);
    wakeUp.Signal();
}

NetLibraryManager::NetLibraryManager(int mode, int workerCount)
    : m_Mode(mode), m_Reactor(VORLA_NEW(Reactor, kMemWexa)()), m_Workers(kMemWexa), m_Hosts(kMemWexa),
      m_ScratchBuffers{VORLA_MALLOC(kMemWexa, 1500), VORLA_MALLOC(kMemWexa, 1500)}, m_BroadcastDiscovery(nullptr), m_State(1),
      m_Bus(VORLA_NEW(CommunicationBus, kMemWexa)()), m_BufferPool(VORLA_NEW(MemoryBufferPool, kMemWexa)())
{
    // Must exist before the thread starts, since ReactorLoop soon waits on it.
    m_Reactor->wakeUp.Create();
    for (int i = 0; i < workerCount; ++i)
        m_Workers.push_back(VORLA_NEW(NetWorker, kMemWexa)());
    if (m_Mode != kModeNoReactorThread)
    {
        m_Reactor->running.store(true);
        m_Reactor->thread.SetName("Wexa Reactor");
        m_Reactor->thread.Run(&NetLibraryManager::ReactorLoop, m_Reactor);
    }
}

void* NetLibraryManager::ReactorLoop(void* self)
{
    Reactor* reactor = static_cast<Reactor*>(self);
    // The stop flag is tested again after each wake-up, so stopping takes both the flag and a
    // signal.
    while (!reactor->stop.load() && !reactor->thread.IsQuitSignaled())
    {
        reactor->running.store(false);
        reactor->wakeUp.WaitForSignal();
    }
    reactor->running.store(false);
    return nullptr;
}

NetHost* NetLibraryManager::AddHost(NetHostKind kind)
{
    NetHost* host = VORLA_NEW(NetHost, kMemWexa)(kind);
    m_Hosts.push_back(host);
    return host;
}

void NetLibraryManager::EnableBroadcastDiscovery()
{
    if (m_BroadcastDiscovery == nullptr)
        m_BroadcastDiscovery = VORLA_NEW(NetHost, kMemWexa)(kNetHostKindSocket);
}

NetLibraryManager::~NetLibraryManager()
{
    if (m_Mode != kModeNoReactorThread)
    {
        // The stop request must precede Resume: a thread woken first could find no request, go
        // back to waiting and leave WaitForExit blocked.
        m_Reactor->stop.store(true);
        m_Reactor->thread.SignalQuit();
        m_Reactor->Resume();
        m_Reactor->thread.WaitForExit(false);
    }
    // The worker pool has no threads of its own to stop here.
    for (NetHost* host : m_Hosts)
        if (host->kind == kNetHostKindVirtualUser)
            host->DrainIncoming();
    // The reactor thread has ended by now, so the memory and the semaphore it used can go.
    VORLA_FREE(kMemWexa, m_ScratchBuffers[0]);
    VORLA_FREE(kMemWexa, m_ScratchBuffers[1]);
    m_Reactor->wakeUp.Destroy();
    VORLA_DELETE(m_Reactor, kMemWexa);
    for (NetWorker* worker : m_Workers)
        VORLA_DELETE(worker, kMemWexa);
    m_Workers.clear();
    for (NetHost* host : m_Hosts)
        VORLA_DELETE(host, kMemWexa);
    m_Hosts.clear();
    if (m_BroadcastDiscovery != nullptr)
        VORLA_DELETE(m_BroadcastDiscovery, kMemWexa);
    m_State = 0;
    // The pool and the bus follow the workers and hosts, whose destructors still return buffers
    // and events. Between these two the order is free, as recycled events hold no buffer.
    VORLA_DELETE(m_BufferPool, kMemWexa);
    VORLA_DELETE(m_Bus, kMemWexa);
}
