// The script-field commands of each transfer kind over test script objects.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationTestClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Serialize/StoredTreeSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

using namespace SerializationTests;

namespace
{
// Adapter that lets the generic tree, write, read and remap helpers work on a script object. The
// native struct has no stored members of its own: Transfer hands the object straight to
// TransferScriptingObject, so what is transferred is the script class's fields. A null cache makes
// the commands be built for the call instead of being taken from a class cache.
struct Fields
{
    ScriptingObjectPtr object;
    MonoScriptCache* cache = nullptr;
    // Gives the name of the object's own script class, such as "EveryKind", while the static name
    // below is "Fields" whatever the object is.
    const char* GetTypeStringOf() const { return scripting_class_get_name(scripting_object_get_class(object)); }
    static const char* GetTypeString() { return "Fields"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The class is read from the object at each call, so one wrapper type serves all the test
        // classes; object must therefore not be null.
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), cache);
    }
};

// Shares the setup that must happen once per process and the state that must be fresh for each
// test: the batch deletion opened in SetUp and closed in TearDown, and the recorded callbacks.
class ScriptFieldTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The initializer of a function-local static runs on the first SetUp alone, so the
        // converters and transfer functions are not registered again for each test.
        static const bool registered = [] {
            AddCommonTransferFunctionsToScriptingTraitsCache();
            InitializeStdConverters();
            return true;
        }();
        (void)registered;
        InitializeBatchDelete();
        // The callback record outlives a test, so entries left by an earlier one would otherwise
        // show up in comparisons of the whole list.
        Callbacks().clear();
    }
    void TearDown() override { CleanupBatchDelete(); }
    template<class T>
    static T* New(const char* className)
    {
        // The cast is unchecked. T has to mirror the field layout of the class that className
        // names, because the tests read and write managed fields directly through it.
        return reinterpret_cast<T*>(scripting_object_new(Class(className)));
    }
};

NestedScript* NewNested(float value)
{
    auto* nested = reinterpret_cast<NestedScript*>(scripting_object_new(Class("Nested")));
    nested->value = value;
    return nested;
}

// Answers each ID with the same ID and records it, so a test sees which references the remapper
// visits and in what order. A reference that changes during the remap was changed by the transfer,
// not by this functor.
class CountingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID;
    }
    std::vector<int32_t> seen;
};

// Stored: i32 as SInt16, f32 as int, flag as bool, text as int, u32 missing.
struct OldLayout
{
    // The values fit both the stored and the current type, so a correct conversion is exact: -12
    // widens from 16 to 32 bits and 9 becomes 9.0f.
    int16_t i32 = -12;
    int32_t f32 = 9;
    bool flag = true;
    int32_t text = 5;
    static const char* GetTypeString() { return "EveryKind"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(i32, "i32");
        t.Transfer(f32, "f32");
        t.Transfer(flag, "flag");
        // The members before this take 2 + 4 + 1 = 7 bytes; padding to 8 puts text on a four-byte
        // boundary.
        t.Align();
        t.Transfer(text, "text");
    }
};

// A script object's fields through the byte-swapping reader's queue (no entry point requests one).
struct SwapFields
{
    ScriptingObjectPtr object;
    static const char* GetTypeString() { return "Scalars"; }
    template<class T>
    void Transfer(T& transfer)
    {
        SerializationCommandQueueBuilder builder;
        // The queue is built here for the byte-swapping signature and run directly, without
        // TransferScriptingObject and without a class cache. The builder owns the commands, so it
        // has to live until they have been executed.
        BuildSerializationCommandQueueForCall(scripting_object_get_class(object), {kTransferTypeStreamedBinaryReadSwap, 0}, builder);
        ExecuteSerializationCommands(builder.commands, transfer, GeneralMonoObject::Whole(object, scripting_object_get_class(object)));
    }
};

// Looks a node up by its slash-separated path. A missing path fails the test but does not stop it:
// the caller gets a default node, held in a static so that the returned reference stays valid. For
// a path that is found, the tree must outlive the result.
const TypeTreeNode& Node(const TypeTree& tree, const char* path)
{
    TypeTreeIterator it = FindNode(tree, path);
    EXPECT_FALSE(it.IsNull()) << path;
    static TypeTreeNode missing;
    return it.IsNull() ? missing : it.GetNode();
}
} // namespace

