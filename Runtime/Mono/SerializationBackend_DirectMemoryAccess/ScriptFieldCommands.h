#pragma once
// The command functions of one transfer kind: each kind specialises
// ScriptFieldCommands for its transfer class with the members below, and
// MakeScriptingTraitsFunctions lays them out by the group table's rows.
//
//   template<class T> static void Transfer_Blittable_SingleValueField(args, info);   values of T in place
//   template<class T> static void Transfer_Blittable_ArrayField(args, info);         element function of T arrays
//   template<class T> static void Transfer_Blittable_FixedBufferField(args, info);   inline buffers of T
//   template<bool kArray> static void Transfer_String(args, info);
//   template<bool kArray> static void Transfer_VorlaEngineObject(args, info);
//   template<bool kArray> static void Transfer_ManagedObject(args, info);
//   static void InvokeMethod(args, info);
//   static void TransferField_LinearCollection(args, info);

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptValueTypes.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandRunner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

template<class TransferFunction> struct ScriptFieldCommands;

template<class TransferFunction, bool kArray, class T>
void Transfer_Blittable(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (kArray)
        ScriptFieldCommands<TransferFunction>::template Transfer_Blittable_ArrayField<T>(arguments, info);
    else
        ScriptFieldCommands<TransferFunction>::template Transfer_Blittable_SingleValueField<T>(arguments, info);
}

template<class TransferFunction, class T>
ScriptingCommandGroupFunctions BlittableRow(bool fixedBuffer)
{
    ScriptingCommandGroupFunctions row;
    row.single = &Transfer_Blittable<TransferFunction, false, T>;
    row.array = &Transfer_Blittable<TransferFunction, true, T>;
    if (fixedBuffer)
        row.fixedBuffer = &ScriptFieldCommands<TransferFunction>::template Transfer_Blittable_FixedBufferField<T>;
    return row;
}

// Wrapper classes over a native value (AnimationCurve, Gradient, RectOffset): the value is transferred
// through its own Transfer; readers give a null field a new wrapper.
template<class TransferFunction, class Native, bool kArray>
void Transfer_SimpleNativeClass(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info);

