#pragma once
// Script classes have no native Transfer: each class is turned once per
// transfer kind into a flat queue of commands (a native function plus a fixed
// description of one field), cached on the class's script cache and run
// against an object's memory for every transfer. Transfer kinds register the
// functions of their commands as a TransferFunctionScriptingTraits record.
//
// Threads: queues are built and run on whichever thread transfers the object;
// the only shared write is the installation of a class's cache (compare and
// swap). The registries are written during start-up and module registration.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

class AllowNameConversions;
struct CommonScriptingClasses;
struct MonoScriptCache;
struct SerializationCommandArguments;
struct RuntimeSerializationCommandInfo;

enum ScriptingTransferType : uint8_t
{
    kTransferTypeStreamedBinaryRead = 1,
    kTransferTypeStreamedBinaryReadSwap = 2,
    kTransferTypeStreamedBinaryWrite = 3,
    kTransferTypeSafeBinaryRead = 5,
    kTransferTypeGenerateTypeTree = 6,
    kTransferTypeRemapPPtr = 7,
    kTransferTypeJSONWrite = 8,
    kTransferTypeJSONRead = 9,
};

// Which transfer kind a transfer class is; a module adds its own
// specialisation beside its transfer class.
template<class TransferFunction> struct ScriptingTransferTypeOf;

template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class SafeBinaryRead;
class GenerateTypeTreeTransfer;
class RemapPPtrTransfer;
template<> struct ScriptingTransferTypeOf<StreamedBinaryRead<false>> { static constexpr uint8_t value = 1; };
template<> struct ScriptingTransferTypeOf<StreamedBinaryRead<true>> { static constexpr uint8_t value = 2; };
template<> struct ScriptingTransferTypeOf<StreamedBinaryWrite<false>> { static constexpr uint8_t value = 3; };
template<> struct ScriptingTransferTypeOf<SafeBinaryRead> { static constexpr uint8_t value = 5; };
template<> struct ScriptingTransferTypeOf<GenerateTypeTreeTransfer> { static constexpr uint8_t value = 6; };
template<> struct ScriptingTransferTypeOf<RemapPPtrTransfer> { static constexpr uint8_t value = 7; };

// The key of one queue: transfer type and references-only mode (1 keeps only
// the commands of fields that can hold engine-object references).
struct TransferRequestSignature
{
    uint8_t transferType = 0;
    uint8_t referencesOnly = 0;

    bool operator==(const TransferRequestSignature& other) const
    {
        return transferType == other.transferType && referencesOnly == other.referencesOnly;
    }
    // The remapper's signature is {7, 1} whatever the flags.
    template<class TransferFunction>
    static TransferRequestSignature For(uint32_t instructionFlags);
};

template<class TransferFunction>
TransferRequestSignature TransferRequestSignature::For(uint32_t)
{
    constexpr uint8_t type = ScriptingTransferTypeOf<TransferFunction>::value;
    return TransferRequestSignature{type, uint8_t(type == kTransferTypeRemapPPtr ? 1 : 0)};
}

// Every command function: the command's arguments and the run it belongs to.
typedef void (*SerializationCommandFunction)(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info);

// ECMA-335 element type codes the builder looks at.
enum : uint32_t
{
    kScriptingTypeCodeI8 = 0x0a,
    kScriptingTypeCodeU8 = 0x0b,
    kScriptingTypeCodeValueType = 0x11,
    kScriptingTypeCodeClass = 0x12,
    kScriptingTypeCodeGenericInstance = 0x15,
    kScriptingTypeCodeSZArray = 0x1d,
};

// Meta flags the builder adds to commands.
enum : uint32_t
{
    kScriptingBooleanMetaFlag = 0x100,
    kScriptingCharacterMetaFlag = 0x2000000,
    kScriptingFixedBufferMetaFlag = 0x8000000,
};

// The fixed description of one field in a command.
struct StaticTransferFieldInfo
{
    ScriptingFieldPtr field = nullptr;       // null in callback commands
    const char* fieldName = nullptr;
    const char* fieldClassName = nullptr;
    ScriptingClassPtr fieldClass = nullptr;  // class of the declared type
    uint32_t fieldTypeCode = 0;
    int32_t fieldOffset = 0;                 // from the object start, header included
    uint32_t metaFlags = 0;
    ScriptingClassPtr klass = nullptr;       // the field's class, or the element class of an array or List
    uint32_t classTypeCode = 0;
    const char* elementClassName = nullptr;  // arrays of nested objects only
    SerializationCommandFunction elementFunction = nullptr;
    uint32_t nestedCommandCount = 0;         // commands that follow a nested-object command and belong to it
    bool isValueType = false;
    ScriptingMethodPtr callbackMethod = nullptr;

    void SetField(ScriptingFieldPtr f);
};

struct SerializationCommandArguments
{
    StaticTransferFieldInfo staticInfo;
    bool skipWhenReading = false;
    bool skipWhenWriting = false;
};

struct SerializationCommand
{
    SerializationCommandFunction function = nullptr;
    SerializationCommandArguments arguments;
};

