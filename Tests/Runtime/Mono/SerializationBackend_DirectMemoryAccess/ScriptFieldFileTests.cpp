// Script fields in serialized files: a type tree the Tools writer stores,
// checked by an independent decoder, a reference to a script component stored
// later in the same file, and the built player on a scene whose script
// component's class is missing while its record carries script fields.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationTestClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

using namespace SerializationTests;

namespace
{
struct CommandRun
{
    std::string output;
    int status = -1;
};

CommandRun RunShell(const std::string& command)
{
    CommandRun run;
    run.output = RunCommand(command + " 2>&1", &run.status);
    return run;
}

template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// A game object of a scene being written, with its transform; the batch
// deletion WriteThenDestroy ends is started.
GameObject* NewSceneObject(const char* name, Transform*& transform)
{
    InitializeBatchDelete();
    GameObject* gameObject = New<GameObject>();
    gameObject->SetName(name);
    transform = New<Transform>();
    gameObject->AddComponentInternal(transform);
    return gameObject;
}

// Writes the file, then destroys the scene object it was written from.
bool WriteThenDestroy(SerializedFileWriter& writer, const std::string& path, GameObject* gameObject)
{
    const bool written = writer.WriteToFile(core::string(path.c_str()));
    DestroyObjectHighLevel(gameObject);
    CleanupBatchDelete();
    return written;
}

// A scene object with a script component of SerializationTests.EveryKind, written to the path.
bool WriteSceneWithScriptFields(const std::string& path, bool typeTrees)
{
    static const bool registered = [] {
        AddCommonTransferFunctionsToScriptingTraitsCache();
        return true;
    }();
    (void)registered;
    LogCapture quiet;
    SerializedFileWriter writer(typeTrees);
    Transform* transform = nullptr;
    GameObject* gameObject = NewSceneObject("WithFields", transform);
    core::string error;
    auto* behaviour = static_cast<MonoBehaviour*>(AddScriptComponent(*gameObject, Class("EveryKind"), &error));
    EXPECT_NE(behaviour, nullptr) << error.c_str();
    if (behaviour == nullptr)
        return false;
    MonoScript* script = behaviour->GetScript();
    auto* fields = reinterpret_cast<EveryKindScript*>(behaviour->GetInstance());
    EXPECT_NE(fields, nullptr);
    if (fields == nullptr)
        return false;
    fields->i32 = -7;
    fields->flag = 1;
    fields->text = dravik_string_new("hello");
    fields->ints = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 3);
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<int32_t*>(reinterpret_cast<char*>(fields->ints) + 32)[i] = 10 + i;
    writer.AddObject(*gameObject, 1);
    writer.AddObject(*transform, 2);
    writer.AddObject(*behaviour, 3);
    writer.AddObject(*script, 4);
    return WriteThenDestroy(writer, path, gameObject);
}

// One game object with two script components of SerializationTests.EveryKind:
// the first, stored first, refers to the second, whose own number is 99.
bool WriteSceneWithAForwardReference(const std::string& path, bool typeTrees)
{
    LogCapture quiet;
    SerializedFileWriter writer(typeTrees);
    Transform* transform = nullptr;
    GameObject* gameObject = NewSceneObject("Referrer", transform);
    core::string error;
    auto* first = static_cast<MonoBehaviour*>(AddScriptComponent(*gameObject, Class("EveryKind"), &error));
    auto* second = static_cast<MonoBehaviour*>(AddScriptComponent(*gameObject, Class("EveryKind"), &error));
    EXPECT_TRUE(first != nullptr && second != nullptr) << error.c_str();
    if (first == nullptr || second == nullptr)
        return false;
    auto* firstFields = reinterpret_cast<EveryKindScript*>(first->GetInstance());
    auto* secondFields = reinterpret_cast<EveryKindScript*>(second->GetInstance());
    firstFields->reference = reinterpret_cast<DravikObject*>(secondFields);
    firstFields->i32 = 1;
    secondFields->i32 = 99;
    // The script goes first: loading a behaviour looks its script up.
    writer.AddObject(*first->GetScript(), 1);
    writer.AddObject(*gameObject, 2);
    writer.AddObject(*transform, 3);
    writer.AddObject(*first, 4);
    writer.AddObject(*second, 5);
    return WriteThenDestroy(writer, path, gameObject);
}
} // namespace

static void EnsureFileLoading()
{
    static const bool once = [] {
        AddCommonTransferFunctionsToScriptingTraitsCache();
        InitializeAsyncReadManager();
        return true;
    }();
    (void)once;
}

// The scene with the forward reference written to a new folder and loaded
// whole by a fresh persistent manager; its path.
static core::string WriteAndLoadForwardReferenceScene(const char* folder, bool typeTrees)
{
    const core::string path = (MakeTestFolder(folder) + "/level").c_str();
    EXPECT_TRUE(WriteSceneWithAForwardReference(path.c_str(), typeTrees));
    InitializeBatchDelete();
    InitPathNamePersistentManager();
    GetPersistentManager().LoadFileCompletely(path);
    return path;
}

static MonoBehaviour* StoredBehaviour(const core::string& path, int64_t pathID)
{
    return dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, pathID)));
}

