#include "Runtime/BaseClasses/PPtr.h"

#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>



namespace
{
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { g_TestObjectLog.clear(); }
};

int g_ReadObjectCalls = 0;
Object* CountingReadObject(int32_t)
{
    ++g_ReadObjectCalls;
    return nullptr;
}
} // namespace

TEST(ObjectDeathTest, FirstRunTimeIDsAreMinus12ThenMinus14)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: nothing has taken an ID yet.
    EXPECT_EXIT(
        {
            TestObject* a = NewTestObject<TestObject>();
            TestObject* b = NewTestObject<TestObject>();
            std::exit(a->GetInstanceID() == -12 && b->GetInstanceID() == -14 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ObjectTest, RunTimeIDsAreNegativeEvenAndCountDownByTwo)
{
    int32_t previous = AllocateNextLowestInstanceID();
    for (int i = 0; i < 4; ++i)
    {
        TestObject* object = NewTestObject<TestObject>();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), previous - 2);
        EXPECT_EQ(object->GetInstanceID() % 2, 0);
        EXPECT_LT(object->GetInstanceID(), 0);
        EXPECT_EQ(Object::IDToPointer(object->GetInstanceID()), object);
        EXPECT_EQ(object->GetType(), TypeOf<TestObject>());
        EXPECT_STREQ(object->GetClassName(), "TestObject");
        previous = object->GetInstanceID();
        DestroySingleObject(object);
    }
}

TEST_F(ObjectTest, NewObjectRecord)
{
    TestObject* object = NewTestObject<TestObject>(kMemSerialization);
    EXPECT_EQ(object->GetMemoryLabel(), kMemSerialization);
    EXPECT_EQ(object->GetHideFlags(), Object::kHideFlagsNone);
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_FALSE(object->HasEvents());
    EXPECT_TRUE(object->GetCachedScriptingHandle().IsEmpty());

    object->SetHideFlags(static_cast<Object::HideFlags>(0xFF));
    EXPECT_EQ(object->GetHideFlags(), 0x7F);
    object->SetHideFlags(Object::kHideAndDontSave);
    EXPECT_EQ(object->GetHideFlags(), 61);
    object->SetIsPersistent(true);
    EXPECT_TRUE(object->IsPersistent());
    object->SetIsPersistent(false);
    // The other fields are untouched by the flag setters.
    EXPECT_EQ(object->GetMemoryLabel(), kMemSerialization);
    EXPECT_EQ(object->GetType(), TypeOf<TestObject>());
    DestroySingleObject(object);
}

TEST_F(ObjectTest, LoadedObjectKeepsItsPositiveID)
{
    Object* object = Object::Produce(TypeOf<TestObject>(), TypeOf<TestObject>(), 2, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetInstanceID(), 2);
    EXPECT_EQ(Object::IDToPointer(2), object);
    DestroySingleObject(object);
    EXPECT_EQ(Object::IDToPointer(2), nullptr);
}

TEST_F(ObjectTest, LoadingThreadObjectStaysOutOfTheMapUntilRegistered)
{
    Object* object = Object::Produce(TypeOf<TestObject>(), TypeOf<DerivedTestObject>(), 4, kMemBaseObject,
                                     kCreateObjectFromNonMainThread);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetInstanceID(), 4);
    EXPECT_EQ(object->GetType(), TypeOf<DerivedTestObject>());
    EXPECT_EQ(Object::IDToPointer(4), nullptr);
    LockObjectCreation();
    Object::RegisterInstanceIDNoLock(object);
    UnlockObjectCreation();
    EXPECT_EQ(Object::IDToPointer(4), object);
    DestroySingleObject(object);
}

