#pragma once
// Running a queue against a script object, and the command kinds whose logic
// is the same for every transfer kind: nested objects, arrays and Lists,
// serialization callbacks. Transfer kinds instantiate these templates over
// their transfer class. A run owns nothing: its records live on the stack.

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

// The target of commands: a whole script object (or boxed value), or a value
// embedded in another object or array.
struct GeneralMonoObject
{
    bool isWholeObject = true;
    void* base = nullptr;                // the object, or the enclosing object or array
    ScriptingClassPtr klass = nullptr;
    int32_t embeddingOffset = -1;        // embedded values: offset of the value's first byte from base

    static GeneralMonoObject Whole(ScriptingObjectPtr object, ScriptingClassPtr klass)
    {
        return GeneralMonoObject{true, object, klass, -1};
    }
    bool HasBase() const { return base != nullptr; }
    // The address of a field of the target (field offsets count the header).
    void* FieldAddress(int32_t fieldOffset) const
    {
        char* start = static_cast<char*>(base);
        return isWholeObject ? start + fieldOffset : start + embeddingOffset + fieldOffset - int32_t(kScriptingObjectHeaderSize);
    }
    // The object for a whole target; null for an embedded value.
    ScriptingObjectPtr Object() const { return isWholeObject ? static_cast<ScriptingObjectPtr>(base) : nullptr; }
    ScriptingObjectPtr GetValueFromField(ScriptingFieldPtr field) const;
};

// A cursor over a run of consecutive commands.
struct SerializationCommandProvider
{
    const SerializationCommand* first = nullptr;
    const SerializationCommand* current = nullptr;
    const SerializationCommand* end = nullptr;
    uint32_t remainingCount = 0;
    uint32_t totalCount = 0;

    SerializationCommandProvider() = default;
    SerializationCommandProvider(const SerializationCommand* begin, uint32_t count)
        : first(begin), current(begin), end(begin + count), remainingCount(count), totalCount(count)
    {
    }
    void Rewind()
    {
        current = first;
        remainingCount = totalCount;
    }
};

// The array of a collection whose elements are transferred; count -1: no array.
struct ArrayInfo
{
    ScriptingArrayPtr array = nullptr;
    int32_t count = -1;
};

struct RuntimeSerializationCommandInfo
{
    GeneralMonoObject target;
    SerializationCommandProvider* provider = nullptr;
    void* transfer = nullptr;             // the transfer of the run's kind
    ArrayInfo* arrayInfo = nullptr;       // set while a collection calls its element function

    template<class TransferFunction>
    TransferFunction& Transfer() const { return *static_cast<TransferFunction*>(transfer); }
};

// Runs the provider's commands against the target.
void ExecuteSerializationCommands(SerializationCommandProvider& provider, void* transfer, const GeneralMonoObject& target);
template<class TransferFunction>
void ExecuteSerializationCommands(SerializationCommandProvider& provider, TransferFunction& transfer, const GeneralMonoObject& target)
{
    ExecuteSerializationCommands(provider, static_cast<void*>(&transfer), target);
}
// The queue form: a whole queue.
template<class TransferFunction>
void ExecuteSerializationCommands(const SerializationCommandQueue& queue, TransferFunction& transfer, const GeneralMonoObject& target)
{
    SerializationCommandProvider provider(queue.data(), uint32_t(queue.size()));
    ExecuteSerializationCommands(provider, static_cast<void*>(&transfer), target);
}

// The commands that belong to the running nested-object command; the running
// provider moves past them.
SerializationCommandProvider SplitNestedCommands(const StaticTransferFieldInfo& info, RuntimeSerializationCommandInfo& run);
GeneralMonoObject GeneralMonoObjectToTransferFor(const StaticTransferFieldInfo& info, RuntimeSerializationCommandInfo& run);
// A null reference gets a new object of the field's class (constructor run,
// exceptions logged), stored into the field when `store` is set.
GeneralMonoObject GetOrCreateObjectStoredInField(ScriptingFieldPtr field, const GeneralMonoObject& owner, bool store);
// A new object of the class with its default constructor run; a thrown
// exception is logged and the object used.
ScriptingObjectPtr NewObjectWithDefaultConstructor(ScriptingClassPtr klass);
// Stores a reference into a reference-typed slot of managed memory.
void StoreScriptingReference(void* slot, ScriptingObjectPtr value);
inline ScriptingObjectPtr LoadScriptingReference(const void* slot) { return *static_cast<ScriptingObjectPtr const*>(slot); }

// The array field of an array or List field of a target.
class LinearCollectionField
{
public:
    LinearCollectionField(const GeneralMonoObject& owner, ScriptingFieldPtr field);
    ArrayInfo GetArray() const;
    void SetArray(const ArrayInfo& info) const;
    ScriptingClassPtr GetElementClass() const { return m_ElementClass; }

private:
    ScriptingFieldPtr m_ArrayField;
    GeneralMonoObject m_ArrayOwner;
    ScriptingClassPtr m_ElementClass;
    bool m_IsList;
    ScriptingFieldPtr m_ListField;
    GeneralMonoObject m_ListOwner;
};

// A new managed array of the element class.
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, uint32_t count);
uint32_t ScriptingElementSize(ScriptingClassPtr elementClass);

// Calls the callback of an invoke-method command on the target; exceptions are logged.
void InvokeSerializationCallback(const SerializationCommandArguments& arguments, const GeneralMonoObject& target);

// The element transfer of arrays of nested objects.
class ArrayOfManagedObjectsTransferer
{
public:
    ArrayOfManagedObjectsTransferer(ArrayInfo& info, ScriptingClassPtr elementClass, const SerializationCommandProvider& commands);
    int32_t Count() const { return m_Info.count < 0 ? 0 : m_Info.count; }
    // Keeps the array when its count is `count`, else a new one (old elements not carried over).
    void Resize(int32_t count);
    // Points the target at element i (a null class element is created and stored first).
    GeneralMonoObject ElementTarget(int32_t index) const;
    ScriptingClassPtr GetElementClass() const { return m_ElementClass; }
    // Runs the element commands from their first one against the target.
    void RunElement(void* transfer, const GeneralMonoObject& element) const;
    template<class TransferFunction>
    void RunElement(TransferFunction& transfer, const GeneralMonoObject& element) const
    {
        RunElement(static_cast<void*>(&transfer), element);
    }
    ArrayInfo& Info() const { return m_Info; }
    const SerializationCommandProvider& ElementCommands() const { return m_Commands; }

private:
    ArrayInfo& m_Info;
    ScriptingClassPtr m_ElementClass;
    SerializationCommandProvider m_Commands;
    bool m_IsValueType;
    uint32_t m_ElementSize;
};

// Linear-collection commands. The reading form stores the array the element
// function left (every reading kind); the writing form hands an empty array
// for a missing one and stores nothing.
void TransferField_LinearCollection_Reading(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info);
void TransferField_LinearCollection_Writing(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info);

template<class TransferFunction>
void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (TransferFunction::IsWriting())
        TransferField_LinearCollection_Writing(arguments, info);
    else
        TransferField_LinearCollection_Reading(arguments, info);
}

// Single nested object: the same for every kind that just runs the nested commands.
template<class TransferFunction>
void Transfer_ManagedObject_RunNested(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    GeneralMonoObject target = GeneralMonoObjectToTransferFor(arguments.staticInfo, info);
    SerializationCommandProvider nested = SplitNestedCommands(arguments.staticInfo, info);
    ExecuteSerializationCommands(nested, info.Transfer<TransferFunction>(), target);
}
