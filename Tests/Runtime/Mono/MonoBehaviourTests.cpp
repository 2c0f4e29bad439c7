/*
 * Checks script components from creation to destruction: the order of their callbacks, execution
 * order, script caches, messages by name, required components and cloning. Script classes record
 * their callbacks in a shared event log; a test adds them with AddScript, advances time with
 * RunFrame and compares the joined events. Awake and OnEnable run while a script is added to an
 * active object, whereas Start waits for the first frame or another callback that needs it. Some
 * tests write an int straight into the script object so that events show which instance ran.
 */
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/RenderObjectHooks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace ScriptComponentTests;

namespace
{
// Remembers the objects a test makes so that TearDown can destroy the ones still alive. Objects
// that come from elsewhere, such as a clone, have to be added to m_Objects by the test.
class ScriptComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBatchDelete();
        ClearEvents();
    }
    void TearDown() override
    {
        // By ID: an object a test destroyed is gone, not to be read.
        for (int32_t id : m_Objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
        // Comes after the destruction, because OnDisable and OnDestroy write events that would
        // otherwise show up in the next test.
        ClearEvents();
        CleanupBatchDelete();
    }
    GameObject& Make(const char* name, bool active = true)
    {
        GameObject& go = NewGameObject(name, active);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    std::vector<int32_t> m_Objects;
};
} // namespace

TEST_F(ScriptComponentTest, ActiveBehaviourAwakesEnablesThenStartsBeforeItsFirstUpdate)
{
    GameObject& go = Make("active");
    MonoBehaviour* behaviour = AddScript(go, "Recorder");
    ASSERT_NE(behaviour, nullptr);
    // Both callbacks ran inside AddScript; Start is still pending and comes with the first frame.
    EXPECT_EQ(JoinedEvents(), "Awake,OnEnable");
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "Awake,OnEnable,Start,FixedUpdate,Update,LateUpdate");
    ClearEvents();
    RunFrame();
    // Start ran once, even though both the start call and the updates would run it.
    EXPECT_EQ(JoinedEvents(), "FixedUpdate,Update,LateUpdate");
}

namespace
{
// The nodes belong to the behaviours and the list only links them. It is static and outlives the
// test's objects, so the test empties it before they are destroyed.
List<ListNode<MonoBehaviour>> s_RenderObjectList;
// Puts each new node at the front, so the list runs from the newest behaviour to the oldest.
void LinkRenderObject(ListNode<MonoBehaviour>& node)
{
    s_RenderObjectList.push_front(node);
}
} // namespace

// Only a behaviour with OnRenderObject joins the render list, at its front,
// while enabled; the call runs its pending Start first.
TEST_F(ScriptComponentTest, OnRenderObjectBehavioursJoinTheRenderListWhileEnabled)
{
    // The hooks are global: they are saved here and put back at the end, or behaviours in later
    // tests would link themselves into this list.
    const RenderObjectHooks saved = GetRenderObjectHooks();
    // Has to be set before the scripts are added, since a behaviour joins the list as it is
    // enabled, inside AddScript.
    SetRenderObjectHooks(RenderObjectHooks{&LinkRenderObject});
    GameObject& go = Make("render object");
    MonoBehaviour* first = AddScript(go, "RenderObjectListener");
    AddScript(go, "Recorder");
    MonoBehaviour* second = AddScript(go, "RenderObjectListener");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Three scripts were added, but Recorder has no OnRenderObject and stays out.
    ASSERT_EQ(s_RenderObjectList.size(), 2);
    EXPECT_EQ(s_RenderObjectList.front()->GetData(), second);

    ClearEvents();
    for (ListNode<MonoBehaviour>& node : s_RenderObjectList)
        node->InvokeOnRenderObject();
    // No frame has run yet, so each behaviour still owed its Start and ran it just before its own
    // OnRenderObject.
    EXPECT_EQ(JoinedEvents(), "Start,OnRenderObject,Start,OnRenderObject");
    second->SetEnabled(false);
    EXPECT_EQ(s_RenderObjectList.size(), 1);
    EXPECT_EQ(s_RenderObjectList.front()->GetData(), first);
    s_RenderObjectList.clear();
    SetRenderObjectHooks(saved);
}