typedef dynamic_array<SerializationCommand> SerializationCommandQueue;

// The command functions of one transfer kind; made when the script domain
// loads, freed when the kind is registered again (queues copy what they use).
struct TransferFunctionScriptingTraits
{
    struct CommandGroup
    {
        ScriptingClassPtr klass = nullptr;
        SerializationCommandFunction singleValueFunction = nullptr;
        SerializationCommandFunction arrayFunction = nullptr;
        SerializationCommandFunction fixedBufferFunction = nullptr;
        uint32_t metaFlags = 0;
        bool holdsReferences = false;
    };

    TransferFunctionScriptingTraits();

    // Searched linearly, in order.
    dynamic_array<CommandGroup> commandGroups;
    SerializationCommandFunction invokeMethodFunction = nullptr;
    SerializationCommandFunction linearCollectionFunction = nullptr;
    CommandGroup managedObjectGroup;   // class null
    CommandGroup engineObjectGroup;    // VorlaEngine.Object, holds references
};

// The command functions of one command group, by the group table's row.
struct ScriptingCommandGroupFunctions
{
    SerializationCommandFunction single = nullptr;
    SerializationCommandFunction array = nullptr;
    SerializationCommandFunction fixedBuffer = nullptr;
};

// The rows of the group table (the IMGUI style row is absent without that module).
enum ScriptingCommandGroupRow
{
    kGroupInt32, kGroupBoolean, kGroupSingle, kGroupString, kGroupVector3, kGroupVector3Int, kGroupVector2, kGroupVector2Int,
    kGroupQuaternion, kGroupColor, kGroupBounds, kGroupBoundsInt, kGroupByte, kGroupInt16, kGroupInt64, kGroupChar, kGroupVector4,
    kGroupRect, kGroupRectInt, kGroupMatrix4x4, kGroupColor32, kGroupLayerMask, kGroupPropertyName, kGroupAnimationCurve,
    kGroupGradient, kGroupRectOffset, kGroupSByte, kGroupUInt16, kGroupUInt32, kGroupUInt64, kGroupDouble, kGroupGUIStyle,
    kScriptingCommandGroupRowCount
};

// Fills the traits from a kind's functions per row: clears the groups, adds
// the rows in table order with their classes and meta flags (shared rows
// reuse the functions of the row they name), then the special functions and
// the managed-object and engine-object groups.
struct ScriptingTraitsFunctions
{
    ScriptingCommandGroupFunctions rows[kScriptingCommandGroupRowCount];
    SerializationCommandFunction invokeMethod = nullptr;
    SerializationCommandFunction linearCollection = nullptr;
    ScriptingCommandGroupFunctions managedObject;
    ScriptingCommandGroupFunctions engineObject;
};
void FillTransferFunctionScriptingTraits(TransferFunctionScriptingTraits& traits, const ScriptingTraitsFunctions& functions);

// The GUI-style row's functions. The immediate-mode GUI module owns the
// native style, so it installs them at start-up, before the kinds are
// filled; while null, or for a kind it answers empty, no GUI-style commands.
struct GUIStyleFieldCommandHooks
{
    ScriptingCommandGroupFunctions (*functionsForTransferType)(uint8_t transferType);
};
void SetGUIStyleFieldCommandHooks(const GUIStyleFieldCommandHooks& hooks);
const GUIStyleFieldCommandHooks& GetGUIStyleFieldCommandHooks();
ScriptingCommandGroupFunctions GetGUIStyleCommandFunctions(uint8_t transferType);

// One per transfer kind; defined beside the kind's command functions.
template<class TransferFunction>
void InitializeTransferFunctionScriptingTraitsFor(TransferFunctionScriptingTraits& traits);

// Registry of transfer kinds.
void AddCommonTransferFunctionsToScriptingTraitsCache();
void AddTransferFunctionScriptingTraitsToCache(uint8_t transferType, TransferFunctionScriptingTraits* traits);
TransferFunctionScriptingTraits* GetScriptingTraitsForTransferType(uint8_t transferType);
template<class TransferFunction>
void CreateAndAddScriptingTraitsToCacheFor()
{
    TransferFunctionScriptingTraits* traits = VORLA_NEW(TransferFunctionScriptingTraits, kMemScriptManager)();
    InitializeTransferFunctionScriptingTraitsFor<TransferFunction>(*traits);
    AddTransferFunctionScriptingTraitsToCache(ScriptingTransferTypeOf<TransferFunction>::value, traits);
}

// Builder-time description of one candidate field.
struct TransferField_Info
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    ScriptingTypePtr fieldType = nullptr;
    uint32_t typeCode = 0;
    uint32_t fieldAttributes = 0;
    const char* fieldName = nullptr;
    TransferRequestSignature signature;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const CommonScriptingClasses* coreClasses = nullptr;
    const TransferField_Info* parent = nullptr;
};

struct TransferArrayField_Info : TransferField_Info
{
    ScriptingClassPtr elementClass = nullptr;
};

