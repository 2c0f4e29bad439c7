// The scene writer's stored calls and rect anchors, built from statements
// on the managed runtime: a call stored on a button's click, an input
// field's end of editing or a toggle's change runs when that event is
// raised, with its fixed argument or the event's own; calls the event could
// not resolve are refused with the line that names them.
#include "Tools/AppScene/AppSceneWriter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Toggle.h"
#include "Tests/Scripts/App/AppTestSupport.h"

#include <gtest/gtest.h>

using namespace VorlaEngineScripts;

namespace
{
// A canvas with a field, a toggle, a button and a target object, then the line under test.
const char* const kObjects = "canvas A 1\n"
                             "object A/Field 0 0 100 30\n"
                             "component A/Field InputField\n"
                             "object A/Check 0 50 30 30\n"
                             "component A/Check Toggle\n"
                             "object A/Go 0 100 60 30\n"
                             "component A/Go Button\n"
                             "object A/Target 0 -50 10 10\n";

// `scene` holds the latest build and is what Named and Script search; `made` grows over all builds
// of a test, since the table tests build once per case and the objects are destroyed together in
// TearDown. `error` keeps the last refusal.
struct AppSceneEventsTest : AppTests::AppScreenTest
{
    appscene::BuiltScene scene;
    std::vector<Object*> made;
    std::string error;

    void TearDown() override
    {
        // Deactivating comes before any destruction, so no game object is still active when the
        // first of its parts goes.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(*it))
                go->Deactivate();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
        AppScreenTest::TearDown();
    }

    // The objects, then the line; no statement here draws a text, so no fonts.
    bool Build(const std::string& line)
    {
        std::vector<appscene::Statement> statements;
        std::string parseError;
        // A line that does not parse fails the test itself, so the refusals tested below all come
        // from BuildScene. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(appscene::ParseSceneSource("t.scene", std::string(kObjects) + line + "\n", statements, parseError)) << parseError;
        // Emptied first, so that a lookup cannot find an object of an earlier case; those objects
        // stay alive in `made` under the same names.
        scene = {};
        const bool ok = appscene::BuildScene(statements, appscene::SceneFonts{}, scene, error);
        made.insert(made.end(), scene.scripts.begin(), scene.scripts.end());
        // Two passes put game objects behind everything else of this build, which makes them the
        // first to go when TearDown walks backwards. This runs for refused builds too.
        for (Object* object : scene.objects)
            if (dynamic_pptr_cast<GameObject>(object) == nullptr)
                made.push_back(object);
        for (Object* object : scene.objects)
            if (dynamic_pptr_cast<GameObject>(object) != nullptr)
                made.push_back(object);
        return ok;
    }

    // Looks by the object's present name, not its path: `A/Field` is found as "Field". Once a
    // stored call has renamed the target to "searched", "Target" finds nothing, and the tests use
    // this to tell whether the call ran.
    GameObject* Named(const char* name)
    {
        for (Object* object : scene.objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(object); go != nullptr && std::string(go->GetName()) == name)
                return go;
        return nullptr;
    }

    // The first script on the object that is an instance of T's script class, or nullptr when the
    // object or the script is missing. The instance check must come before the cast, since the
    // object can carry other scripts.
    template<class T>
    T* Script(const char* objectName)
    {
        GameObject* go = Named(objectName);
        for (int i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_pptr_cast<MonoBehaviour>(go->GetComponentPtrAtIndex(i)))
                if (dravik_object_isinst(reinterpret_cast<DravikObject*>(behaviour->GetInstance()), ScriptClassOf<T>()) != nullptr)
                    return reinterpret_cast<T*>(behaviour->GetInstance());
        return nullptr;
    }
};

struct RaisedCase
{
    const char* line;
    const char* event;   // "end" (with the text "typed"), "on", "off" or "click"
    const char* name;    // the target's name afterwards, or nullptr
    bool active;         // the target's own active flag afterwards
};

TEST_F(AppSceneEventsTest, AStoredCallRunsWhenItsEventIsRaised)
{
    // The target starts active and named "Target", so a new name or a cleared flag shows that the
    // call ran. In the fourth case the toggle reports true while the stored argument is false; the
    // target ends inactive, so the fixed argument wins over the event's own.
    const RaisedCase cases[] = {
        {"on A/Field InputField m_OnEndEdit @A/Target set_name \"searched\"", "end", "searched", true},
        {"on A/Field InputField m_OnEndEdit @A/Target set_name event", "end", "typed", true},
        {"on A/Check Toggle onValueChanged @A/Target SetActive event", "off", nullptr, false},
        {"on A/Check Toggle onValueChanged @A/Target SetActive bool false", "on", nullptr, false},
        {"on A/Go Button m_OnClick @A/Target set_name \"clicked\"", "click", "clicked", true},
        {"call A/Go @A/Target set_name \"clicked\"", "click", "clicked", true},
    };
    for (const RaisedCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(Build(c.line)) << error;
        const std::string event = c.event;
        DravikString* typed = dravik_string_new("typed");
        // True for "on" alone. In the "off" case the event passes false, and `SetActive event`
        // hands it on and switches the target off.
        bool value = event == "on";
        // Arguments go in as an array of pointers: the string is its object itself, the bool is
        // the address of its value.
        void* text[] = {typed};
        void* flag[] = {&value};
        if (event == "end")
            InvokeVorlaEvent(Script<UIScripts::InputFieldScript>("Field")->m_OnEndEdit, text);
        else if (event == "click")
            InvokeVorlaEvent(Script<UIScripts::ButtonScript>("Go")->m_OnClick, nullptr);
        else
            InvokeVorlaEvent(Script<UIScripts::ToggleScript>("Check")->onValueChanged, flag);
        // Where a new name is expected the target is looked up by it, so a call that did not run
        // gives nullptr and stops the test here.
        GameObject* target = Named(c.name != nullptr ? c.name : "Target");
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->IsSelfActive(), c.active);
    }
}

