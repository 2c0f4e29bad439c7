/*
 * Checks how the manager finds and invokes load-time methods from its index lists. An order list
 * holds indices into the method list, a method holds the index of its class, and a class holds
 * indices into the assembly and namespace names. Fake scripting hooks hand out strings as class
 * and method handles and log class lookups and invocations in one shared list, so a test can
 * compare the exact sequence. The fixture installs the hooks and the manager before each test and
 * removes them afterwards.
 */
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
// The hooks are plain functions without state of their own, so they share this log. SetUp clears
// it to keep entries of one test out of the next.
std::vector<std::string> s_Calls;

// Classes are their qualified names; "Stripped" classes do not exist.
void* FindClass(const char* assembly, const char* nameSpace, const char* className)
{
    // Logged before the check below, so a lookup that fails still shows up in the log.
    s_Calls.push_back(std::string("class ") + assembly + ":" + nameSpace + "." + className);
    if (std::string(className) == "Stripped")
        return nullptr;
    // A deque does not move its elements when it grows at the end, so handles given out earlier
    // stay valid. A vector could reallocate and leave them dangling.
    static std::deque<std::string> s_Classes;
    s_Classes.push_back(std::string(nameSpace) + "." + className);
    return &s_Classes.back();
}

void* FindMethod(void* klass, const char* methodName)
{
    // Nothing is logged here. A missing method is visible only as a class lookup with no invoke
    // after it.
    if (std::string(methodName) == "Missing")
        return nullptr;
    static std::deque<std::string> s_Methods;
    // The class handle is the string made by FindClass, so App.Main and Second give the handle
    // text App.Main::Second.
    s_Methods.push_back(*static_cast<std::string*>(klass) + "::" + methodName);
    return &s_Methods.back();
}

void Invoke(void* method)
{
    s_Calls.push_back("invoke " + *static_cast<std::string*>(method));
}

class RuntimeInitializeOnLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        s_Calls.clear();
        SetRuntimeInitializeOnLoadScriptingHooks({&FindClass, &FindMethod, &Invoke});
        m_Object = NewPlayerTestObject<RuntimeInitializeOnLoadManager>();
        // The scene-load functions take no manager argument, so the fixture's object is put into
        // the context for them.
        SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, m_Object);

        // Position matters in both tables: index 0 is the engine's name and index 1 the game's.
        // The classes below refer to them by these numbers.
        Manager().m_AssemblyNames = {core::string("VorlaEngine.dll"), core::string("Game.dll")};
        Manager().m_NamespaceNames = {core::string("Engine"), core::string("App")};
        auto addClass = [this](int assembly, int nameSpace, const char* name) {
            RuntimeInitializeOnLoadManager::ClassInfo info;
            info.assemblyNameIndex = assembly;
            info.namespaceIndex = nameSpace;
            info.className = name;
            Manager().m_ClassInfos.push_back(info);
        };
        addClass(0, 0, "Boot");     // 0
        addClass(1, 1, "Main");     // 1
        addClass(1, 1, "Stripped"); // 2
        auto addMethod = [this](int classIndex, const char* name) {
            RuntimeInitializeOnLoadManager::ClassMethodInfo info;
            info.classIndex = classIndex;
            info.methodName = name;
            Manager().m_ClassMethodInfos.push_back(info);
        };
        addMethod(0, "EngineBefore"); // 0
        addMethod(0, "EngineAfter");  // 1
        addMethod(1, "UserBefore");   // 2
        addMethod(1, "UserAfter");    // 3
        addMethod(2, "Gone");         // 4
        addMethod(1, "Missing");      // 5
        addMethod(1, "Second");       // 6
        Manager().m_BeforeVorlaMethodExecutionOrders = {0};
        Manager().m_AfterVorlaMethodExecutionOrders = {1};
        // Mixes entries that run with entries that must be skipped. 6 and 2 resolve, 4 belongs to
        // the class that is not found, 5 is the method that is not found, and 99 lies outside the
        // seven methods. List order decides, so Second runs before UserBefore although its index
        // is higher.
        Manager().m_BeforeMethodExecutionOrders = {6, 4, 5, 99, 2};
        Manager().m_AfterMethodExecutionOrders = {3};
    }
    void TearDown() override
    {
        // Cleared before the object is destroyed, so the context does not hold a dangling pointer
        // in between.
        SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, nullptr);
        DestroySingleObject(m_Object);
        SetRuntimeInitializeOnLoadScriptingHooks({nullptr, nullptr, nullptr});
    }

    // Keeps only the invocations and cuts off the seven characters of "invoke ", so tests that do
    // not care about lookups can compare method names alone.
    std::vector<std::string> Invoked() const
    {
        std::vector<std::string> invoked;
        for (const std::string& call : s_Calls)
            if (call.rfind("invoke ", 0) == 0)
                invoked.push_back(call.substr(7));
        return invoked;
    }

    RuntimeInitializeOnLoadManager* m_Object = nullptr;
    RuntimeInitializeOnLoadManager& Manager() { return *m_Object; }
};

typedef std::vector<std::string> Log;
} // namespace

