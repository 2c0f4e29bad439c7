// Field commands of the type-tree generator: one node per serialized value,
// named and typed as the streamed commands store it. Nothing is read or
// called; only missing nested class objects are created on the way.

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"

namespace
{
// Built in full: a type tree is a stored form.
core::string ReferenceTypeName(ScriptingClassPtr klass)
{
    // A class named Foo gives "PPtr<$Foo>", and a null class gives "PPtr<$>".
    core::string name("PPtr<$", kMemTempAlloc);
    if (klass != nullptr)
        name += scripting_class_get_name(klass);
    name += ">";
    return name;
}

// The node's flags combine those of the field with those that its value type requires. Types
// marked kAlignAfter are followed by an alignment, which is part of the stored layout.
template<class T>
void ValueNode(GenerateTypeTreeTransfer& transfer, T& value, const char* name, uint32_t metaFlags)
{
    transfer.Transfer(value, name, metaFlags | ScriptValueInfo<T>::NodeFlags());
    if constexpr (ScriptValueInfo<T>::kAlignAfter)
        transfer.Align();
}

// Describes an array through a single default element, since the tree records the layout and not
// the contents or the length. The nesting is field, "Array", "data": the field node has type
// "vector" and the innermost node has the element's type.
template<class T>
void ArrayNodes(GenerateTypeTreeTransfer& transfer, const char* name, uint32_t metaFlags)
{
    T element{};
    transfer.BeginTransfer(name, "vector", &element, metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", 0);
    transfer.Transfer(element, "data", ScriptValueInfo<T>::NodeFlags());
    transfer.EndArrayTransfer();
    // Arrays are aligned whatever their element type; the alignment after the outer node is an
    // addition for kAlignAfter types.
    transfer.Align();
    transfer.EndTransfer();
    if constexpr (ScriptValueInfo<T>::kAlignAfter)
        transfer.Align();
}
} // namespace

// Each function adds the nodes of one field to the tree. The target may come without an object, as
// it does for the elements of an array of classes, so functions that use the field's memory test
// HasBase first.
template<>
struct ScriptFieldCommands<GenerateTypeTreeTransfer>
{
    typedef GenerateTypeTreeTransfer TF;

    template<class T>
    static void Transfer_Blittable_SingleValueField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        if (info.target.HasBase())
        {
            // The copy's nodes keep the offsets of the field it was taken from.
            char* field = FieldBytes(arguments, info);
            T value = LoadValue<T>(field);
            transfer.SetAddressStandIn(&value, field, sizeof(T));
            ValueNode(transfer, value, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
            // The copy is about to go out of scope. If the mapping stayed, a later local at the
            // same stack address would be taken for this field.
            transfer.SetAddressStandIn(nullptr, nullptr, 0);
        }
        else
        {
            // With no object there is no field address to map, so a default value supplies the
            // type alone.
            T value{};
            ValueNode(transfer, value, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
        }
    }

    template<class T>
    static void Transfer_Blittable_ArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        ArrayNodes<T>(info.Transfer<TF>(), arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
    }

    // A fixed buffer gets the same nodes as an array, and its length does not appear in the tree.
    template<class T>
    static void Transfer_Blittable_FixedBufferField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        ArrayNodes<T>(info.Transfer<TF>(), arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
    }

    template<bool kArray>
    static void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        // An empty string is enough, because the node depends on the type and not on the text.
        core::string text(kMemTempAlloc);
        if constexpr (!kArray)
            transfer.Transfer(text, arguments.staticInfo.fieldName, arguments.staticInfo.metaFlags);
        else
        {
            transfer.BeginTransfer(arguments.staticInfo.fieldName, "vector", &text, arguments.staticInfo.metaFlags);
            transfer.BeginArrayTransfer("Array", "Array", 0);
            transfer.Transfer(text, "data");
            transfer.EndArrayTransfer();
            transfer.Align();
            transfer.EndTransfer();
        }
    }

    template<bool kArray>
    static void Transfer_VorlaEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        // Held in a local because the transfer calls below take a bare character pointer into it.
        const core::string typeName = ReferenceTypeName(arguments.staticInfo.klass);
        PPtr<Object> reference;
        if constexpr (!kArray)
            transfer.TransferWithTypeString(reference, arguments.staticInfo.fieldName, typeName.c_str(), arguments.staticInfo.metaFlags);
        else
        {
            transfer.BeginTransfer(arguments.staticInfo.fieldName, "vector", &reference, arguments.staticInfo.metaFlags);
            transfer.BeginArrayTransfer("Array", "Array", 0);
            transfer.TransferWithTypeString(reference, "data", typeName.c_str());
            // No alignment follows here, unlike in the arrays of strings and of plain values. The
            // node layout has to agree with the stored data, so the difference matters.
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
    }

    template<bool kArray>
    static void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            // Supplies the nested object whose fields are described, creating it if the field is
            // null, so that the nested nodes can have offsets too.
            GeneralMonoObject target = GeneralMonoObjectToTransferFor(field, info);
            SerializationCommandProvider nested = SplitNestedCommands(field, info);
            transfer.BeginTransfer(field.fieldName, field.fieldClassName, nullptr, field.metaFlags);
            // The nested class's commands run between the begin and end calls, which makes their
            // nodes children of this field's node.
            ExecuteSerializationCommands(nested, transfer, target);
            transfer.EndTransfer();
        }
        else
        {
            SerializationCommandProvider elements = SplitNestedCommands(field, info);
            // An element type without a class still needs a name for its nodes, and gets this
            // fixed one.
            const char* elementName = field.klass != nullptr ? scripting_class_get_name(field.klass) : "Generic Mono";
            transfer.BeginTransfer(field.fieldName, elementName, nullptr, field.metaFlags);
            transfer.BeginArrayTransfer("Array", "Array", 0);
            transfer.BeginTransfer("data", elementName, nullptr, 0);
            // Runs the element's commands once, whatever the array's length, on a target with a
            // null instance. Value fields inside the element therefore take the default-value
            // path.
            ExecuteSerializationCommands(elements, transfer, GeneralMonoObject{false, nullptr, field.klass, -1});
            transfer.EndTransfer();
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
    }

    // Stays empty because describing a layout must not run a class's script callbacks.
    static void InvokeMethod(const SerializationCommandArguments&, RuntimeSerializationCommandInfo&) {}

    static void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        LinearCollectionField collection(info.target, arguments.staticInfo.field);
        ArrayInfo array;
        // Without an object there is no collection to look into, and the array information stays
        // at its defaults.
        if (info.target.HasBase())
            array = collection.GetArray();
        // The pointer to the local array information goes into a copy, so the caller's record
        // never refers to a variable that ends with this call.
        RuntimeSerializationCommandInfo element = info;
        element.arrayInfo = &array;
        // The element function receives the original arguments, so its nodes carry the
        // collection's own field name and flags.
        arguments.staticInfo.elementFunction(arguments, element);
    }
};

template<>
void InitializeTransferFunctionScriptingTraitsFor<GenerateTypeTreeTransfer>(TransferFunctionScriptingTraits& traits)
{
    // Enters the functions of the struct above into the table for this transfer type.
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<GenerateTypeTreeTransfer>());
}
