/*
 * Gives scripts a share request whose content is held by the platform layer. The script object
 * carries only an integer handle: its constructor obtains it, the other methods pass it through
 * named internal calls to the ShareSheet_CUSTOM functions, and the finalizer gives it back.
 * RegisterShareSheetInternalCalls must have run before the first object is constructed. Native
 * code uses NewShareRequest and CallShareSheet, which go through the runtime and raise a managed
 * exception again in the caller.
 */
#include "Scripts/App/ShareSheet.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/ShareSheet/ShareSheet.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstddef>
#include <string>

namespace App
{
namespace
{
// The handle must directly follow a 16-byte object header; a changed header or a field put before
// the handle stops the build here.
static_assert(offsetof(ShareSheetScript, request) == 16);

// The native side: requests live in the platform layer, keyed by handle.
int32_t ShareSheet_CUSTOM_Create()
{
    return sharesheet::CreateRequest();
}

void ShareSheet_CUSTOM_Release(int32_t request)
{
    sharesheet::ReleaseRequest(request);
}

void ShareSheet_CUSTOM_SetText(int32_t request, DravikString* text)
{
    sharesheet::SetText(request, dravik_string_to_utf8(text));
}

bool ShareSheet_CUSTOM_AddFile(int32_t request, DravikString* path)
{
    const std::string file = dravik_string_to_utf8(path);
    switch (sharesheet::AddFile(request, file))
    {
        case sharesheet::AddResult::kAdded:
            return true;
        case sharesheet::AddResult::kNoSuchFile:
            ErrorString(("ShareSheet: no file to share at " + file).c_str());
            return false;
        case sharesheet::AddResult::kNoSuchRequest:
            // Leaves the switch for the error after it, so a lost request is logged just as a
            // missing file is.
            break;
    }
    ErrorString("ShareSheet: the request is gone");
    return false;
}

bool ShareSheet_CUSTOM_Share(int32_t request)
{
    // The status decides which part of the outcome is read: the copied files and their folder
    // after a share, the error text after a failure.
    const sharesheet::ShareOutcome outcome = sharesheet::Share(request, GetPersistentDataPathApplicationSpecific().c_str());
    switch (outcome.status)
    {
        case sharesheet::ShareOutcome::kShared:
            LogString(("ShareSheet: shared " + std::to_string(outcome.copied.size()) + " file(s) to " + outcome.folder).c_str());
            return true;
        // An empty request is the one refusal that logs nothing.
        case sharesheet::ShareOutcome::kEmpty:
            return false;
        case sharesheet::ShareOutcome::kFailed:
            ErrorString(("ShareSheet: sharing failed, " + outcome.error).c_str());
            return false;
        case sharesheet::ShareOutcome::kNoSuchRequest:
            break;
    }
    ErrorString("ShareSheet: the request is gone");
    return false;
}

// The script side.
void Construct(ShareSheetScript* self)
{
    self->request = VORLA_INTERNAL_CALL(int32_t, "ShareSheet::Internal_Create()");
}

void SetText(ShareSheetScript* self, DravikString* text)
{
    VORLA_INTERNAL_CALL(void, "ShareSheet::Internal_SetText(System.Int32,System.String)", self->request, text);
}

void AddFile(ShareSheetScript* self, DravikString* path)
{
    // The result is dropped, so a script learns of a refused file only from the log.
    VORLA_INTERNAL_CALL(bool, "ShareSheet::Internal_AddFile(System.Int32,System.String)", self->request, path);
}

void Share(ShareSheetScript* self)
{
    VORLA_INTERNAL_CALL(bool, "ShareSheet::Internal_Share(System.Int32)", self->request);
}

// Runs on the finalizer thread; the platform's request table takes a lock.
void Finalize(ShareSheetScript* self)
{
    try
    {
        VORLA_INTERNAL_CALL(void, "ShareSheet::Internal_Release(System.Int32)", self->request);
    }
    catch (...)
    {
        // An unregistered call raises; a finalizer never lets it out.
    }
}

// Kept out of serialization: the handle means something only to the platform's request table in
// the running process.
const DravikFieldDefinition kFields[] = {
    {"m_Request", "System.Int32", offsetof(ShareSheetScript, request), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
// CallShareSheet finds these by name and parameter count, so SetText and AddFile must keep one
// parameter and Share none.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"SetText", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&SetText>},
    {"AddFile", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&AddFile>},
    {"Share", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&Share>},
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&Finalize>},
};
const DravikClassDefinition kClasses[] = {
    {"", "ShareSheet", nullptr, kDravikClassPublic, sizeof(ShareSheetScript), kFields, kMethods},
};
} // namespace

void RegisterShareSheetInternalCalls()
{
    // Entered by bare name, while the calls above append a parameter list to it. A renamed call
    // has to change in both places.
    scripting_add_internal_call<&ShareSheet_CUSTOM_Create>("ShareSheet::Internal_Create");
    scripting_add_internal_call<&ShareSheet_CUSTOM_Release>("ShareSheet::Internal_Release");
    scripting_add_internal_call<&ShareSheet_CUSTOM_SetText>("ShareSheet::Internal_SetText");
    scripting_add_internal_call<&ShareSheet_CUSTOM_AddFile>("ShareSheet::Internal_AddFile");
    scripting_add_internal_call<&ShareSheet_CUSTOM_Share>("ShareSheet::Internal_Share");
}

std::span<const DravikClassDefinition> GetShareSheetScriptClasses()
{
    return kClasses;
}

DravikObject* NewShareRequest()
{
    // Allocation alone leaves the object without a handle; the init call below runs the
    // constructor, which creates the request.
    DravikObject* request = dravik_object_new(AppClass("ShareSheet"));
    DravikObject* exception = nullptr;
    dravik_runtime_object_init(request, &exception);
    // The runtime hands the exception back as an object. Raising it here keeps an object whose
    // constructor failed from being returned.
    if (exception != nullptr)
        dravik_raise_exception(exception);
    return request;
}

void CallShareSheet(DravikObject* request, const char* method, std::vector<void*> arguments)
{
    // The number of arguments picks the method: one string finds SetText(text), an empty list
    // finds Share() and passes a null argument array. Strings go in as the object pointers
    // themselves.
    DravikMethod* m = dravik_class_get_method_from_name(AppClass("ShareSheet"), method, static_cast<int>(arguments.size()));
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(m, request, arguments.empty() ? nullptr : arguments.data(), &exception);
    if (exception != nullptr)
        dravik_raise_exception(exception);
}
} // namespace App
