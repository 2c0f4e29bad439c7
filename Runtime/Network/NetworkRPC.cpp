/*
 * Turns the bits of an arriving call into the argument array a script method expects, then runs
 * the method. The method's own parameter types decide what is read: KindOfParameter classifies
 * each one, KindOfClass classifies array elements, and values leave the stream in declaration
 * order. Plain values live in a scratch allocator for the length of the call, while strings and
 * arrays are managed objects held by a managed array. Decoding finishes before anything is
 * invoked, so a call whose parameters mismatch never reaches the script.
 */
#include "Runtime/Network/NetworkRPC.h"

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/ForwardLinearAllocator.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// The managed runtime's type codes of the parameters read here.
constexpr int kBooleanTypeCode = 0x02;
// Accepted for array elements only. KindOfParameter has no case for it, so a lone byte parameter
// counts as a mismatch.
constexpr int kByteTypeCode = 0x05;
constexpr int kIntTypeCode = 0x08;
constexpr int kFloatTypeCode = 0x0c;
constexpr int kStringTypeCode = 0x0e;
constexpr int kValueTypeCode = 0x11;
// KindOfParameter does not know this code and returns kMismatch for it; the unpacking loop tests
// for it there before it gives up on the parameter.
constexpr int kArrayTypeCode = 0x1d;

constexpr size_t kScratchBlockSize = 1024;
// Limit for each string read, and the size of the one text buffer that all strings of a call
// share.
constexpr size_t kStringCapacity = 4096;

enum class ValueKind
{
    // Not final for a parameter: arrays are classified as this too and are sorted out by the
    // unpacking loop.
    kMismatch,
    kBool,
    kByte,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kMessageInfo,
};

// Classifies by class identity first and by type code second. The engine's structs share one value
// type code, so the code alone could not tell a Vector3 from a Quaternion.
ValueKind KindOfClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return ValueKind::kMismatch;
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    // Without the core classes the engine structs cannot be recognised and end as kMismatch below;
    // primitives and strings still resolve.
    if (core != nullptr)
    {
        if (klass == core->networkPlayer)
            return ValueKind::kPlayer;
        if (klass == core->networkViewID)
            return ValueKind::kViewID;
        if (klass == core->vector3)
            return ValueKind::kVector3;
        if (klass == core->quaternion)
            return ValueKind::kQuaternion;
        if (klass == core->networkMessageInfo)
            return ValueKind::kMessageInfo;
    }
    switch (scripting_type_get_type(scripting_class_get_type(klass)))
    {
        case kBooleanTypeCode: return ValueKind::kBool;
        case kByteTypeCode: return ValueKind::kByte;
        case kIntTypeCode: return ValueKind::kInt;
        case kFloatTypeCode: return ValueKind::kFloat;
        case kStringTypeCode: return ValueKind::kString;
        default: return ValueKind::kMismatch;
    }
}

// The parameter's kind by the runtime's type code; the engine's value types
// are told apart by their class.
ValueKind KindOfParameter(ScriptingTypePtr type)
{
    switch (scripting_type_get_type(type))
    {
        case kBooleanTypeCode: return ValueKind::kBool;
        case kIntTypeCode: return ValueKind::kInt;
        case kFloatTypeCode: return ValueKind::kFloat;
        case kStringTypeCode: return ValueKind::kString;
        case kValueTypeCode:
        {
            ValueKind kind = KindOfClass(scripting_class_from_type(type));
            // Lets through only the five engine structs. Any other value type, such as a struct
            // declared by a script, has no known bit layout here and is refused.
            return kind == ValueKind::kPlayer || kind == ValueKind::kViewID || kind == ValueKind::kVector3 ||
                           kind == ValueKind::kQuaternion || kind == ValueKind::kMessageInfo
                       ? kind
                       : ValueKind::kMismatch;
        }
        default: return ValueKind::kMismatch;
    }
}

// Everything KindOfClass can name except kMessageInfo, which is filled in locally and never read
// from the stream, and kMismatch.
bool IsArrayElementKind(ValueKind kind)
{
    switch (kind)
    {
        case ValueKind::kBool:
        case ValueKind::kByte:
        case ValueKind::kInt:
        case ValueKind::kFloat:
        case ValueKind::kPlayer:
        case ValueKind::kViewID:
        case ValueKind::kVector3:
        case ValueKind::kQuaternion:
        case ValueKind::kString:
            return true;
        default:
            return false;
    }
}

