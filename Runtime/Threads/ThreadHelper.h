#pragma once
// Small static helpers around the calling thread.

#include <ctime>

class Thread;

class ThreadHelper
{
public:
    static void SleepInSeconds(double seconds);
    // The interval SleepInSeconds asks the system for.
    static timespec SecondsToSleepInterval(double seconds);

    // Names the calling thread after `thread`'s name (the system gets at most
    // kMaxSystemThreadNameLength characters; the engine keeps the full name).
    static void SetThreadName(const Thread* thread);
    // Affinity is carried but not applied on this platform.
    static void SetThreadProcessor(const Thread* thread, int processor);

    enum { kMaxSystemThreadNameLength = 15 };
};
