/*
 * Tests the services that sit between scripts and the engine: text and engine messages, cached
 * method lookup, execution order, delayed destruction, property names, argument checks and adding
 * components by name. Most tests put script classes on game objects, trigger one service and
 * compare the events which the scripts recorded, or the captured log, with what is expected.
 * Events and caches are shared state, so tests clear them before the step they measure. Caches and
 * registrations that a test makes are released or undone by it.
 */
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/LazyScriptCache.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/WebScripting/WebScripting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace ScriptComponentTests;

namespace
{
class ScriptingServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBatchDelete();
        // The event list is shared by all scripts, so it is emptied on both sides of a test.
        ClearEvents();
    }
    void TearDown() override
    {
        ClearEvents();
        CleanupBatchDelete();
    }
};

void SetTag(MonoBehaviour* behaviour, int tag)
{
    // Writes the 32-bit integer at byte 24 of the script object directly. This fits only classes
    // that keep their tag there, so it must change together with the layout of Recorder.
    reinterpret_cast<int32_t*>(reinterpret_cast<char*>(behaviour->GetInstance()) + 24)[0] = tag;
}
} // namespace

TEST_F(ScriptingServicesTest, QueuedTextMessageReachesTheScriptMethodOrReportsNoReceiver)
{
    GameObject& go = NewGameObject("BleMeterPlugin#");
    AddScript(go, "Recorder");
    // Adding a script can record events of its own, and only those of the message are wanted.
    ClearEvents();
    LogCapture log;
    // Receiver and method are given by name, and the message is delivered by the
    // ProcessSendMessages call that follows.
    VorlaSendMessage("BleMeterPlugin#", "TakeString", "reading 21.5");
    WebScripting::Get().ProcessSendMessages();
    EXPECT_EQ(JoinedEvents(), "TakeString:reading 21.5");
    EXPECT_FALSE(log.Contains("does not have receiver"));
    VorlaSendMessage("BleMeterPlugin#", "Unknown", "x");
    WebScripting::Get().ProcessSendMessages();
    EXPECT_TRUE(log.Contains("SendMessage: object BleMeterPlugin# does not have receiver for function Unknown!\n"));
    DestroyObjectHighLevel(&go);
}

// The receiver's object is kept between messages; its scripts are read anew.
TEST_F(ScriptingServicesTest, AScriptAddedOrRemovedChangesWhoReceivesTheNextMessage)
{
    GameObject& go = NewGameObject("BleMeterPlugin#");
    AddScript(go, "Runner");
    ClearEvents();
    LogCapture log;
    const char kNoReceiver[] = "SendMessage: object BleMeterPlugin# does not have receiver for function TakeString!\n";
    VorlaSendMessage("BleMeterPlugin#", "TakeString", "one");
    WebScripting::Get().ProcessSendMessages();
    // Runner has no TakeString, so the first message is reported once. The count is then followed
    // through the test: still 1 after Recorder answers, and 2 once it is gone.
    EXPECT_EQ(log.Count(kNoReceiver), 1u);

    MonoBehaviour* recorder = AddScript(go, "Recorder");
    ClearEvents();
    VorlaSendMessage("BleMeterPlugin#", "TakeString", "two");
    WebScripting::Get().ProcessSendMessages();
    EXPECT_EQ(JoinedEvents(), "TakeString:two");
    EXPECT_EQ(log.Count(kNoReceiver), 1u);

    // Only the component is destroyed; the game object stays and remains the named receiver, now
    // without a script that takes the message.
    DestroyObjectHighLevel(recorder);
    ClearEvents();
    VorlaSendMessage("BleMeterPlugin#", "TakeString", "three");
    WebScripting::Get().ProcessSendMessages();
    EXPECT_EQ(JoinedEvents(), "");
    EXPECT_EQ(log.Count(kNoReceiver), 2u);
    DestroyObjectHighLevel(&go);
}

TEST_F(ScriptingServicesTest, EngineMessageReachesItsHandlerWithItsValue)
{
    GameObject& go = NewGameObject("paused");
    MonoBehaviour* behaviour = AddScript(go, "PauseListener");
    ClearEvents();
    MessageData data;
    // The type travels with the value, and the handler's event shows that true arrived as 1.
    data.SetData(true, TypeOf<bool>());
    go.SendMessageAny(kPlayerPause, data);
    EXPECT_EQ(JoinedEvents(), "Pause:1");
    EXPECT_TRUE(MonoBehaviour::CanHandleNotifications(behaviour, kPlayerPause.messageID, data));
    // The listener handles pause but not focus: the answer depends on the message, not merely on
    // there being a script.
    EXPECT_FALSE(MonoBehaviour::CanHandleNotifications(behaviour, kPlayerFocus.messageID, data));
    DestroyObjectHighLevel(&go);
}

