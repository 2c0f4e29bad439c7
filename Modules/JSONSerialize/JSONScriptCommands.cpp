// The commands that move script fields between a script object and a JSON
// document: one member per field, named after the field, in the JSON form of
// the field's native value.

#include "Modules/JSONSerialize/JSONScriptCommands.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cstring>
#include <vector>

// Colours of bytes travel as four numbers, not as the stored 32-bit word.
template<class TransferFunction>
void JSONTransferCompound(ScriptColor32& color, TransferFunction& transfer)
{
    // Working on a copy of the bytes lets a partial object change only what it names. Transfer
    // leaves a byte alone when its member is missing, so {"a": 128} changes the fourth byte and
    // the final copy puts the other three back.
    uint8_t bytes[4];
    std::memcpy(bytes, &color.rgba, 4);
    transfer.Transfer(bytes[0], "r");
    transfer.Transfer(bytes[1], "g");
    transfer.Transfer(bytes[2], "b");
    transfer.Transfer(bytes[3], "a");
    std::memcpy(&color.rgba, bytes, 4);
}

// A mask stored before its second version kept 16 bits: bit 5 set meant every upper bit set.
template<class TransferFunction>
void JSONTransferCompound(ScriptBitField& mask, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(mask.bits, "m_Bits");
    if constexpr (TransferFunction::IsReading())
    {
        // A mask without a stored version reads as version 1. There an m_Bits of 33, which is 0x21
        // with bit 5 set, becomes 0xFFFF0021, while 31 stays 31. The version must be asked for
        // here, while the mask's own object is still the current node.
        if (transfer.GetDataVersion() == 1 && (mask.bits & 0x20) != 0)
            mask.bits |= 0xFFFF0000u;
    }
}

namespace
{
// An engine-object reference in its JSON form: the instance ID as "m_FileID"
// and 0 as "m_PathID".
struct JSONObjectReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Written as 0; on reading, the stored value is taken in and dropped.
        int64_t pathID = 0;
        transfer.Transfer(instanceID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

// The reference's script object, null when its class does not fit the field.
ScriptingObjectPtr ResolveReference(int32_t instanceID, ScriptingClassPtr klass, uint32_t flags)
{
    // ID 0 is answered with null here, so the lookup sees only nonzero IDs.
    return instanceID != 0 ? TransferPPtrToMonoObject(instanceID, klass, nullptr, flags) : nullptr;
}

// On reading, the result becomes the current type name, under which old field names are looked up;
// a target without a class uses the fixed name.
const char* ClassNameOrGeneric(ScriptingClassPtr klass)
{
    return klass != nullptr ? scripting_class_get_name(klass) : "Generic Mono";
}
} // namespace

// Reading side: the field commands find their members through JSONRead and store the results in
// the script object. Arrays, strings and engine references are read into a temporary, and
// DidReadLastTransfer then decides whether to store it: a missing or skipped member must leave the
// field as it is, while a present null must overwrite it. The question has to come before the next
// Transfer, which resets the answer.
template<>
struct ScriptFieldCommands<JSONRead>
{
    typedef JSONRead TF;

    template<class T>
    static void Transfer_Blittable_SingleValueField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        // A missing member leaves value as UpdateThroughCopy passed it in.
        UpdateThroughCopy<T>(FieldBytes(arguments, info), [&](T& value) {
            info.Transfer<TF>().Transfer(value, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
        });
    }

    // A present member replaces the elements in one block copy; the array is
    // reused when the count is the same.
    template<class T>
    static void Transfer_Blittable_ArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
        // JSON null, and a value that is no array, still count as read with no values, so the
        // managed array is then sized to 0. Only a missing or skipped member leaves it alone.
        if (!transfer.DidReadLastTransfer())
            return;
        ArrayInfo& array = *info.arrayInfo;
        SizeArrayForReading(array, arguments.staticInfo.klass, int32_t(values.size()));
        const uint32_t elementSize = ScriptingElementSize(arguments.staticInfo.klass);
        // Elements narrower than T would be overrun by the store, and an empty array has no first
        // element to take the address of.
        if (array.array == nullptr || values.empty() || elementSize < sizeof(T))
            return;
        // With equal sizes the values lie back to back on both sides: ten 4-byte values move as
        // one 40-byte copy. Wider elements need one store each, addressed by the element size.
        if (elementSize == sizeof(T))
            std::memcpy(ArrayElementBytes(array.array, 0, elementSize), values.data(), values.size() * sizeof(T));
        else
            for (size_t i = 0; i < values.size(); ++i)
                StoreValue(ArrayElementBytes(array.array, uint32_t(i), elementSize), values[i]);
    }

