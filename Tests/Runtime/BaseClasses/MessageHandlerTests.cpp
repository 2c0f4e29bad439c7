#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include "Tests/Support/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Names(const dynamic_array<MessageIdentifier*>& messages)
{
    std::vector<std::string> names;
    for (const MessageIdentifier* m : messages)
        names.push_back(m->messageName);
    return names;
}
} // namespace

TEST(MessageIdentifier, AllMessagesAreNumberedOptimisedFirstThenByName)
{
    const std::vector<std::string> optimised = {
        "OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionEnter2D", "OnCollisionExit",
        "OnCollisionExit2D", "OnCollisionStay", "OnCollisionStay2D", "OnDidVelocityChange", "OnTriggerStay",
        "OnWillRenderObject",
    };
    std::vector<std::string> others = {
        "OnPreCull", "OnPreRender", "OnPostRender", "OnApplicationFocus", "OnApplicationPause", "OnApplicationQuit",
        "OnLevelWasLoaded", "OnBecameVisible", "OnBecameInvisible", "OnBeforeTransformParentChanged",
        "OnTransformParentChanged", "OnTransformChildrenChanged", "OnRectTransformDimensionsChange",
        "OnRectTransformRemoved", "OnCanvasHierarchyChanged", "OnCanvasGroupChanged", "OnTriggerEnter",
        "OnTriggerExit", "OnTriggerEnter2D", "OnTriggerExit2D", "OnTriggerStay2D", "OnJointBreak", "OnJointBreak2D",
        "OnControllerColliderHit", "OnParticleCollision", "OnParticleTrigger", "OnParticleSystemStopped",
        "OnTerrainChanged", "OnConnectedToServer", "OnServerInitialized", "OnPlayerConnected", "OnPlayerDisconnected",
        "OnFailedToConnect", "OnFailedToConnectToMasterServer", "OnDisconnectedFromServer",
        "OnDisconnectedFromMasterServer", "OnMasterServerEvent", "OnLayersChanged", "OnCullSceneChanged",
        "OnDidAddComponent", "OnDidRemoveComponent", "OnDidModifyMesh", "OnDidModifyMeshBounds",
        "OnDidModifyMeshDelete", "OnMeshFilterChanged", "OnSetPolygon2D", "OnSpriteTilingPropertyChange",
        "OnAnimatorMoveBuiltin", "OnDidModifyMotion", "OnDidDeleteMotion", "OnDidModifyAvatar",
        "OnDidModifyAnimatorController", "OnDidModifyOverrideClip", "ForceRecreateCollider",
        "OnGridDimensionsChanged", "OnCompositeColliderAdded", "OnCompositeColliderRemoved", "OnTilemapChanged",
        "kOnTilemapTilePreChange", "kOnTilemapTileChanged",
    };
    ASSERT_EQ(others.size(), 60u);
    std::sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(others.front(), "ForceRecreateCollider");
    EXPECT_EQ(others[58].substr(0, 1), "k");
    EXPECT_EQ(others[59].substr(0, 1), "k");

    std::vector<std::string> expected = optimised;
    expected.insert(expected.end(), others.begin(), others.end());
    const dynamic_array<MessageIdentifier*>& registered = MessageIdentifier::GetRegisteredMessages();
    EXPECT_EQ(Names(registered), expected);
    EXPECT_EQ(MessageIdentifier::GetOptimizedMessageCount(), 11);
    for (size_t i = 0; i < registered.size(); ++i)
    {
        EXPECT_EQ(registered[i]->messageID, static_cast<int32_t>(i));
        EXPECT_EQ(&MessageHandler::Get().MessageIDToMessageIdentifier(static_cast<int>(i)), registered[i]);
    }
}