TEST(MonoScriptCache, MessageHandlerOfTheWrongParameterTypeIsRefused)
{
    LogCapture log;
    MonoScriptCache* cache = CreateMonoScriptCache(nullptr, Class("WrongPauseListener"), 0, nullptr, 0);
    // Message handlers follow the script callbacks in one slot table, so a message's slot is
    // kScriptCallbackCount plus its ID. A handler with the wrong parameter type leaves that slot
    // null.
    EXPECT_EQ(cache->GetMethod(kScriptCallbackCount + kPlayerPause.messageID), nullptr);
    EXPECT_TRUE(log.Contains("Script error: OnApplicationPause\nThis message parameter has to be of type: bool\nThe message will be ignored."));
    cache->Release();
}

namespace
{
int gAnimationValidations = 0;
// Accepts each method unchanged and counts the calls, so the test can tell that the slot was
// resolved through it.
ScriptingMethodPtr CountingValidation(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    ++gAnimationValidations;
    return method;
}
} // namespace

TEST(MonoScriptCache, RegisteredAnimationSlotsAreResolvedThroughTheirValidation)
{
    // Has to be registered before the cache is created, because the slots are resolved during
    // creation.
    RegisterValidateMethodCallback(kSlotFirstAnimation, &CountingValidation, "OnStateEnter");
    MonoScriptCache* cache = CreateMonoScriptCache(nullptr, Class("StateListener"), 0, nullptr, 0);
    // Undone at once, since the registration is global. The existing cache keeps the method it has
    // resolved, while the one created further down finds nothing for this slot.
    RegisterValidateMethodCallback(kSlotFirstAnimation, nullptr, nullptr);
    EXPECT_EQ(gAnimationValidations, 1);
    EXPECT_NE(cache->GetMethod(kSlotFirstAnimation), nullptr);
    cache->Release();
    MonoScriptCache* unregistered = CreateMonoScriptCache(nullptr, Class("StateListener"), 0, nullptr, 0);
    EXPECT_EQ(unregistered->GetMethod(kSlotFirstAnimation), nullptr);
    unregistered->Release();
}

TEST(LazyScriptCache, MissingMethodsAreCachedUntilTheAssembliesReload)
{
    // The entry counts below are absolute, so leftovers from other tests must go first.
    LazyScriptCache::ClearCache();
    EXPECT_NE(Scripting::FindMethodCached(Class("Recorder"), "Ping"), nullptr);
    EXPECT_EQ(Scripting::FindMethodCached(Class("Recorder"), "NoSuchMethod"), nullptr);
    // One entry for the method found and one for the miss. Repeating the miss adds no third, so
    // failed lookups are remembered as well.
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 2u);
    EXPECT_EQ(Scripting::FindMethodCached(Class("Recorder"), "NoSuchMethod"), nullptr);
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 2u);
    // A reload may change which methods exist, so the event has to drop remembered misses along
    // with hits.
    GlobalCallbacks::Get().assembliesLoaded.Invoke();
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 0u);
}

// "PingJT3f6b" has the 32-bit name hash of "Ping" (checked with python3-xxhash
// at the cache's seed): neither may answer with the other's result, in either
// order of first lookup.
TEST(LazyScriptCache, ANameSharingAnothersHashGetsItsOwnResult)
{
    const char kCollidingName[] = "PingJT3f6b";
    for (bool pingFirst : {true, false})
    {
        // Names the order in failure messages, since both passes run the same checks.
        SCOPED_TRACE(pingFirst ? "Ping first" : "colliding name first");
        LazyScriptCache::ClearCache();
        // The expected method comes from a different lookup call than the one under test.
        const ScriptingMethodPtr ping = Scripting::GetMethodWithSearchOptions(Class("Recorder"), "Ping", ScriptingMethodFiltering::kInstanceMethods);
        ASSERT_NE(ping, nullptr);
        // The second round repeats the lookups against a cache that has already seen both names,
        // so neither a first nor a later answer may be mixed up.
        for (int round = 0; round < 2; ++round)
        {
            if (pingFirst)
            {
                EXPECT_EQ(Scripting::FindMethodCached(Class("Recorder"), "Ping"), ping);
            }
            EXPECT_EQ(Scripting::FindMethodCached(Class("Recorder"), kCollidingName), nullptr);
            EXPECT_EQ(Scripting::FindMethodCached(Class("Recorder"), "Ping"), ping);
        }
        // Two names were looked up but only one entry exists, because they share a hash. The cache
        // therefore has to compare the name itself and not trust the hash alone.
        EXPECT_EQ(LazyScriptCache::GetEntryCount(), 1u);
    }
}

