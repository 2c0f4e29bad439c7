// The analytics manager: class 303 in slot 20, the service made at the first
// session start and shared with script handlers through its count, and the
// internal calls of the event data and the handler on objects laid out as the
// managed runtime lays them out.
#include "Runtime/VorlaAnalytics/VorlaAnalyticsManager.h"

#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Runtime/VorlaAnalytics/VorlaAnalyticsBindings.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Tests/Runtime/VorlaAnalytics/AnalyticsTestClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace VorlaEngine::Analytics;
using VorlaEngine::Connect::GetVorlaConnectClient;
using VorlaEngine::Connect::VorlaConnectClient;

namespace
{
// A script object whose one field holds a native pointer.
struct BoundObject
{
    // Takes the place of the runtime's object header, so it has to stay the first member with the
    // native pointer right behind it.
    DravikObject header{};
    void* native = nullptr;

    ScriptingObjectPtr Get() { return reinterpret_cast<ScriptingObjectPtr>(this); }
};
// The internal calls receive only the object's address and find the native pointer at this fixed
// distance. If the layout shifted, they would read and write the wrong bytes.
static_assert(offsetof(BoundObject, native) == kScriptingObjectHeaderSize);

// A managed string of ASCII text, as the runtime lays one out.
class ManagedText
{
public:
    explicit ManagedText(const char* text)
    {
        const size_t length = std::strlen(text);
        // Sizes the buffer in 64-bit units, which also aligns the string header. The division
        // rounds down, so the extra element covers the remainder; five letters, for instance, need
        // 10 bytes after the header. resize zero-fills, so whatever follows the last character is
        // zero.
        m_Storage.resize((offsetof(DravikString, chars) + 2 * length) / sizeof(uint64_t) + 1);
        DravikString* string = reinterpret_cast<DravikString*>(m_Storage.data());
        string->length = static_cast<int32_t>(length);
        // Widening one char at a time is right for ASCII only: where char is signed, a byte above
        // 127 would become a negative value and then a wrong code unit.
        for (size_t i = 0; i < length; ++i)
            string->chars[i] = static_cast<char16_t>(text[i]);
    }
    // The result points into m_Storage, so it is good only while this object lives. A temporary
    // passed as an argument lasts until the full expression ends, which covers the call.
    operator ICallString() { return ICallString{reinterpret_cast<ScriptingStringPtr>(m_Storage.data())}; }

private:
    std::vector<uint64_t> m_Storage;
};

// Raises the same global callback the manager listens to. Only the state varies between tests; the
// other two arguments are fixed.
void SessionState(uint32_t state)
{
    GlobalCallbacks::Get().playerSessionStateChanged.Invoke(state, 42, 0);
}

class AnalyticsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnalyticsTestClasses();
        VorlaConnectClient::StaticInitialize();
    }
    // The slot is emptied first so that no lookup can reach a manager being destroyed. Going
    // through the instance ID copes with a test that made no manager, and the connect client,
    // created last in SetUp, goes last here too.
    void TearDown() override
    {
        SetManagerPtrInContext(kVorlaAnalyticsManager, nullptr);
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
        VorlaConnectClient::StaticDestroy();
    }

    // Kept out of SetUp because one test needs handlers that are bound while no manager exists.
    // The instance ID is remembered so that TearDown can find the object again even if the slot
    // has been changed meanwhile.
    VorlaAnalyticsManager& MakeManager()
    {
        VorlaAnalyticsManager* manager = ProduceConnectTestObject<VorlaAnalyticsManager>();
        m_ManagerID = manager->GetInstanceID();
        SetManagerPtrInContext(kVorlaAnalyticsManager, manager);
        return *manager;
    }
    static VorlaAnalyticsManager* Manager() { return GetVorlaAnalyticsManagerPtr(); }

    int32_t m_ManagerID = 0;
};
} // namespace

