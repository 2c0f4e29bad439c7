// A network view observing a rigid body: its state goes through the physics
// module's rigid-body state both ways, checked against the Python writer.
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Holds the registration hook that was installed before this one, or null when there was none.
void (*s_OtherClasses)() = nullptr;

void RegisterViewClass()
{
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    RegisterClass_NetworkView();
}

// Runs during static initialization, so the hook is in place before main. The previous hook is
// saved before it is overwritten; the other way round, RegisterViewClass would find itself in
// s_OtherClasses and call itself without end.
const bool s_Installed = [] {
    s_OtherClasses = g_RegisterMorePlayerTestClasses;
    g_RegisterMorePlayerTestClasses = &RegisterViewClass;
    return true;
}();

std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string hex;
    // Two hex digits and the terminating null that snprintf writes.
    char digits[3];
    for (size_t i = 0; i < count; ++i)
    {
        snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

// Builds the tail of a writer command: 1 and 0.5 give ",f=1,f=0.5". Every value brings its own
// leading comma, so the text has to follow an earlier field.
std::string Floats(std::initializer_list<float> values)
{
    std::string text;
    char one[32];
    for (float v : values)
    {
        // Nine significant digits are enough to bring back the exact float, so the writer encodes
        // the same bits as the view.
        snprintf(one, sizeof(one), ",f=%.9g", double(v));
        text += one;
    }
    return text;
}

class NetworkViewRigidbodyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsurePhysicsTestManagers(); }
    void SetUp() override
    {
        InitializeModule_Physics();
        ASSERT_NE(GetIPhysics(), nullptr);
        GameObject* go = NewPhysicsTestGameObject("Body");
        m_Objects.push_back(go);
        m_Body = AddPhysicsTestComponent<Rigidbody>(*go);
        m_View = AddPhysicsTestComponent<NetworkView>(*go);
        m_View->SetObserved(m_Body);
        m_View->SetStateSynchronization(kNetworkStateSyncUnreliable);
        // The same ID appears as "vs=0:5" in the expected message of the first test; change both
        // together.
        NetworkViewID viewID;
        viewID.id = 5;
        viewID.isSceneID = true;
        m_View->SetViewID(viewID);
    }
    void TearDown() override
    {
        // The body and its view are destroyed while the physics module is still up; the module
        // goes last, the reverse of SetUp.
        DestroyPhysicsTestObjects(m_Objects);
        CleanupModule_Physics();
    }

    std::vector<GameObject*> m_Objects;
    Rigidbody* m_Body = nullptr;
    NetworkView* m_View = nullptr;
};
} // namespace