TEST_F(ScriptingServicesTest, ExecutionOrderOfObjectsInAndOutOfMemory)
{
    GameObject& go = NewGameObject("orders");
    MonoBehaviour* attribute = AddScript(go, "AttributeOrdered");
    ExecutionOrderManager& orders = GetExecutionOrderManager();
    // The script class carries an order of 5. A game object has none and counts as 0, and so does
    // an ID that belongs to no object.
    EXPECT_EQ(orders.GetScriptExecutionOrder(attribute->GetInstanceID()), 5);
    EXPECT_EQ(orders.GetScriptExecutionOrder(go.GetInstanceID()), 0);
    EXPECT_EQ(orders.GetScriptExecutionOrder(123456789), 0);
    // Lower order comes first: 0 before 5 gives true, and the swapped pair gives false, as a sort
    // comparison needs.
    EXPECT_TRUE(ExecutionOrderManager::SortBehaviourByExecutionOrder(go.GetInstanceID(), attribute->GetInstanceID()));
    EXPECT_FALSE(ExecutionOrderManager::SortBehaviourByExecutionOrder(attribute->GetInstanceID(), go.GetInstanceID()));
    EXPECT_EQ(orders.GetCustomAwakeFromLoadQueueFor(TypeOf<GameObject>()), 18);
    DestroyObjectHighLevel(&go);
}

TEST_F(ScriptingServicesTest, DestroyWithoutDelayDisablesTheObjectsAndItsChildrensBehavioursFirst)
{
    GameObject& root = NewGameObject("root");
    GameObject& child = NewGameObject("child");
    GameObject& grandchild = NewGameObject("grandchild");
    // Builds a chain of three levels, root, child and grandchild, to show how deep the disabling
    // goes.
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    grandchild.QueryComponent<Transform>()->SetParent(child.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    SetTag(AddScript(root, "Recorder"), 1);
    SetTag(AddScript(child, "Recorder"), 2);
    MonoBehaviour* deepest = AddScript(grandchild, "Recorder");
    SetTag(deepest, 3);
    ClearEvents();
    Scripting::DestroyObjectFromScripting(root.GetInstanceID(), 0.0f);
    // The tags show the order, root before child. Tag 3 is absent because disabling reaches direct
    // children only, so the grandchild's script stays enabled.
    EXPECT_EQ(JoinedEvents(), "OnDisable:1,OnDisable:2");
    EXPECT_TRUE(deepest->GetEnabled());
    // The destruction itself waits for the delayed-call pass.
    EXPECT_NE(Object::IDToPointer(root.GetInstanceID()), nullptr);
    // The root still exists at this point, so the test removes it itself.
    DestroyObjectHighLevel(&root);
}

TEST(ScriptingServices, PropertyNameIsTheCrcOfTheUtf8Name)
{
    // A null string has no characters to hash and gives 0.
    EXPECT_EQ(PropertyNameFromString(nullptr), 0);
    for (const char* name : {"abc", "_MainTex", "caf\xC3\xA9"})
    {
        SCOPED_TRACE(name);
        // The checksum runs over bytes, not characters: the last name has four letters but five
        // bytes, and strlen counts the five.
        const uLong expected = crc32(0L, reinterpret_cast<const Bytef*>(name), (uInt)std::strlen(name));
        // Both sides are cast to 32 unsigned bits, so a checksum with its top bit set does not
        // compare as a negative number.
        EXPECT_EQ((uint32_t)PropertyNameFromString(scripting_string_new(name)), (uint32_t)expected);
    }
}

TEST(ScriptingServices, ShortArgumentPackIsRefusedNotRead)
{
    // Looked up with exactly one parameter, so the empty pack below is one argument short.
    ScriptingMethodPtr takesOne = scripting_class_get_method_from_name(Class("Recorder"), "TakeFloat", 1);
    ScriptingArguments none;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(scripting_method_invoke(takesOne, scripting_object_new(Class("Recorder")), none, &exception, false), nullptr);
    ASSERT_NE(exception, nullptr);
    // The caller gets an exception object instead of the method reading an argument that is not
    // there.
    EXPECT_STREQ(scripting_class_get_name(scripting_object_get_class(exception)), "TargetParameterCountException");
    // No event was recorded, so the method body never ran.
    EXPECT_EQ(JoinedEvents(), "");
}

TEST_F(ScriptingServicesTest, AddComponentByNameFindsTheLoadedScriptOfThatClass)
{
    GameObject& go = NewGameObject("by name");
    // The lookup by name goes through loaded script objects, so one for this class has to exist
    // first.
    CreateMonoScriptFromScriptingType(Class("PauseListener"));
    core::string error;
    Vorla::Component* added = AddComponent(go, "ScriptTests.PauseListener", &error);
    ASSERT_NE(added, nullptr) << error.c_str();
    // The component is a MonoBehaviour whatever the script, so its script class is what proves
    // that the right one was found.
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->GetClass(), Class("PauseListener"));
    EXPECT_EQ(AddComponent(go, "NoSuchClassAnywhere", &error), nullptr);
    // On failure the result is null and the reason, with the requested name, is in the caller's
    // string.
    EXPECT_EQ(error, "Can't add component because class 'NoSuchClassAnywhere' doesn't exist!");
    DestroyObjectHighLevel(&go);
}
