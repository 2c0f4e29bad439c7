#pragma once
// What loading asks of the asynchronous texture upload manager. The graphics
// layer installs itself; until then no object has an upload in flight.

class Object;

// The upload instruction an object belongs to and the fence value it waits for.
struct AsyncFence
{
    void* instruction = nullptr;
    unsigned long long fence = 0;
    bool IsEmpty() const { return instruction == nullptr; }
};

struct AsyncUploadHooks
{
    // An empty fence when the object has no upload in flight.
    AsyncFence (*getAsyncFence)(Object* object);
    bool (*hasCompleted)(const AsyncFence& fence);
    // The per-step time-sliced upload work (main thread).
    void (*timeSlicedUpdate)();
};
// Null members fall back to the defaults.
void SetAsyncUploadHooks(const AsyncUploadHooks& hooks);
const AsyncUploadHooks& GetAsyncUploadHooks();
