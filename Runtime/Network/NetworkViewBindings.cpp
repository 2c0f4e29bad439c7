// The script side of state synchronisation: a script's "OnSerializeNetworkView"
// called with a script BitStream bound to the view's packer, and the
// BitStream's internal calls, which forward to that packer.
#include "Runtime/Network/NetworkViewBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstdint>

namespace
{
// The script BitStream's first field, 16 bytes into the object, holds the packer.
BitstreamPacker*& PackerSlot(ScriptingObjectPtr stream)
{
    // Handing back a reference lets one accessor serve for binding, unbinding and reading the
    // slot. The offset must change together with the script object's layout.
    return *reinterpret_cast<BitstreamPacker**>(reinterpret_cast<uint8_t*>(stream) + 16);
}

// Each BitStream call below reaches its packer through here, so a null stream and one whose slot
// was cleared after the callback end in the same script exception.
BitstreamPacker& PackerOf(ScriptingObjectPtr stream)
{
    // The null test comes first because PackerSlot only does address arithmetic; for a null stream
    // the read would land at address 16.
    BitstreamPacker* packer = stream != nullptr ? PackerSlot(stream) : nullptr;
    if (packer == nullptr)
        Scripting::RaiseNullException("The BitStream can only be used inside OnSerializeNetworkView.");
    return *packer;
}

bool BitStream_Get_Custom_PropIsReading(ScriptingObjectPtr self)
{
    return PackerOf(self).IsReading();
}

bool BitStream_Get_Custom_PropIsWriting(ScriptingObjectPtr self)
{
    return PackerOf(self).IsWriting();
}

void BitStream_CUSTOM_Serializeb(ScriptingObjectPtr self, bool* value)
{
    PackerOf(self).Serialize(*value);
}

// Scripts' ints travel as the packer's 32-bit unsigned values.
void BitStream_CUSTOM_Serializei(ScriptingObjectPtr self, int32_t* value)
{
    // The copy carries the sign through unchanged: -1 travels as 4294967295 and the cast back
    // gives -1 again. The write-back after the call is what delivers a received value to the
    // script, since the packer only sees the local copy.
    uint32_t bits = uint32_t(*value);
    PackerOf(self).Serialize(bits);
    *value = int32_t(bits);
}

void BitStream_CUSTOM_Serializef(ScriptingObjectPtr self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

// The script NetworkViewID has the native one's layout.
void BitStream_CUSTOM_Serializen(ScriptingObjectPtr self, NetworkViewID* value)
{
    PackerOf(self).Serialize(*value);
}

void RegisterBitStreamInternalCalls()
{
    // Each string is the script-side name the runtime looks the function up by, with a property
    // getter spelled get_ plus the property's name. Renaming the script method without its string
    // breaks the binding.
    scripting_add_internal_call<&BitStream_Get_Custom_PropIsReading>("VorlaEngine.BitStream::get_isReading");
    scripting_add_internal_call<&BitStream_Get_Custom_PropIsWriting>("VorlaEngine.BitStream::get_isWriting");
    scripting_add_internal_call<&BitStream_CUSTOM_Serializeb>("VorlaEngine.BitStream::Serializeb");
    scripting_add_internal_call<&BitStream_CUSTOM_Serializei>("VorlaEngine.BitStream::Serializei");
    scripting_add_internal_call<&BitStream_CUSTOM_Serializef>("VorlaEngine.BitStream::Serializef");
    scripting_add_internal_call<&BitStream_CUSTOM_Serializev>("VorlaEngine.BitStream::Serializev");
    scripting_add_internal_call<&BitStream_CUSTOM_Serializeq>("VorlaEngine.BitStream::Serializeq");
    scripting_add_internal_call<&BitStream_CUSTOM_Serializen>("VorlaEngine.BitStream::Serializen");
}

void AddBitStreamInternalCalls(void*)
{
    // Hands over the function rather than calling it, so the names are bound by the internal-call
    // registry and not by this callback.
    AddInternalCallRegistration(&RegisterBitStreamInternalCalls);
}

// Being a namespace-scope object, it registers the callback during static initialization, with no
// call from elsewhere. The nullptr means there is no cleanup step.
RegisterRuntimeInitializeAndCleanup s_Registration(&AddBitStreamInternalCalls, nullptr, 0);
} // namespace

bool SerializeNetworkViewScript(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    // The early returns leave the packer untouched, so false covers both "the script did not run"
    // and "it ran without a change".
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method =
        behaviour.GetScriptCache() != nullptr ? behaviour.GetScriptCache()->GetMethod(kSlotSerializeNetView) : nullptr;
    const CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    if (instance == nullptr || method == nullptr || classes == nullptr || classes->bitStream == nullptr)
        return false;
    ScriptingObjectPtr stream = scripting_object_new(classes->bitStream);
    if (stream == nullptr)
        return false;
    // The slot only borrows the caller's packer, so it must be filled before the invoke and
    // cleared after it.
    PackerSlot(stream) = &packer;
    // The method takes the stream, or the stream and the message info.
    NetworkMessageInfo infoValue = info;
    // An object argument is passed as its own pointer, a struct as a pointer to its data. The
    // local copy supplies a writable struct, as `info` is const.
    void* arguments[2] = {stream, &infoValue};
    ScriptingExceptionPtr exception = nullptr;
    // A script exception comes back through the out parameter instead of leaving this function, so
    // the unbinding below runs after a failed callback too.
    scripting_method_invoke_argument_array(method, instance, arguments, &exception);
    // A script that kept the stream finds it unbound.
    PackerSlot(stream) = nullptr;
    // Logging does not end the call: whatever the script serialized before it threw still counts
    // in the result below.
    if (exception != nullptr)
        Scripting::LogException(exception, behaviour.GetInstanceID());
    return packer.HasChanged();
}
