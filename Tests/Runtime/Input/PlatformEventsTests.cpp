/*
 * Checks that requested pause and resume notices reach the components of active game objects. The
 * requests are just noted when made; DeliverPlatformEvents sends them as a player pause message,
 * with true for pause and false for resume. A handler registered for a test component records each
 * message it gets.
 */
#include "Runtime/Input/PlatformEvents.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Received;

// Records the object's name and the flag, such as "A true". A cast from void* does not adjust the
// pointer, so it goes to Object first and down to Component from there.
void PauseHandler(void* receiver, int, MessageData& data)
{
    const Object* component = static_cast<const Object*>(receiver);
    const GameObject* go = static_cast<const Vorla::Component*>(component)->GetGameObjectPtr();
    g_Received.push_back(std::string(go->GetName()) + (data.GetBool() ? " true" : " false"));
}
} // namespace

TEST(PlatformEvents, PauseThenResumeReachEveryActiveGameObjectInOnePass)
{
    SetPlatformEventHooks({});
    // The message table is global, so it is emptied and set up again; the handler has to be
    // registered before ResolveCallbacks.
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().RegisterMessageCallback(TypeOf<TestComponent>(), kPlayerPause, &PauseHandler, TypeOf<bool>());
    MessageHandler::Get().ResolveCallbacks();
    GameObject* a = NewTestGameObject("A", {TypeOf<TestComponent>()});
    GameObject* b = NewTestGameObject("B", {TypeOf<TestComponent>()});
    // Is not activated, unlike the other two, and so must not get a message.
    GameObject* sleeping = NewTestGameObject("Sleeping", {TypeOf<TestComponent>()});
    a->Activate();
    b->Activate();
    g_Received.clear();

    // Asked for in the reverse order on purpose: pause is still delivered first, so the order
    // comes from the delivery and not from the requests.
    iphone::ShouldFireWillResume();
    iphone::ShouldFireWillPause();
    iphone::DeliverPlatformEvents();
    ASSERT_EQ(g_Received.size(), 4u);
    // Skips the one-letter name and the space, so the check holds whichever of the two objects is
    // reached first.
    EXPECT_EQ(g_Received[0].substr(2), "true");
    EXPECT_EQ(g_Received[1].substr(2), "true");
    EXPECT_EQ(g_Received[2].substr(2), "false");
    EXPECT_EQ(g_Received[3].substr(2), "false");
    for (const std::string& r : g_Received)
        EXPECT_EQ(r.find("Sleeping"), std::string::npos);

    // Delivery uses the requests up, so nothing is sent a second time.
    iphone::DeliverPlatformEvents();
    EXPECT_EQ(g_Received.size(), 4u);

    DestroyTestGameObject(sleeping);
    DestroyTestGameObject(b);
    DestroyTestGameObject(a);
    ResetMessageCallbacks();
}
