/*
 * Drives the player connection through its managed callbacks, as a peer or an incoming message
 * would, and watches what reaches the listeners. Native functions are registered as methods of a
 * managed test class, wrapped in delegates and added to the connection's events, and they record
 * their arguments in two global vectors. The connection is a single instance that outlives a test,
 * so the tests clear those vectors before they act and the peer test compares the player list with
 * its earlier contents.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EventScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;
using ScriptingTests::LogEntries;

namespace
{
DravikClass* ConnectionClass(const char* name)
{
    return CoreClass("VorlaEngine.Networking.PlayerConnection", name);
}

// The listeners are plain functions without an instance, so globals are their only place to record
// calls.
std::vector<int32_t> gConnected;
std::vector<DravikObject*> gMessages;
void OnConnected(int32_t id) { gConnected.push_back(id); }
void OnMessage(DravikObject* args) { gMessages.push_back(args); }

// The type names must describe the native signatures exactly, because the thunk converts the
// managed arguments by the C++ types of the function.
const DravikMethodDefinition kListenerMethods[] = {
    {"OnConnected", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnConnected>},
    {"OnMessage", "System.Void", "VorlaEngine.Networking.PlayerConnection.MessageEventArgs", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&OnMessage>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"ConnectionTests", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

// Builds a delegate of VorlaAction`1 closed over the argument type, which must be the parameter
// type of the method.
DravikObject* ListenerFor(const char* method, DravikClass* argument)
{
    // The static local registers the class on the first call only; later calls just look it up.
    static const bool registered = dravik_image_add_classes(dravik_image_register("ConnectionScriptTests.dll"), kListenerClasses);
    (void)registered;
    DravikClass* listener = dravik_class_from_name(dravik_image_loaded("ConnectionScriptTests.dll"), "ConnectionTests", "Listener");
    DravikClass* arguments[] = {argument};
    DravikClass* action = dravik_class_inflate(CoreClass("VorlaEngine.Events", "VorlaAction`1"), arguments);
    // The target is null because the listener methods are static, and 1 is the parameter count
    // used to find the method.
    return dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(listener, method, 1));
}

// The fields the tests reach.
struct Events
{
    // These structs are laid over managed objects by a cast, so their fields must keep the order
    // and the types of the managed class, up to the last one listed.
    DravikObject header;
    DravikObject* subscribers;
    VorlaEventScript* connectionEvent;
    VorlaEventScript* disconnectionEvent;
};
struct Connection
{
    // The connection is itself an engine object, so its own fields start after the whole
    // ObjectScript and not after a bare object header.
    ObjectScript base;
    Events* events;
    DravikObject* players;
};
struct Subscribers
{
    DravikObject header;
    DravikString* typeId;
    int32_t count;
    VorlaEventScript* callback;
};
struct Args
{
    DravikObject header;
    int32_t playerId;
    DravikArray* data;
};

Connection* Instance()
{
    return reinterpret_cast<Connection*>(Call(ConnectionClass("PlayerConnection"), "get_instance", nullptr).result);
}

// The list stores its integers unboxed, so each element address points at an int32. The IDs are
// copied out, which keeps an earlier snapshot unchanged when the list changes later.
std::vector<int32_t> Players()
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < dravik_list_count(Instance()->players); ++i)
        ids.push_back(*static_cast<int32_t*>(dravik_list_element_addr(Instance()->players, i)));
    return ids;
}

void Connect(int32_t id)
{
    Call(ConnectionClass("PlayerConnection"), "ConnectedCallbackInternal", nullptr, {&id});
}

void Disconnect(int32_t id)
{
    Call(ConnectionClass("PlayerConnection"), "DisconnectedCallback", nullptr, {&id});
}

// Value types are passed by address, so the data pointer needs a variable of its own and goes in
// as a pointer to that pointer. The string is a reference and goes in directly.
Outcome Message(const void* data, uint64_t size, uint64_t sender, const char* guid)
{
    void* pointer = const_cast<void*>(data);
    return Call(ConnectionClass("PlayerConnection"), "MessageCallbackInternal", nullptr, {&pointer, &size, &sender, dravik_string_new(guid)});
}
} // namespace

TEST(PlayerConnectionScripts, PeersAreListedInConnectionOrderAndRaiseTheirEvents)
{
    Connection* connection = Instance();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(Instance(), connection);
    gConnected.clear();
    AddVorlaEventListener(connection->events->connectionEvent, ListenerFor("OnConnected", dravik_class_from_name(dravik_get_corlib(), "System", "Int32")));
    // Peers may already be listed in the shared instance, so the expectations are built on top of
    // this snapshot.
    const std::vector<int32_t> before = Players();
    Connect(7);
    Connect(7);
    Connect(9);
    // At this point the list ends in 7, 7, 9. A disconnect removes one entry and not every match,
    // so 7, 9 remains, while the connected event was raised for the repeated 7 as well.
    Disconnect(7);
    std::vector<int32_t> expected = before;
    expected.push_back(7);
    expected.push_back(9);
    EXPECT_EQ(Players(), expected);
    EXPECT_EQ(gConnected, (std::vector<int32_t>{7, 7, 9}));
    // Takes the remaining peers out again, which leaves the shared list as the test found it.
    Disconnect(7);
    Disconnect(9);
    EXPECT_EQ(Players(), before);
}

TEST(PlayerConnectionScripts, MessagesReachEverySubscriberOfTheirTypeOnceWithOneArgumentsObject)
{
    Connection* connection = Instance();
    const char* guid = "0123456789abcdef0123456789abcdef";
    for (int i = 0; i < 2; ++i)
    {
        auto* entry = reinterpret_cast<Subscribers*>(New(ConnectionClass("PlayerEditorConnectionEvents/MessageTypeSubscribers")));
        // The two subscribers spell the same ID differently, one as 32 plain digits and one with
        // dashes. Both must receive the message, so the comparison has to be by value and not by
        // text.
        entry->typeId = dravik_string_new(i == 0 ? guid : "01234567-89ab-cdef-0123-456789abcdef");
        AddVorlaEventListener(entry->callback, ListenerFor("OnMessage", ConnectionClass("MessageEventArgs")));
        dravik_list_add(connection->events->subscribers, entry);
    }
    gMessages.clear();
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(Message(bytes, 3, 0x100000005ull, guid).exception, nullptr);
    ASSERT_EQ(gMessages.size(), 2u);
    // Both listeners get the same arguments object, so a change made by one would be seen by the
    // next.
    EXPECT_EQ(gMessages[0], gMessages[1]);
    auto* args = reinterpret_cast<Args*>(gMessages[0]);
    EXPECT_EQ(args->playerId, 5);   // the sender cut to 32 bits
    ASSERT_NE(args->data, nullptr);
    EXPECT_EQ(dravik_array_length(args->data), 3u);

    gMessages.clear();
    Message(nullptr, 0, 1, guid);
    ASSERT_EQ(gMessages.size(), 2u);
    // An empty message gives a null data array, not an array of length 0, and it still reaches
    // both subscribers.
    EXPECT_EQ(reinterpret_cast<Args*>(gMessages[0])->data, nullptr);

    // The capture has to exist before the message is sent, or the entry would be missed.
    LogEntries entries;
    LogCapture quiet;
    gMessages.clear();
    // Nobody subscribes to this ID. No listener may run, and exactly one log entry must name the
    // ID, in the dashed form although it was sent without dashes.
    Message(bytes, 3, 1, "ffffffffffffffffffffffffffffffff");
    EXPECT_TRUE(gMessages.empty());
    ASSERT_EQ(entries.entries.size(), 1u);
    EXPECT_NE(entries.entries[0].message.find("ffffffff-ffff-ffff-ffff-ffffffffffff"), std::string::npos);
}
