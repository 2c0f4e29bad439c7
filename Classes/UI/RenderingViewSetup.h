#pragma once
// Wires the rendering view into the application delegate at start-up: the
// layer choice, the view's creation from the main screen, the per-frame
// surface check, and what the view reads of the delegate and the engine;
// also the window's keys into the input manager. Call once before the
// application starts. Main thread only.

void InstallRenderingView();
