#include "Runtime/Misc/ShellServicesPlayerLoopSteps.h"

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/WebScripting/WebScripting.h"

#include <gtest/gtest.h>

TEST(ShellServicesPlayerLoopSteps, MessagesAreDeliveredInThePostLateUpdatePass)
{
    const PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    RegisterShellServicesPlayerLoopSteps();
    VorlaSendMessage("NoSuchObject", "OnMessage", "text");
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 1);
    PlayerLoop();
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 0);
    UnregisterShellServicesPlayerLoopSteps();
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.ProcessWebSendMessages, nullptr);
    gPlayerLoopCallbacks = saved;
}
