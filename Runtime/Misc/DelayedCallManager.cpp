/*
 * Keeps delayed calls in a multiset ordered by due time and runs the due ones whose mode matches
 * the update. CallDelayed turns a delay into an absolute time and inserts the call; Update walks
 * from the earliest call and stops at the first one still in the future. Callbacks may add, cancel
 * or clear calls during that walk, so its next position is kept in m_NextIterator, which Remove
 * moves on when that element goes. Once a walk has finished, it stands at the end of the set.
 */
#include "Runtime/Misc/DelayedCallManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <limits>

namespace
{
CallObjectState DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
    return 0;
}
} // namespace

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(kDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    return static_cast<DelayedCallManager&>(GetManagerFromContext(kDelayedCallManager));
}

// m_NextIterator is taken from m_Callbacks, so the set has to stay declared before it: members are
// initialized in declaration order.
DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_NextIterator(m_Callbacks.end()), m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void CallDelayed(DelayedCallFunction function, PPtr<Object> object, float delay, void* userData, float repeatRate,
                 DelayedCallCleanupFunction cleanup, int mode)
{
    DelayedCallManager& manager = GetDelayedCallManager();
    TimeManager& time = GetTimeManager();

    // The largest double lets std::min pick the frame clock when the fixed-step bit is missing.
    // With both bits the earlier clock counts: fixed 1.98, frame 2.00 and a delay of 0.5 give a
    // due time of 2.48. With neither bit the active clock is used.
    double base = std::numeric_limits<double>::max();
    if ((mode & DelayedCallManager::kDelayedFixedStep) != 0)
        base = time.fixedClock.curTime;
    if ((mode & DelayedCallManager::kDelayedFrame) != 0)
        base = std::min(base, time.frameClock.curTime);
    if ((mode & (DelayedCallManager::kDelayedFixedStep | DelayedCallManager::kDelayedFrame)) == 0)
        base = time.activeClock.curTime;

    DelayedCallManager::Callback callback;
    callback.time = base + delay;
    // -1 is never above the frame count, so such a call is not held back by the frame test in
    // Update.
    callback.frame = (mode & DelayedCallManager::kDelayedNotBeforeNextFrame) != 0 ? time.frameCount + 1 : -1;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.function = function;
    callback.cleanup = cleanup;
    callback.object = object.GetInstanceID();
    callback.mode = mode;
    // Update raises the number before it walks, so a call scheduled by a running callback carries
    // the walk's own number and waits for a later update.
    callback.timeStamp = manager.m_TimeStamp;
    manager.m_Callbacks.insert(callback);
}

// Erasing from a multiset leaves iterators to other elements valid, so the walk's position needs
// care only when it is on this very call.
DelayedCallManager::Container::iterator DelayedCallManager::Remove(Container::iterator it)
{
    Container::iterator next = m_Callbacks.erase(it);
    if (m_NextIterator == it)
        m_NextIterator = next;
    return next;
}

