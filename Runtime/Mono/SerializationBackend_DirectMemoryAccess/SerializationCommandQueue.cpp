/*
 * Turns a script class into flat queues of transfer commands, one queue per transfer signature,
 * and keeps them in a cache attached to the class's MonoScriptCache. A registered traits table per
 * transfer type says which functions handle which field classes. The builder walks base classes
 * first, then the class's fields, filters them, and gives each accepted field to a chain of
 * emitters that may recurse into nested classes. Traits must be registered before a queue is
 * built, since a transfer type without them yields no queue. Former field names collected on the
 * way go into a table shared by all queues of one cache.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"

#include "Runtime/Utilities/Word.h"
#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingFieldAttributes.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Seam.h"

#include <algorithm>
#include <cstring>

namespace
{
// Traits tables indexed by transfer type. The registry owns them: a replaced table is deleted in
// AddTransferFunctionScriptingTraitsToCache.
struct TraitsRegistry
{
    // Null entries are normal: they are transfer types below the highest registered one that have
    // no table themselves.
    dynamic_array<TransferFunctionScriptingTraits*> slots{kMemScriptManager};
};
// Extra builders that run at the end of every BuildSerializationCacheFor and can add queues of
// their own to the new cache.
struct CacheBuilderRegistry
{
    // Holds each function at most once, in order of registration, which is also the order in which
    // they run.
    dynamic_array<SerializationCacheBuilderFunction> builders{kMemScriptManager};
};

RuntimeStatic<TraitsRegistry> gTraitsRegistry("ScriptingTraits", "Serialization", kMemScriptManager, 0,
                                              kRuntimeStaticCreateOnInitialize, 0);
RuntimeStatic<CacheBuilderRegistry> gCacheBuilders("SerializationCacheBuilders", "Serialization", kMemScriptManager, 0,
                                                   kRuntimeStaticCreateOnInitialize, 0);

// The signatures of every class cache, in order.
const TransferRequestSignature kCachedSignatures[] = {
    {kTransferTypeStreamedBinaryRead, 0},
    {kTransferTypeStreamedBinaryWrite, 0},
    {kTransferTypeGenerateTypeTree, 0},
    {kTransferTypeRemapPPtr, 1},
    {kTransferTypeSafeBinaryRead, 0},
};

// True for the class itself as well as for its subclasses. A null on either side gives false, so
// callers can pass engine classes that have not been loaded without testing them first.
bool DerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || scripting_class_is_subclass_of(klass, base));
}

// A null class gives 0, which callers then compare with the type codes they accept.
uint32_t TypeCodeOfClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? uint32_t(scripting_type_get_type(scripting_class_get_type(klass))) : 0;
}

// The result can be null, so every user in this code tests it before reading a member. Without a
// scripting manager the classes are only peeked at instead of being fetched through the normal
// accessor.
const CoreScriptingClasses* CoreClasses()
{
    return GetScriptingManagerPtr() != nullptr ? GetCoreScriptingClassesPtr() : PeekCoreScriptingClasses();
}

// Grows the queue by doubling, so a long build does not reallocate for each command. From an empty
// queue the capacity goes 1, 2, 4, 8: the fifth command finds size and capacity both at 4 and
// reserves 8.
void Append(SerializationCommandQueueBuilder& builder, const SerializationCommand& command)
{
    if (builder.commands.capacity() == builder.commands.size())
        builder.commands.reserve(std::max<size_t>(1, builder.commands.capacity() * 2));
    builder.commands.push_back(command);
}

// Puts the nested commands directly behind what the builder already holds. Callers append the
// owning command first, because its nestedCommandCount refers to the commands that follow it. The
// depth flag is merged so that a warning given inside the nested build is not repeated outside.
void AppendAll(SerializationCommandQueueBuilder& builder, const SerializationCommandQueueBuilder& nested)
{
    for (const SerializationCommand& command : nested.commands)
        Append(builder, command);
    builder.depthLimitReported = builder.depthLimitReported || nested.depthLimitReported;
}

// Logs one warning with the chain of fields that led to the limit, found by following the parent
// pointers outwards from the refused field.
void ReportDepthLimit(const TransferField_Info& fieldInfo)
{
    core::string hierarchy;
    // The refused field lies one level past the limit, so numbering starts there and falls by one
    // per parent. If the limit were 10, the lines would read 11, 10, 9 and so on, innermost field
    // first.
    int number = kSerializationDepthLimit + 1;
    for (const TransferField_Info* info = &fieldInfo; info != nullptr; info = info->parent, --number)
        hierarchy += Format("%i: %s\n", number, GetFullFieldName(*info).c_str());
    const core::string message = Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one "
                                        "or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
                                        kSerializationDepthLimit, GetFullFieldName(fieldInfo).c_str(), hierarchy.c_str());
    // Zero remains when no script is found or when this runs off the main thread, where the lookup
    // is skipped. The warning is still logged, just without an object attached.
    int32_t instanceID = 0;
    if (Thread::CurrentThreadIsMainThread())
    {
        if (ScriptingManager* manager = GetScriptingManagerPtr())
        {
            // The script looked up is that of the class declaring the refused field, which may be
            // a nested class without a script, not the root class being built.
            if (MonoScript* script = manager->GetScriptManager().FindRuntimeScript(scripting_field_get_parent(fieldInfo.field)))
                instanceID = script->GetInstanceID();
        }
    }
    VORLA_LOG_AT(message.c_str(), kLogMessageFlagScriptingWarning, instanceID);
}

// The field's FormerlySerializedAs names, under the type name the tolerant
// reader gives the field's parent: the root is read as the script class's
// name, a nested object or array element as its class's name.
void AddFormerNames(AllowNameConversions& table, const TransferField_Info& fieldInfo, ScriptingClassPtr builtClass)
{
    const CoreScriptingClasses* core = CoreClasses();
    ScriptingClassPtr former = core != nullptr ? core->formerlySerializedAsAttribute : nullptr;
    // Most fields leave here, before the attribute array is requested. The attribute is looked up
    // through the built class, although the field may be declared in one of its bases.
    if (former == nullptr || builtClass == nullptr || !scripting_field_has_attribute(builtClass, fieldInfo.field, former))
        return;
    ScriptingFieldPtr oldNameField = scripting_class_get_field_from_name(former, "m_oldName");
    ScriptingArrayPtr attributes = scripting_field_get_custom_attributes(fieldInfo.field);
    if (oldNameField == nullptr || attributes == nullptr)
        return;
    // An inherited field is also entered under the built class's name. For a field health in
    // Player that was formerly hp, the table receives "Player", "hp", "health", and the same holds
    // if health is declared in a base of Player.
    const char* typeName = scripting_class_get_name(builtClass);
    const int offset = scripting_field_get_offset(oldNameField);
    // A field may carry several former names, and each one gets its own entry.
    for (uint32_t i = 0; i < scripting_array_length(attributes); ++i)
    {
        ScriptingObjectPtr attribute = *static_cast<ScriptingObjectPtr*>(scripting_array_element_ptr(attributes, i, sizeof(ScriptingObjectPtr)));
        // The array holds the field's other attributes too. Reading m_oldName at its offset is
        // only valid on an object of exactly this class, so everything else is passed over.
        if (attribute == nullptr || scripting_object_get_class(attribute) != former)
            continue;
        // The offset is applied to the attribute object's own address, and what lies there is a
        // reference to the string, which can be null.
        ScriptingStringPtr oldName = *reinterpret_cast<ScriptingStringPtr*>(reinterpret_cast<char*>(attribute) + offset);
        if (oldName == nullptr)
            continue;
        const core::string name = scripting_cpp_string_for(oldName);
        // An empty name can match nothing useful, and a name equal to the current one would only
        // convert the field to itself.
        if (!name.empty() && std::strcmp(name.c_str(), fieldInfo.fieldName) != 0)
            table.Add(typeName, name.c_str(), fieldInfo.fieldName);
    }
}

// Builds the nested class's commands for a field (its own nested builder).
void BuildNested(const TransferFunctionScriptingTraits& traits, ScriptingClassPtr klass, const TransferField_Info& fieldInfo,
                 int32_t depth, SerializationCommandQueueBuilder& nested, AllowNameConversions* nameConversions)
{
    // The nested class becomes both klass and builtClass, so former names found below are filed
    // under its own name rather than the outer class's. Passing false for the base class flag
    // gives the nested class its own callback commands, and fieldInfo becomes the parent of its
    // fields for the depth report.
    BuildSerializationCommandQueueArgs args;
    args.klass = klass;
    args.builtClass = klass;
    args.coreClasses = fieldInfo.coreClasses;
    args.depth = depth;
    args.signature = fieldInfo.signature;
    args.traits = &traits;
    BuildSerializationCommandQueueFor(args, nested, nameConversions, false, &fieldInfo);
}

// Handles one-dimensional arrays and generic lists. The return value says whether the field is
// settled, not whether a command was added: an array with an unsupported element type returns true
// with nothing appended, which keeps the later emitters from trying it as something else.
bool EmitLinearCollection(const TransferFunctionScriptingTraits& traits, const TransferField_Info& fieldInfo,
                          SerializationCommandQueueBuilder& builder, AllowNameConversions* nameConversions)
{
    const bool isList = Scripting::IsSystemCollectionsGenericList(fieldInfo.fieldClass);
    if (fieldInfo.typeCode != kScriptingTypeCodeSZArray && !isList)
        return false;
    const bool referencesOnly = fieldInfo.signature.referencesOnly != 0;

    TransferArrayField_Info arrayInfo;
    // Copies the shared part, including the parent pointer, so the collection takes the field's
    // place in the hierarchy instead of adding a second entry to it.
    static_cast<TransferField_Info&>(arrayInfo) = fieldInfo;
    if (isList)
    {
        // A list's element class is read from the type of its backing array, so lists and arrays
        // continue on the same path from here.
        ScriptingFieldPtr backing = Scripting::BackingArrayFieldForListOfT(fieldInfo.fieldClass);
        arrayInfo.elementClass = backing != nullptr ? scripting_type_get_class_or_element_class(scripting_field_get_type(backing)) : nullptr;
    }
    else
        arrayInfo.elementClass = scripting_type_get_class_or_element_class(fieldInfo.fieldType);
    // The collection costs one level of depth and its element objects are built at that same
    // level. A list of objects therefore goes one level deeper, exactly as a single nested object
    // does.
    arrayInfo.depth = fieldInfo.depth + 1;
    if (arrayInfo.elementClass == nullptr)
        return true;
    const uint32_t elementTypeCode = TypeCodeOfClass(arrayInfo.elementClass);

    SerializationCommand command;
    command.function = traits.linearCollectionFunction;
    StaticTransferFieldInfo& info = command.arguments.staticInfo;
    // SetField must come before the assignments below: it sets klass and classTypeCode to the
    // field's own class, and here they have to describe the element instead.
    info.SetField(fieldInfo.field);
    info.metaFlags = fieldInfo.metaFlags;
    info.klass = arrayInfo.elementClass;
    info.classTypeCode = elementTypeCode;

    // Elements of a known class need no nested commands. Enum elements land here as well, through
    // their underlying type.
    if (const auto* group = SerializationCommandGroupFor(traits, arrayInfo.elementClass, fieldInfo.field, fieldInfo.coreClasses))
    {
        info.metaFlags |= group->metaFlags;
        if (group->arrayFunction != nullptr)
        {
            info.elementFunction = group->arrayFunction;
            // A references-only pass has nothing to do for elements such as integers, so the
            // command is left out, yet the field still counts as settled.
            if (!referencesOnly || group->holdsReferences)
                Append(builder, command);
            return true;
        }
    }
    // Elements that are themselves arrays or generic instances stop here, so a field such as
    // int[][] or List<List<int>> gets no command.
    if (elementTypeCode != kScriptingTypeCodeValueType && elementTypeCode != kScriptingTypeCodeClass)
        return true;
    if (!CanTransferTypeAsNestedObject(arrayInfo.elementClass))
        return true;
    // The nested builder starts with the current depth flag and hands it back afterwards, so a
    // cycle reached by several fields is reported once.
    SerializationCommandQueueBuilder nested(builder.depthLimitReported);
    BuildNested(traits, arrayInfo.elementClass, arrayInfo, arrayInfo.depth, nested, nameConversions);
    builder.depthLimitReported = builder.depthLimitReported || nested.depthLimitReported;
    // In a references-only pass an empty nested queue means the elements hold nothing of interest.
    // In other passes the command is kept even with a count of 0, because the collection itself
    // still has to be transferred.
    if (referencesOnly && nested.commands.empty())
        return true;
    info.elementFunction = traits.managedObjectGroup.arrayFunction;
    // Counts all descendants, not just direct fields, because nested queues are already flat. An
    // element with two ints and an inner object of three floats gives 2 + 1 + 3 = 6, and the inner
    // object's own command carries 3.
    info.nestedCommandCount = uint32_t(nested.commands.size());
    info.elementClassName = scripting_class_get_name(arrayInfo.elementClass);
    Append(builder, command);
    AppendAll(builder, nested);
    return true;
}

// Handles C# fixed-size buffers. Once the attribute is found the field is settled, with or without
// a command, so the buffer's struct type does not reach the nested object path.
bool EmitFixedBuffer(const TransferFunctionScriptingTraits& traits, const TransferField_Info& fieldInfo, SerializationCommandQueueBuilder& builder)
{
    const CommonScriptingClasses* core = fieldInfo.coreClasses;
    // A field of the root class or of a base class has no parent and is not considered. C# allows
    // fixed buffers only inside structs, which are reached here as nested values.
    if (fieldInfo.typeCode != kScriptingTypeCodeValueType || fieldInfo.parent == nullptr || core == nullptr ||
        core->fixedBufferAttribute == nullptr)
        return false;
    if (!scripting_field_has_attribute(scripting_field_get_parent(fieldInfo.field), fieldInfo.field, core->fixedBufferAttribute))
        return false;
    // A C# fixed buffer field has a struct type whose single field, FixedElementField, has the
    // element type. That field is the way to tell a buffer of bytes from one of floats.
    ScriptingFieldPtr element = scripting_class_get_field_from_name(fieldInfo.fieldClass, "FixedElementField");
    ScriptingClassPtr elementClass = element != nullptr ? scripting_type_get_class_or_element_class(scripting_field_get_type(element)) : nullptr;
    if (elementClass == nullptr)
        return true;
    // Compares classes directly instead of using SerializationCommandGroupFor, as buffer elements
    // are primitive types and need neither the enum nor the engine object handling.
    for (const auto& group : traits.commandGroups)
    {
        if (group.klass != elementClass)
            continue;
        if (group.fixedBufferFunction == nullptr)
            return true;
        SerializationCommand command;
        command.function = group.fixedBufferFunction;
        StaticTransferFieldInfo& info = command.arguments.staticInfo;
        info.SetField(fieldInfo.field);
        // The extra flag is combined with the field's and the kind's own flags, so a buffer of
        // booleans keeps its boolean flag.
        info.metaFlags = fieldInfo.metaFlags | group.metaFlags | kScriptingFixedBufferMetaFlag;
        Append(builder, command);
        return true;
    }
    return true;
}

// Handles fields whose class has a row in the traits table, enums through their underlying type,
// and references to engine objects.
bool EmitKnownType(const TransferFunctionScriptingTraits& traits, const TransferField_Info& fieldInfo, SerializationCommandQueueBuilder& builder)
{
    const auto* group = SerializationCommandGroupFor(traits, fieldInfo.fieldClass, fieldInfo.field, fieldInfo.coreClasses);
    // A row without a single value function counts as unknown, so the field goes on to
    // EmitNestedObject.
    if (group == nullptr || group->singleValueFunction == nullptr)
        return false;
    // Returning true without a command settles the field. With false, a plain value struct would
    // be tried as a nested object in a references-only pass.
    if (fieldInfo.signature.referencesOnly != 0 && !group->holdsReferences)
        return true;
    SerializationCommand command;
    command.function = group->singleValueFunction;
    StaticTransferFieldInfo& info = command.arguments.staticInfo;
    info.SetField(fieldInfo.field);
    info.metaFlags = fieldInfo.metaFlags | group->metaFlags;
    Append(builder, command);
    return true;
}

// An instantiated generic is a different class from its generic definition, so comparing the
// pointers would not match. The class names are compared instead.
bool IsExposedReference(ScriptingClassPtr klass)
{
    const CoreScriptingClasses* core = CoreClasses();
    return core != nullptr && core->exposedReference != nullptr && klass != nullptr &&
           std::strcmp(scripting_class_get_name(klass), scripting_class_get_name(core->exposedReference)) == 0;
}

// Last in the chain: the field's class is taken apart and its commands are placed inline behind
// one managed object command. Fields that do not qualify are dropped silently.
void EmitNestedObject(const TransferFunctionScriptingTraits& traits, const TransferField_Info& fieldInfo,
                      SerializationCommandQueueBuilder& builder, AllowNameConversions* nameConversions)
{
    const uint32_t code = fieldInfo.typeCode;
    // Generic instances are refused here, with exposed references as the single exception.
    const bool eligible = code == kScriptingTypeCodeValueType || code == kScriptingTypeCodeClass ||
                          (code == kScriptingTypeCodeGenericInstance && IsExposedReference(fieldInfo.fieldClass));
    if (!eligible || !CanTransferTypeAsNestedObject(fieldInfo.fieldClass))
        return;
    SerializationCommandQueueBuilder nested(builder.depthLimitReported);
    BuildNested(traits, fieldInfo.fieldClass, fieldInfo, fieldInfo.depth + 1, nested, nameConversions);
    builder.depthLimitReported = builder.depthLimitReported || nested.depthLimitReported;
    // Callback commands count too: a class that receives serialization callbacks has a nested
    // queue that is not empty, so it stays in a references-only pass even without any references.
    if (fieldInfo.signature.referencesOnly != 0 && nested.commands.empty())
        return;
    SerializationCommand command;
    command.function = traits.managedObjectGroup.singleValueFunction;
    StaticTransferFieldInfo& info = command.arguments.staticInfo;
    info.SetField(fieldInfo.field);
    info.metaFlags = fieldInfo.metaFlags;
    info.nestedCommandCount = uint32_t(nested.commands.size());
    // The object's command has to precede its nested ones, since nestedCommandCount tells how many
    // of the following commands belong to it.
    Append(builder, command);
    AppendAll(builder, nested);
}
} // namespace

// Fills in what can be read from the field alone. Meta flags, element function and nested count
// are left to the emitters.
void StaticTransferFieldInfo::SetField(ScriptingFieldPtr f)
{
    field = f;
    fieldName = scripting_field_get_name(f);
    ScriptingTypePtr type = scripting_field_get_type(f);
    fieldClass = scripting_class_from_type(type);
    fieldClassName = fieldClass != nullptr ? scripting_class_get_name(fieldClass) : nullptr;
    fieldTypeCode = uint32_t(scripting_type_get_type(type));
    fieldOffset = scripting_field_get_offset(f);
    // Starting values for a field that is not a collection. EmitLinearCollection replaces both
    // with the element's class and type code afterwards.
    klass = fieldClass;
    classTypeCode = fieldTypeCode;
    isValueType = fieldClass != nullptr && scripting_class_is_valuetype(fieldClass);
}

TransferFunctionScriptingTraits::TransferFunctionScriptingTraits() : commandGroups(kMemScriptManager)
{
}

SerializationCommandQueueBuilder::SerializationCommandQueueBuilder() : SerializationCommandQueueBuilder(false)
{
}

// The flag is passed in so that a nested or later build knows whether the depth warning has
// already been given.
SerializationCommandQueueBuilder::SerializationCommandQueueBuilder(bool reported)
    : commands(kMemScriptManager), depthLimitReported(reported)
{
}

// Gives every slot's queue the script manager's memory label up front, including slots that may
// stay unused.
CachedSerializationData::CachedSerializationData()
{
    for (Entry& entry : entries)
        entry.queue = SerializationCommandQueue(kMemScriptManager);
}

// Searches only the filled slots and returns null for a signature without a queue. The pointer
// leads into the cache itself, so it is valid only as long as the cache lives.
const SerializationCommandQueue* CachedSerializationData::Get(TransferRequestSignature signature) const
{
    for (int32_t i = 0; i < queueCount; ++i)
    {
        if (entries[i].signature == signature)
            return &entries[i].queue;
    }
    return nullptr;
}

// Fills one table from the functions of one transfer type. Classes are resolved now, so the table
// belongs to the currently loaded script classes.
void FillTransferFunctionScriptingTraits(TransferFunctionScriptingTraits& traits, const ScriptingTraitsFunctions& functions)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    const CoreScriptingClasses* core = CoreClasses();
    auto system = [common](ScriptingClassPtr CommonScriptingClasses::*member) { return common != nullptr ? common->*member : nullptr; };
    auto engine = [core](ScriptingClassPtr CoreScriptingClasses::*member) { return core != nullptr ? core->*member : nullptr; };
    // The order must match the command group row numbers, because the loop below uses the same
    // index for the class, the functions and the special cases. A class that is not available
    // leaves a null in its place instead of shifting the later rows, and
    // SerializationCommandGroupFor skips such rows.
    const ScriptingClassPtr classes[kScriptingCommandGroupRowCount] = {
        system(&CommonScriptingClasses::int_32),       system(&CommonScriptingClasses::boolean),
        system(&CommonScriptingClasses::floatSingle),  system(&CommonScriptingClasses::string),
        engine(&CoreScriptingClasses::vector3),        engine(&CoreScriptingClasses::vector3Int),
        engine(&CoreScriptingClasses::vector2),        engine(&CoreScriptingClasses::vector2Int),
        engine(&CoreScriptingClasses::quaternion),     engine(&CoreScriptingClasses::color),
        engine(&CoreScriptingClasses::bounds),         engine(&CoreScriptingClasses::boundsInt),
        system(&CommonScriptingClasses::byte),         system(&CommonScriptingClasses::int16),
        system(&CommonScriptingClasses::int_64),       system(&CommonScriptingClasses::character),
        engine(&CoreScriptingClasses::vector4),        engine(&CoreScriptingClasses::rect),
        engine(&CoreScriptingClasses::rectInt),        engine(&CoreScriptingClasses::matrix4x4),
        engine(&CoreScriptingClasses::color32),        engine(&CoreScriptingClasses::layerMask),
        engine(&CoreScriptingClasses::propertyName),   engine(&CoreScriptingClasses::animationCurve),
        engine(&CoreScriptingClasses::gradient),       engine(&CoreScriptingClasses::rectOffset),
        system(&CommonScriptingClasses::sByte),        system(&CommonScriptingClasses::uInt16),
        system(&CommonScriptingClasses::uInt32),       system(&CommonScriptingClasses::uInt64),
        system(&CommonScriptingClasses::floatDouble),
        GetIIMGUI() != nullptr ? GetIIMGUI()->GetGUIStyleScriptingClass() : nullptr,
    };
    // Clearing first lets the same table be filled again without duplicate rows.
    traits.commandGroups.clear();
    for (int row = 0; row < kScriptingCommandGroupRowCount; ++row)
    {
        // Byte shares the boolean functions, UInt16 the character ones.
        const int source = row == kGroupByte ? kGroupBoolean : row == kGroupUInt16 ? kGroupChar : row;
        TransferFunctionScriptingTraits::CommandGroup group;
        group.klass = classes[row];
        group.singleValueFunction = functions.rows[source].single;
        group.arrayFunction = functions.rows[source].array;
        group.fixedBufferFunction = functions.rows[source].fixedBuffer;
        // The tests look at row, not source. A byte therefore uses the boolean functions but gets
        // no boolean flag, and a UInt16 uses the character functions without the character flag.
        group.metaFlags = row == kGroupBoolean ? uint32_t(kScriptingBooleanMetaFlag) : row == kGroupChar ? uint32_t(kScriptingCharacterMetaFlag) : 0u;
        // A style refers to its textures and font.
        group.holdsReferences = row == kGroupGUIStyle;
        traits.commandGroups.push_back(group);
    }
    traits.invokeMethodFunction = functions.invokeMethod;
    traits.linearCollectionFunction = functions.linearCollection;
    // This group is not searched by class. The emitters take its functions directly once a nested
    // class qualifies, and judge a references-only pass by whether any nested commands came out.
    traits.managedObjectGroup = TransferFunctionScriptingTraits::CommandGroup{nullptr, functions.managedObject.single,
                                                                              functions.managedObject.array, nullptr, 0, false};
    // Applies to the engine object class and everything derived from it. If that class is not
    // available, DerivesFrom gives false and the group matches nothing.
    traits.engineObjectGroup = TransferFunctionScriptingTraits::CommandGroup{
        engine(&CoreScriptingClasses::object), functions.engineObject.single, functions.engineObject.array, nullptr, 0, true};
}

VORLA_DEFINE_SEAM(GUIStyleFieldCommandHooks)

ScriptingCommandGroupFunctions GetGUIStyleCommandFunctions(uint8_t transferType)
{
    // Without a hook the result is a value-initialised set of functions.
    const GUIStyleFieldCommandHooks& hooks = GetGUIStyleFieldCommandHooks();
    return hooks.functionsForTransferType != nullptr ? hooks.functionsForTransferType(transferType) : ScriptingCommandGroupFunctions{};
}

// Takes ownership of traits, which must have been allocated under kMemScriptManager because that
// label is used to delete it later. Registering the same pointer again changes nothing.
void AddTransferFunctionScriptingTraitsToCache(uint8_t transferType, TransferFunctionScriptingTraits* traits)
{
    dynamic_array<TransferFunctionScriptingTraits*>& slots = gTraitsRegistry->slots;
    // Types may be registered in any order. Registering type 5 in an empty table makes six slots,
    // with 0 to 4 null.
    if (transferType >= slots.size())
        slots.resize_initialized(size_t(transferType) + 1, nullptr);
    // A new script domain registers its kinds again, with its own classes;
    // a table is only read while a queue is built, so the old one can go.
    TransferFunctionScriptingTraits* replaced = slots[transferType];
    // The slot is switched before the old table is deleted, so it does not point at freed memory
    // in between.
    slots[transferType] = traits;
    if (replaced != nullptr && replaced != traits)
        VORLA_DELETE(replaced, kMemScriptManager);
}

// Returns null both for a type beyond the table and for a slot nobody has filled. Callers treat
// the two alike and build no queue.
TransferFunctionScriptingTraits* GetScriptingTraitsForTransferType(uint8_t transferType)
{
    const dynamic_array<TransferFunctionScriptingTraits*>& slots = gTraitsRegistry->slots;
    return transferType < slots.size() ? slots[transferType] : nullptr;
}

// Registering a function twice has no further effect. Caches that already exist are not extended,
// since builders run only while a cache is being built.
void RegisterSerializationCacheBuilder(SerializationCacheBuilderFunction function)
{
    dynamic_array<SerializationCacheBuilderFunction>& builders = gCacheBuilders->builders;
    if (std::find(builders.begin(), builders.end(), function) == builders.end())
        builders.push_back(function);
}

// An unknown function is ignored. Queues it has already added to existing caches stay there.
void UnregisterSerializationCacheBuilder(SerializationCacheBuilderFunction function)
{
    dynamic_array<SerializationCacheBuilderFunction>& builders = gCacheBuilders->builders;
    auto found = std::find(builders.begin(), builders.end(), function);
    if (found != builders.end())
        builders.erase(found);
}

// Gives "Game::Player.speed" for a class in a namespace and "Player.speed" for one without. The
// class named is the one declaring the field, which can be a base of the class being built.
core::string GetFullFieldName(const TransferField_Info& fieldInfo)
{
    ScriptingClassPtr declaring = fieldInfo.field != nullptr ? scripting_field_get_parent(fieldInfo.field) : nullptr;
    const char* nameSpace = declaring != nullptr ? scripting_class_get_namespace(declaring) : "";
    const char* className = declaring != nullptr ? scripting_class_get_name(declaring) : "";
    const char* fieldName = fieldInfo.fieldName != nullptr ? fieldInfo.fieldName : "";
    if (nameSpace == nullptr || nameSpace[0] == '\0')
        return Format("%s.%s", className, fieldName);
    return Format("%s::%s.%s", nameSpace, className, fieldName);
}

// Decides whether a field is stored at all. The type and name checks come first and rule a field
// out whatever its attributes; only then do visibility and the serialize attributes decide.
bool ShouldTransferField(SerializationCommandQueueBuilder& builder, ScriptingClassPtr klass, int32_t depth, TransferField_Info& fieldInfo,
                         const CommonScriptingClasses* coreClasses)
{
    fieldInfo.metaFlags = 0;
    const uint32_t attributes = fieldInfo.fieldAttributes;
    // Any one of these bits refuses the field, even if it carries the serialize attribute, because
    // that is looked at only further down.
    if (attributes & (0x10 | 0x20 | 0x80))
        return false;
    if (Scripting::IsSystemCollectionsGenericDictionary(fieldInfo.fieldClass))
        return false;
    const CoreScriptingClasses* core = CoreClasses();
    if (fieldInfo.typeCode == kScriptingTypeCodeClass)
    {
        if (coreClasses != nullptr && DerivesFrom(fieldInfo.fieldClass, coreClasses->multicastDelegate))
            return false;
        // A field of its own declaring class would recurse without end, so it is refused right
        // away, except for engine objects, which are stored as references. In a class Node, a
        // field Node next is dropped here, while List<Node> children passes and is stopped by the
        // depth limit.
        if (fieldInfo.fieldClass == scripting_field_get_parent(fieldInfo.field) &&
            !(core != nullptr && DerivesFrom(fieldInfo.fieldClass, core->object)))
            return false;
    }
    // Only types that can continue a cycle are cut off. Plain values and structs remain allowed at
    // this depth, as a struct cannot contain itself by value.
    if (depth > kSerializationDepthLimit &&
        (fieldInfo.typeCode == kScriptingTypeCodeClass || fieldInfo.typeCode == kScriptingTypeCodeSZArray ||
         Scripting::IsSystemCollectionsGenericList(fieldInfo.fieldClass)))
    {
        // The field is refused every time, but the warning is given only once per build.
        if (!builder.depthLimitReported)
        {
            ReportDepthLimit(fieldInfo);
            builder.depthLimitReported = true;
        }
        return false;
    }
    if (fieldInfo.fieldName == nullptr || std::strchr(fieldInfo.fieldName, '.') != nullptr)
        return false;
    // The low three bits hold the visibility. Attributes 0x06 give 6 and are accepted at once,
    // while 0x01 gives 1 and needs one of the two attributes below.
    if ((attributes & 7) == 6)
        return true;
    // Asked of klass, the class whose fields are being walked, so during the walk of a base class
    // it is the base that is examined.
    if (core != nullptr && core->serializePrivateVariables != nullptr && scripting_class_has_attribute(klass, core->serializePrivateVariables))
        return true;
    // Without the core classes neither attribute can be checked, so only fields accepted by
    // visibility are stored.
    return core != nullptr && core->serializeField != nullptr && scripting_field_has_attribute(klass, fieldInfo.field, core->serializeField);
}

// Fills fieldInfo from the script field and returns whether the field is stored. On false its
// contents must not be passed on to the emitters.
bool InitializeTransferFieldFromScriptingField(TransferField_Info& fieldInfo, const TransferField_Info* parentFieldInfo, ScriptingFieldPtr field,
                                               ScriptingClassPtr klass, const BuildSerializationCommandQueueArgs& args,
                                               SerializationCommandQueueBuilder& builder, AllowNameConversions* nameConversions,
                                               const CommonScriptingClasses* coreClasses)
{
    fieldInfo.field = field;
    fieldInfo.fieldType = scripting_field_get_type(field);
    fieldInfo.typeCode = uint32_t(scripting_type_get_type(fieldInfo.fieldType));
    fieldInfo.fieldClass = scripting_class_from_type(fieldInfo.fieldType);
    fieldInfo.fieldAttributes = uint32_t(scripting_field_get_flags(field));
    fieldInfo.fieldName = scripting_field_get_name(field);
    fieldInfo.signature = args.signature;
    fieldInfo.metaFlags = 0;
    fieldInfo.depth = args.depth;
    fieldInfo.coreClasses = args.coreClasses;
    fieldInfo.parent = parentFieldInfo;
    // Everything above has to be set by now: the check reads type code, class, attributes and
    // name, and a depth warning follows parent.
    if (!ShouldTransferField(builder, klass, args.depth, fieldInfo, coreClasses))
        return false;
    // Former names are recorded only for accepted fields, and under builtClass, which stays the
    // derived class while klass moves up through the bases.
    if (nameConversions != nullptr)
        AddFormerNames(*nameConversions, fieldInfo, args.builtClass);
    return true;
}

// Finds the functions for a class: an enum is replaced by its underlying type, then exact matches
// are tried, then engine objects by ancestry. The field serves only to word the error message.
const TransferFunctionScriptingTraits::CommandGroup* SerializationCommandGroupFor(const TransferFunctionScriptingTraits& traits,
                                                                                   ScriptingClassPtr klass, ScriptingFieldPtr field,
                                                                                   const CommonScriptingClasses*)
{
    if (klass == nullptr)
        return nullptr;
    if (scripting_class_is_enum(klass))
    {
        ScriptingTypePtr underlying = scripting_class_enum_basetype(klass);
        const int code = underlying != nullptr ? scripting_type_get_type(underlying) : 0;
        // These codes are the signed and unsigned 8-byte integers, so an enum based on long or
        // ulong is reported and gets no group.
        if (code == int(kScriptingTypeCodeI8) || code == int(kScriptingTypeCodeU8))
        {
            ScriptingClassPtr declaring = field != nullptr ? scripting_field_get_parent(field) : nullptr;
            const core::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", scripting_class_get_name(klass),
                                                field != nullptr ? scripting_field_get_name(field) : "",
                                                declaring != nullptr ? scripting_class_get_name(declaring) : "");
            ErrorString(message.c_str());
            return nullptr;
        }
        // From here an enum is treated as its number. An enum based on byte finds the byte row,
        // and through it the functions shared with booleans.
        klass = scripting_class_from_type(underlying);
    }
    for (const auto& group : traits.commandGroups)
    {
        if (group.klass != nullptr && group.klass == klass)
            return &group;
    }
    // Engine objects come in many subclasses, so they are matched by descent and not by a row
    // each. Rows go first, so a class with its own row keeps it.
    if (TypeCodeOfClass(klass) == kScriptingTypeCodeClass && DerivesFrom(klass, traits.engineObjectGroup.klass))
        return &traits.engineObjectGroup;
    return nullptr;
}

// Tells whether a class may be stored by taking it apart into its fields. It must carry the
// required class flag, be concrete, lie outside the core library and belong to an assembly the
// MonoManager knows.
bool CanTransferTypeAsNestedObject(ScriptingClassPtr klass)
{
    if (klass == nullptr || (scripting_class_get_flags(klass) & 0x2000) == 0 || scripting_class_is_abstract(klass) ||
        scripting_class_is_interface(klass))
        return false;
    if (scripting_class_get_image(klass) == scripting_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager no class qualifies, so a queue built at that time has no nested objects.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(scripting_class_get_image(klass)) != -1;
}

// Adds a call to one serialization callback if the class implements the interface. The command
// goes into the queue whatever its signature; the two skip flags travel with it and are applied
// when it runs.
void EmitInvokeInterfaceMethodCommandIfRequired(ScriptingMethodPtr method, ScriptingClassPtr interfaceClass, ScriptingClassPtr klass,
                                                SerializationCommandQueueBuilder& builder, const TransferFunctionScriptingTraits& traits,
                                                bool skipWhenWriting, bool skipWhenReading)
{
    if (method == nullptr || !DerivesFrom(klass, interfaceClass))
        return;
    // The interface method has to be resolved to the class's own implementation, which is asked of
    // an instance. The object serves for this lookup alone, and the command keeps just the method
    // found.
    ScriptingObjectPtr probe = scripting_object_new(klass);
    ScriptingMethodPtr implementation = probe != nullptr ? scripting_object_get_virtual_method(probe, method) : nullptr;
    if (implementation == nullptr)
        return;
    SerializationCommand command;
    command.function = traits.invokeMethodFunction;
    command.arguments.staticInfo.callbackMethod = implementation;
    command.arguments.skipWhenReading = skipWhenReading;
    command.arguments.skipWhenWriting = skipWhenWriting;
    Append(builder, command);
}

// Appends the commands for one class: the callback before serialization, the base classes' fields,
// its own fields, then the callback after deserialization. This order fixes the order of the
// stored fields, so the queues for reading, writing and type trees must all come from here to
// agree.
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& args, SerializationCommandQueueBuilder& builder,
                                       AllowNameConversions* nameConversions, bool isBaseClass, const TransferField_Info* parentFieldInfo)
{
    const CoreScriptingClasses* core = CoreClasses();
    ScriptingClassPtr receiver = core != nullptr ? core->iSerializationCallbackReceiver : nullptr;
    const TransferFunctionScriptingTraits& traits = *args.traits;
    // Callbacks are added only for the class the build started with. Its base classes run through
    // this function too and would otherwise call the same receiver again.
    if (!isBaseClass && receiver != nullptr)
        EmitInvokeInterfaceMethodCommandIfRequired(core->onBeforeSerialize, receiver, args.klass, builder, traits, false, true);

    ScriptingClassPtr parent = scripting_class_get_parent(args.klass);
    // The climb stops below the engine's own base classes, whose fields are not script data, and
    // below a generic dictionary.
    if (parent != nullptr && !(core != nullptr && (parent == core->monoBehaviour || parent == core->scriptableObject || parent == core->object)) &&
        !Scripting::IsSystemCollectionsGenericDictionary(parent))
    {
        // Only klass changes. The depth stays the same, since inheritance is not nesting, and
        // builtClass stays the derived class so that former names are filed correctly.
        BuildSerializationCommandQueueArgs baseArgs = args;
        baseArgs.klass = parent;
        BuildSerializationCommandQueueFor(baseArgs, builder, nameConversions, true, nullptr);
    }

    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    scripting_class_get_fields(args.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        // Nested builds point to this local as their parent. It lives for one pass of the loop, so
        // nothing that outlasts the build may keep its address.
        TransferField_Info fieldInfo;
        if (InitializeTransferFieldFromScriptingField(fieldInfo, parentFieldInfo, field, args.klass, args, builder, nameConversions,
                                                      args.coreClasses))
            EmitSerializationCommandsForField(traits, fieldInfo, builder, nameConversions);
    }

    if (!isBaseClass && receiver != nullptr)
        EmitInvokeInterfaceMethodCommandIfRequired(core->onAfterDeserialize, receiver, args.klass, builder, traits, true, false);
}

// Tries the emitters in turn until one settles the field. Fixed buffers and known types must
// precede nested objects, because they can be structs that would otherwise be taken apart field by
// field.
void EmitSerializationCommandsForField(const TransferFunctionScriptingTraits& traits, const TransferField_Info& fieldInfo,
                                       SerializationCommandQueueBuilder& builder, AllowNameConversions* nameConversions)
{
    if (fieldInfo.fieldClass == nullptr)
        return;
    if (EmitLinearCollection(traits, fieldInfo, builder, nameConversions))
        return;
    if (EmitFixedBuffer(traits, fieldInfo, builder))
        return;
    if (EmitKnownType(traits, fieldInfo, builder))
        return;
    EmitNestedObject(traits, fieldInfo, builder, nameConversions);
}

// Builds a queue straight into the caller's builder, bypassing the cache. Without traits or a
// class the builder is left as it was.
void BuildSerializationCommandQueueForCall(ScriptingClassPtr klass, TransferRequestSignature signature, SerializationCommandQueueBuilder& builder,
                                           AllowNameConversions* nameConversions)
{
    const TransferFunctionScriptingTraits* traits = GetScriptingTraitsForTransferType(signature.transferType);
    if (traits == nullptr || klass == nullptr)
        return;
    BuildSerializationCommandQueueArgs args;
    args.klass = klass;
    args.builtClass = klass;
    args.coreClasses = GetCommonScriptingClassesPtr();
    args.depth = 0;
    args.signature = signature;
    args.traits = traits;
    BuildSerializationCommandQueueFor(args, builder, nameConversions, false, nullptr);
}

// Builds one queue into the next free slot of the cache. Returns false only when the cache is
// full.
bool WriteQueueForTransferSignatureIntoCache(const TransferFunctionScriptingTraits& traits, TransferRequestSignature signature,
                                             ScriptingClassPtr klass, CachedSerializationData& cache, bool& depthLimitReported)
{
    if (cache.queueCount >= kMaxCachedSerializationQueues)
    {
        const core::string message = Format("The serialization cache of class '%s' has no room for the queue of transfer type %d; it is "
                                            "built for every transfer instead.",
                                            klass != nullptr ? scripting_class_get_name(klass) : "", int(signature.transferType));
        ErrorString(message.c_str());
        return false;
    }
    SerializationCommandQueueBuilder builder(depthLimitReported);
    BuildSerializationCommandQueueArgs args;
    args.klass = klass;
    args.builtClass = klass;
    args.coreClasses = GetCommonScriptingClassesPtr();
    args.signature = signature;
    args.traits = &traits;
    // Every queue of the cache feeds the same conversion table, so it has to exist before the
    // first queue is built.
    BuildSerializationCommandQueueFor(args, builder, cache.nameConversions, false, nullptr);
    CachedSerializationData::Entry& entry = cache.entries[cache.queueCount];
    entry.signature = signature;
    entry.queue = builder.commands;
    // Get looks no further than this count, so the slot becomes visible only after its signature
    // and queue are in place.
    ++cache.queueCount;
    // The caller's flag only ever goes from false to true. Since it also seeds the next builder, a
    // class with a cycle is reported once and not again for each signature.
    if (!depthLimitReported && builder.depthLimitReported)
        depthLimitReported = true;
    return true;
}

bool WriteQueueForTransferSignatureIntoCache(TransferRequestSignature signature, ScriptingClassPtr klass, CachedSerializationData& cache,
                                             bool& depthLimitReported)
{
    // A transfer type without traits takes up no slot, and a later Get for its signature returns
    // null.
    const TransferFunctionScriptingTraits* traits = GetScriptingTraitsForTransferType(signature.transferType);
    if (traits == nullptr)
        return false;
    return WriteQueueForTransferSignatureIntoCache(*traits, signature, klass, cache, depthLimitReported);
}

// Builds a complete cache for a class without publishing it. The caller owns the result and
// releases it with DeleteCachedSerializationData.
CachedSerializationData* BuildSerializationCacheFor(ScriptingClassPtr klass, bool& depthLimitReported)
{
    CachedSerializationData* cache = VORLA_NEW(CachedSerializationData, kMemScriptManager)();
    cache->nameConversions = VORLA_NEW(AllowNameConversions, kMemScriptManager)(true);
    // The results are not checked: a signature that fails just has no queue, and the others are
    // still built.
    for (const TransferRequestSignature& signature : kCachedSignatures)
        WriteQueueForTransferSignatureIntoCache(signature, klass, *cache, depthLimitReported);
    // The loop runs over a copy, so it stays valid even if a builder registers or unregisters a
    // function. These builders come after the fixed signatures and share the slots those leave
    // free.
    dynamic_array<SerializationCacheBuilderFunction> builders(gCacheBuilders->builders, kMemTempAlloc);
    for (SerializationCacheBuilderFunction builder : builders)
        builder(klass, *cache, depthLimitReported);
    return cache;
}

// Accepts null. The conversion table is deleted first, as the only pointer to it is inside the
// cache.
void DeleteCachedSerializationData(CachedSerializationData* cache)
{
    if (cache == nullptr)
        return;
    if (cache->nameConversions != nullptr)
        VORLA_DELETE(cache->nameConversions, kMemScriptManager);
    VORLA_DELETE(cache, kMemScriptManager);
}

// Returns the queue for a signature, building the class's whole cache on first use. A null result
// means there is no queue for it; the conversions are set even then, provided there is a script
// cache.
const SerializationCommandQueue* FindCommandsInCache(MonoScriptCache* scriptCache, TransferRequestSignature signature, bool& depthLimitReported,
                                                     const AllowNameConversions** nameConversions)
{
    if (nameConversions != nullptr)
        *nameConversions = nullptr;
    if (scriptCache == nullptr)
        return nullptr;
    // The acquire pairs with the release in the exchange below, so a thread that sees the pointer
    // also sees the finished queues behind it.
    CachedSerializationData* cache = scriptCache->serializationCache.load(std::memory_order_acquire);
    while (cache == nullptr)
    {
        // No lock is held, so two threads may build the same cache at once. Registered builders
        // can therefore run more than once for a class and must not rely on a single call.
        CachedSerializationData* built = BuildSerializationCacheFor(scriptCache->klass, depthLimitReported);
        CachedSerializationData* expected = nullptr;
        if (scriptCache->serializationCache.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
            cache = built;
        else
        {
            // Another thread published first. The failed exchange has stored that thread's pointer
            // in expected, so the private copy is discarded and everyone uses the same cache,
            // which also ends the loop.
            DeleteCachedSerializationData(built);
            cache = expected;
        }
    }
    if (nameConversions != nullptr)
        *nameConversions = cache->nameConversions;
    return cache->Get(signature);
}