TEST_F(NetworkViewRigidbodyTest, BodyStateIsWrittenAndAppliedThroughThePhysicsModule)
{
    IPhysics& physics = *GetIPhysics();
    IPhysics::RigidBodyState state;
    state.position = Vector3f(1, 2, 3);
    state.velocity = Vector3f(0.5f, 0, 0);
    state.angularVelocity = Vector3f(0, 0, 2);
    physics.SetRigidBodyState(*m_Body, state);
    // The expected bytes are built from what the module reports, not from the values passed in, so
    // a rounding inside the module cannot upset the byte comparison. The position is compared with
    // the input separately.
    IPhysics::RigidBodyState now;
    physics.GetRigidBodyState(*m_Body, &now);

    RakNet::BitStream stream;
    EXPECT_TRUE(m_View->Pack(stream, nullptr, nullptr, 0, kNetStateUpdate));
    // Position, rotation, velocity, angular velocity, each component in order.
    const std::string expected =
        NetworkBitsReference({"plain:u8=127,vs=0:5" +
                              Floats({now.position.x, now.position.y, now.position.z, now.rotation.x, now.rotation.y,
                                      now.rotation.z, now.rotation.w, now.velocity.x, now.velocity.y, now.velocity.z,
                                      now.angularVelocity.x, now.angularVelocity.y, now.angularVelocity.z})})
            .at(0);
    // The comparison skips the first 9 bytes, which come ahead of the 127 where the reference
    // begins. A shorter stream would make the length below wrap around.
    ASSERT_GT(stream.GetNumberOfBytesUsed(), 9u);
    EXPECT_EQ(Hex(stream.GetData() + 9, stream.GetNumberOfBytesUsed() - 9), expected.substr(expected.find(' ') + 1));
    EXPECT_EQ(now.position, Vector3f(1, 2, 3));

    // An arriving state is handed to the physics module whole.
    const std::string arriving = NetworkBitsReference({"plain:f=4,f=5,f=6,f=0,f=0,f=0,f=1,f=0,f=1,f=0,f=0,f=0,f=0"}).at(0);
    const std::string hex = arriving.substr(arriving.find(' ') + 1);
    RakNet::BitStream in;
    // Two hex digits make one byte: "3f" becomes 63.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        in.Write(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    // Unpack gets the 13 floats alone, without the 127 or the view ID: position 4, 5, 6, the
    // identity rotation, velocity 0, 1, 0 and no spin. The earlier spin of 2 about z must be gone
    // afterwards, so a value that was skipped would show.
    m_View->Unpack(in, NetworkMessageInfo(), kNetStateUpdate);
    physics.GetRigidBodyState(*m_Body, &now);
    EXPECT_EQ(now.position, Vector3f(4, 5, 6));
    EXPECT_EQ(now.velocity, Vector3f(0, 1, 0));
    EXPECT_EQ(now.angularVelocity, Vector3f(0, 0, 0));
}

TEST_F(NetworkViewRigidbodyTest, EachBodyValueHasItsOwnMaximumDelta)
{
    IPhysics& physics = *GetIPhysics();
    IPhysics::RigidBodyState base;
    base.position = Vector3f(1, 0, 0);
    base.velocity = Vector3f(1, 0, 0);
    base.angularVelocity = Vector3f(1, 0, 0);
    struct Case
    {
        const char* name;
        IPhysics::RigidBodyState state;
        bool changed;
    };
    // Copies the base and changes one value, so whatever Pack reports can only come from that
    // value.
    auto with = [&](auto change) {
        IPhysics::RigidBodyState state = base;
        change(state);
        return state;
    };
    // The changes are half and one and a half times the limit: 5e-06 and 1.5e-05 around 1e-05,
    // 5e-05 and 1.5e-04 around 1e-04 for the rotation. Floats near 1 lie about 1.2e-07 apart, so
    // rounding cannot carry a case across its limit.
    const Case cases[] = {
        {"position within 1e-05", with([](auto& s) { s.position.x = 1.000005f; }), false},
        {"position beyond 1e-05", with([](auto& s) { s.position.x = 1.000015f; }), true},
        {"rotation within 1e-04", with([](auto& s) { s.rotation = Quaternionf(0.00005f, 0, 0, 1); }), false},
        {"rotation beyond 1e-04", with([](auto& s) { s.rotation = Quaternionf(0.00015f, 0, 0, 1); }), true},
        {"velocity within 1e-05", with([](auto& s) { s.velocity.x = 1.000005f; }), false},
        {"velocity beyond 1e-05", with([](auto& s) { s.velocity.x = 1.000015f; }), true},
        {"angular velocity within 1e-05", with([](auto& s) { s.angularVelocity.x = 1.000005f; }), false},
        {"angular velocity beyond 1e-05", with([](auto& s) { s.angularVelocity.x = 1.000015f; }), true},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        dynamic_array<uint8_t> previous(kMemTempAlloc), next(kMemTempAlloc);
        // The body still holds the previous case's state, so it goes back to the base first. The
        // initial Pack stores that base in `previous`, which the second Pack compares against.
        physics.SetRigidBodyState(*m_Body, base);
        m_View->Pack(stream, &previous, nullptr, 0, kNetStateInitial);
        physics.SetRigidBodyState(*m_Body, c.state);
        EXPECT_EQ(m_View->Pack(stream, &next, previous.data(), int(previous.size()), kNetStateUpdate), c.changed) << c.name;
    }
}