TEST(MessageIdentifier, DefinitionsKeepTheirOptionsAndParameters)
{
    EXPECT_EQ(kAnimatorIK.options, 13u);
    EXPECT_EQ(kAnimatorIK.parameterType, TypeOf<int>());
    EXPECT_EQ(kDidVelocityChange.options, 12u);
    EXPECT_EQ(kCollisionEnter2D.options, 9u);
    EXPECT_EQ(kCollisionEnter2D.parameterType, Vorla::Type::FindTypeByName("Collision2D"));
    EXPECT_EQ(kPreCull.options, 5u);
    EXPECT_EQ(kPlayerPause.parameterType, TypeOf<bool>());
    EXPECT_EQ(kJointBreak.parameterType, TypeOf<float>());
    EXPECT_STREQ(kPlayerConnected.scriptParamName, "NetworkPlayer");
    EXPECT_STREQ(kTerrainChanged.scriptParamName, "TerrainChangedFlags");
    EXPECT_EQ(kLayersChanged.scriptParamName, nullptr);
    EXPECT_EQ(kLayersChanged.options, 0u);
    EXPECT_EQ(kTilemapTileChanged.options, 0u);
    EXPECT_EQ(kControllerColliderHit.parameterType, Vorla::Type::FindTypeByName("MonoObject"));
}

TEST(MessageIdentifier, ConflictingDefinitionsAreReportedAndBothNumbered)
{
    static MessageIdentifier kFirst("OnTestConflict", 1, TypeOf<int>());
    static MessageIdentifier kSecondParameter("OnTestConflict", 1, TypeOf<float>());
    static MessageIdentifier kThirdOptions("OnTestConflict", 0, TypeOf<int>());
    static MessageIdentifier kSame("OnTestConflict", 1, TypeOf<int>());
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();

    LogCapture log;
    MessageIdentifier::CheckIntegrity();
    const std::string text = log.Text();
    EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnTestConflict. The parameter "
                                      "of one message has to be the same across all definitions of that message."),
              1u);
    EXPECT_EQ(log.Count("There are conflicting options of the message: OnTestConflict"), 1u);
    for (const MessageIdentifier* m : {&kFirst, &kSecondParameter, &kThirdOptions, &kSame})
        EXPECT_GE(m->messageID, 0);

    dynamic_array<MessageIdentifier*>& registered = MessageIdentifier::GetRegisteredMessages();
    for (size_t i = registered.size(); i-- > 0;)
    {
        if (std::strcmp(registered[i]->messageName, "OnTestConflict") == 0)
            registered.erase(registered.begin() + i);
    }
    MessageIdentifier::CheckIntegrity();
    EXPECT_EQ(registered.size(), 71u);
}

namespace
{
std::vector<std::string> g_Delivered;

void BaseLayersHandler(void*, int, MessageData&) { g_Delivered.push_back("base layers"); }
void DerivedLayersHandler(void*, int, MessageData&) { g_Delivered.push_back("derived layers"); }
void BaseCullHandler(void*, int, MessageData&) { g_Delivered.push_back("base cull"); }
void MismatchedHandler(void*, int, MessageData&) { g_Delivered.push_back("mismatched"); }
void PauseHandler(void*, int, MessageData& data) { g_Delivered.push_back(data.GetBool() ? "pause true" : "pause false"); }
void GeneralHandler(void*, int id, MessageData&)
{
    g_Delivered.push_back(std::string("general ") + MessageHandler::Get().MessageIDToMessageIdentifier(id).messageName);
}
bool g_CanHandle = false;
bool CanHandle(void*, int, MessageData&) { return g_CanHandle; }

class MessageDeliveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Delivered.clear();
        MessageHandler::Get().Cleanup();
        MessageHandler::Get().Initialize(TypeOf<Object>());
    }
    void TearDown() override { ResetMessageCallbacks(); }

    void Send(Object& target, const MessageIdentifier& message)
    {
        MessageData data;
        SendMessageDirect(target, message, data);
    }
};
} // namespace

