#pragma once
// The shell's side of the GL device's contexts: at device creation the
// data context made at API selection becomes the context the engine renders
// with and is made current; the device takes it to other threads and back.
// Until the displays have contexts of their own, the data context is the
// rendering one.

// Installs the glue the GL device calls (at start-up).
void InstallContextGLES();
