/*
 * Puts the calling thread to sleep and gives it a name the system can show.
 */
#include "Runtime/Threads/ThreadHelper.h"

#include "Runtime/Threads/Thread.h"

#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

timespec ThreadHelper::SecondsToSleepInterval(double seconds)
{
    float single = (float)seconds;
    // Rounds negatives down: -0.25 gives whole -1 and 750000 microseconds, so the sign lands in
    // tv_sec, where SleepInSeconds looks for it.
    if (single < 0.0f)
        single -= 0.99999994f;
    long whole = (long)single;
    long micro = (long)((seconds - (double)whole) * 1000000.0);
    timespec ts;
    ts.tv_sec = whole;
    ts.tv_nsec = micro * 1000;
    return ts;
}

void ThreadHelper::SleepInSeconds(double seconds)
{
    timespec ts = SecondsToSleepInterval(seconds);
    // A negative interval is no sleep at all.
    if (ts.tv_sec < 0 || ts.tv_nsec < 0)
        return;
    // As a float 16777217.0 becomes 16777216, which leaves 1000000000 nanoseconds. nanosleep
    // rejects that value, and the loop below would never end.
    if (ts.tv_nsec >= 1000000000L)
    {
        ts.tv_sec += ts.tv_nsec / 1000000000L;
        ts.tv_nsec %= 1000000000L;
    }
    // An interrupted nanosleep stores the time left in ts, so the retry sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

void ThreadHelper::SetThreadName(const Thread* thread)
{
    const char* name = thread->GetName();
    if (name == nullptr)
        return;
    typedef int (*SetNameFunction)(pthread_t, const char*);
    static SetNameFunction setName = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    if (setName == nullptr)
        return;
    // Linux refuses names longer than 15 characters outright.
    char shortName[kMaxSystemThreadNameLength + 1];
    strncpy(shortName, name, kMaxSystemThreadNameLength);
    // strncpy writes no terminator when the name fills the limit.
    shortName[kMaxSystemThreadNameLength] = '\0';
    setName(pthread_self(), shortName);
}

void ThreadHelper::SetThreadProcessor(const Thread*, int)
{
}