TEST_F(AnalyticsManagerTest, TheFirstSessionStartMakesTheServiceOnce)
{
    const Vorla::Type* type = TypeManager::Get().FindTypeByPersistentTypeID(303);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "VorlaAnalyticsManager");
    EXPECT_EQ(GetManagerContextSlotClassName(kVorlaAnalyticsManager), std::string("VorlaAnalyticsManager"));

    MakeManager();
    ASSERT_NE(Manager(), nullptr);
    EXPECT_TRUE(Manager()->IsCallbackRegistered());
    const int32_t countBefore = GetVorlaConnectClient()->GetCoreStatsEnabledCount();
    // Only state 1 creates the service. PeekVorlaAnalytics shows this because it returns what
    // exists without making anything.
    for (uint32_t state : {0u, 2u, 3u})
        SessionState(state);
    EXPECT_EQ(Manager()->PeekVorlaAnalytics(), nullptr);

    SessionState(1);
    VorlaAnalytics* service = Manager()->PeekVorlaAnalytics();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->AreGlobalCallbacksRegistered());
    // The single reference is the manager's own. Creating the service also raises the client's
    // core stats count by one, so a second start must find the existing service instead of making
    // another.
    EXPECT_EQ(service->GetReferenceCount(), 1);
    EXPECT_EQ(GetVorlaConnectClient()->GetCoreStatsEnabledCount(), countBefore + 1);
    SessionState(1);
    EXPECT_EQ(Manager()->PeekVorlaAnalytics(), service);
    EXPECT_EQ(Manager()->GetVorlaAnalytics(), service);

    // Another class in the slot is not taken for the manager.
    BuildSettings* other = ProduceConnectTestObject<BuildSettings>();
    SetManagerPtrInContext(kVorlaAnalyticsManager, other);
    EXPECT_EQ(GetVorlaAnalyticsManagerPtr(), nullptr);
    DestroySingleObject(other);
    // Manager() reads the slot on every call, so the real manager has to be put back before the
    // steps below can use it.
    SetManagerPtrInContext(kVorlaAnalyticsManager, Object::IDToPointer(m_ManagerID));

    // Cleanup removes the session callback as well as the service, which is why another start
    // creates nothing afterwards.
    Manager()->ThreadedCleanup();
    EXPECT_FALSE(Manager()->IsCallbackRegistered());
    EXPECT_EQ(Manager()->PeekVorlaAnalytics(), nullptr);
    SessionState(1);
    EXPECT_EQ(Manager()->PeekVorlaAnalytics(), nullptr);
}

TEST_F(AnalyticsManagerTest, AHandlerBoundBeforeTheManagerExistedReturnsNoService)
{
    BoundObject handler;
    VorlaAnalyticsHandler_CUSTOM_InternalCreate(handler.Get());
    EXPECT_EQ(handler.native, nullptr);

    BoundObject data;
    // Event data needs no manager, unlike the handler, so the results below come from the unbound
    // handler and not from a missing event. A null handler gives the same result.
    CustomEventData_CUSTOM_InternalCreate(data.Get(), ManagedText("e"));
    ASSERT_NE(data.native, nullptr);
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(handler.Get(), ManagedText("e")), kAnalyticsResultNoService);
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEvent(handler.Get(), data.Get()), kAnalyticsResultNoService);
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(nullptr, ManagedText("e")), kAnalyticsResultNoService);

    // The manager coming later does not bind the old handler.
    MakeManager();
    // Binding happens only in InternalCreate, so a handler whose pointer was null then stays
    // without a service.
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(handler.Get(), ManagedText("e")), kAnalyticsResultNoService);
    VorlaAnalyticsHandler_CUSTOM_InternalDestroy(handler.Get());
    CustomEventData_CUSTOM_InternalDestroy(data.Get());
    EXPECT_EQ(data.native, nullptr);
}

