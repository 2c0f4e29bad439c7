#pragma once
// Callbacks run for engine objects at a later time or at a chosen point of
// the frame: script Start calls, coroutine continuations, delayed destruction,
// repeating calls. A call belongs to an object by instance ID and is dropped,
// with its clean-up run, once that object is gone. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <set>

class Object;

// 1 from a one-shot function asks for its clean-up to run.
typedef int CallObjectState;
typedef CallObjectState (*DelayedCallFunction)(Object* object, void* userData);
typedef CallObjectState (*DelayedCallCleanupFunction)(void* userData);

class DelayedCallManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(DelayedCallManager)
public:
    enum DelayedCallMode
    {
        kDelayedFixedStep = 1,
        kDelayedFrame = 2,
        kDelayedStartupFrame = 4,
        kDelayedNotBeforeNextFrame = 8,
        kDelayedAfterLoad = 16,
        kDelayedEndOfFrame = 32,
        kDelayedRunOnClear = 64,
    };

    struct Callback
    {
        double time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallFunction function;
        DelayedCallCleanupFunction cleanup;
        int object;
        int mode;
        int timeStamp;

        bool operator<(const Callback& other) const { return time < other.time; }
    };

    // Tells the cancel operations which calls to remove.
    typedef bool (*ShouldCancelFunction)(void* callUserData, void* cancelData);

    // Runs the due calls whose mode shares a bit with `modeMask`.
    virtual void Update(int modeMask);

    void CancelCallDelayed(PPtr<Object> object, DelayedCallFunction function, ShouldCancelFunction shouldCancel = nullptr,
                           void* cancelData = nullptr);
    void CancelCallDelayed2(PPtr<Object> object, DelayedCallFunction function, DelayedCallFunction otherFunction);
    // Runs the calls that run on clear, then every clean-up, and empties the set.
    void ClearAll();
    void MainThreadCleanup() override;

    size_t GetCallCount() const { return m_Callbacks.size(); }

private:
    friend void CallDelayed(DelayedCallFunction function, PPtr<Object> object, float delay, void* userData,
                            float repeatRate, DelayedCallCleanupFunction cleanup, int mode);
    typedef std::multiset<Callback> Container;
    // Removes the call at `it`, moving the walk on when it stood there.
    Container::iterator Remove(Container::iterator it);

    Container m_Callbacks;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
};

// Schedules `function` on `object` after `delay` seconds of the clock the mode
// chooses; a non-zero rate repeats it. `cleanup` may be null.
void CallDelayed(DelayedCallFunction function, PPtr<Object> object, float delay = -1.0f, void* userData = nullptr,
                 float repeatRate = 0.0f, DelayedCallCleanupFunction cleanup = nullptr,
                 int mode = DelayedCallManager::kDelayedFixedStep | DelayedCallManager::kDelayedFrame |
                            DelayedCallManager::kDelayedStartupFrame);

// Destroys the object the high-level way (a game object with its hierarchy)
// after `delay` seconds, or when the manager is cleared.
void DestroyObjectDelayed(Object* object, float delay);

// The instance in the manager context; null before the global managers exist.
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();

void RegisterClass_DelayedCallManager();
