/*
 * Runs queued callbacks at the end of a frame from two queues that swap roles. m_Current names the
 * queue for this frame; EnqueueCallback puts a callback there or in the other one, and
 * DequeAllCallbacks empties the current queue and then switches.
 */
#include "Runtime/Misc/EndOfFrameCallbacks.h"

#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<EndOfFrameCallbacks> s_EndOfFrameCallbacks("", "", kMemThread, 16, kRuntimeStaticCreateOnInitialize, 0);
} // namespace

EndOfFrameCallbacks::EndOfFrameCallbacks() : m_Current(0)
{
    m_Queues[0] = CreateAtomicQueue(kMemThread);
    m_Queues[1] = CreateAtomicQueue(kMemThread);
}

EndOfFrameCallbacks::~EndOfFrameCallbacks()
{
    // Each call empties one queue and switches to the other, so it takes two to reach both.
    DequeAllCallbacks();
    DequeAllCallbacks();
    DestroyAtomicQueue(m_Queues[0], kMemThread);
    DestroyAtomicQueue(m_Queues[1], kMemThread);
}

void EndOfFrameCallbacks::EnqueueCallback(EndOfFrameCallback* callback, bool nextFrame)
{
    AtomicNode* node = VORLA_NEW(AtomicNode, kMemThread)();
    node->_next = nullptr;
    node->data[0] = callback;
    node->data[1] = node->data[2] = nullptr;
    const int current = m_Current.load(std::memory_order_acquire);
    m_Queues[nextFrame ? 1 - current : current]->Enqueue(node);
}

void EndOfFrameCallbacks::DequeAllCallbacks()
{
    const int current = m_Current.load(std::memory_order_relaxed);
    AtomicQueue* queue = m_Queues[current];
    while (AtomicNode* node = queue->Dequeue())
    {
        EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(node->data[0]);
        VORLA_DELETE(node, kMemThread);
        (*callback)();
    }
    // Switched only after the queue ran empty, so a callback that enqueues more work for the
    // current frame has it run in the same pass, while work for the next frame waits in the other
    // queue.
    m_Current.store(1 - current, std::memory_order_release);
}

void EndOfFrameCallbacks::Enqueue(EndOfFrameCallback* callback, bool nextFrame)
{
    s_EndOfFrameCallbacks->EnqueueCallback(callback, nextFrame);
}

void EndOfFrameCallbacks::DequeAll()
{
    s_EndOfFrameCallbacks->DequeAllCallbacks();
}
