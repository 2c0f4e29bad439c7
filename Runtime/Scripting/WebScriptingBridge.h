#pragma once
// Installs what the native-to-script message queue asks of the managed
// runtime: boxed Int32 and Single values, strings and object arrays for the
// message arguments, and the delivery to the game object's script
// components. Main thread, at runtime start and clean-up.
void InstallWebScriptingBridge();
// Arguments are null again afterwards.
void RemoveWebScriptingBridge();
