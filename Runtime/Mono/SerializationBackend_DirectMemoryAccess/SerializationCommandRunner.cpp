#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandRunner.h"

#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kListSizeOffset = 24;

int32_t& ListSize(ScriptingObjectPtr list)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + kListSizeOffset);
}

ScriptingClassPtr ClassOfField(ScriptingFieldPtr field)
{
    return scripting_class_from_type(scripting_field_get_type(field));
}
} // namespace

ScriptingObjectPtr GeneralMonoObject::GetValueFromField(ScriptingFieldPtr field) const
{
    return LoadScriptingReference(FieldAddress(scripting_field_get_offset(field)));
}

void StoreScriptingReference(void* slot, ScriptingObjectPtr value)
{
    std::memcpy(slot, &value, sizeof(value));
}

ScriptingObjectPtr NewObjectWithDefaultConstructor(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = klass != nullptr ? scripting_object_new(klass) : nullptr;
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

uint32_t ScriptingElementSize(ScriptingClassPtr elementClass)
{
    return uint32_t(scripting_class_array_element_size(elementClass));
}

ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, uint32_t count)
{
    return scripting_array_new(elementClass, ScriptingElementSize(elementClass), count);
}

void ExecuteSerializationCommands(SerializationCommandProvider& provider, void* transfer, const GeneralMonoObject& target)
{
    RuntimeSerializationCommandInfo info;
    info.target = target;
    info.provider = &provider;
    info.transfer = transfer;
    while (provider.current != provider.end)
    {
        const SerializationCommand* command = provider.current++;
        provider.remainingCount = uint32_t(provider.end - provider.current);
        command->function(command->arguments, info);
    }
}

SerializationCommandProvider SplitNestedCommands(const StaticTransferFieldInfo& info, RuntimeSerializationCommandInfo& run)
{
    SerializationCommandProvider& running = *run.provider;
    const uint32_t count = std::min<uint32_t>(info.nestedCommandCount, uint32_t(running.end - running.current));
    SerializationCommandProvider nested(running.current, count);
    running.current += count;
    running.remainingCount = uint32_t(running.end - running.current);
    return nested;
}

GeneralMonoObject GetOrCreateObjectStoredInField(ScriptingFieldPtr field, const GeneralMonoObject& owner, bool store)
{
    if (!owner.HasBase())
        return GeneralMonoObject{true, nullptr, nullptr, -1};
    void* slot = owner.FieldAddress(scripting_field_get_offset(field));
    ScriptingClassPtr klass = ClassOfField(field);
    ScriptingObjectPtr object = LoadScriptingReference(slot);
    if (object == nullptr)
    {
        object = NewObjectWithDefaultConstructor(klass);
        if (store)
            StoreScriptingReference(slot, object);
    }
    return GeneralMonoObject::Whole(object, klass);
}

GeneralMonoObject GeneralMonoObjectToTransferFor(const StaticTransferFieldInfo& info, RuntimeSerializationCommandInfo& run)
{
    const GeneralMonoObject& target = run.target;
    if (!target.HasBase())
    {
        if (info.isValueType)
            return GeneralMonoObject::Whole(scripting_object_new(info.fieldClass), info.fieldClass);
        return GeneralMonoObject{true, nullptr, info.fieldClass, -1};
    }
    if (!info.isValueType)
        return GetOrCreateObjectStoredInField(info.field, target, true);
    const int32_t offset = target.isWholeObject ? info.fieldOffset : target.embeddingOffset + info.fieldOffset - int32_t(kScriptingObjectHeaderSize);
    return GeneralMonoObject{false, target.base, info.fieldClass, offset};
}

LinearCollectionField::LinearCollectionField(const GeneralMonoObject& owner, ScriptingFieldPtr field)
    : m_ArrayField(field), m_ArrayOwner(owner), m_ElementClass(nullptr), m_IsList(false), m_ListField(nullptr)
{
    if (uint32_t(scripting_type_get_type(scripting_field_get_type(field))) != kScriptingTypeCodeSZArray)
    {
        m_IsList = true;
        m_ArrayField = Scripting::BackingArrayFieldForListOfT(ClassOfField(field));
        m_ArrayOwner = GetOrCreateObjectStoredInField(field, owner, false);
        m_ListField = field;
        m_ListOwner = owner;
    }
    if (m_ArrayField != nullptr)
        m_ElementClass = scripting_type_get_class_or_element_class(scripting_field_get_type(m_ArrayField));
}

