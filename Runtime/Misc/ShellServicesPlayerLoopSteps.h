#pragma once
// The player-loop steps that drive input, GUI events, the screen manager,
// platform events and the native-to-script message queue. The player's
// start-up registers them and its clean-up clears their slots. Main thread.

void RegisterShellServicesPlayerLoopSteps();
void UnregisterShellServicesPlayerLoopSteps();
