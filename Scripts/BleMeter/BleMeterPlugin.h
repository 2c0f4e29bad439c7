#pragma once
// The script-side meter plug-in (class BleMeterPlugin on "BleMeterPlugin#"):
// the static device lists the screens read by index, the link and answer
// state, the message handlers the native bridge's texts reach, and the
// static operations of the screens. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <cstdint>

namespace BleMeter
{
struct BleMeterPluginScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    static constexpr const char* kScriptClassName = "BleMeterPlugin";
};

// The class's static storage, in field order.
struct BleMeterPluginStatics
{
    DravikObject* instance;
    DravikObject* deviceIDList;      // List<string>
    DravikObject* deviceDataList;    // List<string>
    DravikObject* deviceTimerList;   // List<float>
    DravikObject* deviceCheckList;   // List<bool>
    DravikString* readParameters;
    DravikString* readDeviceName;
    bool deviceBleState;
    bool deviceState;
    int32_t scanTimer;
    DravikString* bleMessage;
    bool connectCheck;
    float connectCheckTime;
};

// The plug-in's static state; made on first use.
BleMeterPluginStatics& PluginStatics();
// One frame of the presence timers and the connect-check window.
void AdvancePresence(float deltaTime);
// What the static GetDeviceCheck answers for the ID at that index of
// deviceIDList, false past it: the method's own body, which nothing
// overrides and which neither logs nor raises, for native callers.
bool DeviceCheckAt(int32_t index);

// The image of the application's script classes, "Assembly-CSharp.dll".
extern const char* const kBleMeterAssembly;
// Registers BleMeterPlugin and ParseMethod once; the runtime must have started.
void RegisterBleMeterScriptClasses();
} // namespace BleMeter
