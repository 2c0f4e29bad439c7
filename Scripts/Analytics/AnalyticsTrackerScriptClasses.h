#pragma once
// The tracker components' classes in the analytics package's image
// "VorlaEngine.Analytics.dll", beside the payloads and tracked values they
// name.

// Registers them once, after the package's payload classes; the engine's
// script classes must be in.
void RegisterAnalyticsTrackerScriptClasses();
