#pragma once
// Keys of a hardware keyboard (the window's) reach the input manager's key
// state. Main thread only.

// The engine's key code for a USB HID keyboard usage; 0 for keys it has no
// name for.
int KeyCodeForHIDUsage(int hidUsage);
// Installs the event source's key handler that sets the key state.
void InstallHardwareKeyHandler();