TEST(ScriptFieldFiles, AReferenceToAScriptComponentStoredLaterLoadsAsThatComponent)
{
    EnsureFileLoading();
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "type trees" : "no type trees");
        {
            LogCapture log;
            const core::string path = WriteAndLoadForwardReferenceScene("forward-reference", typeTrees);
            MonoBehaviour* first = StoredBehaviour(path, 4);
            MonoBehaviour* second = StoredBehaviour(path, 5);
            ASSERT_TRUE(first != nullptr && second != nullptr) << log.Text();
            auto* firstFields = reinterpret_cast<EveryKindScript*>(first->GetInstance());
            auto* secondFields = reinterpret_cast<EveryKindScript*>(second->GetInstance());
            ASSERT_TRUE(firstFields != nullptr && secondFields != nullptr) << log.Text();
            EXPECT_EQ(firstFields->i32, 1);
            EXPECT_EQ(secondFields->i32, 99);
            // The reference is the very object the later component's fields were read into.
            EXPECT_EQ(firstFields->reference, reinterpret_cast<DravikObject*>(secondFields)) << log.Text();
            EXPECT_EQ(reinterpret_cast<VorlaEngineScripts::ObjectScript*>(firstFields->reference)->m_CachedPtr, second);
            DestroyObjectHighLevel(&first->GetGameObject());
        }
        CleanupPersistentManager();
        CleanupBatchDelete();
    }
}

TEST(ScriptFieldFiles, TypeTreeWrittenByTheToolsWriterDecodesIndependently)
{
    const std::string path = MakeTestFolder("decode") + "/scene";
    ASSERT_TRUE(WriteSceneWithScriptFields(path, true));
    const CommandRun run = RunShell("python3 '" VORLA_SOURCE_DIR "/Tests/Tools/decode_script_behaviour.py' '" + path + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    // Tree rows are [depth, type, name, size, flags]; values are decoded by those rows alone.
    for (const char* expected : {"[1, \"int\", \"i32\", 4, 0]", "[1, \"UInt8\", \"flag\", 1, 16640]", "[1, \"string\", \"text\", -1, 32768]",
                                 "[2, \"Array\", \"Array\", -1, 16385]", "[1, \"UInt16\", \"ch\", 2, 33570816]",
                                 "[1, \"PPtr<$Object>\", \"reference\", 12, 0]", "[3, \"PPtr<$Object>\", \"data\", 12, 0]",
                                 "[1, \"Nested\", \"nestedList\", -1, 0]", "\"i32\": -7", "\"flag\": 1", "\"text\": \"hello\"",
                                 "\"ints\": [10, 11, 12]", "\"nestedArray\": []", "\"nested\": {\"value\": 0.0}"})
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
}

TEST(ScriptFieldFiles, PlayerReportsTheScriptBehaviourMismatchForAMissingClassWithStoredFields)
{
    const std::string bundle = MakeTestFolder("bundle");
    ASSERT_EQ(0, std::system(("cp -r '" VORLA_PLAYER_FOLDER "/Data' '" + bundle + "/Data'").c_str()));
    ASSERT_TRUE(WriteSceneWithScriptFields(bundle + "/Data/level0", false));
    const CommandRun run = RunShell("HOME='" + MakeTestFolder("home") + "' '" VORLA_PLAYER_FOLDER "/vorla-player' --headless --bundle '" + bundle +
                               "' --frames 3");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(") has a different serialization layout when loading. (Read "), std::string::npos) << run.output;
    // The script asset is read while its behaviour loads, so it may not be loaded yet.
    EXPECT_TRUE(run.output.find("A script behaviour (probably SerializationTests.EveryKind?)") != std::string::npos ||
                run.output.find("A script behaviour (script unknown or not yet loaded)") != std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Mismatched serialization in the builtin class 'MonoBehaviour'"), std::string::npos) << run.output;
}

// A game object of a stored scene given one more script component from code,
// then copied: the copy of that component keeps its own fields, and its
// reference to a stored component of the same game object points at that
// component's copy.
TEST(ScriptFieldFiles, ACopyOfALoadedObjectKeepsTheFieldsOfAScriptComponentAddedFromCode)
{
    EnsureFileLoading();
    {
        LogCapture log;
        const core::string path = WriteAndLoadForwardReferenceScene("clone-added", true);
        MonoBehaviour* stored = StoredBehaviour(path, 4);
        ASSERT_NE(stored, nullptr) << log.Text();
        GameObject& original = stored->GetGameObject();
        core::string error;
        auto* added = static_cast<MonoBehaviour*>(AddScriptComponent(original, Class("EveryKind"), &error));
        ASSERT_NE(added, nullptr) << error.c_str();
        auto* addedFields = reinterpret_cast<EveryKindScript*>(added->GetInstance());
        addedFields->i32 = 123;
        addedFields->text = dravik_string_new("added");
        addedFields->reference = reinterpret_cast<DravikObject*>(stored->GetInstance());

        auto* copy = dynamic_pptr_cast<GameObject>(CloneObject(original));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetComponentCount(), original.GetComponentCount());
        const int addedIndex = original.GetComponentIndex(added);
        const int storedIndex = original.GetComponentIndex(stored);
        auto* addedCopy = dynamic_pptr_cast<MonoBehaviour>(copy->GetComponentPtrAtIndex(addedIndex));
        auto* storedCopy = dynamic_pptr_cast<MonoBehaviour>(copy->GetComponentPtrAtIndex(storedIndex));
        ASSERT_TRUE(addedCopy != nullptr && storedCopy != nullptr);
        auto* copiedFields = reinterpret_cast<EveryKindScript*>(addedCopy->GetInstance());
        ASSERT_NE(copiedFields, nullptr);
        EXPECT_NE(copiedFields, addedFields);
        EXPECT_EQ(copiedFields->i32, 123);
        ASSERT_NE(copiedFields->text, nullptr);
        EXPECT_EQ(dravik_string_to_utf8(copiedFields->text), "added");
        EXPECT_EQ(copiedFields->reference, reinterpret_cast<DravikObject*>(storedCopy->GetInstance()))
            << "a reference inside the copied object points at the copy";
        DestroyObjectHighLevel(copy);
        DestroyObjectHighLevel(&original);
    }
    CleanupPersistentManager();
    CleanupBatchDelete();
}