TEST_F(MessageDeliveryTest, CallbacksAreInheritedFromTheNearestAncestorUnlessOverridden)
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<TestObject>(), kLayersChanged, &BaseLayersHandler, nullptr);
    handler.RegisterMessageCallback(TypeOf<TestObject>(), kCullSceneChanged, &BaseCullHandler, nullptr);
    handler.RegisterMessageCallback(TypeOf<DerivedTestObject>(), kLayersChanged, &DerivedLayersHandler, nullptr);
    handler.ResolveCallbacks();

    TestObject* base = NewTestObject<TestObject>();
    DerivedTestObject* derived = NewTestObject<DerivedTestObject>();
    OtherTestObject* other = NewTestObject<OtherTestObject>();
    Send(*base, kLayersChanged);
    Send(*derived, kLayersChanged);
    Send(*derived, kCullSceneChanged);
    Send(*other, kLayersChanged);
    Send(*base, kPlayerQuit);
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"base layers", "derived layers", "base cull"}));

    EXPECT_TRUE(handler.HasMessageCallback(derived->GetRuntimeTypeIndex(), kCullSceneChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(other->GetRuntimeTypeIndex(), kCullSceneChanged.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(TypeOf<Object>()->GetRuntimeTypeIndex(), kLayersChanged.messageID));
    for (Object* o : {static_cast<Object*>(base), static_cast<Object*>(derived), static_cast<Object*>(other)})
        DestroySingleObject(o);
}

TEST_F(MessageDeliveryTest, MismatchedParameterTypeIsReportedOnceAndNeverCalled)
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<TestObject>(), kDidRemoveComponent, &MismatchedHandler, TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<TestObject>(), kPlayerPause, &PauseHandler, TypeOf<bool>());
    LogCapture log;
    handler.ResolveCallbacks();
    const std::string text = log.Text();
    const std::string expected = "The message: OnDidRemoveComponent in the class with type index: " +
                                 std::to_string(TypeOf<TestObject>()->GetRuntimeTypeIndex()) +
                                 " uses a parameter type that is different from the message's parameter type: int != " +
                                 kDidRemoveComponent.parameterType->GetName() + ".";
    // Once for the class itself; the derived class inherits the mismatch.
    EXPECT_EQ(log.Count(expected), 1u) << text;
    EXPECT_EQ(log.Count("uses a parameter type"), 2u);

    TestObject* object = NewTestObject<TestObject>();
    Send(*object, kDidRemoveComponent);
    MessageData pause;
    pause.SetData(true, TypeOf<bool>());
    SendMessageDirect(*object, kPlayerPause, pause);
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"pause true"}));
    DestroySingleObject(object);
}

TEST_F(MessageDeliveryTest, GeneralCallbackTakesScriptMessagesWithoutASpecificOne)
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterAllMessagesCallback(TypeOf<TestObject>(), &GeneralHandler, &CanHandle);
    handler.RegisterMessageCallback(TypeOf<TestObject>(), kPlayerPause, &PauseHandler, nullptr);
    handler.ResolveCallbacks();

    DerivedTestObject* object = NewTestObject<DerivedTestObject>();
    Send(*object, kPlayerQuit);  // option 1: general
    Send(*object, kLayersChanged);    // native only: nobody
    Send(*object, kPlayerPause); // specific wins
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"general OnApplicationQuit", "pause false"}));

    const uint32_t index = object->GetRuntimeTypeIndex();
    g_CanHandle = false;
    EXPECT_FALSE(handler.WillHandleMessage(object, index, kPlayerQuit));
    EXPECT_TRUE(handler.WillHandleMessage(object, index, kPlayerPause));
    EXPECT_FALSE(handler.WillHandleMessage(object, index, kLayersChanged));
    g_CanHandle = true;
    EXPECT_TRUE(handler.WillHandleMessage(object, index, kPlayerQuit));
    DestroySingleObject(object);
}

TEST(MessageData, CarriesValuesInTheLow32Bits)
{
    MessageData data;
    data.SetData(-7, TypeOf<int>());
    EXPECT_EQ(data.GetInt(), -7);
    data.SetData(2.5f, TypeOf<float>());
    EXPECT_FLOAT_EQ(data.GetFloat(), 2.5f);
    data.SetData(true, TypeOf<bool>());
    EXPECT_TRUE(data.GetBool());
    EXPECT_EQ(data.type, TypeOf<bool>());
}
