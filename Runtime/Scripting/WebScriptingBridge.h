#pragma once
// Installs what the native-to-script message queue asks of the managed
// runtime: boxed Int32 and Single values, strings and object arrays for the
// message arguments. Receivers are not invoked yet: without script components
// every object answers that it has none. Main thread, at runtime start and
// clean-up.
void InstallWebScriptingBridge();
// Arguments are null again afterwards.
void RemoveWebScriptingBridge();
