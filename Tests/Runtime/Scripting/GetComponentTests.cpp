/*
 * Checks the managed component search on a hierarchy of four objects that carry one script each.
 * The fixture builds the hierarchy before a test and destroys it afterwards. Search packs its
 * parameters into one argument block and calls the engine, and Natives turns a returned managed
 * array into native pointers, so array results are compared by identity and order. Further tests
 * hold the fast path to the full search and let the search fill a managed list in place of
 * returning an array.
 */
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/GetComponent.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

using namespace ScriptComponentTests;

namespace
{
ScriptingSystemTypeObjectPtr TypeOfClass(ScriptingClassPtr klass)
{
    return scripting_class_get_object(klass);
}

// Takes array results only: a search with firstOnly set returns a bare component, and one that is
// given a list returns null.
std::vector<Object*> Natives(ScriptingObjectPtr array)
{
    std::vector<Object*> out;
    ScriptingArrayPtr a = reinterpret_cast<ScriptingArrayPtr>(array);
    for (uint32_t i = 0; i < scripting_array_length(a); ++i)
        out.push_back(Scripting::GetCachedPtrFromScriptingWrapper(*Scripting::GetScriptingArrayObjectElementImpl(a, i)));
    return out;
}

// Root (active) > Child (inactive) > Grandchild; Root > Sibling (active).
class ComponentQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before any object exists and is matched by the cleanup that ends TearDown, so the
        // hierarchy is created and destroyed between the two.
        InitializeBatchDelete();
        m_Root = &NewGameObject("Root");
        m_Child = &NewGameObject("Child");
        m_Grandchild = &NewGameObject("Grandchild");
        m_Sibling = &NewGameObject("Sibling");
        Parent(*m_Child, *m_Root);
        Parent(*m_Grandchild, *m_Child);
        Parent(*m_Sibling, *m_Root);
        m_RootScript = AddScript(*m_Root, "Recorder");
        m_ChildScript = AddScript(*m_Child, "SecondRecorder");
        m_GrandchildScript = AddScript(*m_Grandchild, "Recorder");
        m_SiblingScript = AddScript(*m_Sibling, "SecondRecorder");
        // Clears Child's own flag only. Grandchild keeps its flag set but is inactive in the
        // hierarchy, and the activity cases rely on that difference.
        m_Child->SetSelfActive(false);
    }
    void TearDown() override
    {
        // Root alone is passed because the other three objects hang below it. Events are cleared
        // after this, so that those raised by the destruction do not reach the next test.
        DestroyObjectHighLevel(m_Root);
        ClearEvents();
        CleanupBatchDelete();
    }
    static void Parent(GameObject& child, GameObject& parent)
    {
        child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    }
    // Direction 0 searches the object and, when recursive, its descendants; direction 1 goes
    // through its ancestors. The typed flag decides whether a returned array has the requested
    // class or Component as its element class.
    ScriptingObjectPtr Search(GameObject& from, ScriptingClassPtr klass, bool recursive, bool firstOnly, bool includeInactive,
                              int direction, bool typed = true, ScriptingObjectPtr list = nullptr)
    {
        ScriptingGetComponentsArgs args{&from, TypeOfClass(klass), list, recursive, firstOnly, includeInactive, direction, typed};
        return ScriptingGetComponentsOfTypeFromGameObject(args);
    }
    GameObject *m_Root, *m_Child, *m_Grandchild, *m_Sibling;
    MonoBehaviour *m_RootScript, *m_ChildScript, *m_GrandchildScript, *m_SiblingScript;
};
} // namespace

TEST_F(ComponentQueryTest, ScriptClassMatchesItselfAndDerivedClassesOnly)
{
    ScriptingObjectPtr all = Search(*m_Root, Class("Recorder"), true, false, true, 0);
    // The order is depth first: Grandchild, below Child, comes before Sibling. Child and Sibling
    // appear here because their SecondRecorder derives from Recorder.
    EXPECT_EQ(Natives(all), (std::vector<Object*>{m_RootScript, m_ChildScript, m_GrandchildScript, m_SiblingScript}));
    ScriptingObjectPtr derived = Search(*m_Root, Class("SecondRecorder"), true, false, true, 0);
    EXPECT_EQ(Natives(derived), (std::vector<Object*>{m_ChildScript, m_SiblingScript}));
    // Asking for MonoBehaviour compares by the native type: every script component.
    ScriptingObjectPtr behaviours = Search(*m_Root, ScriptingTests::EngineClass("MonoBehaviour"), true, false, true, 0);
    EXPECT_EQ(Natives(behaviours).size(), 4u);
}