TEST_F(ScriptFieldTransferTest, TypeTreeNamesTypesSizesAndFlagsOfEveryKind)
{
    Fields fields{reinterpret_cast<ScriptingObjectPtr>(New<EveryKindScript>("EveryKind"))};
    TypeTree tree;
    GenerateTree(fields, tree);
    // Bits in set must all be present in the node's flags and bits in clear must all be absent;
    // bits in neither column are not checked. For flag, 0x100 and 0x4000 are both required, while
    // u32 has zeros in both columns and so leaves its flags untested.
    struct Case
    {
        const char* path;
        const char* type;
        int32_t size;
        uint32_t set;
        uint32_t clear;
    };
    // Size -1 marks nodes whose length varies with the data, such as strings and arrays. A
    // fixed-size parent adds up its children: a reference is 4 bytes of m_FileID plus 8 of
    // m_PathID, hence 12. An array of nested objects carries the element's class name where an
    // array of ints says "vector".
    const Case cases[] = {
        {"i32", "int", 4, 0, 0x4000},
        {"flag", "UInt8", 1, 0x100 | 0x4000, 0},
        {"text", "string", -1, 0, 0x4000},
        {"text/Array", "Array", -1, 0x1 | 0x4000, 0},
        {"text/Array/data", "char", 1, 0x1, 0},
        {"ch", "UInt16", 2, 0x2000000 | 0x4000, 0},
        {"i64", "SInt64", 8, 0, 0x4000},
        {"i8", "SInt8", 1, 0x4000, 0},
        {"u32", "unsigned int", 4, 0, 0},
        {"u64", "UInt64", 8, 0, 0},
        {"f64", "double", 8, 0, 0},
        {"enumValue", "int", 4, 0, 0},
        {"ints", "vector", -1, 0, 0x4000},
        {"ints/Array", "Array", -1, 0x4000, 0},
        {"ints/Array/data", "int", 4, 0, 0},
        {"bytes", "vector", -1, 0x4000, 0},
        {"bytes/Array/data", "UInt8", 1, 0, 0},
        {"strings/Array/data", "string", -1, 0, 0},
        {"reference", "PPtr<$Object>", 12, 0, 0x4000},
        {"reference/m_FileID", "int", 4, 0x800001, 0},
        {"reference/m_PathID", "SInt64", 8, 0x800001, 0},
        {"references", "vector", -1, 0, 0x4000},
        {"references/Array", "Array", -1, 0, 0x4000},
        {"references/Array/data", "PPtr<$Object>", 12, 0, 0},
        {"nested", "Nested", 4, 0, 0},
        {"nested/value", "float", 4, 0, 0},
        {"nestedList", "Nested", -1, 0, 0},
        {"nestedList/Array/data", "Nested", 4, 0, 0},
        {"nestedList/Array/data/value", "float", 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        const TypeTreeNode& node = Node(tree, c.path);
        // Node has already reported a missing path. This second lookup is needed for the type
        // name, and it skips the row so that the placeholder node does not add misleading
        // failures.
        TypeTreeIterator it = FindNode(tree, c.path);
        if (it.IsNull())
            continue;
        EXPECT_STREQ(it.Type(), c.type) << c.path;
        EXPECT_EQ(node.m_ByteSize, c.size) << c.path;
        EXPECT_EQ(node.m_MetaFlag & c.set, c.set) << c.path;
        EXPECT_EQ(node.m_MetaFlag & c.clear, 0u) << c.path;
    }
    // No row of the table names the root, so its flag is checked on its own.
    EXPECT_NE(tree.Root().GetNode().m_MetaFlag & 0x8000, 0u);
}

TEST_F(ScriptFieldTransferTest, EngineReferenceTypeNamesAreBuiltInFull)
{
    // A class name longer than any fixed buffer still names its reference type whole.
    Fields fields{reinterpret_cast<ScriptingObjectPtr>(New<DravikObject>("LongReferenceHolder"))};
    TypeTree tree;
    GenerateTree(fields, tree);
    // Built from the class name the runtime reports, so a name cut short while the tree is
    // generated cannot match. The same text is expected for a single field and for an array
    // element.
    const std::string expected = std::string("PPtr<$") + scripting_class_get_name(Class(kLongComponentName)) + ">";
    EXPECT_EQ(FindNode(tree, "single").Type(), expected);
    EXPECT_EQ(FindNode(tree, "many/Array/data").Type(), expected);
}

TEST_F(ScriptFieldTransferTest, SafeReadFollowsAnOlderLayoutThroughConverters)
{
    // Stored: i32 as SInt16, f32 as int, flag as bool, text as int, u32 missing.
    OldLayout old;
    TypeTree tree;
    GenerateTree(old, tree);
    const std::vector<uint8_t> bytes = WriteValue(old);

    auto* target = New<EveryKindScript>("EveryKind");
    // These presets tell two outcomes apart. A field absent from the stored tree must leave 77
    // alone, whereas a field that is found with an unusable type must lose "before".
    target->u32 = 77;
    target->text = dravik_string_new("before");
    Fields fields{reinterpret_cast<ScriptingObjectPtr>(target)};
    SafeReadValue(fields, tree, bytes);
    EXPECT_EQ(target->i32, -12);
    EXPECT_EQ(target->f32, 9.0f);
    EXPECT_EQ(target->flag, 1);
    EXPECT_EQ(target->u32, 77u);   // missing: kept
    EXPECT_EQ(ScriptingTests::Utf8(reinterpret_cast<ScriptingObjectPtr>(target->text)), "");   // mismatched: found, emptied
}

TEST_F(ScriptFieldTransferTest, SafeReadOfItsOwnTreeRestoresArraysAndNestedObjects)
{
    auto* source = New<EveryKindScript>("EveryKind");
    source->ints = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 3);
    // Array elements begin 32 bytes into the array object, so element i of an int array lies at
    // byte 32 + 4 * i. The same offset is used for the reference arrays below.
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<int32_t*>(reinterpret_cast<char*>(source->ints) + 32)[i] = 10 + i;
    source->nestedArray = dravik_array_new(Class("Nested"), 2);
    // Just element 1 is filled; element 0 stays null, so the write also has to cope with a null
    // nested object while keeping the array's length of 2.
    reinterpret_cast<NestedScript**>(reinterpret_cast<char*>(source->nestedArray) + 32)[1] = NewNested(4.5f);
    Fields write{reinterpret_cast<ScriptingObjectPtr>(source)};
    TypeTree tree;
    GenerateTree(write, tree);
    const std::vector<uint8_t> bytes = WriteValue(write);

    // A second object receives the data, so the values checked below can have come only from the
    // stored bytes.
    auto* copy = New<EveryKindScript>("EveryKind");
    Fields read{reinterpret_cast<ScriptingObjectPtr>(copy)};
    Callbacks().clear();
    SafeReadValue(read, tree, bytes);
    ASSERT_NE(copy->ints, nullptr);
    ASSERT_EQ(copy->ints->length, 3u);
    EXPECT_EQ(reinterpret_cast<int32_t*>(reinterpret_cast<char*>(copy->ints) + 32)[2], 12);
    ASSERT_NE(copy->nestedArray, nullptr);
    ASSERT_EQ(copy->nestedArray->length, 2u);
    NestedScript* second = reinterpret_cast<NestedScript**>(reinterpret_cast<char*>(copy->nestedArray) + 32)[1];
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 4.5f);
    // Each nested element heard its OnAfterDeserialize once (plus the single nested field).
    EXPECT_EQ(second->afterCount, 1);
}