TEST_F(ObjectTest, ProduceOfTheWrongTypeGivesNullAndNoMapEntry)
{
    const size_t before = Object::GetLoadedObjectCount();
    for (ObjectCreationMode mode : {kCreateObjectDefault, kCreateObjectDefaultNoLock})
    {
        g_TestObjectLog.clear();
        EXPECT_EQ(Object::Produce(TypeOf<OtherTestObject>(), TypeOf<TestObject>(), 0, kMemBaseObject, mode), nullptr);
        EXPECT_EQ(Object::Produce(TypeOf<DerivedTestObject>(), TypeOf<TestObject>(), 6, kMemBaseObject, mode), nullptr);
        EXPECT_EQ(Object::IDToPointer(6), nullptr);
        EXPECT_EQ(Object::GetLoadedObjectCount(), before);
        // Each was reset and deleted.
        ASSERT_EQ(g_TestObjectLog.size(), 6u);
        EXPECT_EQ(g_TestObjectLog[0], "reset");
        EXPECT_EQ(g_TestObjectLog[3], "reset");
        EXPECT_EQ(g_TestObjectLog[5], "destructor id 0");
    }
    // A derived class passes the cast to its base.
    Object* derived = Object::Produce(TypeOf<TestObject>(), TypeOf<DerivedTestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(derived, nullptr);
    EXPECT_TRUE(derived->Is<TestObject>());
    DestroySingleObject(derived);
}

TEST_F(ObjectTest, AbstractAndUnregisteredTypesProduceNothing)
{
    const size_t before = Object::GetLoadedObjectCount();
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), TypeOf<Object>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), nullptr, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    class NotInTheBuild;
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), TypeOf<NotInTheBuild>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
}

namespace
{
void LogDestroyEvent(void* userData, Object* sender, int kind)
{
    g_TestObjectLog.push_back(std::string(static_cast<const char*>(userData)) + " event " + std::to_string(kind) +
                              " id " + std::to_string(sender->GetInstanceID()));
}
} // namespace

TEST_F(ObjectTest, DeletionStepOrder)
{
    TestObject* object = NewTestObject<TestObject>();
    const int32_t id = object->GetInstanceID();
    static char first[] = "first";
    static char second[] = "second";
    object->AddEvent(&LogDestroyEvent, first);
    object->AddEvent(&LogDestroyEvent, second);

    DestroySingleObject(object);
    const std::vector<std::string> expected = {
        "second event 2 id " + std::to_string(id),
        "first event 2 id " + std::to_string(id),
        "cleanup id " + std::to_string(id) + " unmapped",
        "destructor id 0",
    };
    EXPECT_EQ(g_TestObjectLog, expected);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);

    DestroySingleObject(nullptr);
    UnloadObject(nullptr);
}

TEST_F(ObjectTest, BatchHalvesOfADeletion)
{
    TestObject* object = NewTestObject<TestObject>();
    const int32_t id = object->GetInstanceID();
    LockObjectCreation();
    delete_object_internal_step1(object);
    UnlockObjectCreation();
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(g_TestObjectLog.size(), 1u);
    delete_object_internal_step2(object);
    EXPECT_EQ(g_TestObjectLog.back(), "destructor id 0");
}

namespace
{
struct EventProbe
{
    Object* object;
    const char* name;
    EventProbe* toRemove;
};
std::vector<std::string> g_EventCalls;

void ProbeEvent(void* userData, Object*, int)
{
    EventProbe* probe = static_cast<EventProbe*>(userData);
    g_EventCalls.push_back(probe->name);
    if (probe->toRemove != nullptr)
        probe->object->RemoveEvent(&ProbeEvent, probe->toRemove);
}
} // namespace

TEST_F(ObjectTest, InvokeEventSurvivesCallbacksThatRemoveEntries)
{
    TestObject* object = NewTestObject<TestObject>();
    // Entries run newest first: d, c, b, a.
    EventProbe a{object, "a", nullptr};
    EventProbe b{object, "b", nullptr};
    EventProbe c{object, "c", nullptr};
    EventProbe d{object, "d", nullptr};
    c.toRemove = &b; // removes the next entry
    d.toRemove = &d; // removes itself
    object->AddEvent(&ProbeEvent, &a);
    object->AddEvent(&ProbeEvent, &b);
    object->AddEvent(&ProbeEvent, &c);
    object->AddEvent(&ProbeEvent, &d);
    EXPECT_TRUE(object->HasEvent(&ProbeEvent, &d));

    g_EventCalls.clear();
    object->InvokeEvent(kRendererBecameVisible);
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_FALSE(object->HasEvent(&ProbeEvent, &d));
    EXPECT_FALSE(object->HasEvent(&ProbeEvent, &b));
    EXPECT_TRUE(object->HasEvent(&ProbeEvent, &c));

    // A second walk sees only what is still registered.
    c.toRemove = nullptr;
    g_EventCalls.clear();
    object->InvokeEvent(kRendererBecameInvisible);
    EXPECT_EQ(g_EventCalls, (std::vector<std::string>{"c", "a"}));

    // The same pair twice: removal takes one.
    object->AddEvent(&ProbeEvent, &a);
    object->RemoveEvent(&ProbeEvent, &a);
    EXPECT_TRUE(object->HasEvent(&ProbeEvent, &a));
    object->RemoveEvent(&ProbeEvent, &d); // not registered: nothing
    DestroySingleObject(object);
}

