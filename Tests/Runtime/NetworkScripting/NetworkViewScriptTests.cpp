// A network view observing a script: its "OnSerializeNetworkView" writes and
// reads the state through a script BitStream bound to the view's packer,
// checked bit by bit against the Python writer.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/BitStreamScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Runtime/NetworkScripting/NetworkScriptingTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace VorlaEngineScripts;

namespace
{
// The native layout shared by all three test classes. The field table takes its offsets from here,
// so members can move without breaking it.
struct SyncedScript
{
    MonoBehaviourScript base;
    float value;
    int32_t count;
    Vector3Script position;
};

int g_Calls = 0;
// This and g_Info hold what the last call saw and are not reset between tests, so they mean
// something only after a call in the same test.
bool g_Writing = false;
NetworkMessageInfoScript g_Info{};

// Serves both directions: the stream writes the fields when packing and overwrites them when
// unpacking. The order of the three calls is the order on the wire. The last argument is the
// maximum delta, so in delta mode a change of value within 0.01 does not count.
void OnSerializeNetworkView(SyncedScript* self, BitStreamScript* stream, NetworkMessageInfoScript info)
{
    ++g_Calls;
    g_Writing = BitStreamIsWriting(stream);
    g_Info = info;
    BitStreamSerialize(stream, self->value, 0.01f);
    BitStreamSerialize(stream, self->count);
    BitStreamSerialize(stream, self->position, 0.0f);
}

// Takes the stream without the message info, the other form of the callback used here. It raises
// before writing anything.
void RefusingOnSerializeNetworkView(SyncedScript*, BitStreamScript*)
{
    ++g_Calls;
    dravik_raise_exception(dravik_get_exception_invalid_operation("refused"));
}

// A script that keeps the stream it was given and uses it later.
uint32_t g_KeptStream = 0;
// Stores a handle rather than the pointer, so the stream object is still reachable after the
// callback has returned. The test that uses it must free the handle.
void KeepingOnSerializeNetworkView(SyncedScript*, BitStreamScript* stream)
{
    g_KeptStream = scripting_gchandle_new(reinterpret_cast<ScriptingObjectPtr>(stream), false);
}
// Needs a handle stored by the callback above. The test calls it outside any packing.
void UseKeptStream(SyncedScript* self)
{
    BitStreamSerialize(reinterpret_cast<BitStreamScript*>(scripting_gchandle_get_target(g_KeptStream)), self->value, 0.0f);
}

const DravikFieldDefinition kSyncedFields[] = {
    {"value", "System.Single", offsetof(SyncedScript, value)},
    {"count", "System.Int32", offsetof(SyncedScript, count)},
    {"position", "VorlaEngine.Vector3", offsetof(SyncedScript, position)},
};
// The callback is private and still gets called, as with other script messages that are found by
// name.
const DravikMethodDefinition kSyncedMethods[] = {
    {"OnSerializeNetworkView", "System.Void", "VorlaEngine.BitStream,VorlaEngine.NetworkMessageInfo", kDravikMethodPrivate,
     DravikInstanceThunkFor<&OnSerializeNetworkView>},
};
const DravikMethodDefinition kRefusingMethods[] = {
    {"OnSerializeNetworkView", "System.Void", "VorlaEngine.BitStream", kDravikMethodPrivate,
     DravikInstanceThunkFor<&RefusingOnSerializeNetworkView>},
};
const DravikMethodDefinition kKeepingMethods[] = {
    {"OnSerializeNetworkView", "System.Void", "VorlaEngine.BitStream", kDravikMethodPrivate,
     DravikInstanceThunkFor<&KeepingOnSerializeNetworkView>},
    {"UseKeptStream", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UseKeptStream>},
};
// The three classes differ in their methods alone. Size and fields are the same, which lets
// Script() view an instance of any of them as SyncedScript.
const DravikClassDefinition kClasses[] = {
    {"NetworkViewScriptTests", "Synced", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(SyncedScript), kSyncedFields,
     kSyncedMethods},
    {"NetworkViewScriptTests", "Refusing", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(SyncedScript), kSyncedFields,
     kRefusingMethods},
    {"NetworkViewScriptTests", "Keeping", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(SyncedScript), kSyncedFields,
     kKeepingMethods},
};

// Classes are added on the first call only. The image has the same name as in the RPC invocation
// tests; the namespace keeps the two sets of classes apart.
ScriptingClassPtr TestClass(const char* name)
{
    static DravikImage* image = [] {
        DravikImage* testImage = dravik_image_register("ScriptingTests.dll");
        dravik_image_add_classes(testImage, kClasses);
        return testImage;
    }();
    return dravik_class_from_name(image, "NetworkViewScriptTests", name);
}

// Each test makes its own views, known by instance ID; the objects behind them are destroyed by
// the base fixture.
class NetworkViewScriptTest : public NetworkRPCTest
{
protected:
    void SetUp() override
    {
        NetworkRPCTest::SetUp();
        g_Calls = 0;
    }

