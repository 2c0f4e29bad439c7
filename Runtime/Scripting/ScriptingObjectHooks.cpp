/*
 * Gives the object model its scripting callbacks: a check for the script manager, taking and
 * dropping the GC handle that ties an engine object to its managed wrapper, and swapping the
 * behaviour being transferred. In the handle record -1 means that no GC handle is held.
 * RectTransform also gets a callback that passes its wrapper to a static script method.
 */
#include "Runtime/Scripting/ScriptingObjectHooks.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
bool IsScriptManagerPresent()
{
    return GetMonoManagerPtr() != nullptr;
}

void AcquireStrong(ObjectScriptingHandle& handle, ScriptingObjectPtr object)
{
    // A weak handle whose wrapper was collected is replaced, not leaked.
    if (handle.handle != -1)
        scripting_gchandle_free((uint32_t)handle.handle);
    handle.handle = scripting_gchandle_new(object, true);
    handle.weakness = 2;
    handle.cachedObject = object;
}

void Release(ObjectScriptingHandle& handle)
{
    ScriptingObjectPtr wrapper = handle.cachedObject;
    // Without a cached wrapper the GC handle is asked for it. A collected wrapper gives null, and
    // then there is nothing to unbind.
    if (wrapper == nullptr && handle.handle != -1)
        wrapper = scripting_gchandle_get_target((uint32_t)handle.handle);
    // A script may still hold the wrapper after this. With its native pointer cleared it reads as
    // a destroyed object instead of pointing at freed memory.
    if (wrapper != nullptr)
        Scripting::SetCachedPtrOnScriptingWrapper(wrapper, nullptr);
    if (handle.handle != -1)
        scripting_gchandle_free((uint32_t)handle.handle);
    // The whole record is reset, so no freed handle number or old wrapper pointer is left in it.
    handle = ObjectScriptingHandle();
}

void* ExchangeBehaviourBeingTransferred(void* behaviour)
{
    // The previous value goes back to the caller, who can restore it with a second exchange; that
    // lets transfers nest.
    void* previous = ThreadAndSerializationSafeCheckGetMonoBehaviourBeingTransferred();
    ThreadAndSerializationSafeCheckSetMonoBehaviourBeingTransferred(behaviour);
    return previous;
}

// Listeners of the script-side event re-drive what they control; nothing
// while there is no script manager or the script class lacks the method.
void SendReapplyDrivenProperties(UI::RectTransform& rectTransform)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().sendReapplyDrivenProperties;
    // Tested before the invocation is built, because an invocation must not have a null method.
    if (!IsScriptManagerPresent() || method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(Scripting::ScriptingWrapperFor(&rectTransform));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

void InstallScriptingObjectHooks()
{
    ObjectScriptingHooks hooks = GetObjectScriptingHooks();
    hooks.isScriptManagerPresent = &IsScriptManagerPresent;
    hooks.acquireStrong = &AcquireStrong;
    hooks.release = &Release;
    hooks.exchangeBehaviourBeingTransferred = &ExchangeBehaviourBeingTransferred;
    SetObjectScriptingHooks(hooks);
    // The sprite query waits for the sprite renderer.
    SetRectTransformHooks({&SendReapplyDrivenProperties, nullptr});
}
