// The tolerant reader of script fields: a stored type tree and the data of a
// script object of a test class with fields of every kind, or of the GUI's
// skin class (whose styles are stored in their own form), read through the
// class's command queue. Byte 0: bit 7 swaps the tree blob's byte order, bit 6
// marks the data as of the other byte order, bit 5 reads into a skin; then
// the tree's blob, then the data.
// Seeds: the test class's own tree and its fields as the streamed writer
// stores them, filled and empty; the built-in game skin's tree and data as
// the built folder stores them.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeHooks.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Fuzz/FuzzScriptRuntime.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstring>

namespace
{
// Native layout of the small test class that Fields holds singly, in an array and in a list. The
// object header must stay first, since the runtime treats a pointer to this struct as a pointer to
// the object.
struct Leaf
{
    DravikObject header;
    float value;
    DravikString* name;
};

// Native layout of the main test class. Narrow members stand between wider ones, so the compiler
// may leave padding; the table below takes offsets from offsetof and so stays right when members
// move. A new member needs an entry in kFields, or the runtime does not know of it.
struct Fields
{
    DravikObject header;
    int32_t i32;
    uint8_t flag;
    float f32;
    DravikString* text;
    uint8_t u8;
    int16_t i16;
    int64_t i64;
    uint16_t ch;
    int8_t i8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    double f64;
    DravikArray* ints;
    // Lists are objects of their own and use CorlibList, while plain arrays use DravikArray. The
    // type name in kFields has to agree with the pointer type here.
    CorlibList* bytes;
    DravikArray* strings;
    DravikArray* doubles;
    Leaf* leaf;
    DravikArray* leaves;
    CorlibList* leafList;
};

// Each type name must fit the width of the member at its offset, because field access goes by this
// table and not by the C++ declaration.
const DravikFieldDefinition kLeafFields[] = {
    {"value", "System.Single", offsetof(Leaf, value)},
    {"name", "System.String", offsetof(Leaf, name)},
};
// Same rule as for the leaf: System.Char goes with a uint16_t and System.Boolean with a uint8_t,
// for example. A wider name would make a read run over the next member.
const DravikFieldDefinition kFields[] = {
    {"i32", "System.Int32", offsetof(Fields, i32)},
    {"flag", "System.Boolean", offsetof(Fields, flag)},
    {"f32", "System.Single", offsetof(Fields, f32)},
    {"text", "System.String", offsetof(Fields, text)},
    {"u8", "System.Byte", offsetof(Fields, u8)},
    {"i16", "System.Int16", offsetof(Fields, i16)},
    {"i64", "System.Int64", offsetof(Fields, i64)},
    {"ch", "System.Char", offsetof(Fields, ch)},
    {"i8", "System.SByte", offsetof(Fields, i8)},
    {"u16", "System.UInt16", offsetof(Fields, u16)},
    {"u32", "System.UInt32", offsetof(Fields, u32)},
    {"u64", "System.UInt64", offsetof(Fields, u64)},
    {"f64", "System.Double", offsetof(Fields, f64)},
    {"ints", "System.Int32[]", offsetof(Fields, ints)},
    {"bytes", "System.Collections.Generic.List`1<System.Byte>", offsetof(Fields, bytes)},
    {"strings", "System.String[]", offsetof(Fields, strings)},
    {"doubles", "System.Double[]", offsetof(Fields, doubles)},
    {"leaf", "FuzzScripts.Leaf", offsetof(Fields, leaf)},
    {"leaves", "FuzzScripts.Leaf[]", offsetof(Fields, leaves)},
    {"leafList", "System.Collections.Generic.List`1<FuzzScripts.Leaf>", offsetof(Fields, leafList)},
};
constexpr uint32_t kSerializable = kDravikClassPublic | kDravikClassSerializable;
// The sizes come from the structs, header included, so an object allocated for a class has room
// for every offset in its table.
const DravikClassDefinition kClasses[] = {
    {"FuzzScripts", "Leaf", nullptr, kSerializable, sizeof(Leaf), kLeafFields},
    {"FuzzScripts", "Fields", nullptr, kSerializable, sizeof(Fields), kFields},
};

// The first call starts the script runtime with the test classes and the GUI module, then looks
// the class up; later calls return the stored pointer. The lookup comes last because it needs the
// loaded image.
ScriptingClassPtr FieldsClass()
{
    static ScriptingClassPtr klass = [] {
        InitializeFuzzScriptRuntime("vorla_fuzz_scriptfields", "FuzzScripts.dll", kClasses, nullptr, {"VorlaEngine.IMGUIModule.dll"});
        // The GUI module gives the style fields their class, as in the player.
        InitializeModule_IMGUI();
        InitializeIMGUIScriptingClasses();
        AddCommonTransferFunctionsToScriptingTraitsCache();
        return dravik_class_from_name(dravik_image_loaded("FuzzScripts.dll"), "FuzzScripts", "Fields");
    }();
    return klass;
}

ScriptingClassPtr SkinClass()
{
    // Called only for its start-up work, since the lookup below needs the runtime running and the
    // GUI module's image loaded.
    FieldsClass();
    static ScriptingClassPtr klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.IMGUIModule.dll"), "VorlaEngine", "GUISkin");
    return klass;
}

// A script object's fields as a value the transfers run.
struct ScriptObject
{
    ScriptingObjectPtr object;
    // The seed writer gives only the object and gets the test class by default. The fuzz target
    // passes both, as its object may be a skin; the class must be the one the object was created
    // from.
    ScriptingClassPtr klass = FieldsClass();
    // Stays "Fields" even when the object is a skin, so the fuzz target passes the root type to
    // BeginTransfer itself.
    static const char* GetTypeString() { return "Fields"; }
    // This struct holds two pointers and not the stored fields, so its own memory must not be
    // transferred as one raw block.
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, object, klass, nullptr);
    }
};