TEST_F(AnalyticsManagerTest, AHandlerHoldsTheServicePastTheManager)
{
    MakeManager();
    BoundObject handler;
    // No session has started in this test: creating the handler is itself enough to make the
    // service. The count of 2 is one reference for the manager and one for the handler.
    VorlaAnalyticsHandler_CUSTOM_InternalCreate(handler.Get());
    VorlaAnalytics* service = Manager()->PeekVorlaAnalytics();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(handler.native, service);
    EXPECT_EQ(service->GetReferenceCount(), 2);

    // Taken as a baseline, so the check below measures just the two sends, whatever was already
    // queued.
    const size_t pending = GetVorlaConnectClient()->GetPendingEventCount();
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(handler.Get(), ManagedText("named")), kAnalyticsResultOk);
    BoundObject data;
    CustomEventData_CUSTOM_InternalCreate(data.Get(), ManagedText("with data"));
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEvent(handler.Get(), data.Get()), kAnalyticsResultOk);
    EXPECT_EQ(GetVorlaConnectClient()->GetPendingEventCount(), pending + 2);

    // Drops the manager's reference, 2 to 1. The handler's remaining one keeps the service alive
    // with its callbacks registered, and it alone keeps the raw service pointer valid for the next
    // lines.
    Manager()->ThreadedCleanup();
    EXPECT_EQ(service->GetReferenceCount(), 1);
    EXPECT_TRUE(service->AreGlobalCallbacksRegistered());
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(handler.Get(), ManagedText("late")), kAnalyticsResultOk);

    // This gives up the last reference, so service must not be dereferenced from here on. The
    // pointer in the object is nulled, which leaves the second destroy nothing to release and
    // makes a later send report no service.
    VorlaAnalyticsHandler_CUSTOM_InternalDestroy(handler.Get());
    EXPECT_EQ(handler.native, nullptr);
    VorlaAnalyticsHandler_CUSTOM_InternalDestroy(handler.Get());
    EXPECT_EQ(VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(handler.Get(), ManagedText("gone")), kAnalyticsResultNoService);
    CustomEventData_CUSTOM_InternalDestroy(data.Get());
}

TEST_F(AnalyticsManagerTest, TheEventDataAddersWidenEachKind)
{
    BoundObject data;
    CustomEventData_CUSTOM_InternalCreate(data.Get(), ManagedText("kinds"));
    ScriptingObjectPtr self = data.Get();
    EXPECT_TRUE(CustomEventData_CUSTOM_AddString(self, ManagedText("s"), ManagedText("text")));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddBool(self, ManagedText("b"), true));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddChar(self, ManagedText("c"), u'A'));
    // The integer adders mostly get the extremes of their type, so a lost sign or a cut value
    // would show in the JSON. The character comes out as its code, 65, not as text.
    EXPECT_TRUE(CustomEventData_CUSTOM_AddByte(self, ManagedText("u8"), 255));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddSByte(self, ManagedText("i8"), -128));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddInt16(self, ManagedText("i16"), -32768));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddUInt16(self, ManagedText("u16"), 65535));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddInt32(self, ManagedText("i32"), INT32_MIN));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddUInt32(self, ManagedText("u32"), UINT32_MAX));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddInt64(self, ManagedText("i64"), -1));
    // One below the maximum, so that its output, ending in 614, differs from that of the Int64 -1,
    // which is written as the unsigned 18446744073709551615.
    EXPECT_TRUE(CustomEventData_CUSTOM_AddUInt64(self, ManagedText("u64"), UINT64_MAX - 1));
    EXPECT_TRUE(CustomEventData_CUSTOM_AddDouble(self, ManagedText("d"), 0.1));
    // A repeated key keeps its first value.
    EXPECT_FALSE(CustomEventData_CUSTOM_AddInt32(self, ManagedText("s"), 1));

    // The cast relies on InternalCreate having stored a UserCustomEvent in the object's native
    // pointer.
    UserCustomEvent* event = static_cast<UserCustomEvent*>(data.native);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventName(), "kinds");
    core::string json;
    event->ToJsonString(json, 1, "analytics");
    const std::string text = json.c_str();
    // Comparing from "custom_params" on leaves out whatever the envelope puts before it.
    // Parameters appear in the order they were added, and the final braces close the parameter
    // object and the two objects around it.
    EXPECT_EQ(text.substr(text.find("\"custom_params\"")),
              "\"custom_params\":{\"s\":\"text\",\"b\":true,\"c\":65,\"u8\":255,\"i8\":-128,\"i16\":-32768,"
              "\"u16\":65535,\"i32\":-2147483648,\"u32\":4294967295,\"i64\":18446744073709551615,"
              "\"u64\":18446744073709551614,\"d\":0.1}}}");

    CustomEventData_CUSTOM_InternalDestroy(self);
    EXPECT_EQ(data.native, nullptr);
    // Destroying twice and passing null must both be tolerated; the first call has already cleared
    // the pointer.
    CustomEventData_CUSTOM_InternalDestroy(self);
    CustomEventData_CUSTOM_InternalDestroy(nullptr);
}