template<class TransferFunction>
ScriptingTraitsFunctions MakeScriptingTraitsFunctions()
{
    typedef ScriptFieldCommands<TransferFunction> C;
    typedef TransferFunction TF;
    ScriptingTraitsFunctions f;
    f.rows[kGroupInt32] = BlittableRow<TF, int32_t>(true);
    f.rows[kGroupBoolean] = BlittableRow<TF, uint8_t>(true);
    f.rows[kGroupSingle] = BlittableRow<TF, float>(true);
    f.rows[kGroupString] = ScriptingCommandGroupFunctions{&C::template Transfer_String<false>, &C::template Transfer_String<true>, nullptr};
    f.rows[kGroupVector3] = BlittableRow<TF, ScriptVector3>(false);
    f.rows[kGroupVector3Int] = BlittableRow<TF, ScriptInt3>(false);
    f.rows[kGroupVector2] = BlittableRow<TF, ScriptVector2>(false);
    f.rows[kGroupVector2Int] = BlittableRow<TF, ScriptInt2>(false);
    f.rows[kGroupQuaternion] = BlittableRow<TF, ScriptQuaternion>(false);
    f.rows[kGroupColor] = BlittableRow<TF, ScriptColor>(false);
    f.rows[kGroupBounds] = BlittableRow<TF, ScriptBounds>(false);
    f.rows[kGroupBoundsInt] = BlittableRow<TF, ScriptBoundsInt>(false);
    f.rows[kGroupInt16] = BlittableRow<TF, int16_t>(true);
    f.rows[kGroupInt64] = BlittableRow<TF, int64_t>(true);
    f.rows[kGroupChar] = BlittableRow<TF, uint16_t>(true);
    f.rows[kGroupVector4] = BlittableRow<TF, ScriptVector4>(false);
    f.rows[kGroupRect] = BlittableRow<TF, ScriptRect>(false);
    f.rows[kGroupRectInt] = BlittableRow<TF, ScriptRectInt>(false);
    f.rows[kGroupMatrix4x4] = BlittableRow<TF, ScriptMatrix4x4>(false);
    f.rows[kGroupColor32] = BlittableRow<TF, ScriptColor32>(false);
    f.rows[kGroupLayerMask] = BlittableRow<TF, ScriptBitField>(false);
    f.rows[kGroupPropertyName] = BlittableRow<TF, ScriptPropertyName>(false);
    f.rows[kGroupAnimationCurve] = ScriptingCommandGroupFunctions{&Transfer_SimpleNativeClass<TF, AnimationCurve, false>,
                                                                  &Transfer_SimpleNativeClass<TF, AnimationCurve, true>, nullptr};
    f.rows[kGroupGradient] = ScriptingCommandGroupFunctions{&Transfer_SimpleNativeClass<TF, Gradient, false>,
                                                            &Transfer_SimpleNativeClass<TF, Gradient, true>, nullptr};
    f.rows[kGroupRectOffset] = ScriptingCommandGroupFunctions{&Transfer_SimpleNativeClass<TF, RectOffset, false>,
                                                              &Transfer_SimpleNativeClass<TF, RectOffset, true>, nullptr};
    f.rows[kGroupSByte] = BlittableRow<TF, int8_t>(true);
    f.rows[kGroupUInt32] = BlittableRow<TF, uint32_t>(true);
    f.rows[kGroupUInt64] = BlittableRow<TF, uint64_t>(true);
    f.rows[kGroupDouble] = BlittableRow<TF, double>(true);
    f.rows[kGroupGUIStyle] = GetGUIStyleCommandFunctions(ScriptingTransferTypeOf<TF>::value);
    f.invokeMethod = &C::InvokeMethod;
    f.linearCollection = &C::TransferField_LinearCollection;
    f.managedObject = ScriptingCommandGroupFunctions{&C::template Transfer_ManagedObject<false>, &C::template Transfer_ManagedObject<true>, nullptr};
    f.engineObject =
        ScriptingCommandGroupFunctions{&C::template Transfer_VorlaEngineObject<false>, &C::template Transfer_VorlaEngineObject<true>, nullptr};
    return f;
}

// Managed fields and elements need not be aligned for their type (a layout
// may put a 32-bit value right after a byte), so they are read and written
// through aligned copies, never bound to a reference in place.
template<class T>
T LoadValue(const void* address)
{
    static_assert(std::is_trivially_copyable_v<T>, "copied byte for byte");
    T value;
    std::memcpy(static_cast<void*>(&value), address, sizeof(T));
    return value;
}

template<class T>
void StoreValue(void* address, const T& value)
{
    std::memcpy(address, static_cast<const void*>(&value), sizeof(T));
}

template<class T>
bool IsAlignedFor(const void* address)
{
    return reinterpret_cast<uintptr_t>(address) % alignof(T) == 0;
}

// Hands `use` a copy of the value at `address` and stores back what it leaves.
template<class T, class Use>
void UpdateThroughCopy(void* address, Use&& use)
{
    T value = LoadValue<T>(address);
    use(value);
    StoreValue(address, value);
}

// The bytes of a command's field in the target.
inline char* FieldBytes(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    return static_cast<char*>(info.target.FieldAddress(arguments.staticInfo.fieldOffset));
}

// Element i of a managed array whose slots are `elementSize` bytes.
inline char* ArrayElementBytes(ScriptingArrayPtr array, uint32_t index, uint32_t elementSize)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayHeaderSize + size_t(index) * elementSize;
}

// Keeps the array when it already holds `count` elements, else a new array of the element class.
void SizeArrayForReading(ArrayInfo& info, ScriptingClassPtr elementClass, int32_t count);
// The fewest bytes one run of the commands stores (an element of an array of nested objects).
size_t MinimumStoredSizeOfCommands(const SerializationCommandProvider& commands);
// Largest stored count of an array of nested objects whose elements store nothing.
constexpr uint32_t kMaxStoredEmptyElementCount = 65536;
// Whether `count` stored elements of at least `elementSize` bytes fit in `remaining`.
bool StoredCountFits(int32_t count, size_t elementSize, size_t remaining);

