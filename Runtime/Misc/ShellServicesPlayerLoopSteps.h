#pragma once
// The player-loop steps that drive input, GUI events, the screen manager,
// platform events and the native-to-script message queue, with the input
// clock and the quality settings' resolution reapply. The player's start-up
// registers them and its clean-up clears their slots. Main thread.

void RegisterShellServicesPlayerLoopSteps();
void UnregisterShellServicesPlayerLoopSteps();