TEST_F(ScriptComponentTest, DisabledBehaviourGetsAwakeOnlyUntilEnabled)
{
    // Created inactive so that the behaviour can be disabled before any callback runs. On an
    // active object AddScript would already have sent OnEnable.
    GameObject& go = Make("disabled", false);
    MonoBehaviour* behaviour = AddScript(go, "Recorder");
    EXPECT_EQ(JoinedEvents(), "");   // an inactive object: nothing
    behaviour->SetEnabled(false);
    go.SetSelfActive(true);
    EXPECT_EQ(JoinedEvents(), "Awake");
    // A frame does not bring Start either: it stays pending until the behaviour is enabled.
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "Awake");
    behaviour->SetEnabled(true);
    EXPECT_EQ(JoinedEvents(), "Awake,OnEnable");
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "Awake,OnEnable,Start,FixedUpdate,Update,LateUpdate");
    ClearEvents();
    behaviour->SetEnabled(false);
    EXPECT_EQ(JoinedEvents(), "OnDisable");
}

TEST_F(ScriptComponentTest, InactiveObjectRunsNothingUntilActivated)
{
    GameObject& go = Make("inactive", false);
    AddScript(go, "Recorder");
    // Awake is held back too, not just the updates. Activating the object below then runs Awake
    // and OnEnable at once.
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "");
    go.SetSelfActive(true);
    EXPECT_EQ(JoinedEvents(), "Awake,OnEnable");
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "Awake,OnEnable,Start,FixedUpdate,Update,LateUpdate");
}

TEST_F(ScriptComponentTest, UpdatesRunInExecutionOrderAssetThenAttributeThenZero)
{
    GameObject& go = Make("ordered");
    // Added in the reverse of the order they must run in.
    MonoBehaviour* unordered = AddScript(go, "Unordered");
    MonoBehaviour* attribute = AddScript(go, "AttributeOrdered");
    MonoScript* asset = CreateMonoScriptFromScriptingType(Class("AssetOrdered"));
    // The order is set on the asset and takes effect through Rebuild, which comes before the
    // component is added here. Further down an asset is rebuilt after its component exists, and
    // the component's cache shows the new order as well.
    asset->SetExecutionOrder(-100);
    asset->Rebuild(Class("AssetOrdered"));
    MonoBehaviour* assetOrdered = AddScript(go, "AssetOrdered");
    // Writes the int at byte 24 of the script object, which these classes print after the colon in
    // their events. It bypasses the scripting API, so the classes must keep an int field at that
    // place.
    auto tag = [](MonoBehaviour* b, int value) { reinterpret_cast<int32_t*>(reinterpret_cast<char*>(b->GetInstance()) + 24)[0] = value; };
    tag(unordered, 3);
    tag(attribute, 2);
    tag(assetOrdered, 1);
    EXPECT_EQ(attribute->GetScriptCache()->executionOrder, 5);
    EXPECT_EQ(assetOrdered->GetScriptCache()->executionOrder, -100);
    EXPECT_EQ(unordered->GetScriptCache()->executionOrder, 0);
    RunFrame();
    // Lower numbers run first: -100 (tag 1), then 0 (tag 3), then 5 (tag 2). A class without an
    // order therefore runs between negative and positive ones, whatever the order of adding.
    EXPECT_EQ(JoinedEvents(), "Update:1,Update:3,Update:2");

    // An asset's own order wins over the attribute.
    MonoScript* attributeAsset = CreateMonoScriptFromScriptingType(Class("AttributeOrdered"));
    attributeAsset->SetExecutionOrder(3);
    attributeAsset->Rebuild(Class("AttributeOrdered"));
    EXPECT_EQ(attribute->GetScriptCache()->executionOrder, 3);
}