struct BuildSerializationCommandQueueArgs
{
    ScriptingClassPtr klass = nullptr;        // whose own fields are walked now
    ScriptingClassPtr builtClass = nullptr;   // stays while base classes are walked
    const CommonScriptingClasses* coreClasses = nullptr;
    int32_t depth = 0;
    TransferRequestSignature signature;
    const TransferFunctionScriptingTraits* traits = nullptr;
};

struct SerializationCommandQueueBuilder
{
    SerializationCommandQueueBuilder();
    explicit SerializationCommandQueueBuilder(bool depthLimitReported);

    SerializationCommandQueue commands;
    bool depthLimitReported;
};

// Nested objects and collections deeper than this are left out.
constexpr int32_t kSerializationDepthLimit = 7;
// Queue entries per class: five built-in queues and two of the JSON module leave two free.
constexpr int32_t kMaxCachedSerializationQueues = 9;

void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& args, SerializationCommandQueueBuilder& builder,
                                       AllowNameConversions* nameConversions, bool isBaseClass,
                                       const TransferField_Info* parentFieldInfo);
void EmitSerializationCommandsForField(const TransferFunctionScriptingTraits& traits, const TransferField_Info& fieldInfo,
                                       SerializationCommandQueueBuilder& builder, AllowNameConversions* nameConversions);
bool ShouldTransferField(SerializationCommandQueueBuilder& builder, ScriptingClassPtr klass, int32_t depth,
                         TransferField_Info& fieldInfo, const CommonScriptingClasses* coreClasses);
// A serialized field's former names go into nameConversions when given.
bool InitializeTransferFieldFromScriptingField(TransferField_Info& fieldInfo, const TransferField_Info* parentFieldInfo,
                                               ScriptingFieldPtr field, ScriptingClassPtr klass,
                                               const BuildSerializationCommandQueueArgs& args, SerializationCommandQueueBuilder& builder,
                                               AllowNameConversions* nameConversions, const CommonScriptingClasses* coreClasses);
const TransferFunctionScriptingTraits::CommandGroup* SerializationCommandGroupFor(const TransferFunctionScriptingTraits& traits,
                                                                                   ScriptingClassPtr klass, ScriptingFieldPtr field,
                                                                                   const CommonScriptingClasses* coreClasses);
bool CanTransferTypeAsNestedObject(ScriptingClassPtr klass);
void EmitInvokeInterfaceMethodCommandIfRequired(ScriptingMethodPtr method, ScriptingClassPtr interfaceClass, ScriptingClassPtr klass,
                                                SerializationCommandQueueBuilder& builder,
                                                const TransferFunctionScriptingTraits& traits, bool skipWhenWriting,
                                                bool skipWhenReading);
// "Ns::Class.field", or "Class.field" without a namespace.
core::string GetFullFieldName(const TransferField_Info& fieldInfo);

// The queues of one class.
struct CachedSerializationData
{
    struct Entry
    {
        TransferRequestSignature signature;
        SerializationCommandQueue queue;
    };

    CachedSerializationData();

    // Null: no queue of that signature.
    const SerializationCommandQueue* Get(TransferRequestSignature signature) const;

    // Former stored names of the serialized fields (FormerlySerializedAs), keyed
    // by the type name the tolerant reader opens their parent with; owned.
    AllowNameConversions* nameConversions = nullptr;
    int32_t queueCount = 0;
    Entry entries[kMaxCachedSerializationQueues];
};

// The class's queue for the signature, building and installing the class's
// cache on first use; null for a null script cache or an absent signature.
// nameConversions, when given, receives the cache's former-name table.
const SerializationCommandQueue* FindCommandsInCache(MonoScriptCache* scriptCache, TransferRequestSignature signature,
                                                     bool& depthLimitReported,
                                                     const AllowNameConversions** nameConversions = nullptr);
CachedSerializationData* BuildSerializationCacheFor(ScriptingClassPtr klass, bool& depthLimitReported);
void DeleteCachedSerializationData(CachedSerializationData* cache);
// Builds the class's queue for the signature into the next entry. False, with
// an error, when every entry is taken: that signature is then built per call.
bool WriteQueueForTransferSignatureIntoCache(const TransferFunctionScriptingTraits& traits, TransferRequestSignature signature,
                                             ScriptingClassPtr klass, CachedSerializationData& cache, bool& depthLimitReported);
bool WriteQueueForTransferSignatureIntoCache(TransferRequestSignature signature, ScriptingClassPtr klass, CachedSerializationData& cache,
                                             bool& depthLimitReported);

// Extra builders run on every new class cache (the JSON module adds its queues).
typedef void (*SerializationCacheBuilderFunction)(ScriptingClassPtr klass, CachedSerializationData& cache, bool& depthLimitReported);
void RegisterSerializationCacheBuilder(SerializationCacheBuilderFunction function);
void UnregisterSerializationCacheBuilder(SerializationCacheBuilderFunction function);

// A queue built for one call (no script cache, or its signature not cached);
// the former names met on the way go into nameConversions when given.
void BuildSerializationCommandQueueForCall(ScriptingClassPtr klass, TransferRequestSignature signature,
                                           SerializationCommandQueueBuilder& builder,
                                           AllowNameConversions* nameConversions = nullptr);