TEST_F(AppSceneEventsTest, OnlyTheRaisedEventRunsItsCall)
{
    ASSERT_TRUE(Build("on A/Field InputField m_OnEndEdit @A/Target set_name \"searched\"")) << error;
    DravikString* typed = dravik_string_new("typed");
    void* text[] = {typed};
    // Another event of the same field with the same text, then another object's click: neither
    // holds the call, so the target must keep its name.
    InvokeVorlaEvent(Script<UIScripts::InputFieldScript>("Field")->m_OnValueChanged, text);
    InvokeVorlaEvent(Script<UIScripts::ButtonScript>("Go")->m_OnClick, nullptr);
    EXPECT_NE(Named("Target"), nullptr);
    // The same text through the right event now renames the target, which shows that the call was
    // stored and the silence before was not a broken build.
    InvokeVorlaEvent(Script<UIScripts::InputFieldScript>("Field")->m_OnEndEdit, text);
    EXPECT_NE(Named("searched"), nullptr);
}

TEST_F(AppSceneEventsTest, CallsTheEventCouldNotRunAreRefusedWithTheirLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"on A/Field InputField m_OnEndEdit @A/Target NoSuchMethod", "t.scene line 9: A/Target has no method NoSuchMethod taking no argument"},
        {"on A/Check Toggle onValueChanged @A/Target SetActive int 3", "has no method SetActive taking an int"},
        {"on A/Check Toggle onValueChanged @A/Target set_name event", "has no method set_name taking the event's arguments"},
        {"on A/Field Toggle onValueChanged @A/Target SetActive event", "no Toggle on A/Field"},
        {"on A/Field InputField m_Text @A/Target set_name", "no object field m_Text"},
        {"on A/Field InputField m_OnEndEdit @A/Nobody set_name", "no object A/Nobody"},
        {"on A/Field InputField m_OnEndEdit @A/Target set_name bool maybe", "an argument is int N, bool B, float F, a quoted text or event"},
        {"on A/Field InputField m_OnEndEdit @A/Target set_name event more", "an argument is int N"},
        {"on A/Field InputField m_OnEndEdit @A/Target set_name int 1 2", "on takes 5 to 7 words"},
        {"on A/Field InputField m_OnEndEdit @A/Target", "on takes 5 to 7 words"},
        {"on A/Field InputField m_OnEndEdit @A/Target \"set_name\"", "not a method name"},
        {"call A/Field @A/Target set_name \"x\"", "no Button on A/Field"},
        {"call A/Go @A/Target SetActive", "has no method SetActive taking no argument"},
        {"anchors A/Field 0 1 1 1 0.5 x", "not a number: x"},
        {"anchors A/Field 0 1 1 1 0.5", "anchors takes 7 words"},
    };
    for (const auto& [line, why] : cases)
    {
        SCOPED_TRACE(line);
        // Without this, a message left by the case before could satisfy the search, as
        // neighbouring cases share texts.
        error.clear();
        EXPECT_FALSE(Build(line));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

TEST_F(AppSceneEventsTest, AnchorsMoveTheRectOntoItsParentsTopKeepingItsSize)
{
    // The six numbers are the lower anchor, the upper anchor and the pivot, x before y: 0 1, then
    // 1 1, then 0.5 1.
    ASSERT_TRUE(Build("anchors A/Field 0 1 1 1 0.5 1")) << error;
    auto* rect = Named("Field")->QueryComponent<UI::RectTransform>();
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0, 1));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2f(1, 1));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 1));
    // Size delta and position are still those of the object statement, `0 0 100 30`: the anchors
    // statement leaves both numbers alone.
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 30));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(0, 0));
}
} // namespace
