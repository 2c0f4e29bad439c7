#pragma once
// Project settings and engine state the shell reads. Main thread only.

extern "C" {
// "iosAppInBackgroundBehavior": 0 or 1 pause the engine at resign.
int VorlaGetAppBackgroundBehavior();
// The engine's target frame rate when it is 1 or more, else 30.
int VorlaGetTargetFPS();
}
