/*
 * Implements a managed enumerator by hand as a small state machine that the engine steps as a
 * coroutine. NewSavedNotice creates the iterator for a given owner class, and MoveNext then shows
 * the notice, hands out a wait through Current and hides the notice on the following step. The
 * state field alone decides what a step does.
 */
#include "Scripts/App/SavedNotice.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/Engine/CoroutineScripts.h"

namespace App
{
namespace
{
constexpr float kNoticeSeconds = 2.0f;

// True means that Current holds something to wait for, false that the coroutine is over. State
// moves on before each return, so no step is repeated; once it is 2, further calls change nothing.
bool MoveNext(SavedNoticeScript* self)
{
    switch (self->state)
    {
        case 0:
            Show(self->notice, true);
            self->current = reinterpret_cast<DravikObject*>(VorlaEngineScripts::NewWaitForSeconds(kNoticeSeconds));
            self->state = 1;
            return true;
        case 1:
            Show(self->notice, false);
            self->current = nullptr;
            self->state = 2;
            return false;
        default: return false;
    }
}

DravikObject* Current(SavedNoticeScript* self)
{
    return self->current;
}

void Reset(SavedNoticeScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The saved notice cannot be restarted."));
}

// State 2 sends any later MoveNext to the default case, which ends the enumeration.
void Dispose(SavedNoticeScript* self)
{
    self->state = 2;
}

// Virtual, final and new-slot together are the usual flags of methods that implement an interface
// without being open to overriding.
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikFieldDefinition kFields[] = {
    {"owner", "VorlaEngine.MonoBehaviour", offsetof(SavedNoticeScript, owner), kDravikFieldPrivate},
    {"notice", "VorlaEngine.GameObject", offsetof(SavedNoticeScript, notice), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(SavedNoticeScript, current), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(SavedNoticeScript, state), kDravikFieldPrivate},
};
const DravikMethodDefinition kMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&MoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&Current>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&Reset>},
    {"Dispose", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&Dispose>},
};
const char* const kInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
// The same iterator is registered twice, nested once in each averaging class, with shared layout
// and methods. The nested name has to match the one NewSavedNotice builds, for example
// "PointAvgManager/DataSavedIterator".
const DravikClassDefinition kClasses[] = {
    {"", "DataSavedIterator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(SavedNoticeScript), kFields,
     kMethods, {}, kInterfaces, "PointAvgManager"},
    {"", "DataSavedIterator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(SavedNoticeScript), kFields,
     kMethods, {}, kInterfaces, "TimeAvgManager"},
};
} // namespace

DravikObject* NewSavedNotice(VorlaEngineScripts::MonoBehaviourScript* owner, const char* ownerClass,
                             VorlaEngineScripts::GameObjectScript* notice)
{
    const std::string nested = std::string(ownerClass) + "/DataSavedIterator";
    // State is not assigned here, so the first step relies on a new object's fields starting at
    // zero.
    auto* iterator = reinterpret_cast<SavedNoticeScript*>(dravik_object_new(AppClass(nested.c_str())));
    iterator->owner = owner;
    iterator->notice = notice;
    return &iterator->header;
}

void ShowSavedNotice(VorlaEngineScripts::MonoBehaviourScript* owner, const char* ownerClass, VorlaEngineScripts::GameObjectScript* notice)
{
    VorlaEngineScripts::StartCoroutine(owner, NewSavedNotice(owner, ownerClass, notice));
}

std::span<const DravikClassDefinition> GetSavedNoticeScriptClasses()
{
    return kClasses;
}
} // namespace App
