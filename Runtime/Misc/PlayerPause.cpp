#include "Runtime/Misc/PlayerPause.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"

namespace
{
PlayerPause s_PlayerPause = kPlayerRunning;

const int kPlayerSettingsSlot = 0;
const int kNetworkManagerSlot = 13;
const int kMasterServerInterfaceSlot = 14;
} // namespace

PlayerPause GetPlayerPause()
{
    return s_PlayerPause;
}

void SetPlayerPause(PlayerPause pause, bool invokeCallbacks)
{
    if (pause == s_PlayerPause || (pause == kPlayerPausing && s_PlayerPause == kPlayerPaused))
        return;
    if (GetBuildSettingsPtr() == nullptr)
        return;

    const bool paused = pause != kPlayerRunning;
    if (IAudio* audio = GetIAudio())
        audio->SetApplicationPause(paused);
    const PlayerEngineHooks& hooks = GetPlayerEngineHooks();
    if (hooks.directorSetPause != nullptr)
        hooks.directorSetPause(paused);

    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(paused);

    if (pause == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    }
    else if (pause == kPlayerRunning)
        ResetInputAfterPause();

    s_PlayerPause = pause;

    if (pause != kPlayerPausing && invokeCallbacks)
        GlobalCallbacks::Get().playerPauseChanged.Invoke(pause == kPlayerPaused);
}

void SetPlayerFocus(bool focused)
{
    if (GetBuildSettingsPtr() == nullptr)
        return;
    if (!focused)
        ResetInput();
    MessageData data;
    data.SetData(focused, TypeOf<bool>());
    SendMessageToEveryone(kPlayerFocus, data);
}

void NotifyPlayerLowMemory()
{
    GlobalCallbacks::Get().lowMemory.Invoke();
    const PlayerEngineHooks& hooks = GetPlayerEngineHooks();
    if (hooks.scriptManagerExists != nullptr && hooks.scriptManagerExists() && hooks.callLowMemory != nullptr)
        hooks.callLowMemory();
}

bool NotifyPlayerQuit(bool)
{
    if (GetManagerPtrFromContext(kPlayerSettingsSlot) == nullptr)
        return true;

    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
    SendMessageToEveryone(kPlayerQuit, MessageData());

    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    const PlayerEngineHooks& hooks = GetPlayerEngineHooks();
    if (hooks.networkOnApplicationQuit != nullptr)
    {
        for (int slot : { kNetworkManagerSlot, kMasterServerInterfaceSlot })
        {
            if (GetManagerPtrFromContext(slot) != nullptr)
                hooks.networkOnApplicationQuit(slot);
        }
    }
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(kCursorLockNone);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->ClearAndUnloadWaitingForLoadingScenes();
    return true;
}