    // The first elements up to the buffer's capacity; the rest keep their values.
    template<class T>
    static void Transfer_Blittable_FixedBufferField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
        // A 16-byte buffer of 4-byte values holds 4: six JSON values store the first four, two
        // replace the first two. A missing member leaves values empty and copies nothing, so
        // DidReadLastTransfer need not be asked.
        const size_t capacity = ScriptingElementSize(arguments.staticInfo.fieldClass) / sizeof(T);
        const size_t count = values.size() < capacity ? values.size() : capacity;
        if (count > 0)
            std::memcpy(FieldBytes(arguments, info), values.data(), count * sizeof(T));
    }

    template<bool kArray>
    static void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            core::string text(kMemTempAlloc);
            transfer.Transfer(text, field.fieldName, field.metaFlags);
            // Without this test a missing member would replace the field's string with one made
            // from the empty text. A JSON null also leaves the text empty, but it counts as read
            // and is stored.
            if (transfer.DidReadLastTransfer())
                StoreScriptingReference(info.target.FieldAddress(field.fieldOffset), ToScriptingObject(ScriptingStringFromStored(text)));
        }
        else
        {
            std::vector<core::string> texts;
            transfer.Transfer(texts, field.fieldName, field.metaFlags);
            if (!transfer.DidReadLastTransfer())
                return;
            ArrayInfo& array = *info.arrayInfo;
            SizeArrayForReading(array, field.klass, int32_t(texts.size()));
            // The texts are all read by now, so the loop only fills the sized array. The null test
            // covers sizing that yields no array.
            for (size_t i = 0; array.array != nullptr && i < texts.size(); ++i)
                Scripting::SetScriptingArrayStringElementImpl(array.array, uint32_t(i), ScriptingStringFromStored(texts[i]));
        }
    }

    template<bool kArray>
    static void Transfer_VorlaEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            JSONObjectReference reference;
            transfer.Transfer(reference, field.fieldName, field.metaFlags);
            // A present JSON null ends as a null reference: its nested members are not found,
            // instanceID stays 0 and ResolveReference answers null.
            if (transfer.DidReadLastTransfer())
                StoreScriptingReference(info.target.FieldAddress(field.fieldOffset),
                                        ResolveReference(reference.instanceID, field.klass, transfer.GetFlags()));
        }
        else
        {
            std::vector<JSONObjectReference> references;
            transfer.Transfer(references, field.fieldName, field.metaFlags);
            if (!transfer.DidReadLastTransfer())
                return;
            ArrayInfo& array = *info.arrayInfo;
            SizeArrayForReading(array, field.klass, int32_t(references.size()));
            // Elements keep their positions: an ID of 0, or an element that is no object, sets
            // null at its index instead of being left out.
            for (size_t i = 0; array.array != nullptr && i < references.size(); ++i)
                Scripting::SetScriptingArrayObjectElementImpl(array.array, uint32_t(i),
                                                             ResolveReference(references[i].instanceID, field.klass, transfer.GetFlags()));
        }
    }

    // The target is made (null class fields get new objects) before any JSON
    // is looked at; the nested commands run only on a present member.
    template<bool kArray>
    static void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            GeneralMonoObject target = GeneralMonoObjectToTransferFor(field, info);
            // Done outside the body below, so the split happens for a missing member too.
            SerializationCommandProvider nested = SplitNestedCommands(field, info);
            // The body runs with the member as the current node, so the nested commands find their
            // fields inside it. The class name serves their old-name lookups.
            transfer.TransferMember(field.fieldName, field.metaFlags, ClassNameOrGeneric(target.klass),
                                    [&] { ExecuteSerializationCommands(nested, transfer, target); });
        }
        else
        {
            SerializationCommandProvider elements = SplitNestedCommands(field, info);
            ArrayOfManagedObjectsTransferer array(*info.arrayInfo, field.klass, elements);
            transfer.TransferMember(field.fieldName, field.metaFlags, "Array", [&] {
                // The resize callback runs once, before the first element, and gets 0 for a JSON
                // null. For any other kind that is no array neither callback runs, so the managed
                // array stays as it was, unlike the arrays of plain values above, which are sized
                // to 0.
                transfer.TransferArrayElements([&](size_t count) { array.Resize(int32_t(count)); },
                                               [&](size_t index) {
                                                   GeneralMonoObject element = array.ElementTarget(int32_t(index));
                                                   // TransferArrayElements moves the current node but
                                                   // not the type name, so each element sets its own
                                                   // class here. TransferMember puts the outer name
                                                   // back at the end.
                                                   transfer.SetCurrentTypeName(ClassNameOrGeneric(element.klass));
                                                   array.RunElement(transfer, element);
                                               });
            });
        }
    }

    // OnAfterDeserialize only, and none under instruction flag 0x80.
    static void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        // The writer's counterpart tests skipWhenWriting instead, so a command with just one of
        // the two set runs in one direction only.
        if (arguments.skipWhenReading || (info.Transfer<TF>().GetFlags() & 0x80) != 0)
            return;
        InvokeSerializationCallback(arguments, info.target);
    }

    static void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TransferField_LinearCollection_Reading(arguments, info);
    }
};

