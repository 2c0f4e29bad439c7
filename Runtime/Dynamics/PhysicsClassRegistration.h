#pragma once
// The physics classes' place among the engine's types. Main thread, at
// start-up.

// Sets the module name "Physics" on the type records of the module's classes
// that this system has, so their script wrappers come from the physics
// module's assembly. Registering a class rewrites its whole record, so this
// runs after the classes are registered.
void SetPhysicsClassesModuleName();

// Puts the physics classes into the player's start-up class registration.
void InstallPhysicsClasses(void*);
