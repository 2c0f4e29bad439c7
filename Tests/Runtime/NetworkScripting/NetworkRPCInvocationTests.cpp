// Arriving RPC arguments unpacked into the parameters of a script method:
// each parameter type read from the stream the Python writer makes, the
// message info filled without reading, and the calls refused unrun.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/NetworkingScripts.h"
#include "Tests/Runtime/NetworkScripting/NetworkScriptingTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace VorlaEngineScripts;

namespace
{
// The native layout of a Receiver instance. It adds nothing to the base, but its size is what the
// class table gives as the instance size, so a field added here is allowed for there.
struct ReceiverScript
{
    MonoBehaviourScript base;
};

// What the last call received, as text per parameter.
std::vector<std::string> g_Received;
// Set to 0 in SetUp, so it counts per test. The script methods raise it on entry, which lets a
// test tell a call that ran and failed (1) from one that was refused (0).
int g_Calls = 0;

// A null string has no quotes, so it can't be mistaken for an empty one, which shows as '' with
// nothing between.
std::string Text(const DravikString* s)
{
    return s == nullptr ? "null" : "'" + dravik_string_to_utf8(s) + "'";
}
// Level prefix, slash, ID, then s for a scene ID or a for the rest: prefix 3 with scene ID 1000
// reads 3/1000s.
std::string Text(const NetworkViewIDScript& v)
{
    return std::to_string(v.levelPrefix) + "/" + std::to_string(v.id) + (v.isSceneID ? "s" : "a");
}
// %g drops trailing zeros and keeps six significant digits: 2.5 stays 2.5 and -2.0 becomes -2.
// Expected values should be short enough to survive that.
std::string Text(float f)
{
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%g", f);
    return buffer;
}
// Time, sender index and view ID with spaces between. The double timestamp is narrowed to float to
// use the overload above.
std::string Text(const NetworkMessageInfoScript& info)
{
    return Text(float(info.timestamp)) + " " + std::to_string(info.sender.index) + " " + Text(info.viewID);
}
// Views the array's storage as a plain T array, so T must be exactly the array's element type. The
// callers reach it inside their length loops, so an empty array is not asked for an element.
template<class T>
const T* Elements(DravikArray* array)
{
    return static_cast<const T*>(scripting_array_element_ptr(reinterpret_cast<ScriptingArrayPtr>(array), 0, sizeof(T)));
}

// The parameters must agree in type and order with the type string beside TakeValues in
// kReceiverMethods, because the thunk is made from this function and the declaration from that
// string.
void TakeValues(ReceiverScript*, bool b, int32_t i, float f, DravikString* s, NetworkPlayerScript player, NetworkViewIDScript view,
                Vector3Script v, QuaternionScript q)
{
    ++g_Calls;
    g_Received = {b ? "true" : "false", std::to_string(i), Text(f), Text(s), std::to_string(player.index), Text(view),
                  Text(v.x) + "," + Text(v.y) + "," + Text(v.z), Text(q.x) + "," + Text(q.y) + "," + Text(q.z) + "," + Text(q.w)};
}

// The info stands between two integers on purpose: if filling it took even one bit from the
// stream, the second integer would come out wrong.
void TakeInfoBetween(ReceiverScript*, int32_t before, NetworkMessageInfoScript info, int32_t after)
{
    ++g_Calls;
    g_Received = {std::to_string(before), Text(info), std::to_string(after)};
}

// Gives one text per array. Integers, vectors and strings have a space after each element, the
// last one too, while flags run together, so {true, false, true} reads 101.
void TakeArrays(ReceiverScript*, DravikArray* ints, DravikArray* vectors, DravikArray* flags, DravikArray* texts)
{
    ++g_Calls;
    g_Received.clear();
    std::string line;
    for (uint32_t k = 0; k < ints->length; ++k)
        line += std::to_string(Elements<int32_t>(ints)[k]) + " ";
    g_Received.push_back(line);
    line.clear();
    for (uint32_t k = 0; k < vectors->length; ++k)
    {
        const Vector3Script& v = Elements<Vector3Script>(vectors)[k];
        line += Text(v.x) + "," + Text(v.y) + "," + Text(v.z) + " ";
    }
    g_Received.push_back(line);
    line.clear();
    for (uint32_t k = 0; k < flags->length; ++k)
        line += Elements<bool>(flags)[k] ? "1" : "0";
    g_Received.push_back(line);
    line.clear();
    for (uint32_t k = 0; k < texts->length; ++k)
        line += Text(Elements<DravikString*>(texts)[k]) + " ";
    g_Received.push_back(line);
}

// Only counts. The test expects calls to it to be refused, so the count should stay 0.
void TakeDouble(ReceiverScript*, double) { ++g_Calls; }
void TakeString(ReceiverScript*, DravikString* s)
{
    ++g_Calls;
    g_Received = {Text(s)};
}
// Counts before raising, so that the test can see that the method was entered.
void Throws(ReceiverScript*, int32_t)
{
    ++g_Calls;
    dravik_raise_exception(dravik_get_exception_invalid_operation("refused"));
}

// NetworkRPCTests.OneStep: an enumerator whose every step is counted and is the last.
struct OneStepScript
{
    DravikObject header;
};
int g_Steps = 0;
// Returns false on the first step, so an enumerator that is started at all adds one to g_Steps and
// ends, with no current value to fetch.
bool OneStepMoveNext(OneStepScript*)
{
    ++g_Steps;
    return false;
}
DravikObject* OneStepCurrent(OneStepScript*) { return nullptr; }
void OneStepReset(OneStepScript*) {}
// Declared early because of a circle: Begin looks up a class through ReceiverClass, which
// registers kClasses, which in turn holds the thunk for Begin.
ScriptingClassPtr ReceiverClass();
// Runs inside Begin, after the count and before the enumerator is made. It is empty unless a test
// sets it, and being global it must be emptied again by that test.
std::function<void()> g_OnBegin;
// Makes a OneStep but does not step it, so any step counted comes from the code that received the
// returned enumerator. The class is looked up in the image that holds Receiver, where both are
// registered.
DravikObject* Begin(ReceiverScript*, int32_t)
{
    ++g_Calls;
    if (g_OnBegin)
        g_OnBegin();
    return reinterpret_cast<DravikObject*>(
        scripting_object_new(scripting_class_from_name(scripting_class_get_image(ReceiverClass()), "NetworkRPCTests", "OneStep")));
}

constexpr uint32_t kInstance = kDravikMethodPublic;
// The flags of a method that implements an interface member without being open to overriding:
// virtual, final and in a slot of its own.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikMethodDefinition kOneStepMethods[] = {
    {"MoveNext", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&OneStepMoveNext>},
    {"get_Current", "System.Object", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&OneStepCurrent>},
    {"Reset", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&OneStepReset>},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
// Parameter types form one string, split by commas without spaces. Each must name the type that
// the C++ function behind the thunk takes at that place.
const DravikMethodDefinition kReceiverMethods[] = {
    {"TakeValues", "System.Void",
     "System.Boolean,System.Int32,System.Single,System.String,VorlaEngine.NetworkPlayer,VorlaEngine.NetworkViewID,VorlaEngine.Vector3,"
     "VorlaEngine.Quaternion",
     kInstance, DravikInstanceThunkFor<&TakeValues>},
    {"TakeInfoBetween", "System.Void", "System.Int32,VorlaEngine.NetworkMessageInfo,System.Int32", kInstance,
     DravikInstanceThunkFor<&TakeInfoBetween>},
    {"TakeArrays", "System.Void", "System.Int32[],VorlaEngine.Vector3[],System.Boolean[],System.String[]", kInstance,
     DravikInstanceThunkFor<&TakeArrays>},
    {"TakeDouble", "System.Void", "System.Double", kInstance, DravikInstanceThunkFor<&TakeDouble>},
    {"TakeString", "System.Void", "System.String", kInstance, DravikInstanceThunkFor<&TakeString>},
    {"Throws", "System.Void", "System.Int32", kInstance, DravikInstanceThunkFor<&Throws>},
    {"Begin", "System.Collections.IEnumerator", "System.Int32", kInstance, DravikInstanceThunkFor<&Begin>},
};
// Receiver derives from MonoBehaviour so that it can be added to a game object. OneStep names no
// base and lists IEnumerator as its interface.
const DravikClassDefinition kClasses[] = {
    {"NetworkRPCTests", "Receiver", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(ReceiverScript), {}, kReceiverMethods},
    {"NetworkRPCTests", "OneStep", nullptr, kDravikClassPublic, sizeof(OneStepScript), {}, kOneStepMethods, {}, kEnumerator},
};

// The image is registered once, on the first call, by the initialiser of the static; later calls
// just look the class up.
ScriptingClassPtr ReceiverClass()
{
    static DravikImage* image = [] {
        DravikImage* testImage = dravik_image_register("ScriptingTests.dll");
        dravik_image_add_classes(testImage, kClasses);
        return testImage;
    }();
    return dravik_class_from_name(image, "NetworkRPCTests", "Receiver");
}

// Adds to the shared network fixture one game object with a Receiver on it. The behaviour is held
// by instance ID because one test destroys it midway.
class NetworkRPCInvocationTest : public NetworkRPCTest
{
protected:
    // The base set-up comes first, since it makes the manager and prepares the batch delete. The
    // error is asserted before the component is used, as a failed add may leave no component to
    // ask for its ID.
    void SetUp() override
    {
        NetworkRPCTest::SetUp();
        GameObject& go = Object("Receiver");
        core::string error;
        Vorla::Component* component = AddScriptComponent(go, ReceiverClass(), &error);
        ASSERT_TRUE(error.empty()) << error.c_str();
        m_BehaviourID = component->GetInstanceID();
        g_Received.clear();
        g_Calls = 0;
    }
    // Looks the behaviour up anew on every call and dereferences the result, so it may be used
    // only while the behaviour is alive.
    MonoBehaviour& Behaviour() { return *static_cast<MonoBehaviour*>(::Object::IDToPointer(m_BehaviourID)); }
    // The -1 leaves the parameter count open, which is enough because no two methods of Receiver
    // share a name.
    ScriptingMethodPtr Method(const char* name) { return scripting_class_get_method_from_name(ReceiverClass(), name, -1); }

