#pragma once
// Work handed to the main thread to run at the end of the current or of the
// next frame, e.g. freeing a table only after every reader of the previous
// frame is done with it. Enqueue from any thread; DequeAll on the main thread.

#include <atomic>

class EndOfFrameCallback
{
public:
    // Runs the work; the callback frees itself when it is done.
    virtual void operator()() = 0;
    virtual ~EndOfFrameCallback() {}
};

class AtomicQueue;

class EndOfFrameCallbacks
{
public:
    EndOfFrameCallbacks();
    // Runs both queues, then frees them.
    ~EndOfFrameCallbacks();
    EndOfFrameCallbacks(const EndOfFrameCallbacks&) = delete;
    EndOfFrameCallbacks& operator=(const EndOfFrameCallbacks&) = delete;

    // Any thread. A callback for the current frame that arrives after this
    // frame's DequeAll switched queues runs at the end of the next frame.
    static void Enqueue(EndOfFrameCallback* callback, bool nextFrame);
    // Main thread: runs the current queue, then makes the other one current.
    static void DequeAll();

    void EnqueueCallback(EndOfFrameCallback* callback, bool nextFrame);
    void DequeAllCallbacks();

private:
    // Read by Enqueue on any thread, switched by DequeAll.
    std::atomic<int> m_Current;
    AtomicQueue* m_Queues[2];
};