// Elements begin 32 bytes after the start of the array object. Nothing is checked here: the caller
// must pick a T that matches the element class and keep its index below the array's length.
template<class T>
T* Elements(DravikArray* array)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(array) + 32);
}

// Sets only part of the fields. The rest, such as the byte list and the single leaf, stay as the
// new object had them, so this one seed mixes set and unset fields.
Fields* NewFilled()
{
    auto* fields = reinterpret_cast<Fields*>(scripting_object_new(FieldsClass()));
    fields->i32 = -5;
    fields->flag = 1;
    fields->f32 = 1.5f;
    fields->text = dravik_string_new("text");
    fields->i64 = 1 << 30;
    fields->ch = 'x';
    fields->f64 = 0.25;
    fields->ints = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 3);
    fields->strings = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "String"), 2);
    // Only the first of the two strings is assigned, so the seed also covers an element that was
    // never set.
    Elements<DravikString*>(fields->strings)[0] = dravik_string_new("a");
    ScriptingClassPtr leaf = dravik_class_from_name(dravik_image_loaded("FuzzScripts.dll"), "FuzzScripts", "Leaf");
    fields->leaves = dravik_array_new(leaf, 2);
    return fields;
}

// The skin object of the built folder's built-in resources: its stored type
// tree and its data, as the player reads them.
bool WriteGameSkinSeed(const std::string& folder)
{
    const std::string path = std::string(VORLA_BUILT_PLAYER_DATA) + "/vorla default resources";
    // Stays in scope for the whole function: the reader is given a pointer to these bytes, and the
    // object's data is copied straight out of them below.
    std::string file;
    SerializedFile* serialized = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    const bool opened =
        ReadFuzzFile(path, file) && serialized->InitializeReadFromCacher(VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(
                                                                             reinterpret_cast<const uint8_t*>(file.data()), file.size(), 4096),
                                                                         0) == 0;
    // When the file could not be opened this is the end iterator, so the block below is skipped
    // and the function still reaches Release.
    const auto found = opened ? serialized->GetObjects().find(11000) : serialized->GetObjects().end();
    bool ok = false;
    if (found != serialized->GetObjects().end() && found->second.typeID < serialized->GetTypes().size())
    {
        const ObjectInfo& info = found->second;
        const TypeTree* tree = serialized->GetTypes()[info.typeID].m_OldType;
        // The sum is taken in size_t and held against the file's length before any byte is copied.
        // A start of 100 and a size of 50 need at least 150 bytes.
        if (tree != nullptr && size_t(info.byteStart) + info.byteSize <= file.size())
        {
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            // Only bit 5 is set, which makes the fuzz target read into a skin. The two byte order
            // bits stay clear, in step with the tree blob written without swapping.
            bytes.push_back(0x20);
            tree->BlobWrite(bytes, false);
            bytes.insert(bytes.end(), file.data() + info.byteStart, file.data() + info.byteStart + info.byteSize);
            ok = SaveFuzzSeed(folder, "seed-game-skin", bytes.data(), bytes.size());
        }
    }
    serialized->Release();
    if (!ok)
        std::fprintf(stderr, "vorla_fuzz_scriptfields: no game skin in %s\n", path.c_str());
    return ok;
}
} // namespace