    // Turns the command into a stream through the Python writer, then unpacks it into the named
    // method. The defaults stand for an unassigned sender, an empty view ID, time 0 and no context
    // object, so a test gives just what it checks.
    bool Invoke(const char* method, const std::string& command, const RakNet::SystemAddress& sender = RakNet::SystemAddress(),
                const NetworkViewID& viewID = NetworkViewID(), RakNet::Time timestamp = 0, ::Object* context = nullptr)
    {
        RakNet::BitStream stream = ReferenceStream(command);
        return UnpackAndInvokeRPCMethod(Behaviour(), Method(method), stream, sender, viewID, timestamp, context);
    }

    int32_t m_BehaviourID = 0;
};

// The fixed part of the refusal message. The method and class names follow it, as the refusal test
// puts together.
const char* const kRefusal = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration.";
} // namespace

TEST_F(NetworkRPCInvocationTest, ParametersAreReadInDeclarationOrderFromTheirWireForms)
{
    // -7 as u32; "héllo" behind its 16-bit length; a scene view ID.
    EXPECT_TRUE(Invoke("TakeValues", "plain:b=1,u32=4294967289,f=2.5,raw=000668c3a96c6c6f,u32=12,vs=3:1000,"
                                     "f=1,f=-2,f=3.5,f=0,f=0,f=0.5,f=1"));
    EXPECT_EQ(g_Calls, 1);
    // 4294967289 is 2^32 - 7, which read as a signed integer is -7. The string's length is 6
    // although it has five letters, because it counts bytes and the accented letter takes two.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"true", "-7", "2.5", "'h\xc3\xa9llo'", "12", "3/1000s", "1,-2,3.5", "0,0,0.5,1"}));

    // Arrays: a count, then the elements as the array holds them (little-endian
    // here); strings one compressed string each.
    EXPECT_TRUE(Invoke("TakeArrays", "plain:u32=3,raw=01000000feffffff00010000,u32=1,raw=0000803f000000c00000a040,"
                                     "u32=3,raw=010001,u32=2,raw=000268690000"));
    // In little-endian order 01000000 is 1, feffffff is -2 and 00010000 is 256. One vector takes
    // three floats, 0000803f being 1. The second string has length 0 and arrives empty, not null.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"1 -2 256 ", "1,-2,5 ", "101", "'hi' '' "}));

    // A string that cannot be decoded arrives as null.
    EXPECT_TRUE(Invoke("TakeString", "plain:raw=0005414243"));
    // The length says 5 but three bytes follow. The call still runs and succeeds, unlike a string
    // array that runs short, which is refused.
    EXPECT_EQ(g_Received, std::vector<std::string>{"null"});
}