TEST_F(ScriptComponentTest, StartReturningAnEnumeratorBecomesACoroutine)
{
    GameObject& go = Make("coroutine start");
    MonoBehaviour* behaviour = AddScript(go, "CoroutineStart");
    RunFrame();
    // The first step runs as part of Start, ahead of the same frame's Update.
    EXPECT_EQ(JoinedEvents(), "Start,step:7:0,Update");
    EXPECT_EQ(behaviour->GetActiveCoroutineCount(), 1);
    RunFrame();
    RunFrame();
    // From the second frame on the coroutine goes on after Update. The yield made in the first
    // frame was not resumed in that frame, though Update came after it.
    EXPECT_EQ(JoinedEvents(), "Start,step:7:0,Update,Update,step:7:1,Update,step:7:2");
    EXPECT_EQ(behaviour->GetActiveCoroutineCount(), 0);
}

TEST_F(ScriptComponentTest, CallbackThatDestroysItsOwnObjectStopsTheRest)
{
    GameObject& go = Make("self destroying");
    // Read now, because the object is gone once AddScript returns and go must not be used after
    // that.
    const int32_t id = go.GetInstanceID();
    // Awake destroyed the object that holds the new component, so there is nothing to return, and
    // neither OnEnable nor Start follows.
    EXPECT_EQ(AddScript(go, "DestroyingAwake"), nullptr);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "Awake");
}

TEST_F(ScriptComponentTest, AwakeThatThrowsDisablesTheBehaviour)
{
    GameObject& go = Make("throwing");
    LogCapture log;
    MonoBehaviour* behaviour = AddScript(go, "ThrowingAwake");
    EXPECT_EQ(JoinedEvents(), "Awake");
    // The exception is logged and not passed on to the caller, and the behaviour ends up disabled,
    // which is why OnEnable is missing from the events.
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_TRUE(log.Contains("awake failed"));
}

TEST_F(ScriptComponentTest, MissingScriptWarnsWithTheGameObjectsName)
{
    GameObject& go = Make("Holder");
    // Produced directly instead of through AddScript, which gives a component that has no script
    // bound to it.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The component must sit on the object before the script is set, as the warning takes the name
    // 'Holder' from there.
    go.AddComponentInternal(behaviour);
    LogCapture log;
    behaviour->SetScript(PPtr<MonoScript>());
    EXPECT_TRUE(log.Contains("The referenced script on this Behaviour (Game Object 'Holder') is missing!"));
    // Without this the second check would pass on the message left by the first call.
    log.Clear();
    behaviour->SetClass(nullptr);
    EXPECT_TRUE(log.Contains("The referenced script on this Behaviour (Game Object 'Holder') is missing!"));
    // Every callback path does nothing without a script object.
    behaviour->AwakeFromLoad(kDefaultAwakeFromLoad);
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "");
}

TEST_F(ScriptComponentTest, ClassBoundWithoutAnAssetNamesItsClassInTheTypeWarning)
{
    // This behaviour is on no game object, so TearDown doesn't know it and the test destroys it
    // itself.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    LogCapture log;
    behaviour->SetClass(Class("AbstractNeed"));
    EXPECT_TRUE(log.Contains("The class named 'ScriptTests.AbstractNeed' is abstract. The script class can't be abstract!")) << log.Text();
    // Binding an abstract class stops at the warning and creates no script object.
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    DestroySingleObject(behaviour);
}

// At shutdown every remaining script object hears it is about to go; a
// component (here a disabled one) is left to its destruction.
TEST_F(ScriptComponentTest, ShutdownWarnsScriptObjectsButNotComponentsLeftOutOfTheManagers)
{
    GameObject& go = Make("disabled holder");
    MonoBehaviour* behaviour = AddScript(go, "Recorder");
    behaviour->SetEnabled(false);
    ClearEvents();
    // Calls the shutdown hook directly, without shutting anything down, so the behaviour is still
    // there to be destroyed below.
    GetPlayerStartupHooks().willDestroyScriptBehaviours();
    EXPECT_EQ(JoinedEvents(), "");
    DestroyObjectHighLevel(behaviour);
    // OnDisable is absent because the behaviour was already disabled before it was destroyed.
    EXPECT_EQ(JoinedEvents(), "OnDestroy");
}