void DelayedCallManager::Update(int modeMask)
{
    TimeManager& time = GetTimeManager();
    const double now = time.activeClock.curTime;
    const int frameNow = time.frameCount;
    ++m_TimeStamp;

    Container::iterator it = m_Callbacks.begin();
    while (it != m_Callbacks.end() && it->time <= now)
    {
        m_NextIterator = it;
        ++m_NextIterator;

        const Callback& call = *it;
        if ((call.mode & modeMask) == 0 || call.timeStamp == m_TimeStamp || call.frame > frameNow)
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = Object::IDToPointer(call.object);
        if (object == nullptr)
        {
            // Copied out first, because Remove frees the call they are read from.
            DelayedCallCleanupFunction cleanup = call.cleanup;
            void* userData = call.userData;
            Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else if (call.repeat)
        {
            // The next run is inserted before the function is called, so the function can cancel
            // its own repetition. The copy keeps its old time stamp and may run again in this
            // update: due at 1.0 with a rate of 0.25 and the clock at 1.6, it runs for 1.0, 1.25
            // and 1.5 and is left waiting at 1.75.
            Callback copy = call;
            const double previousTime = call.time;
            copy.time += copy.repeatRate;
            // Limits a call with this mode to one run per frame, even when it is several periods
            // behind.
            if ((copy.mode & kDelayedNotBeforeNextFrame) != 0)
                copy.frame = time.frameCount + 1;
            Remove(it);
            Container::iterator inserted = m_Callbacks.insert(copy);
            // A copy due again before the walk's next call is still reached in
            // this update (catch-up); one whose time did not move on (a rate
            // of 0 or less, or too small to change the time) waits for the
            // next update instead of running forever.
            if (copy.time > previousTime &&
                (m_NextIterator == m_Callbacks.end() || inserted->time < m_NextIterator->time))
                m_NextIterator = inserted;
            // The result is ignored for a repeating call; its clean-up runs when it is cancelled,
            // cleared or found without its object.
            copy.function(object, copy.userData);
        }
        else
        {
            // Taken out before it runs, so a cancel made from inside the function does not find it
            // and cannot run its clean-up as well. With a result other than 1 the clean-up is not
            // run here.
            Callback copy = call;
            Remove(it);
            if (copy.function(object, copy.userData) == 1 && copy.cleanup != nullptr)
                copy.cleanup(copy.userData);
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_Callbacks.end();
}

// Without a filter, every call of this function on the object is removed. Removal goes through
// Remove because a callback may cancel calls while Update is walking the set.
void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCallFunction function,
                                           ShouldCancelFunction shouldCancel, void* cancelData)
{
    const int instanceID = object.GetInstanceID();
    Container::iterator it = m_Callbacks.begin();
    while (it != m_Callbacks.end())
    {
        if (it->object == instanceID && it->function == function &&
            (shouldCancel == nullptr || shouldCancel(it->userData, cancelData)))
        {
            DelayedCallCleanupFunction cleanup = it->cleanup;
            void* userData = it->userData;
            it = Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else
        {
            ++it;
        }
    }
}

// Cancels the object's calls to either function in one pass, whatever their user data.
void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCallFunction function,
                                            DelayedCallFunction otherFunction)
{
    const int instanceID = object.GetInstanceID();
    Container::iterator it = m_Callbacks.begin();
    while (it != m_Callbacks.end())
    {
        if (it->object == instanceID && (it->function == function || it->function == otherFunction))
        {
            DelayedCallCleanupFunction cleanup = it->cleanup;
            void* userData = it->userData;
            it = Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else
        {
            ++it;
        }
    }
}

void DelayedCallManager::ClearAll()
{
    // Taken out first so that calls made from these functions cannot disturb
    // the walk; they land in the emptied set.
    Container calls;
    calls.swap(m_Callbacks);
    // After the swap the old position would refer to an element of the local set. The end makes a
    // walk under way in Update stop after the current call.
    m_NextIterator = m_Callbacks.end();
    for (const Callback& call : calls)
    {
        // When the object is gone the function is skipped, but the clean-up below still runs.
        // Unlike in Update, it does not depend on the function's result.
        if ((call.mode & kDelayedRunOnClear) != 0)
        {
            if (Object* object = Object::IDToPointer(call.object))
                call.function(object, call.userData);
        }
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

void DelayedCallManager::MainThreadCleanup()
{
    ClearAll();
    Super::MainThreadCleanup();
}

// With both clock bits set, the delay counts from the earlier clock, and an update for either step
// can carry out the destruction.
void DestroyObjectDelayed(Object* object, float delay)
{
    CallDelayed(&DelayedDestroyCallback, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                DelayedCallManager::kDelayedFixedStep | DelayedCallManager::kDelayedFrame |
                    DelayedCallManager::kDelayedRunOnClear);
}

// Stores nothing, but names its own class in stored layouts.
template<class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)
VORLA_IMPLEMENT_REGISTER_CLASS(DelayedCallManager, 98, "", kNoClassCallbacks)
