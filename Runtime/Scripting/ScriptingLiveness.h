#pragma once
// Installs the managed runtime's reachability pass into the unused-asset
// collection: live wrappers of engine objects keep their objects. The other
// attached threads are stopped while the pass runs, so none can move a
// reference past it. Main thread, at runtime start.
void InstallScriptingLivenessHooks();
// At runtime clean-up: collections after it see no script objects.
void RemoveScriptingLivenessHooks();
