#include "Runtime/Misc/ShellServicesPlayerLoopSteps.h"

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/WebScripting/WebScripting.h"

namespace
{
void ProcessWebSendMessages()
{
    WebScripting::Get().ProcessSendMessages();
}
} // namespace

void RegisterShellServicesPlayerLoopSteps()
{
    gPlayerLoopCallbacks.PostLateUpdate.ProcessWebSendMessages = &ProcessWebSendMessages;
}

void UnregisterShellServicesPlayerLoopSteps()
{
    gPlayerLoopCallbacks.PostLateUpdate.ProcessWebSendMessages = nullptr;
}
