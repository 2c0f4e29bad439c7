#pragma once
// The shell's side of the GL device's contexts: at device creation the main
// display's record is made, and its context (in the data context's share
// group) becomes the one the engine renders with; the device takes it to
// other threads and back, and hands each drawn frame to the display manager
// to present.

// Installs the glue the GL device calls (at start-up).
void InstallContextGLES();