TEST_F(ScriptComponentTest, ScriptAssetsOfOneClassShareOneCache)
{
    MonoScript* a = CreateMonoScriptFromScriptingType(Class("SharedCache"));
    // A second asset for the same class, put together by hand: produced, bound to the class, then
    // awakened.
    MonoScript* b = static_cast<MonoScript*>(Object::Produce(TypeOf<MonoScript>(), TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    b->InitializeAndRegisterScript(Class("SharedCache"));
    b->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_EQ(a->GetScriptCache(), b->GetScriptCache());
    MonoScriptCache* cache = a->GetScriptCache();
    // The two assets account for two of the three references. The third does not keep the cache
    // registered: once both assets are gone, the count of registered caches is one lower.
    EXPECT_EQ(cache->RefCount(), 3);
    const size_t registered = GetMonoManager().GetScriptCacheCount();
    DestroySingleObject(a);
    EXPECT_EQ(cache->RefCount(), 2);
    DestroySingleObject(b);
    // Asks the manager instead of the cache, whose pointer may no longer be valid once the last
    // asset is destroyed.
    EXPECT_EQ(GetMonoManager().GetScriptCacheCount(), registered - 1);
}

TEST(MonoScriptCache, CallbackAndMessageSlots)
{
    MonoScriptCache* cache = CreateMonoScriptCache(nullptr, Class("CoroutineStart"), 0, nullptr, 0);
    EXPECT_EQ(cache->scriptType, kScriptTypeMonoBehaviourDerived);
    // A coroutine Start fills the coroutine slot only.
    EXPECT_EQ(cache->GetMethod(kSlotStart), nullptr);
    EXPECT_NE(cache->GetMethod(kSlotCoroutineStart), nullptr);
    MonoScriptCache* plain = CreateMonoScriptCache(nullptr, Class("Recorder"), 0, nullptr, 0);
    // An ordinary Start fills both slots, so an empty kSlotStart next to a filled
    // kSlotCoroutineStart is what marks a Start that returns an enumerator.
    EXPECT_NE(plain->GetMethod(kSlotStart), nullptr);
    EXPECT_NE(plain->GetMethod(kSlotCoroutineStart), nullptr);
    // A derived class without methods of its own takes its base's.
    MonoScriptCache* derived = CreateMonoScriptCache(nullptr, Class("SecondRecorder"), 0, nullptr, 0);
    EXPECT_EQ(derived->GetMethod(kSlotUpdate), plain->GetMethod(kSlotUpdate));
    MonoScriptCache* missing = CreateMonoScriptCache(nullptr, nullptr, 0, nullptr, 0);
    EXPECT_EQ(missing->scriptType, kScriptTypeScriptMissing);
    // Steps is a real class but no behaviour, which gives a different type from a class that is
    // missing altogether.
    MonoScriptCache* plainClass = CreateMonoScriptCache(nullptr, Class("Steps"), 0, nullptr, 0);
    EXPECT_EQ(plainClass->scriptType, kScriptTypeNothingDerived);
    // Each create call above handed out a reference, and this loop gives all five back.
    for (MonoScriptCache* c : {cache, plain, derived, missing, plainClass})
        c->Release();
    EXPECT_EQ(FormatScriptTypeError(kScriptTypeClassIsAbstract, ""), "The class named 'Unknown' is abstract. The script class can't be abstract!");
}

// Messages by name.

TEST_F(ScriptComponentTest, MessageReachesEveryReceiverInComponentOrderAndNotAnInactiveObject)
{
    GameObject& go = Make("receivers");
    MonoBehaviour* first = AddScript(go, "Recorder");
    MonoBehaviour* second = AddScript(go, "SecondRecorder");
    // Both classes keep the tag at the same offset because SecondRecorder derives from Recorder.
    reinterpret_cast<int32_t*>(reinterpret_cast<char*>(first->GetInstance()) + 24)[0] = 1;
    reinterpret_cast<int32_t*>(reinterpret_cast<char*>(second->GetInstance()) + 24)[0] = 2;
    ClearEvents();
    // The result says whether a receiver was found; with none, as for 'Nobody' below, it is false.
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "Ping", nullptr));
    EXPECT_EQ(JoinedEvents(), "Ping:1,Ping:2");
    EXPECT_FALSE(Scripting::SendScriptingMessage(go, "Nobody", nullptr));
    ClearEvents();
    go.SetSelfActive(false);
    EXPECT_FALSE(Scripting::SendScriptingMessage(go, "Ping", nullptr));
    // The two OnDisable events come from the deactivation itself. No Ping follows them.
    EXPECT_EQ(JoinedEvents(), "OnDisable:1,OnDisable:2");
}