TEST_F(NetworkRPCInvocationTest, MessageInfoTakesNoBitsAndNamesTheSendersPlayerIndex)
{
    // A proxied client registered by a relayed request is player 1.
    ASSERT_TRUE(Manager().StartServerForTests(4));
    const RakNet::SystemAddress client(0x0100007Fu, 41234);
    RakNet::BitStream request;
    // The request wraps the client's own address behind the relay marker, while the packet below
    // comes from another port. The manager must therefore take the player's address from the
    // payload.
    request.Write(uint8_t(kNetProxyRelayed));
    NetworkManager::WriteAddress(request, client);
    request.Write(uint8_t(kNetRequestInit));
    request.Write(int32_t(1));
    request.Write(int32_t(1));
    RakNet::Packet packet;
    packet.systemAddress = RakNet::SystemAddress(0x0100007Fu, 40001);
    // The packet borrows the request's bytes, so request has to stay alive and unchanged until
    // DispatchPacket returns.
    packet.data = const_cast<uint8_t*>(request.GetData());
    packet.length = uint32_t(request.GetNumberOfBytesUsed());
    packet.bitSize = packet.length * 8;
    Manager().DispatchPacket(&packet);
    // Asserted because the sender index expected below rests on this registration.
    ASSERT_EQ(Manager().GetIndexFromSystemAddress(client), 1);

    NetworkViewID viewID;
    viewID.id = 77;
    EXPECT_TRUE(Invoke("TakeInfoBetween", "plain:u32=5,u32=6", client, viewID, 2500));
    // A timestamp of 2500 milliseconds arrives as 2.5 seconds, the sender as player 1, and view 77
    // without the scene flag as 0/77a. The 6 after it shows that the info took nothing from the
    // stream.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"5", "2.5 1 0/77a", "6"}));
    // An unknown sender is player -1.
    EXPECT_TRUE(Invoke("TakeInfoBetween", "plain:u32=5,u32=6", RakNet::SystemAddress(0x0100007Fu, 9)));
    EXPECT_EQ(g_Received, (std::vector<std::string>{"5", "0 -1 0/0a", "6"}));
}