// The native value a wrapper object holds (its first field); null for none.
template<class Native>
Native* NativeOfWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? *reinterpret_cast<Native**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize) : nullptr;
}

template<class TransferFunction, class Native, bool kArray>
void Transfer_SimpleNativeClass(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    typedef TransferFunction TF;
    if constexpr (TF::IsRemapPPtrTransfer())
        return;
    TF& transfer = info.Transfer<TF>();
    const StaticTransferFieldInfo& field = arguments.staticInfo;
    if constexpr (!kArray)
    {
        void* slot = info.target.HasBase() ? info.target.FieldAddress(field.fieldOffset) : nullptr;
        ScriptingObjectPtr wrapper = slot != nullptr ? LoadScriptingReference(slot) : nullptr;
        Native value{};
        if constexpr (TF::IsGeneratingTypeTree())
            transfer.Transfer(value, field.fieldName, field.metaFlags);
        else if constexpr (TF::IsWriting())
        {
            if (const Native* native = NativeOfWrapper<Native>(wrapper))
                value = *native;
            transfer.Transfer(value, field.fieldName);
        }
        else
        {
            transfer.Transfer(value, field.fieldName);
            if constexpr (TF::IsSafeBinaryRead())
            {
                if (!transfer.DidReadLastProperty())
                    return;
            }
            if (slot == nullptr)
                return;
            if (wrapper == nullptr)
            {
                wrapper = NewObjectWithDefaultConstructor(field.klass);
                StoreScriptingReference(slot, wrapper);
            }
            if (Native* native = NativeOfWrapper<Native>(wrapper))
                *native = value;
        }
    }
    else
    {
        ArrayInfo& array = *info.arrayInfo;
        dynamic_array<Native> values(kMemTempAlloc);
        if constexpr (TF::IsGeneratingTypeTree())
        {
            values.resize_initialized(1);
            transfer.Transfer(values, field.fieldName, field.metaFlags);
        }
        else if constexpr (TF::IsWriting())
        {
            const int32_t count = array.array != nullptr ? std::max(array.count, 0) : 0;
            values.resize_initialized(size_t(count));
            for (int32_t i = 0; i < count; ++i)
                if (const Native* native = NativeOfWrapper<Native>(*reinterpret_cast<ScriptingObjectPtr*>(
                        reinterpret_cast<char*>(array.array) + kScriptingArrayHeaderSize + size_t(i) * sizeof(void*))))
                    values[size_t(i)] = *native;
            transfer.Transfer(values, field.fieldName);
        }
        else
        {
            transfer.Transfer(values, field.fieldName);
            if constexpr (TF::IsSafeBinaryRead())
            {
                if (!transfer.DidReadLastProperty())
                    return;
            }
            SizeArrayForReading(array, field.klass, int32_t(values.size()));
            for (size_t i = 0; array.array != nullptr && i < values.size(); ++i)
            {
                auto* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(array.array) + kScriptingArrayHeaderSize +
                                                                    i * sizeof(void*));
                if (*slot == nullptr)
                    StoreScriptingReference(slot, NewObjectWithDefaultConstructor(field.klass));
                if (Native* native = NativeOfWrapper<Native>(*slot))
                    *native = values[i];
            }
        }
    }
}

// The script object of a stored reference: null for 0, for objects that do
// not exist and for objects whose script class is neither klass nor derived
// from it (a stored reference must not put an object of another class into a
// typed field).
ScriptingObjectPtr TransferPPtrToMonoObject(int32_t instanceID, ScriptingClassPtr klass, const void* nullWrapperData, uint32_t flags);
// The script string of stored text, and the text of a script string up to its first NUL.
ScriptingStringPtr ScriptingStringFromStored(const core::string& text);
core::string StoredStringFromScripting(ScriptingStringPtr string);