namespace
{
// `count` values of T from `bytes`: viewed in place when aligned, else copied.
template<class T>
void ViewOrCopy(dynamic_array<T>& view, char* bytes, size_t count)
{
    // A misaligned address must not be accessed as a T, so such bytes are copied into the array's
    // own storage. An aligned view refers to the caller's bytes: it must not outlive them, and a
    // write through it would change them.
    if (IsAlignedFor<T>(bytes))
        view.assign_external(reinterpret_cast<T*>(bytes), count);
    else
    {
        view.resize_uninitialized(count);
        std::memcpy(static_cast<void*>(view.data()), bytes, count * sizeof(T));
    }
}
} // namespace

// Writing side: the field commands gather the field's content and hand it to JSONWrite under the
// field's name. No result is asked for afterwards, since there is nothing to store back. A null
// array of plain values, strings or references is passed on as one with no elements, not skipped.
template<>
struct ScriptFieldCommands<JSONWrite>
{
    typedef JSONWrite TF;

    template<class T>
    static void Transfer_Blittable_SingleValueField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        // Transfer takes a reference, and the local copy keeps it away from the field's own
        // memory.
        T value = LoadValue<T>(FieldBytes(arguments, info));
        info.Transfer<TF>().Transfer(value, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
    }

    // The managed elements are viewed in place, not copied (unless they are
    // not aligned for their type).
    template<class T>
    static void Transfer_Blittable_ArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        const ArrayInfo& array = *info.arrayInfo;
        const uint32_t elementSize = ScriptingElementSize(arguments.staticInfo.klass);
        dynamic_array<T> view(kMemTempAlloc);
        // The view treats the managed data as consecutive T, which holds only when an element is
        // exactly sizeof(T) bytes. The count is tested while still signed, before it becomes a
        // size_t.
        if (array.array != nullptr && array.count > 0 && elementSize == sizeof(T))
            ViewOrCopy(view, ArrayElementBytes(array.array, 0, elementSize), size_t(array.count));
        info.Transfer<TF>().Transfer(view, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
    }

    template<class T>
    static void Transfer_Blittable_FixedBufferField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        // No used length is consulted, so the full capacity is written: a 16-byte buffer of 4-byte
        // values gives four elements each time.
        const size_t capacity = ScriptingElementSize(arguments.staticInfo.fieldClass) / sizeof(T);
        dynamic_array<T> view(kMemTempAlloc);
        if (capacity > 0)
            ViewOrCopy(view, FieldBytes(arguments, info), capacity);
        info.Transfer<TF>().Transfer(view, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
    }

