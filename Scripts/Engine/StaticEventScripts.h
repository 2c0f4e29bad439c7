#pragma once
// The add and remove accessors of a static script event, without a lock:
// combine with what was read and publish only when nobody changed the field
// in between, else try again with what was found, so that adders on any
// thread never lose one another's handlers.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <atomic>

namespace VorlaEngineScripts
{
// With a handler class, a result of any other delegate type raises the
// invalid-cast exception and the field keeps its handlers.
inline void ChangeStaticEvent(DravikObject*& storage, DravikObject* handler, bool add, DravikClass* handlerClass)
{
    std::atomic_ref<DravikObject*> field(storage);
    DravikObject* seen = field.load();
    for (;;)
    {
        DravikObject* changed = add ? dravik_delegate_combine(seen, handler) : dravik_delegate_remove(seen, handler);
        if (handlerClass != nullptr && changed != nullptr && dravik_object_get_class(changed) != handlerClass)
            dravik_raise_exception(dravik_get_exception_invalid_cast());
        if (field.compare_exchange_weak(seen, changed))
            return;
    }
}
} // namespace VorlaEngineScripts
