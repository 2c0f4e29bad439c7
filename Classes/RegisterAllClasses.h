#pragma once
// Registers every engine class linked into the player with the type registry.
// Installed as the start-up's class-registration step; main thread.
void RegisterAllClasses();