TEST_F(ScriptFieldTransferTest, RemappingNullsReferencesToDestroyedObjectsAndVisitsEveryReference)
{
    GameObject& alive = MonoCreateGameObject("alive");
    GameObject& doomed = MonoCreateGameObject("doomed");
    auto* holder = New<EveryKindScript>("EveryKind");
    holder->reference = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(&doomed));
    holder->references = dravik_array_new(ScriptingTests::EngineClass("Object"), 2);
    reinterpret_cast<DravikObject**>(reinterpret_cast<char*>(holder->references) + 32)[0] =
        reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(&alive));
    const int32_t aliveID = alive.GetInstanceID();
    // Destroyed after its wrapper was stored, so the field still holds a managed object whose
    // native side is gone. That is a different case from a field that was null all along.
    DestroyObjectHighLevel(&doomed);

    CountingFunctor functor;
    // The second argument turns write-back on; it is off here, and the reference to the destroyed
    // object is still expected to be nulled.
    RemapPPtrTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&functor);
    Fields fields{reinterpret_cast<ScriptingObjectPtr>(holder)};
    fields.Transfer(remap);
    EXPECT_EQ(holder->reference, nullptr);
    // One entry per reference in field order: the destroyed object counts as 0, then comes the
    // living array element, then 0 again for the element that was never set. Null references reach
    // the functor too.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{0, aliveID, 0}));
    EXPECT_NE(reinterpret_cast<DravikObject**>(reinterpret_cast<char*>(holder->references) + 32)[0], nullptr);
    DestroyObjectHighLevel(&alive);
}