TEST_F(RuntimeInitializeOnLoadTest, BeforeLoadRunsEngineListThenUserListSkippingMissing)
{
    RuntimeInitializeOnSceneLoadedBeforeAwake(1, nullptr, 2);
    EXPECT_EQ(Invoked(), (Log{"Engine.Boot::EngineBefore", "App.Main::Second", "App.Main::UserBefore"}));
    // Lookups by assembly, namespace and class name; an index outside the
    // method list is skipped before any lookup.
    EXPECT_EQ(s_Calls, (Log{"class VorlaEngine.dll:Engine.Boot", "invoke Engine.Boot::EngineBefore",
                            "class Game.dll:App.Main", "invoke App.Main::Second", "class Game.dll:App.Stripped",
                            "class Game.dll:App.Main", "class Game.dll:App.Main", "invoke App.Main::UserBefore"}));
}

TEST_F(RuntimeInitializeOnLoadTest, AfterLoadRunsAfterLists)
{
    RuntimeInitializeOnSceneLoadedAfterAwake(4);
    // The engine list {1} runs ahead of the user list {3}, as it does before the load.
    EXPECT_EQ(Invoked(), (Log{"Engine.Boot::EngineAfter", "App.Main::UserAfter"}));
}

TEST_F(RuntimeInitializeOnLoadTest, OnlyLoadingModesTwoAndFourRun)
{
    // Both entry points are tried with each of these modes. The log has to stay empty, which means
    // that not even a class lookup takes place.
    for (int mode : {0, 1, 3, 5, 6})
    {
        RuntimeInitializeOnSceneLoadedBeforeAwake(1, nullptr, mode);
        RuntimeInitializeOnSceneLoadedAfterAwake(mode);
    }
    EXPECT_TRUE(s_Calls.empty());
    RuntimeInitializeOnSceneLoadedBeforeAwake(1, nullptr, 4);
    // One engine method plus the two user methods that resolve; the other three user entries are
    // skipped.
    EXPECT_EQ(Invoked().size(), 3u);
}

TEST_F(RuntimeInitializeOnLoadTest, MethodThatChangesTheListsDoesNotDisturbTheWalk)
{
    // The invoke hook is a plain function pointer, so its lambda cannot capture anything and
    // reaches the manager through this static.
    static RuntimeInitializeOnLoadManager* s_Manager;
    s_Manager = m_Object;
    Manager().m_BeforeVorlaMethodExecutionOrders.clear();
    Manager().m_BeforeMethodExecutionOrders = {6, 2};
    SetRuntimeInitializeOnLoadScriptingHooks({&FindClass, &FindMethod, [](void* method) {
                                                  Invoke(method);
                                                  s_Manager->m_BeforeMethodExecutionOrders.clear();
                                                  // Besides emptying the list, this lets its storage
                                                  // go while the walk is under way. A walk reading the
                                                  // member directly would lose UserBefore or touch
                                                  // released memory.
                                                  s_Manager->m_BeforeMethodExecutionOrders.shrink_to_fit();
                                              }});
    Manager().ExecuteInitializeOnLoad(kBeforeSceneLoad);
    EXPECT_EQ(Invoked(), (Log{"App.Main::Second", "App.Main::UserBefore"}));
}

TEST_F(RuntimeInitializeOnLoadTest, StoredFormRoundTrip)
{
    Manager().m_ClassInfos[0].isVorlaClass = true;
    Manager().m_ClassInfos[0].numOfMethods = 2;
    std::vector<uint8_t> bytes = WriteValue(Manager());
    // Strings and the bool have sizes that are not multiples of four, so this holds only with
    // padding in the stored form.
    EXPECT_EQ(bytes.size() % 4, 0u);

    RuntimeInitializeOnLoadManager* copy = NewPlayerTestObject<RuntimeInitializeOnLoadManager>();
    EXPECT_EQ(ReadValue(*copy, bytes), bytes.size());
    ASSERT_EQ(copy->m_ClassInfos.size(), 3u);
    EXPECT_STREQ(copy->m_ClassInfos[2].className.c_str(), "Stripped");
    EXPECT_TRUE(copy->m_ClassInfos[0].isVorlaClass);
    EXPECT_EQ(copy->m_ClassInfos[0].numOfMethods, 2);
    ASSERT_EQ(copy->m_ClassMethodInfos.size(), 7u);
    EXPECT_STREQ(copy->m_ClassMethodInfos[6].methodName.c_str(), "Second");
    // The indices are stored as they are. 99 comes back unchanged although it matches no method,
    // because range is checked when the list runs and not when it is read.
    EXPECT_EQ(std::vector<int>(copy->m_BeforeMethodExecutionOrders.begin(), copy->m_BeforeMethodExecutionOrders.end()),
              (std::vector<int>{6, 4, 5, 99, 2}));
    EXPECT_STREQ(copy->m_AssemblyNames[1].c_str(), "Game.dll");

    TypeTree tree;
    GenerateTree(Manager(), tree);
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_AssemblyNames", "m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos",
                                               "m_BeforeVorlaMethodExecutionOrders", "m_AfterVorlaMethodExecutionOrders",
                                               "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"}));
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1);
    EXPECT_FALSE(FindNode(tree, "m_ClassInfos/Array/data/m_IsVorlaClass").IsNull());
    DestroySingleObject(copy);
}
