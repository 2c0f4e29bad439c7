// Field commands of the tolerant reader: every field is looked up by name in
// the stored type tree; a missing field keeps its value, a field stored with
// another type goes through the reader's converter when there is one. New
// script values (strings, arrays, references) are stored only when found.

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"

#include <cstring>

namespace
{
// One element of an array of nested objects, as the reader's array transfer sees it.
struct ManagedObjectElement
{
    const ArrayOfManagedObjectsTransferer* owner = nullptr;
    const char* typeName = "Generic Mono";
    int32_t index = 0;
};

// The array of nested objects as a container for the reader's array transfer.
class ManagedObjectElements
{
public:
    ManagedObjectElements(ArrayOfManagedObjectsTransferer& transferer, const char* typeName)
        : m_Transferer(transferer), m_TypeName(typeName)
    {
    }

    class iterator
    {
    public:
        iterator(const ManagedObjectElements* owner, int32_t index) : m_Element{&owner->m_Transferer, owner->m_TypeName, index} {}
        ManagedObjectElement& operator*() { return m_Element; }
        iterator& operator++()
        {
            ++m_Element.index;
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_Element.index != other.m_Element.index; }

    private:
        ManagedObjectElement m_Element;
    };

    size_t size() const { return size_t(m_Transferer.Count()); }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, m_Transferer.Count()); }
    void Resize(size_t count) { m_Transferer.Resize(int32_t(count)); }

private:
    ArrayOfManagedObjectsTransferer& m_Transferer;
    const char* m_TypeName;
};
} // namespace

template<>
struct SerializeTraits<ManagedObjectElement>
{
    typedef ManagedObjectElement value_type;
    static const char* GetTypeString(const void* element)
    {
        return element != nullptr ? static_cast<const ManagedObjectElement*>(element)->typeName : "Generic Mono";
    }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return true; }
    template<class TransferFunction>
    static void Transfer(ManagedObjectElement& element, TransferFunction& transfer)
    {
        element.owner->RunElement(transfer, element.owner->ElementTarget(element.index));
    }
};

// Every stored element costs at least a byte, so a stored count never exceeds what remains.
template<>
size_t MinimumStoredSizeOf<ManagedObjectElement>()
{
    return 1;
}

template<>
struct SerializeTraits<ManagedObjectElements>
{
    typedef ManagedObjectElement value_type;
    static constexpr bool IsContiguous() { return false; }
    static void ResizeSTLStyleArray(ManagedObjectElements& data, size_t size) { data.Resize(size); }
};

template<>
struct ScriptFieldCommands<SafeBinaryRead>
{
    typedef SafeBinaryRead TF;

    template<class T>
    static void Transfer_Blittable_SingleValueField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        UpdateThroughCopy<T>(FieldBytes(arguments, info),
                             [&](T& value) { info.Transfer<TF>().Transfer(value, arguments.staticInfo.fieldName); });
    }

    template<class T>
    static void Transfer_Blittable_ArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, arguments.staticInfo.fieldName);
        if (!transfer.DidReadLastProperty())
            return;
        const uint32_t elementSize = ScriptingElementSize(arguments.staticInfo.klass);
        if (elementSize < sizeof(T))
            return;
        ArrayInfo& array = *info.arrayInfo;
        SizeArrayForReading(array, arguments.staticInfo.klass, int32_t(values.size()));
        for (size_t i = 0; array.array != nullptr && i < values.size(); ++i)
            StoreValue(ArrayElementBytes(array.array, uint32_t(i), elementSize), values[i]);
    }

    template<class T>
    static void Transfer_Blittable_FixedBufferField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        dynamic_array<T> values(kMemTempAlloc);
        transfer.Transfer(values, arguments.staticInfo.fieldName);
        if (!transfer.DidReadLastProperty())
            return;
        const size_t capacity = ScriptingElementSize(arguments.staticInfo.fieldClass) / sizeof(T);
        char* buffer = FieldBytes(arguments, info);
        for (size_t i = 0; i < values.size() && i < capacity; ++i)
            StoreValue(buffer + i * sizeof(T), values[i]);
    }

    template<bool kArray>
    static void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        if constexpr (!kArray)
        {
            core::string text(kMemTempAlloc);
            transfer.Transfer(text, arguments.staticInfo.fieldName);
            if (transfer.DidReadLastProperty())
                StoreScriptingReference(info.target.FieldAddress(arguments.staticInfo.fieldOffset),
                                        ToScriptingObject(ScriptingStringFromStored(text)));
        }
        else
        {
            dynamic_array<core::string> texts(kMemTempAlloc);
            transfer.Transfer(texts, arguments.staticInfo.fieldName);
            if (!transfer.DidReadLastProperty())
                return;
            ArrayInfo& array = *info.arrayInfo;
            SizeArrayForReading(array, arguments.staticInfo.klass, int32_t(texts.size()));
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
            PPtr<Object> reference;
            transfer.TransferWithTypeString(reference, field.fieldName, "PPtr<$>");
            if (transfer.DidReadLastProperty())
                StoreScriptingReference(info.target.FieldAddress(field.fieldOffset),
                                        TransferPPtrToMonoObject(reference.GetInstanceID(), field.klass, nullptr, transfer.GetFlags()));
        }
        else
        {
            dynamic_array<PPtr<Object>> references(kMemTempAlloc);
            transfer.Transfer(references, field.fieldName);
            if (!transfer.DidReadLastProperty())
                return;
            ArrayInfo& array = *info.arrayInfo;
            SizeArrayForReading(array, field.klass, int32_t(references.size()));
            for (size_t i = 0; array.array != nullptr && i < references.size(); ++i)
                Scripting::SetScriptingArrayObjectElementImpl(
                    array.array, uint32_t(i), TransferPPtrToMonoObject(references[i].GetInstanceID(), field.klass, nullptr, transfer.GetFlags()));
        }
    }

    template<bool kArray>
    static void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        ConversionFunction* converter = nullptr;
        if constexpr (!kArray)
        {
            GeneralMonoObject target = GeneralMonoObjectToTransferFor(field, info);
            SerializationCommandProvider nested = SplitNestedCommands(field, info);
            if (transfer.BeginTransfer(field.fieldName, field.fieldClassName, &converter, true) == 0)
                return;
            ExecuteSerializationCommands(nested, transfer, target);
            transfer.EndTransfer();
        }
        else
        {
            SerializationCommandProvider elements = SplitNestedCommands(field, info);
            ArrayOfManagedObjectsTransferer array(*info.arrayInfo, field.klass, elements);
            const char* elementName = field.klass != nullptr ? scripting_class_get_name(field.klass) : "Generic Mono";
            if (transfer.BeginTransfer(field.fieldName, elementName, &converter, true) == 0)
                return;
            if (info.arrayInfo->count < 0)
                info.arrayInfo->count = 0;
            ManagedObjectElements container(array, elementName);
            transfer.TransferSTLStyleArray(container);
            if (info.arrayInfo->array == nullptr)
                info.arrayInfo->count = -1;
            transfer.EndTransfer();
        }
    }

    static void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        if (arguments.skipWhenReading || (info.Transfer<TF>().GetFlags() & 0x80) != 0)
            return;
        InvokeSerializationCallback(arguments, info.target);
    }

    static void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TransferField_LinearCollection_Reading(arguments, info);
    }
};

template<>
void InitializeTransferFunctionScriptingTraitsFor<SafeBinaryRead>(TransferFunctionScriptingTraits& traits)
{
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<SafeBinaryRead>());
}