TEST_F(ComponentQueryTest, ActivityRules)
{
    struct Case
    {
        const char* name;
        GameObject* from;
        bool recursive;
        bool includeInactive;
        int direction;
        std::vector<Object*> expected;
    };
    // Downwards, an object is judged by its own flag and the start is not judged at all: from
    // Root, Child fails and hides Grandchild, while from Child both are found. Upwards, the state
    // in the hierarchy counts, so Grandchild is left out of its own search because Child is
    // inactive, and only Root remains.
    const Case cases[] = {
        {"children skip an inactive child's subtree", m_Root, true, false, 0, {m_RootScript, m_SiblingScript}},
        {"children with inactive ones", m_Root, true, true, 0, {m_RootScript, m_ChildScript, m_GrandchildScript, m_SiblingScript}},
        {"an inactive start is searched downwards", m_Child, true, false, 0, {m_ChildScript, m_GrandchildScript}},
        {"upwards skips inactive objects on the way", m_Grandchild, true, false, 1, {m_RootScript}},
        {"upwards with inactive ones, nearest first", m_Grandchild, true, true, 1, {m_GrandchildScript, m_ChildScript, m_RootScript}},
        {"the object itself whether active or not", m_Child, false, false, 0, {m_ChildScript}},
        {"another direction finds nothing", m_Root, true, true, 2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Natives(Search(*c.from, Class("Recorder"), c.recursive, false, c.includeInactive, c.direction)), c.expected);
    }
}

TEST_F(ComponentQueryTest, FirstOnlyAndArrayElementClass)
{
    // Grandchild's plain Recorder is no SecondRecorder, so the upward search passes it by and
    // stops at Child. The result is the component's wrapper itself, not an array of one.
    ScriptingObjectPtr first = Search(*m_Grandchild, Class("SecondRecorder"), true, true, true, 1);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(first), m_ChildScript);
    // No object carries Steps, and a firstOnly search without a match gives null rather than an
    // empty array.
    EXPECT_EQ(Search(*m_Root, Class("Steps"), true, true, true, 0), nullptr);
    ScriptingObjectPtr untyped = Search(*m_Root, Class("Recorder"), false, false, true, 0, false);
    // Both searches find the same component; only the class of the array differs, Component[] here
    // and Recorder[] below.
    EXPECT_EQ(scripting_object_get_class(untyped), scripting_array_class_get(ScriptingTests::EngineClass("Component"), 1));
    ScriptingObjectPtr typed = Search(*m_Root, Class("Recorder"), false, false, true, 0, true);
    EXPECT_EQ(scripting_object_get_class(typed), scripting_array_class_get(Class("Recorder"), 1));
}

TEST_F(ComponentQueryTest, FastPathAgreesWithTheFullSearch)
{
    for (ScriptingClassPtr klass : {ScriptingTests::EngineClass("Transform"), ScriptingTests::EngineClass("MonoBehaviour"), Class("Recorder"),
                                    Class("SecondRecorder"), Class("Steps")})
    {
        SCOPED_TRACE(scripting_class_get_name(klass));
        // Compares managed references, so both paths must hand out the same wrapper for a
        // component. Child has no Steps, which covers the case where both give null.
        EXPECT_EQ(ScriptingGetComponentsOfTypeFromGameObjectFastPath(*m_Child, TypeOfClass(klass)),
                  Search(*m_Child, klass, false, true, true, 0));
    }
}

TEST_F(ComponentQueryTest, FillsAGivenListKeepingARoomyBackingArray)
{
    ScriptingClassPtr listClass = scripting_class_from_name(scripting_get_corlib(), "System.Collections.Generic", "List`1");
    ASSERT_NE(listClass, nullptr);
    // Mirrors the memory layout of the managed list, with the object header first, so that the
    // test can set and read its private fields directly. It must change together with the managed
    // class.
    struct ListView
    {
        uint8_t header[16];
        ScriptingArrayPtr items;
        int32_t size;
        int32_t version;
    };
    auto* list = reinterpret_cast<ListView*>(scripting_object_new(listClass));
    // Eight slots exceed the four components that can match, so the search has no need to replace
    // the array.
    ScriptingArrayPtr roomy = scripting_array_new(ScriptingTests::EngineClass("Component"), sizeof(void*), 8);
    list->items = roomy;
    EXPECT_EQ(Search(*m_Root, Class("Recorder"), true, false, false, 0, false, reinterpret_cast<ScriptingObjectPtr>(list)), nullptr);
    EXPECT_EQ(list->items, roomy);
    // Inactive objects are excluded, which leaves the scripts of Root and Sibling.
    EXPECT_EQ(list->size, 2);
    EXPECT_EQ(list->version, 1);
    Search(*m_Root, Class("Recorder"), true, false, true, 0, false, reinterpret_cast<ScriptingObjectPtr>(list));
    // The second fill replaces the contents: appending would have given 2 + 4 = 6.
    EXPECT_EQ(list->size, 4);
}

TEST_F(ComponentQueryTest, NullTypeRaisesArgumentException)
{
    // The helper hands the raised exception back as a value, which lets the test read its message.
    ScriptingExceptionPtr exception = CallRaisingSearchWithNullType(*m_Root);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting_cpp_string_for(ToScriptingString(reinterpret_cast<ScriptingObjectPtr>(
                  dravik_exception_get_message(reinterpret_cast<DravikObject*>(exception))))),
              "Type cannot be null.");
}