TEST_F(ScriptComponentTest, MessageArgumentsConvertOrGoThroughInvokeMember)
{
    GameObject& go = Make("arguments");
    AddScript(go, "Recorder");
    ClearEvents();
    LogCapture log;
    // The boxed int is converted to the parameter's type before the call, so 3 arrives as
    // 3.000000.
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "TakeFloat", BoxInt(3)));
    EXPECT_EQ(JoinedEvents(), "TakeFloat:3.000000");
    // A string parameter does not take an int: reflection's invoke is asked.
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "TakeString", BoxInt(4)));
    EXPECT_TRUE(log.Contains("Method 'ScriptTests.Recorder.TakeString' not found."));
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "TakeString", reinterpret_cast<ScriptingObjectPtr>(scripting_string_new("text"))));
    EXPECT_EQ(JoinedEvents(), "TakeFloat:3.000000,TakeString:text");
    // A null argument counts as no argument. The result is still true although the method never
    // ran: it reports that a receiver was found, not that the call succeeded.
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "TakeFloat", nullptr));
    EXPECT_TRUE(log.Contains("Failed to call function TakeFloat of class Recorder\nCalling function TakeFloat with no parameters but the function requires 1."));
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "TakeTwo", BoxInt(1)));
    EXPECT_TRUE(log.Contains("Failed to call function TakeTwo of class Recorder\nCalling function TakeTwo with 1 parameter but the function requires 2."));
    // The same two events as before: neither of the calls with a wrong number of parameters
    // reached its method.
    EXPECT_EQ(JoinedEvents(), "TakeFloat:3.000000,TakeString:text");
}

TEST_F(ScriptComponentTest, MessageDuringAwakeIsWarnedAndStillSent)
{
    GameObject& go = Make("restricted");
    AddScript(go, "Recorder");
    ClearEvents();
    LogCapture log;
    // The previous restrictions are kept and put back right after the send, so that they don't
    // affect later messages.
    const ExecutionRestrictions previous = SetExecutionRestrictions(kDisableSendMessage);
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "Ping", nullptr));
    SetExecutionRestrictions(previous);
    EXPECT_TRUE(log.Contains("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate."));
    EXPECT_EQ(JoinedEvents(), "Ping");
}

TEST_F(ScriptComponentTest, ScriptObjectMessageArgumentMustMatchTheParameterClass)
{
    GameObject& go = Make("hit");
    MonoBehaviour* listener = AddScript(go, "HitListener");
    ClearEvents();
    LogCapture log;
    MessageData data;
    // NewSteps makes an object of class Steps, the parameter class the listener's method expects,
    // and its tag 9 comes back in the event as Hit:9.
    data.SetScriptingObjectData(NewSteps(0, nullptr, 9), kControllerColliderHit.parameterType);
    go.SendMessageAny(kControllerColliderHit, data);
    EXPECT_EQ(JoinedEvents(), "Hit:9");
    // A script object of another class is refused before the call.
    data.SetScriptingObjectData(listener->GetInstance(), kControllerColliderHit.parameterType);
    go.SendMessageAny(kControllerColliderHit, data);
    EXPECT_EQ(JoinedEvents(), "Hit:9");
    EXPECT_TRUE(log.Contains("OnControllerColliderHit couldn't be called because the expected parameter Steps doesn't match HitListener."));
    // A null object still reaches the method.
    data.SetScriptingObjectData(nullptr, kControllerColliderHit.parameterType);
    go.SendMessageAny(kControllerColliderHit, data);
    // Null has no class to compare, so it passes the check, and the listener reports it as -1.
    EXPECT_EQ(JoinedEvents(), "Hit:9,Hit:-1");
}