TEST_F(ScriptFieldTransferTest, CallbacksRunPerTransferKindAndNotOnTheCloningReadSide)
{
    auto* example = New<ExampleScript>("Example");
    Fields fields{reinterpret_cast<ScriptingObjectPtr>(example)};
    struct Case
    {
        const char* kind;
        uint32_t flags;
        std::vector<std::string> expected;
    };
    // This write does two jobs: it supplies the bytes the read rows consume, and it shows the
    // single "Before" of a plain write.
    const std::vector<uint8_t> bytes = WriteValue(fields);
    EXPECT_EQ(Callbacks(), (std::vector<std::string>{"Before"}));
    // Flag 0x80 marks the clone rows, and all three of them expect no callback. Generating a tree
    // expects none either, although its flags are 0.
    const Case cases[] = {
        {"write", 0, {"Before"}},
        {"write clone", 0x80, {}},
        {"read", 0, {"After"}},
        {"read clone", 0x80, {}},
        {"tree", 0, {}},
        {"remap", 0, {"Before"}},
        {"remap clone", 0x80, {}},
    };
    for (const Case& c : cases)
    {
        Callbacks().clear();
        const std::string kind = c.kind;
        // rfind with position 0 is a starts-with test, so "write" and "write clone" share a branch
        // and differ just in their flags. The remap rows fall through to the last branch.
        if (kind.rfind("write", 0) == 0)
            WriteValue(fields, c.flags);
        else if (kind.rfind("read", 0) == 0)
            ReadValue(fields, bytes, c.flags);
        else if (kind == "tree")
        {
            TypeTree tree;
            GenerateTree(fields, tree);
        }
        else
        {
            CountingFunctor functor;
            RemapPPtrTransfer remap(c.flags, false);
            remap.SetGenerateIDFunctor(&functor);
            fields.Transfer(remap);
        }
        EXPECT_EQ(Callbacks(), c.expected) << c.kind;
    }
    // With write-back the remapper also calls OnAfterDeserialize.
    Callbacks().clear();
    CountingFunctor functor;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    fields.Transfer(remap);
    EXPECT_EQ(Callbacks(), (std::vector<std::string>{"Before", "After"}));
}

TEST_F(ScriptFieldTransferTest, ByteSwappingReaderReversesScalarsCountsAndLengths)
{
    // Big-endian: i = 0x01020304, u = 0x0A0B then padding, s = "swap".
    const std::vector<uint8_t> stream = {1, 2, 3, 4, 0x0A, 0x0B, 0, 0, 0, 0, 0, 4, 's', 'w', 'a', 'p'};
    auto* target = New<ScalarsScript>("Scalars");
    SwapFields read{reinterpret_cast<ScriptingObjectPtr>(target)};
    // The reader must consume all 16 bytes: 4 for i, 2 for u, 2 of padding, 4 for the string
    // length and 4 characters. The length is swapped like a number, but the characters keep their
    // order.
    EXPECT_EQ(ReadValue<true>(read, stream), stream.size());
    EXPECT_EQ(target->i, 0x01020304);
    EXPECT_EQ(target->u, 0x0A0B);
    EXPECT_EQ(ScriptingTests::Utf8(reinterpret_cast<ScriptingObjectPtr>(target->s)), "swap");
}