ScriptingStringPtr ReadString(RakNet::BitStream& stream, char* buffer)
{
    if (!stream.ReadCompressedString(buffer, kStringCapacity))
        return nullptr;
    return scripting_string_new(buffer);
}

// A 32-bit count, then the elements: strings one compressed string each,
// everything else count x element size bytes as the array holds them. A
// count whose bytes exceed what the stream still holds reads nothing.
ScriptingArrayPtr ReadArray(BitstreamPacker& packer, ScriptingClassPtr elementClass, ValueKind kind, char* buffer, bool& mismatch)
{
    // Stays 0 if the read fails, but the out-of-bounds test below returns before the count is
    // used.
    uint32_t count = 0;
    packer.Serialize(count);
    // Leaves `mismatch` alone: the caller asks the packer the same question once its loop has
    // ended.
    if (packer.HasReadOutOfBounds())
        return nullptr;
    RakNet::BitStream& stream = packer.GetStream();
    if (kind == ValueKind::kString)
    {
        // Each element takes at least its 16-bit length.
        if (uint64_t(count) * 16 > stream.GetNumberOfUnreadBits())
        {
            mismatch = true;
            return nullptr;
        }
        // Allocated only after the check above, so a huge count in a short message cannot request
        // a huge array.
        ScriptingArrayPtr array = scripting_array_new(elementClass, sizeof(void*), count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The buffer is overwritten by each element, so its text must become a managed string
            // before the next turn.
            if (!stream.ReadCompressedString(buffer, kStringCapacity))
            {
                mismatch = true;
                return nullptr;
            }
            *static_cast<ScriptingStringPtr*>(scripting_array_element_ptr(array, i, sizeof(void*))) = scripting_string_new(buffer);
        }
        return array;
    }
    size_t elementSize = size_t(scripting_class_array_element_size(elementClass));
    // Widened to 64 bits before multiplying so that a large count cannot wrap around and pass the
    // check. Three ints give 3 * 4 = 12 bytes, which need 96 unread bits.
    uint64_t bytes = uint64_t(count) * elementSize;
    if (bytes * 8 > stream.GetNumberOfUnreadBits())
    {
        mismatch = true;
        return nullptr;
    }
    ScriptingArrayPtr array = scripting_array_new(elementClass, elementSize, count);
    // An empty array has no element 0 whose address could be taken, so it is returned as
    // allocated.
    if (bytes != 0)
        packer.Serialize(static_cast<uint8_t*>(scripting_array_element_ptr(array, 0, elementSize)), int(bytes));
    return array;
}

// Gives raw, suitably aligned storage without running a constructor; callers assign a value or use
// placement new before reading it. The storage must outlive the invocation, because the argument
// array points into it.
template<class T>
T* Scratch(ForwardLinearAllocator& scratch)
{
    return static_cast<T*>(scratch.Allocate(sizeof(T), alignof(T)));
}
} // namespace

bool UnpackAndInvokeRPCMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method, RakNet::BitStream& stream,
                              const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                              Object* context)
{
    ForwardLinearAllocator scratch(kScratchBlockSize, kMemTempAlloc);
    const int count = scripting_method_get_argument_count(method);
    // Room for at least one pointer, so a method without parameters does not ask for zero bytes.
    void** arguments = static_cast<void**>(scratch.Allocate(sizeof(void*) * size_t(count > 0 ? count : 1), alignof(void*)));
    // The scratch blocks are invisible to the collector: the strings and
    // arrays made here stay reachable through this managed array meanwhile.
    ScriptingClassPtr objectClass = scripting_class_from_name(scripting_get_corlib(), "System", "Object");
    // Null without parameters, which is fine because it is only written inside the loop, at an
    // index below `count`.
    ScriptingArrayPtr keepAlive = count > 0 ? scripting_array_new(objectClass, sizeof(void*), uint32_t(count)) : nullptr;
    char* buffer = static_cast<char*>(scratch.Allocate(kStringCapacity, 1));

    // Works on the same stream that ReadString and ReadArray read directly, so packer reads and
    // direct reads must stay in parameter order.
    BitstreamPacker packer(stream, true);
    bool mismatch = false;
    // Stops at the first mismatch, since the position of later values is unknown by then. The
    // remaining argument slots stay unset, and the early return below keeps them from being used.
    for (int i = 0; i < count && !mismatch; ++i)
    {
        ScriptingTypePtr type = scripting_method_get_nth_argumenttype(method, i);
        ValueKind kind = KindOfParameter(type);
        // Value types are passed as a pointer to their storage, strings and arrays as the object
        // reference itself. Only the latter also set `reference`.
        void* argument = nullptr;
        ScriptingObjectPtr reference = nullptr;
        switch (kind)
        {
            case ValueKind::kBool:
            {
                bool* value = Scratch<bool>(scratch);
                *value = false;
                packer.Serialize(*value);
                argument = value;
                break;
            }
            case ValueKind::kInt:
            // A player travels and is passed as its 32-bit index, so it shares the path of an int.
            case ValueKind::kPlayer:
            {
                uint32_t* value = Scratch<uint32_t>(scratch);
                *value = 0;
                packer.Serialize(*value);
                argument = value;
                break;
            }
            case ValueKind::kFloat:
            {
                float* value = Scratch<float>(scratch);
                *value = 0.0f;
                packer.Serialize(*value);
                argument = value;
                break;
            }
            case ValueKind::kString:
                reference = ToScriptingObject(ReadString(stream, buffer));
                argument = reference;
                break;
            case ValueKind::kViewID:
            {
                NetworkViewID* value = new (Scratch<NetworkViewID>(scratch)) NetworkViewID();
                packer.Serialize(*value);
                argument = value;
                break;
            }
            case ValueKind::kVector3:
            {
                Vector3f* value = Scratch<Vector3f>(scratch);
                *value = Vector3f(0.0f, 0.0f, 0.0f);
                packer.Serialize(*value);
                argument = value;
                break;
            }
            case ValueKind::kQuaternion:
            {
                Quaternionf* value = Scratch<Quaternionf>(scratch);
                *value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
                packer.Serialize(*value);
                argument = value;
                break;
            }
            case ValueKind::kMessageInfo:
            {
                NetworkMessageInfo* info = new (Scratch<NetworkMessageInfo>(scratch)) NetworkMessageInfo();
                // Milliseconds to seconds: a timestamp of 2500 becomes 2.5.
                info->timestamp = double(timestamp) / 1000.0;
                NetworkManager* manager = GetNetworkManagerPtr();
                // Without a manager no address can be mapped to a player, so the index keeps the
                // unknown value -1.
                info->sender = manager != nullptr ? manager->GetIndexFromSystemAddress(sender) : -1;
                info->viewID = viewID;
                argument = info;
                break;
            }
            case ValueKind::kMismatch:
                // An array whose element kind is not accepted falls out of this block and is
                // marked as a mismatch like any other unsupported type.
                if (scripting_type_get_type(type) == kArrayTypeCode)
                {
                    ScriptingClassPtr elementClass = scripting_type_get_class_or_element_class(type);
                    ValueKind element = KindOfClass(elementClass);
                    if (IsArrayElementKind(element))
                    {
                        reference = ToScriptingObject(ReadArray(packer, elementClass, element, buffer, mismatch));
                        argument = reference;
                        break;
                    }
                }
                mismatch = true;
                break;
            default:
                mismatch = true;
                break;
        }
        arguments[i] = argument;
        if (reference != nullptr)
            *static_cast<ScriptingObjectPtr*>(scripting_array_element_ptr(keepAlive, uint32_t(i), sizeof(void*))) = reference;
    }

    // Both failure paths meet here: types or counts that do not fit, and packer reads past the
    // end, which are only looked at once all parameters are done.
    if (mismatch || packer.HasReadOutOfBounds())
    {
        core::string text = Format("Failed to invoke arriving RPC method because the parameters didn't match the function "
                                   "declaration. '%s' of '%s'.",
                                   scripting_method_get_name(method), scripting_class_get_name(scripting_method_get_class(method)));
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagError, context != nullptr ? context->GetInstanceID() : 0);
        return false;
    }

    // The method may destroy its own behaviour at once: only its ID is kept.
    const int32_t behaviourID = behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = scripting_method_invoke_argument_array(method, behaviour.GetInstance(), arguments, &exception);
    // Emits no instruction but counts as a use of keepAlive. Without it the compiler could drop
    // the pointer after its last store, and the collector could then free the arguments while the
    // method still runs.
    asm volatile("" ::"r"(keepAlive) : "memory");
    if (exception != nullptr)
    {
        // Works from the saved ID because the method may have destroyed the behaviour before it
        // threw.
        Scripting::LogException(exception, behaviourID);
        return false;
    }
    // A returned object may be a coroutine to start. The behaviour is looked up again by ID, and
    // if it is gone the result is dropped while the call still counts as successful.
    if (result != nullptr)
        if (MonoBehaviour* alive = dynamic_instanceID_cast<MonoBehaviour>(behaviourID))
            alive->HandleCoroutineReturnValue(method, result);
    return true;
}