// Splits the input into flag byte, tree blob and data, then reads the data into a new object as
// the tree describes it. Input without a first byte or with an unreadable tree ends early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptingClassPtr klass = FieldsClass();
    if (size < 1)
        return 0;
    TypeTree tree(kMemTempAlloc);
    const uint8_t* cursor = data + 1;
    if (!tree.BlobRead(cursor, data + size, 17, (data[0] & 0x80) != 0))
        return 0;
    // BlobRead has moved the cursor past the tree, and what is left is the data. With 100 bytes of
    // input and a tree of 60, the cursor stands at 61 and the length is 39.
    const size_t length = static_cast<size_t>(data + size - cursor);
    const bool skin = (data[0] & 0x20) != 0;
    if (skin)
        klass = SkinClass();
    // Object and class are chosen together, so the fields written are those of the class that was
    // allocated.
    ScriptObject target{scripting_object_new(klass), klass};
    MemoryCacheReader reader(cursor, length, 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, length, (data[0] & 0x40) != 0 ? uint32_t(kSwapEndianess) : 0u, kMemTempAlloc);
    cache.InitRead(reader, 0, length);
    ConversionFunction* converter = nullptr;
    // A skin's stored tree is its behaviour's, whose root names the behaviour's class.
    const char* rootType = skin ? tree.Root().Type() : "Fields";
    // A result of 0 means the root was not accepted: no field is read, and EndTransfer is left out
    // because it pairs only with a begin that succeeded.
    if (transfer.BeginTransfer("Base", rootType, &converter, true) != 0)
    {
        target.Transfer(transfer);
        transfer.EndTransfer();
    }
    cache.End();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    ScriptingClassPtr klass = FieldsClass();
    struct Seed
    {
        const char* name;
        ScriptingObjectPtr object;
    };
    const Seed seeds[] = {{"seed-filled", reinterpret_cast<ScriptingObjectPtr>(NewFilled())}, {"seed-empty", scripting_object_new(klass)}};
    for (const Seed& seed : seeds)
    {
        ScriptObject value{seed.object};
        TypeTree tree(kMemTempAlloc);
        GenerateTypeTreeTransfer generate(tree, 0, nullptr, 0);
        // The root gets the name "Base" and the type "Fields", the same pair the fuzz target asks
        // for. With other names the seed's root would not match.
        generate.TransferWithTypeString(value, "Base", "Fields");
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // A zero flag byte selects the test class with no swapping of tree or data.
        bytes.push_back(0);
        tree.BlobWrite(bytes, false);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        MemoryCacheWriter writer(stored);
        StreamedBinaryWrite<false> write;
        write.Init(0).InitWrite(writer);
        value.Transfer(write);
        // Must come before the stored bytes are appended, or data still in the writer's cache
        // could be missing from the seed.
        write.GetCachedWriter().CompleteWriting();
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        if (!SaveFuzzSeed(folder, seed.name, bytes.data(), bytes.size()))
            return false;
    }
    // Runs last, so both test class seeds are already saved if the built folder has no usable
    // skin. That case still makes the whole call return false.
    return WriteGameSkinSeed(folder);
}
