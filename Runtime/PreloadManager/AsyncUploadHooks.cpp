/*
 * Holds one static set of upload hooks that starts with working defaults. Setting replaces all
 * three, with the default standing in for a null member, so callers can invoke any hook unchecked.
 */
#include "Runtime/PreloadManager/AsyncUploadHooks.h"

namespace
{
AsyncFence NoFence(Object*) { return AsyncFence(); }
bool AlwaysCompleted(const AsyncFence&) { return true; }
void NoUpdate() {}

AsyncUploadHooks s_Hooks{&NoFence, &AlwaysCompleted, &NoUpdate};
}

void SetAsyncUploadHooks(const AsyncUploadHooks& hooks)
{
    s_Hooks.getAsyncFence = hooks.getAsyncFence ? hooks.getAsyncFence : &NoFence;
    s_Hooks.hasCompleted = hooks.hasCompleted ? hooks.hasCompleted : &AlwaysCompleted;
    s_Hooks.timeSlicedUpdate = hooks.timeSlicedUpdate ? hooks.timeSlicedUpdate : &NoUpdate;
}

const AsyncUploadHooks& GetAsyncUploadHooks()
{
    return s_Hooks;
}