ArrayInfo LinearCollectionField::GetArray() const
{
    if (m_ArrayField == nullptr || !m_ArrayOwner.HasBase())
        return ArrayInfo{};
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(m_ArrayOwner.GetValueFromField(m_ArrayField));
    if (array == nullptr)
        return ArrayInfo{};
    const int32_t length = int32_t(scripting_array_length(array));
    if (!m_IsList)
        return ArrayInfo{array, length};
    // A List never lends more items than its array holds.
    return ArrayInfo{array, std::clamp(ListSize(m_ArrayOwner.Object()), 0, length)};
}

void LinearCollectionField::SetArray(const ArrayInfo& info) const
{
    if (m_ArrayField == nullptr || !m_ArrayOwner.HasBase())
        return;
    StoreScriptingReference(m_ArrayOwner.FieldAddress(scripting_field_get_offset(m_ArrayField)), ToScriptingObject(info.array));
    if (!m_IsList)
        return;
    ListSize(m_ArrayOwner.Object()) = info.count;
    if (m_ListOwner.HasBase())
        StoreScriptingReference(m_ListOwner.FieldAddress(scripting_field_get_offset(m_ListField)), m_ArrayOwner.Object());
}

void InvokeSerializationCallback(const SerializationCommandArguments& arguments, const GeneralMonoObject& target)
{
    ScriptingMethodPtr method = arguments.staticInfo.callbackMethod;
    if (method == nullptr || !target.HasBase())
        return;
    ScriptingInvocation invocation(method);
    if (target.klass != nullptr && scripting_class_is_valuetype(target.klass))
    {
        invocation.object = nullptr;
        invocation.valueTypeObject = target.isWholeObject ? scripting_object_unbox(target.Object())
                                                          : static_cast<char*>(target.base) + target.embeddingOffset;
    }
    else
        invocation.object = target.Object();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception, false);
}

ArrayOfManagedObjectsTransferer::ArrayOfManagedObjectsTransferer(ArrayInfo& info, ScriptingClassPtr elementClass,
                                                                 const SerializationCommandProvider& commands)
    : m_Info(info), m_ElementClass(elementClass), m_Commands(commands),
      m_IsValueType(elementClass != nullptr && scripting_class_is_valuetype(elementClass)),
      m_ElementSize(elementClass != nullptr ? ScriptingElementSize(elementClass) : 0)
{
}

void ArrayOfManagedObjectsTransferer::Resize(int32_t count)
{
    if (count < 0)
        count = 0;
    if (m_Info.array != nullptr && count == m_Info.count)
        return;
    m_Info.array = NewScriptingArray(m_ElementClass, uint32_t(count));
    m_Info.count = m_Info.array != nullptr ? count : -1;
}

GeneralMonoObject ArrayOfManagedObjectsTransferer::ElementTarget(int32_t index) const
{
    if (m_IsValueType)
        return GeneralMonoObject{false, m_Info.array, m_ElementClass, int32_t(kScriptingArrayHeaderSize) + index * int32_t(m_ElementSize)};
    void* slot = scripting_array_element_ptr(m_Info.array, uint32_t(index), m_ElementSize);
    ScriptingObjectPtr element = LoadScriptingReference(slot);
    if (element == nullptr)
    {
        element = NewObjectWithDefaultConstructor(m_ElementClass);
        StoreScriptingReference(slot, element);
    }
    return GeneralMonoObject::Whole(element, m_ElementClass);
}

void ArrayOfManagedObjectsTransferer::RunElement(void* transfer, const GeneralMonoObject& element) const
{
    SerializationCommandProvider commands = m_Commands;
    commands.Rewind();
    ExecuteSerializationCommands(commands, transfer, element);
}

void TransferField_LinearCollection_Reading(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    LinearCollectionField collection(info.target, arguments.staticInfo.field);
    ArrayInfo array;
    if (info.target.HasBase())
        array = collection.GetArray();
    RuntimeSerializationCommandInfo element = info;
    element.arrayInfo = &array;
    arguments.staticInfo.elementFunction(arguments, element);
    if (array.count != -1)
        collection.SetArray(array);
}

void TransferField_LinearCollection_Writing(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    LinearCollectionField collection(info.target, arguments.staticInfo.field);
    ArrayInfo array;
    if (info.target.HasBase())
        array = collection.GetArray();
    if (array.count == -1)
        array = ArrayInfo{NewScriptingArray(arguments.staticInfo.klass, 0), 0};
    RuntimeSerializationCommandInfo element = info;
    element.arrayInfo = &array;
    arguments.staticInfo.elementFunction(arguments, element);
}