TEST_F(ObjectTest, InvokeEventWithManyEntries)
{
    TestObject* object = NewTestObject<TestObject>();
    std::vector<EventProbe> probes(40, EventProbe{object, "x", nullptr});
    for (EventProbe& probe : probes)
        object->AddEvent(&ProbeEvent, &probe);
    // The newest removes the oldest, which is then not called.
    probes.back().toRemove = &probes.front();
    g_EventCalls.clear();
    object->InvokeEvent(0);
    EXPECT_EQ(g_EventCalls.size(), 39u);
    DestroySingleObject(object);
}

TEST_F(ObjectTest, CheckInstanceIDsLoaded)
{
    TestObject* object = NewTestObject<TestObject>();
    int32_t ids[2] = {object->GetInstanceID(), -999998};
    Object::CheckInstanceIDsLoaded(ids, 2);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], -999998);
    DestroySingleObject(object);
}

TEST_F(ObjectTest, FindObjectsOfType)
{
    TestObject* base1 = NewTestObject<TestObject>();
    DerivedTestObject* derived = NewTestObject<DerivedTestObject>();
    OtherTestObject* other = NewTestObject<OtherTestObject>();
    TestObject* base2 = NewTestObject<TestObject>();

    dynamic_array<Object*> found;
    Object::FindObjectsOfType(TypeOf<TestObject>(), found, true);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], base2);
    EXPECT_EQ(found[1], derived);
    EXPECT_EQ(found[2], base1);

    dynamic_array<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<DerivedTestObject>(), ids, true);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], derived->GetInstanceID());

    dynamic_array<Object*> none;
    Object::FindObjectsOfType(nullptr, none);
    EXPECT_TRUE(none.empty());

    for (Object* o : {static_cast<Object*>(base1), static_cast<Object*>(derived), static_cast<Object*>(other),
                      static_cast<Object*>(base2)})
        DestroySingleObject(o);
}

TEST_F(ObjectTest, PPtrDereference)
{
    PersistentManagerHooks hooks{};
    hooks.readObject = &CountingReadObject;
    SetPersistentManagerHooks(hooks);
    g_ReadObjectCalls = 0;

    EXPECT_EQ(static_cast<TestObject*>(PPtr<TestObject>()), nullptr);
    EXPECT_EQ(g_ReadObjectCalls, 0);
    EXPECT_EQ(static_cast<TestObject*>(PPtr<TestObject>(-999996)), nullptr);
    EXPECT_EQ(g_ReadObjectCalls, 0);

    TestObject* object = NewTestObject<TestObject>();
    PPtr<TestObject> ref(object);
    EXPECT_EQ(static_cast<TestObject*>(ref), object);
    EXPECT_EQ(ref->GetInstanceID(), object->GetInstanceID());
    EXPECT_EQ(g_ReadObjectCalls, 0);

    // A positive ID that is not live is asked of the persistent manager.
    EXPECT_EQ(static_cast<TestObject*>(PPtr<TestObject>(1000)), nullptr);
    EXPECT_EQ(g_ReadObjectCalls, 1);

    ImmediatePtr<OtherTestObject> wrongClass;
    wrongClass.AssignObjectFromInstanceID(object->GetInstanceID(), false);
    EXPECT_EQ(static_cast<OtherTestObject*>(wrongClass), nullptr);
    ImmediatePtr<Object> rightClass;
    rightClass.AssignObjectFromInstanceID(object->GetInstanceID(), false);
    EXPECT_EQ(static_cast<Object*>(rightClass), object);

    DestroySingleObject(object);
    EXPECT_EQ(static_cast<TestObject*>(ref), nullptr);
    SetPersistentManagerHooks(PersistentManagerHooks{});
}