    // Null strings, and null elements of string arrays, are written empty.
    template<bool kArray>
    static void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            core::string text = StoredStringFromScripting(ToScriptingString(LoadScriptingReference(info.target.FieldAddress(field.fieldOffset))));
            transfer.Transfer(text, field.fieldName, field.metaFlags);
        }
        else
        {
            const ArrayInfo& array = *info.arrayInfo;
            // A null array or a count of 0 gives no texts, so the loop never asks for an element.
            std::vector<core::string> texts(array.array != nullptr && array.count > 0 ? size_t(array.count) : 0);
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i] = StoredStringFromScripting(Scripting::GetScriptingArrayStringElementNoRefImpl(array.array, uint32_t(i)));
            transfer.Transfer(texts, field.fieldName, field.metaFlags);
        }
    }

    // A null reference, or one whose engine object is gone, is written as 0.
    template<bool kArray>
    static void Transfer_VorlaEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            JSONObjectReference reference;
            reference.instanceID = Scripting::GetInstanceIDFor(LoadScriptingReference(info.target.FieldAddress(field.fieldOffset)));
            transfer.Transfer(reference, field.fieldName, field.metaFlags);
        }
        else
        {
            const ArrayInfo& array = *info.arrayInfo;
            // One entry per element, null ones included: three elements with a null in the middle
            // give a 0 in the middle, and the reader sets null at index 1 again.
            std::vector<JSONObjectReference> references(array.array != nullptr && array.count > 0 ? size_t(array.count) : 0);
            for (size_t i = 0; i < references.size(); ++i)
                references[i].instanceID = Scripting::GetInstanceIDFor(*Scripting::GetScriptingArrayObjectElementImpl(array.array, uint32_t(i)));
            transfer.Transfer(references, field.fieldName, field.metaFlags);
        }
    }

    // Null class fields and null elements get new default objects, which are written.
    template<bool kArray>
    static void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            GeneralMonoObject target = GeneralMonoObjectToTransferFor(field, info);
            SerializationCommandProvider nested = SplitNestedCommands(field, info);
            // The writer passes the JSON kind of the member where the reader passes a class name,
            // which serves old-name lookups and so matters only when reading.
            transfer.TransferMember(field.fieldName, field.metaFlags, rapidjson::kObjectType,
                                    [&] { ExecuteSerializationCommands(nested, transfer, target); });
        }
        else
        {
            SerializationCommandProvider elements = SplitNestedCommands(field, info);
            ArrayOfManagedObjectsTransferer array(*info.arrayInfo, field.klass, elements);
            transfer.TransferMember(field.fieldName, field.metaFlags, rapidjson::kArrayType, [&] {
                // The array is walked at its present length; nothing is resized as it is when
                // reading.
                for (int32_t i = 0; i < array.Count(); ++i)
                {
                    GeneralMonoObject element = array.ElementTarget(i);
                    // Each element is transferred as an object of its own. The reader takes
                    // elements by position and does not look for the name "data".
                    transfer.TransferMember("data", 0, rapidjson::kObjectType, [&] { array.RunElement(transfer, element); });
                }
            });
        }
    }

    // OnBeforeSerialize only, and none under instruction flag 0x80.
    static void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        if (arguments.skipWhenWriting || (info.Transfer<TF>().GetFlags() & 0x80) != 0)
            return;
        InvokeSerializationCallback(arguments, info.target);
    }

    static void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TransferField_LinearCollection_Writing(arguments, info);
    }
};

template<>
void InitializeTransferFunctionScriptingTraitsFor<JSONRead>(TransferFunctionScriptingTraits& traits)
{
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<JSONRead>());
}

template<>
void InitializeTransferFunctionScriptingTraitsFor<JSONWrite>(TransferFunctionScriptingTraits& traits)
{
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<JSONWrite>());
}

// Called through assembliesLoaded, so the tables for both directions are made when that event
// fires.
void CreateJSONTransferFunctionScriptingTraits()
{
    CreateAndAddScriptingTraitsToCacheFor<JSONRead>();
    CreateAndAddScriptingTraitsToCacheFor<JSONWrite>();
}

void WriteQueueForJSONTransferFunctionsIntoCache(ScriptingClassPtr klass, CachedSerializationData& cache, bool& depthLimitReported)
{
    // One queue for each direction. Both calls share depthLimitReported, so a report made by the
    // first is visible to the second.
    WriteQueueForTransferSignatureIntoCache(TransferRequestSignature{kTransferTypeJSONRead, 0}, klass, cache, depthLimitReported);
    WriteQueueForTransferSignatureIntoCache(TransferRequestSignature{kTransferTypeJSONWrite, 0}, klass, cache, depthLimitReported);
}

void RegisterModule_JSONSerialize()
{
    // Only hooks the module up: the three functions run later, when the manager invokes its
    // callback lists.
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_JSONSerialize);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_JSONSerialize);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_JSONSerialize);
}

// The module offers no script-facing call.
void RegisterModuleICalls_JSONSerialize()
{
}

void InitializeModule_JSONSerialize()
{
    // Two separate hooks: one makes the transfer tables, the other queues the commands of a class.
    // CleanupModule_JSONSerialize has to undo both with the same function pointers.
    GlobalCallbacks::Get().assembliesLoaded.Register(&CreateJSONTransferFunctionScriptingTraits);
    RegisterSerializationCacheBuilder(&WriteQueueForJSONTransferFunctionsIntoCache);
}

// The tables stay allocated.
void CleanupModule_JSONSerialize()
{
    // Mirrors the two registrations made at initialisation. A hook added there needs its
    // counterpart here, or it would stay registered after cleanup.
    GlobalCallbacks::Get().assembliesLoaded.Unregister(&CreateJSONTransferFunctionScriptingTraits);
    UnregisterSerializationCacheBuilder(&WriteQueueForJSONTransferFunctionsIntoCache);
}