TEST_F(ScriptComponentTest, RequiredScriptComponentsAreAddedFirstOnceAndOnlyWhenLoaded)
{
    // A required class is added only if its script is loaded, so these are loaded first. A script
    // that is already registered is reused, not created a second time.
    for (const char* loaded : {"Recorder", "MutualA", "MutualB", "AbstractNeed"})
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        if (manager->GetScriptManager().FindRuntimeScript(Class(loaded)) == nullptr)
            CreateMonoScriptFromScriptingType(Class(loaded));
    }
    // Lists the script classes of an object in component order, separated by commas. The type
    // check skips other components, which the casts below it rely on.
    auto classesOf = [](GameObject& go) {
        std::string out;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (go.GetComponentPtrAtIndex(i)->Is<MonoBehaviour>())
                out += std::string(out.empty() ? "" : ",") +
                       scripting_class_get_name(static_cast<MonoBehaviour*>(go.GetComponentPtrAtIndex(i))->GetClass());
        return out;
    };
    GameObject& requirer = Make("requirer");
    AddScript(requirer, "Requirer");
    // The requirement stands in front of the class that needs it.
    EXPECT_EQ(classesOf(requirer), "Recorder,Requirer");
    // Already present (a subclass counts): nothing more is added.
    GameObject& present = Make("present");
    AddScript(present, "SecondRecorder");
    AddScript(present, "Requirer");
    EXPECT_EQ(classesOf(present), "SecondRecorder,Requirer");
    // Classes requiring each other: each added once.
    GameObject& mutual = Make("mutual");
    AddScript(mutual, "MutualA");
    // MutualA asks for MutualB, which asks for MutualA again. The request under way counts as met,
    // so the cycle ends and MutualB is added first.
    EXPECT_EQ(classesOf(mutual), "MutualB,MutualA");
    // A required class without a loaded script is skipped.
    GameObject& unloaded = Make("unloaded");
    AddScript(unloaded, "NeedsUnloaded");
    EXPECT_EQ(classesOf(unloaded), "NeedsUnloaded");
    // An abstract required class fails the whole request.
    GameObject& abstractNeed = Make("abstract");
    core::string error;
    EXPECT_EQ(AddScriptComponent(abstractNeed, Class("NeedsAbstract"), &error), nullptr);
    EXPECT_EQ(error, core::string("Can't add script behaviour AbstractNeed. The script class can't be abstract!"));
    EXPECT_EQ(classesOf(abstractNeed), "");
    // Nothing is added before the refusal: not even a requirement that passed.
    error.clear();
    EXPECT_EQ(AddScriptComponent(abstractNeed, Class("NeedsRecorderThenAbstract"), &error), nullptr);
    EXPECT_EQ(error, core::string("Can't add script behaviour AbstractNeed. The script class can't be abstract!"));
    // Recorder was loaded and could have been added, yet the object has no scripts: the
    // requirements are checked as a whole before the first one is added.
    EXPECT_EQ(classesOf(abstractNeed), "");
}

TEST_F(ScriptComponentTest, CloneOfABehaviourAddedFromCodeCopiesItsStoredFields)
{
    // Returns a reference into the script object, so the same helper sets the tag on the original
    // and reads it from the clone. It needs a behaviour that has an instance.
    auto tagOf = [](MonoBehaviour* b) -> int32_t& { return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(b->GetInstance()) + 24)[0]; };
    // A class with a loaded script asset, and one whose asset is made when it is added.
    for (const char* className : {"Recorder", "NeverLoaded"})
    {
        SCOPED_TRACE(className);
        GameObject& go = Make("Original");
        MonoBehaviour* behaviour = AddScript(go, className);
        ASSERT_NE(behaviour, nullptr);
        tagOf(behaviour) = 42;
        auto* clone = dynamic_pptr_cast<GameObject>(CloneObject(go));
        ASSERT_NE(clone, nullptr);
        // The clone wasn't made by Make, so it is registered here for TearDown to destroy.
        m_Objects.push_back(clone->GetInstanceID());
        MonoBehaviour* copied = clone->QueryComponent<MonoBehaviour>();
        ASSERT_NE(copied, nullptr);
        ASSERT_NE(copied->GetInstance(), nullptr);
        // The clone must own a separate script object. If both shared one, the tag check below
        // would pass without anything having been copied.
        EXPECT_NE(copied->GetInstance(), behaviour->GetInstance());
        EXPECT_EQ(copied->GetClass(), Class(className));
        EXPECT_EQ(tagOf(copied), 42);
    }
}