    // A game object with a script of `className` observed by a view.
    int32_t MakeView(const char* className, int sync)
    {
        GameObject& go = Object("Synced");
        core::string error;
        Vorla::Component* script = AddScriptComponent(go, TestClass(className), &error);
        // An EXPECT, because the fatal ASSERT forms of gtest can't be used in a function that
        // returns a value.
        EXPECT_TRUE(error.empty()) << error.c_str();
        NetworkView* view = static_cast<NetworkView*>(AddComponent(go, "NetworkView"));
        view->SetObserved(script);
        view->SetStateSynchronization(sync);
        NetworkViewID viewID;
        // Scene view 5 with no level prefix is what the expected stream below spells as vs=0:5.
        viewID.id = 5;
        viewID.isSceneID = true;
        view->SetViewID(viewID);
        return view->GetInstanceID();
    }
    NetworkView& View(int32_t id) { return *static_cast<NetworkView*>(::Object::IDToPointer(id)); }
    // Goes from the view to the behaviour it observes and then to that behaviour's script
    // instance, so writes through the reference change the very fields that packing reads.
    SyncedScript& Script(int32_t viewID)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(View(viewID).GetObserved());
        return *reinterpret_cast<SyncedScript*>(behaviour->GetInstance());
    }
};
} // namespace

TEST_F(NetworkViewScriptTest, ScriptStateIsWrittenAndReadThroughTheBoundStream)
{
    // The script side calls the stream's internal calls through the types they are registered with.
    EXPECT_EQ(CheckInternalCallSites(), 0);
    const int32_t id = MakeView("Synced", kNetworkStateSyncUnreliable);
    Script(id).value = 2.5f;
    Script(id).count = -7;
    Script(id).position = Vector3Script{1, -2, 0.5f};

    RakNet::BitStream stream;
    EXPECT_TRUE(View(id).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate));
    EXPECT_EQ(g_Calls, 1);
    EXPECT_TRUE(g_Writing);
    // On the writing side there is no message yet, so time and sender are both -1; the view ID is
    // already filled in.
    EXPECT_EQ(g_Info.timestamp, -1.0);
    EXPECT_EQ(g_Info.sender.index, -1);
    EXPECT_EQ(g_Info.viewID.id, 5u);
    // After 27 and the 8-byte time: the ID, the view ID and the script's values.
    RakNet::BitStream expected = ReferenceStream("plain:u8=127,vs=0:5,f=2.5,u32=4294967289,f=1,f=-2,f=0.5");
    // Asserted since the lines below subtract 9, one byte for the message and eight for the time.
    // With a shorter stream the unsigned result would wrap to a huge length.
    ASSERT_GT(stream.GetNumberOfBytesUsed(), 9u);
    EXPECT_EQ(Hex(stream.GetData() + 9, stream.GetNumberOfBytesUsed() - 9),
              Hex(expected.GetData(), expected.GetNumberOfBytesUsed()));

    // Reading fills the script's fields from an arriving state.
    RakNet::BitStream arriving = ReferenceStream("plain:f=-4,u32=12,f=3,f=2,f=1");
    NetworkMessageInfo info;
    info.timestamp = 5.0;
    info.sender = 2;
    info.viewID = View(id).GetViewID();
    // Time, sender and view ID are handed over in info and not read from the stream, which is why
    // the arriving stream starts directly with the script's first float.
    View(id).Unpack(arriving, info, kNetStateUpdate);
    // Shows that the callback ran again, this time reading: packing had left the flag true.
    EXPECT_FALSE(g_Writing);
    EXPECT_EQ(g_Info.timestamp, 5.0);
    EXPECT_EQ(g_Info.sender.index, 2);
    EXPECT_EQ(Script(id).value, -4.0f);
    EXPECT_EQ(Script(id).count, 12);
    EXPECT_EQ(Script(id).position.x, 3.0f);
    EXPECT_EQ(Script(id).position.z, 1.0f);
}