TEST_F(NetworkRPCInvocationTest, MismatchedCallsAreRefusedUnrunWithTheContext)
{
    struct Case
    {
        const char* method;
        std::string command;
    };
    // The first case supplies 64 bits, as many as a double has, so its refusal comes from the type
    // and not from a lack of data. The million integers would need 4,000,000 bytes where 5 are
    // given.
    const Case cases[] = {
        {"TakeDouble", "plain:u32=1,u32=2"},
        // Runs short after the float.
        {"TakeValues", "plain:b=1,u32=3,f=1"},
        // A million ints claimed over a handful of bytes.
        {"TakeArrays", "plain:u32=1000000,raw=0100000002"},
        // Two strings claimed, one there.
        {"TakeArrays", "plain:u32=0,u32=0,u32=0,u32=2,raw=00026869"},
    };
    GameObject& context = Object("Context");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        // Made anew for each case, so the single entry expected below belongs to this case alone.
        ScriptingTests::LogEntries entries;
        EXPECT_FALSE(Invoke(c.method, c.command, RakNet::SystemAddress(), NetworkViewID(), 0, &context));
        EXPECT_EQ(g_Calls, 0);
        ASSERT_EQ(entries.entries.size(), 1u);
        EXPECT_EQ(entries.entries[0].message, std::string(kRefusal) + " '" + c.method + "' of 'Receiver'.");
        // The entry points at the context object handed to the call, not at the behaviour.
        EXPECT_EQ(entries.entries[0].instanceID, context.GetInstanceID());
    }
}

TEST_F(NetworkRPCInvocationTest, AnExceptionIsLoggedWithTheBehaviourAndFails)
{
    ScriptingTests::LogEntries entries;
    EXPECT_FALSE(Invoke("Throws", "plain:u32=1"));
    EXPECT_EQ(g_Calls, 1);
    ASSERT_FALSE(entries.entries.empty());
    EXPECT_NE(entries.entries[0].message.find("refused"), std::string::npos) << entries.entries[0].message;
    // No context was passed here, and the exception is logged against the behaviour itself.
    EXPECT_EQ(entries.entries[0].instanceID, m_BehaviourID);
}

TEST_F(NetworkRPCInvocationTest, AReturnedEnumeratorRunsAsTheBehavioursCoroutine)
{
    g_Steps = 0;
    EXPECT_TRUE(Invoke("Begin", "plain:u32=1"));
    EXPECT_EQ(g_Calls, 1);
    // The step has already run when the call returns; the test advances no frame.
    EXPECT_EQ(g_Steps, 1);
    // Refused calls start nothing.
    EXPECT_FALSE(Invoke("Begin", "plain:b=1"));
    // One bit can't fill the Int32 parameter, so Begin is not entered and g_Calls stays at 1 for
    // the check further down.
    EXPECT_EQ(g_Steps, 1);

    // A method that destroys its own behaviour at once leaves nothing to run
    // the enumerator on.
    const int32_t behaviourID = m_BehaviourID;
    // The hook takes the ID by value and looks the object up when it runs, in the middle of the
    // call made on that same object.
    g_OnBegin = [behaviourID] { Scripting::DestroyObjectFromScriptingImmediate(::Object::IDToPointer(behaviourID), false); };
    // Resolved before the call, since Behaviour() can't be used once the object is gone. The
    // reference dangles afterwards and must not be touched.
    MonoBehaviour& behaviour = Behaviour();
    RakNet::BitStream stream = ReferenceStream("plain:u32=1");
    EXPECT_TRUE(UnpackAndInvokeRPCMethod(behaviour, Method("Begin"), stream, RakNet::SystemAddress(), NetworkViewID(), 0, nullptr));
    // Without this, later calls to Begin would run the hook with an ID captured by a test that has
    // ended.
    g_OnBegin = nullptr;
    EXPECT_EQ(g_Calls, 2);
    EXPECT_EQ(::Object::IDToPointer(behaviourID), nullptr);
    // Begin ran a second time and returned an enumerator, but it was never stepped: the count is
    // still the 1 from the first call.
    EXPECT_EQ(g_Steps, 1);
}