TEST_F(ScriptFieldTransferTest, StoredCountsOfNestedObjectArraysAreBoundedByTheRemainingBytes)
{
    struct Case
    {
        const char* holder;
        int32_t count;
        size_t payload;
        uint32_t expected;
        bool corrupted;
    };
    // The count is checked against what the payload could hold. With 8 bytes left and at least 4
    // per element, 2 elements fit exactly and 0x7fffffff cannot. Elements without stored bytes
    // can't be bounded that way, so 1000000 is refused by a separate cap while 10 passes.
    const Case cases[] = {
        {"NestedArrayHolder", 0x7fffffff, 8, 0, true},   // 4 bytes an element at least
        {"NestedArrayHolder", 2, 8, 2, false},
        {"EmptyArrayHolder", 1000000, 0, 0, true},       // elements that store nothing have a cap of their own
        {"EmptyArrayHolder", 10, 0, 10, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> stream(4 + c.payload, 0);
        std::memcpy(stream.data(), &c.count, 4);
        auto* target = New<ArrayHolderScript>(c.holder);
        Fields fields{reinterpret_cast<ScriptingObjectPtr>(target)};
        // Created anew for each row, so an error logged for one count is not taken for an error of
        // the next.
        LogCapture log;
        ReadValue(fields, stream);
        // A refused count still leaves an empty array in the field, not null, so its length can be
        // read in the corrupted rows as well.
        ASSERT_NE(target->items, nullptr) << c.holder << " " << c.count;
        EXPECT_EQ(target->items->length, c.expected) << c.holder << " " << c.count;
        EXPECT_EQ(log.Text().find("is corrupted!") != std::string::npos, c.corrupted) << log.Text();
    }
}

TEST_F(ScriptFieldTransferTest, ExcludedFieldsGetNoCommandsAndA64BitEnumIsAnError)
{
    LogCapture log;
    SerializationCommandQueueBuilder builder;
    // The commands come from the class alone, so no object is created. The log capture has to
    // exist already, because the enum error is raised during this build.
    BuildSerializationCommandQueueForCall(Class("Exclusions"), {kTransferTypeStreamedBinaryWrite, 0}, builder);
    std::vector<std::string> names;
    for (const SerializationCommand& command : builder.commands)
        names.push_back(command.arguments.staticInfo.fieldName);
    // "self" is a nested object whose own self-typed field is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "self", "value"}));
    EXPECT_NE(log.Text().find("Unsupported enum type 'Mode64' used for field 'big' in class 'Exclusions'"), std::string::npos) << log.Text();
}

TEST_F(ScriptFieldTransferTest, DepthLimitStopsACompositionCycleWithOneWarningPerCacheBuild)
{
    // A class cache made by hand needs just its class set; the first FindCommandsInCache call then
    // builds the queues.
    MonoScriptCache* cache = VORLA_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = Class("Cycle");
    LogCapture log;
    bool reported = false;
    const SerializationCommandQueue* queue = FindCommandsInCache(cache, {kTransferTypeStreamedBinaryRead, 0}, reported);
    ASSERT_NE(queue, nullptr);
    // start (depth 0) and seven nested links below it; the link at depth 8 is left out.
    EXPECT_EQ(queue->size(), 8u);
    const std::string text = log.Text();
    size_t warnings = 0;
    // The first search wants the exact field at which the limit is hit, and the later ones accept
    // any depth warning. A second warning about another field would therefore be counted too.
    for (size_t at = text.find("Serialization depth limit 7 exceeded at 'SerializationTests::LinkB.a'"); at != std::string::npos;
         at = text.find("Serialization depth limit 7 exceeded", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << text;
    // The trail runs from the innermost level outwards: the refused link at depth 8 comes first,
    // then the depth 7 link that contains it.
    EXPECT_NE(text.find("8: SerializationTests::LinkB.a\n7: SerializationTests::LinkA.b\n"), std::string::npos) << text;
    cache->Release();
}

namespace
{
// A cache builder callback that adds five signatures. Their order matters to the test below: the
// first four take the remaining room, so {2, 0} has to come last to be the one refused.
void AddFiveQueues(ScriptingClassPtr klass, CachedSerializationData& cache, bool& reported)
{
    for (TransferRequestSignature signature : {TransferRequestSignature{1, 1}, TransferRequestSignature{3, 1}, TransferRequestSignature{6, 1},
                                               TransferRequestSignature{5, 1}, TransferRequestSignature{2, 0}})
        WriteQueueForTransferSignatureIntoCache(signature, klass, cache, reported);
}
} // namespace

TEST_F(ScriptFieldTransferTest, ATenthQueueIsRefusedAndItsSignatureBuiltPerCall)
{
    RegisterSerializationCacheBuilder(&AddFiveQueues);
    LogCapture log;
    bool reported = false;
    CachedSerializationData* cache = BuildSerializationCacheFor(Class("Scalars"), reported);
    // Registration is global, so the callback is removed as soon as the cache is built; otherwise
    // later cache builds in this process would add these queues too.
    UnregisterSerializationCacheBuilder(&AddFiveQueues);
    EXPECT_EQ(cache->queueCount, kMaxCachedSerializationQueues);
    EXPECT_NE(cache->Get({5, 1}), nullptr);
    // A refused signature gives null from Get, not some other queue, and those stored before it
    // stay available.
    EXPECT_EQ(cache->Get({2, 0}), nullptr);
    EXPECT_NE(log.Text().find("has no room for the queue of transfer type 2"), std::string::npos) << log.Text();
    DeleteCachedSerializationData(cache);
}

TEST_F(ScriptFieldTransferTest, TwoThreadsBuildingOneClassCacheEndWithOneInstalled)
{
    MonoScriptCache* cache = VORLA_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = Class("EveryKind");
    std::atomic<int> ready{0};
    const SerializationCommandQueue* seen[2] = {nullptr, nullptr};
    auto build = [&](int index) {
        // Attached before the barrier, since the build works with script classes on this thread,
        // and so that the time attaching takes does not separate the two threads.
        ScopedThreadAttach attach(scripting_domain_get());
        ready.fetch_add(1);
        // Each thread spins until both have arrived, so that both ask for the queue at about the
        // same moment, while the cache is still empty.
        while (ready.load() < 2)
        {
        }
        bool reported = false;
        // Each thread writes its own slot and the slots are read after both joins, so the array
        // needs no lock.
        seen[index] = FindCommandsInCache(cache, {kTransferTypeSafeBinaryRead, 0}, reported);
    };
    std::thread first(build, 0);
    std::thread second(build, 1);
    first.join();
    second.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    CachedSerializationData* installed = cache->serializationCache.load();
    ASSERT_NE(installed, nullptr);
    // Both results must point into the installed data. If the two threads built separately, the
    // one that lost must return the winner's queue, because its own build is not the one kept.
    EXPECT_EQ(installed->Get({kTransferTypeSafeBinaryRead, 0}), seen[0]);
    cache->Release();
}

namespace
{
// The root opened under the script class's name, as a script component does.
struct ScriptRoot
{
    ScriptingObjectPtr object;
    MonoScriptCache* cache;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    void Transfer(SafeBinaryRead& transfer)
    {
        ScriptingClassPtr klass = scripting_object_get_class(object);
        // Must come before the fields are read. The static type name says "MonoBehaviour", whereas
        // name conversions are looked up by script class name, as the Find call in the test below
        // does.
        transfer.OverrideRootTypeName(scripting_class_get_name(klass));
        TransferScriptingObject(transfer, object, klass, cache);
    }
};
} // namespace

TEST_F(ScriptFieldTransferTest, SafeReadFindsFieldsUnderTheirFormerNamesInBaseNestedAndArrayElements)
{
    TypeTree tree;
    std::vector<uint8_t> body;
    // The tree and bytes come from a separate script, not from the writer in this program, which
    // would store the fields under their present names.
    const std::string written =
        RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Runtime/Mono/SerializationBackend_DirectMemoryAccess/write_renamed_fields.py");
    ASSERT_TRUE(SplitTreeAndBody(written, tree, body));
    for (bool cached : {false, true})
    {
        SCOPED_TRACE(cached ? "class cache" : "queue per call");
        MonoScriptCache* cache = nullptr;
        if (cached)
        {
            cache = VORLA_NEW(MonoScriptCache, kMemScriptManager)();
            cache->klass = Class("Renamed");
        }
        auto* target = New<RenamedScript>("Renamed");
        // "oldKept" is stored but is not declared as a former name of kept, so the preset must
        // survive the read.
        target->kept = 77;
        ScriptRoot root{reinterpret_cast<ScriptingObjectPtr>(target), cache};
        EXPECT_EQ(SafeReadValue(root, tree, body), body.size() - 4) << "all but the unclaimed oldKept";
        EXPECT_EQ(target->speed, 2.5f);   // declared in the base class
        EXPECT_EQ(ScriptingTests::Utf8(reinterpret_cast<ScriptingObjectPtr>(target->title)), "Named before");   // second of two names
        ASSERT_NE(target->part, nullptr);
        EXPECT_EQ(target->part->width, 1.25f);
        ASSERT_NE(target->parts, nullptr);
        ASSERT_EQ(target->parts->length, 2u);
        RenamedPartScript* second = reinterpret_cast<RenamedPartScript**>(reinterpret_cast<char*>(target->parts) + 32)[1];
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->width, 4.75f);
        EXPECT_EQ(target->kept, 77);   // "oldKept" is no name of it
        if (cache != nullptr)
        {
            const CachedSerializationData* installed = cache->serializationCache.load();
            ASSERT_NE(installed, nullptr);
            ASSERT_NE(installed->nameConversions, nullptr);
            // The lookup takes the class and the field's present name. Finding width of the nested
            // class shows that a cache built for "Renamed" also holds the conversions of the
            // classes it contains.
            EXPECT_NE(installed->nameConversions->Find("RenamedPart", "width"), nullptr);
            cache->Release();
        }
    }
}

// A stored reference resolves into a typed field only when the referenced
// object's script class is the field's class or derives from it.
TEST_F(ScriptFieldTransferTest, StoredReferenceOfAnotherClassReadsAsNull)
{
    GameObject& other = MonoCreateGameObject("not a holder's component");
    DravikObject* wrong = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(&other));
    auto* source = New<LongReferenceHolderScript>("LongReferenceHolder");
    // The raw cast bypasses managed type checks and puts a game object into a field of a component
    // class. The write stores that reference as it is, so it is the reading side that has to
    // reject it.
    source->single = wrong;
    source->many = dravik_array_new(Class(kLongComponentName), 1);
    reinterpret_cast<DravikObject**>(reinterpret_cast<char*>(source->many) + 32)[0] = wrong;
    Fields written{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(written);

    auto* read = New<LongReferenceHolderScript>("LongReferenceHolder");
    Fields target{reinterpret_cast<ScriptingObjectPtr>(read)};
    ReadValue(target, bytes);
    EXPECT_EQ(read->single, nullptr);
    ASSERT_NE(read->many, nullptr);
    // Rejection works per element: the array keeps its length of 1 and just the entry becomes
    // null.
    ASSERT_EQ(dravik_array_length(read->many), 1u);
    EXPECT_EQ(reinterpret_cast<DravikObject**>(reinterpret_cast<char*>(read->many) + 32)[0], nullptr);

    // The remapper resolves what it visits the same way.
    CountingFunctor functor;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    written.Transfer(remap);
    // The functor gets the real ID twice, for single and then for the array element, so the class
    // check comes after the ID is mapped. A destroyed object, by contrast, is reported as 0.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{other.GetInstanceID(), other.GetInstanceID()}));
    EXPECT_EQ(source->single, nullptr);
    // Kept alive until here so that the nulls above result from the class mismatch and not from a
    // destroyed target.
    DestroyObjectHighLevel(&other);
}