TEST_F(NetworkViewScriptTest, DeltaModeFindsNoChangeWithinTheScriptsMaximumDelta)
{
    const int32_t id = MakeView("Synced", kNetworkStateSyncReliableDeltaCompressed);
    Script(id).value = 1.0f;
    RakNet::BitStream stream;
    // Each Pack puts the state it packed into the buffer it is given. The first becomes the base
    // that later calls compare against.
    dynamic_array<uint8_t> first(kMemTempAlloc), second(kMemTempAlloc);
    // There is no earlier state to compare with, so the first state is always worth sending.
    EXPECT_TRUE(View(id).Pack(stream, &first, nullptr, 0, kNetStateInitial));
    // 1.005 is within the script's 0.01.
    Script(id).value = 1.005f;
    // The value moved by 0.005, less than the allowed 0.01, and count and position did not move,
    // so there is nothing to send.
    EXPECT_FALSE(View(id).Pack(stream, &second, first.data(), int(first.size()), kNetStateUpdate));
    Script(id).count = 3;
    // Integers have no tolerance. The comparison is again with first, so the new count alone makes
    // the state worth sending.
    EXPECT_TRUE(View(id).Pack(stream, &second, first.data(), int(first.size()), kNetStateUpdate));
}

TEST_F(NetworkViewScriptTest, InactiveObjectsAreNotAskedAndExceptionsAreLogged)
{
    const int32_t id = MakeView("Synced", kNetworkStateSyncUnreliable);
    RakNet::BitStream stream;
    View(id).GetGameObject().Deactivate();
    EXPECT_FALSE(View(id).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate));
    // The view gives up before calling the script, so an inactive object costs no callback.
    EXPECT_EQ(g_Calls, 0);

    const int32_t refusing = MakeView("Refusing", kNetworkStateSyncUnreliable);
    LogCapture log;
    EXPECT_FALSE(View(refusing).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate));
    // Exactly one call, from the refusing script. Its exception is logged and turned into a false
    // result instead of leaving Pack.
    EXPECT_EQ(g_Calls, 1);
    EXPECT_TRUE(log.Contains("refused"));
}

TEST_F(NetworkViewScriptTest, AStreamKeptPastTheCallIsUnboundFromThePacker)
{
    const int32_t id = MakeView("Keeping", kNetworkStateSyncUnreliable);
    RakNet::BitStream stream;
    // The result is ignored: the callback writes no state, and the call is made for the handle it
    // stores.
    View(id).Pack(stream, nullptr, nullptr, 0, kNetStateUpdate);
    ASSERT_NE(g_KeptStream, 0u);

    // The packer is gone: the kept stream raises instead of reaching it.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(View(id).GetObserved());
    ScriptingMethodPtr use = scripting_class_get_method_from_name(TestClass("Keeping"), "UseKeptStream", 0);
    ASSERT_NE(use, nullptr);
    ScriptingExceptionPtr exception = nullptr;
    // Invoked directly on the instance, with no arguments and no packing under way. The exception
    // comes back through the last parameter, so the test can check it and log its text.
    scripting_method_invoke_argument_array(use, behaviour->GetInstance(), nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    LogCapture log;
    Scripting::LogException(exception, behaviour->GetInstanceID());
    EXPECT_TRUE(log.Contains("The BitStream can only be used inside OnSerializeNetworkView."));
    scripting_gchandle_free(g_KeptStream);
    // Zeroed as well as freed, so a later run can't take an old handle for one stored by its own
    // callback.
    g_KeptStream = 0;
}