TEST_F(ObjectTest, IsObjectAvailableAsksThePersistentManagerForWhatIsNotLive)
{
    TestObject* object = NewTestObject<TestObject>();
    EXPECT_TRUE(IsObjectAvailable(object->GetInstanceID()));
    EXPECT_FALSE(IsObjectAvailable(1002));
    PersistentManagerHooks hooks{};
    hooks.isInstanceIDLoadable = [](int32_t id) { return id == 1002; };
    SetPersistentManagerHooks(hooks);
    EXPECT_TRUE(IsObjectAvailable(1002));
    SetPersistentManagerHooks(PersistentManagerHooks{});
    DestroySingleObject(object);
}

TEST_F(ObjectTest, ExecutionRestrictionsReturnThePreviousWord)
{
    EXPECT_EQ(GetExecutionRestrictions(), kNoRestriction);
    EXPECT_EQ(SetExecutionRestrictions(kDisableSendMessage), kNoRestriction);
    EXPECT_EQ(SetExecutionRestrictions(kNoRestriction), kDisableSendMessage);
}

TEST_F(ObjectTest, InstanceIDOffsetIsPublished)
{
    TestObject* object = NewTestObject<TestObject>();
    int32_t id;
    std::memcpy(&id, reinterpret_cast<const char*>(object) + Object::GetOffsetOfInstanceIdMember(), sizeof(id));
    EXPECT_EQ(id, object->GetInstanceID());
    DestroySingleObject(object);
}

namespace
{
std::vector<std::string> g_TwinLog;
Object* g_TwinOwner = nullptr;
bool ScriptManagerPresent() { return true; }
void AcquireTwin(ObjectScriptingHandle& handle, ScriptingObjectPtr object)
{
    handle.handle = 7;
    handle.weakness = 2;
    handle.cachedObject = object;
    g_TwinLog.push_back("acquire");
}
void ReleaseTwin(ObjectScriptingHandle& handle)
{
    g_TwinLog.push_back("release handle " + std::to_string(handle.handle) + " owner id " +
                        std::to_string(g_TwinOwner->GetInstanceID()));
}
} // namespace

TEST_F(ObjectTest, DeletionReleasesTheScriptTwinAfterTheIDIsCleared)
{
    ObjectScriptingHooks hooks{};
    hooks.isScriptManagerPresent = &ScriptManagerPresent;
    hooks.acquireStrong = &AcquireTwin;
    hooks.release = &ReleaseTwin;
    SetObjectScriptingHooks(hooks);
    g_TwinLog.clear();

    TestObject* object = NewTestObject<TestObject>();
    g_TwinOwner = object;
    static int scriptObject;
    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(&scriptObject));
    EXPECT_FALSE(object->GetCachedScriptingHandle().IsEmpty());
    DestroySingleObject(object);
    EXPECT_EQ(g_TwinLog, (std::vector<std::string>{"acquire", "release handle 7 owner id 0"}));

    // An object without a twin releases nothing.
    g_TwinLog.clear();
    TestObject* plain = NewTestObject<TestObject>();
    DestroySingleObject(plain);
    EXPECT_TRUE(g_TwinLog.empty());
    SetObjectScriptingHooks(ObjectScriptingHooks{});
}

TEST_F(ObjectTest, ThreadSafeLookupFallsBackToThePartiallyLoadedObject)
{
    TestObject* live = NewTestObject<TestObject>();
    TestObject* partial = NewTestObject<TestObject>();
    static TestObject* s_Partial;
    s_Partial = partial;
    PersistentManagerHooks hooks{};
    hooks.getPartiallyLoadedObject = [](int32_t id) -> Object* { return id == 3000 ? s_Partial : nullptr; };
    SetPersistentManagerHooks(hooks);
    EXPECT_EQ(InstanceIDToObjectPartiallyLoadedThreadSafe(live->GetInstanceID(), true), live);
    EXPECT_EQ(InstanceIDToObjectPartiallyLoadedThreadSafe(3000, true), partial);
    EXPECT_EQ(InstanceIDToObjectPartiallyLoadedThreadSafe(3000, false), nullptr);
    SetPersistentManagerHooks(PersistentManagerHooks{});
    DestroySingleObject(live);
    DestroySingleObject(partial);
}
